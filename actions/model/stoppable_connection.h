// Lets a thread other than the one running an HTTP request end the request's
// connection at once, whatever it is waiting for: a host name look-up is left
// at once, an attempt to connect gives up within a short poll slice, and a
// connected socket is shut down, which ends a TLS handshake or a read waiting
// on it. The connection's time-out bounds the look-up and the connect
// together. The HTTP client's own connect waits for the whole connection time-out
// without a way in, so the clients made here connect through this object
// instead, their host name look-up included. The HTTP library's own redirects
// would connect with a client of its own: a request that follows redirects
// makes one of these per hop instead.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace Orrin::AppEngine::ModelActions {

class CHostLookup;

class CStoppableConnection
{
public:
    CStoppableConnection() = default;
    ~CStoppableConnection();
    CStoppableConnection(const CStoppableConnection&) = delete;
    CStoppableConnection& operator=(const CStoppableConnection&) = delete;

    // Before a request starts, with no request running: allows connecting.
    void Arm();
    // Any thread: ends the attempt or connection in progress and refuses
    // every later one until the next Arm.
    void Stop();
    bool IsStopped() const { return m_stopped.load(); }

    // A client for the origin whose connections honour Stop (the HTTPS one
    // when `https`); `host` without brackets.
    std::unique_ptr<httplib::ClientImpl> MakeClient(bool https, const std::string& host, int port);
    // Once the request is over: forgets its socket.
    void Release();

    // The request thread's connect: a connected, blocking socket with the
    // read and write time-outs set, or -1 with `error` set. `timeout` bounds
    // the host name look-up and the attempts to connect together.
    int Connect(const std::string& host, int port, const timeval& timeout, const timeval& readTimeout,
                const timeval& writeTimeout, httplib::Error& error);

private:
    // Keeps a second descriptor of the connected socket for Stop to shut
    // down; false, keeping nothing, once stopped.
    bool Adopt(int socket);
    bool WaitConnected(int socket, std::chrono::steady_clock::time_point deadline, httplib::Error& error) const;

    std::atomic<bool> m_stopped{false};
    // Guards m_socket and m_lookup between the request thread and Stop.
    std::mutex m_lock;
    int m_socket = -1;
    // The look-up the request thread waits for, which Stop interrupts.
    CHostLookup* m_lookup = nullptr;
};

} // namespace Orrin::AppEngine::ModelActions
