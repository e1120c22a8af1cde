#include "actions/model/stoppable_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "actions/model/host_lookup.h"

namespace Orrin::AppEngine::ModelActions {

namespace {

using Clock = std::chrono::steady_clock;

// How long an attempt to connect waits before it looks for a stop again.
constexpr std::chrono::milliseconds kPollSlice{20};

// A client of the HTTP library (plain or TLS) that connects through the
// stoppable connection; everything else, the TLS handshake included, stays
// the library's.
template <typename Client>
class TStoppableClient final : public Client
{
public:
    TStoppableClient(const std::string& host, int port, CStoppableConnection& connection)
        : Client(host, port), m_connection(connection)
    {
    }

private:
    static timeval Duration(time_t seconds, time_t microseconds)
    {
        return {seconds, static_cast<suseconds_t>(microseconds)};
    }

    bool create_and_connect_socket(typename Client::Socket& socket, httplib::Error& error) override
    {
        // A TLS client whose context could not be made connects nowhere.
        if (!this->is_valid())
            return false;
        const int descriptor = m_connection.Connect(
            this->host_, this->port_, Duration(this->connection_timeout_sec_, this->connection_timeout_usec_),
            Duration(this->read_timeout_sec_, this->read_timeout_usec_),
            Duration(this->write_timeout_sec_, this->write_timeout_usec_), error);
        if (descriptor < 0)
            return false;
        socket.sock = descriptor;
        return true;
    }

    CStoppableConnection& m_connection;
};

} // namespace

CStoppableConnection::~CStoppableConnection()
{
    Release();
}

void CStoppableConnection::Arm()
{
    m_stopped = false;
}

void CStoppableConnection::Stop()
{
    m_stopped = true;
    const std::lock_guard<std::mutex> lock(m_lock);
    if (m_lookup)
        m_lookup->Interrupt();
    // Reading ends (a wait for data returns at once, as at the end of the
    // stream) while writing stays possible: the client's farewell on the
    // socket must not raise SIGPIPE in a host that does not ignore it.
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RD);
}

bool CStoppableConnection::Adopt(int socket)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    if (m_stopped)
        return false;
    const int second = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (second < 0)
        return false;
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = second;
    return true;
}

void CStoppableConnection::Release()
{
    const std::lock_guard<std::mutex> lock(m_lock);
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

std::unique_ptr<httplib::ClientImpl> CStoppableConnection::MakeClient(bool https, const std::string& host, int port)
{
    if (https)
        return std::make_unique<TStoppableClient<httplib::SSLClient>>(host, port, *this);
    return std::make_unique<TStoppableClient<httplib::ClientImpl>>(host, port, *this);
}

int CStoppableConnection::Connect(const std::string& host, int port, const timeval& timeout,
                                  const timeval& readTimeout, const timeval& writeTimeout, httplib::Error& error)
{
    // One time-out bounds the look-up and every attempt to connect.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::seconds(timeout.tv_sec) + std::chrono::microseconds(timeout.tv_usec);
    error = httplib::Error::Connection;
    CHostLookup lookup(host, port);
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_lookup = &lookup;
    }
    // A stop from now on interrupts the wait; one before it shows in the flag.
    bool answered = false;
    // An answer already there (a numeric address, a name in the hosts file)
    // is taken whatever time is left.
    const auto left = [&] { return std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()); };
    while (!IsStopped() && !(answered = lookup.Wait(left())) && Clock::now() < deadline)
    {
    }
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_lookup = nullptr;
    }
    if (!answered)
    {
        error = IsStopped() ? httplib::Error::Canceled : httplib::Error::ConnectionTimeout;
        return -1;
    }
    int connected = -1;
    for (const CHostLookup::SAddress& address : lookup.GetAddresses())
    {
        if (IsStopped())
        {
            error = httplib::Error::Canceled;
            break;
        }
        const int socket = ::socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket < 0)
            continue;
        const bool reached =
            ::connect(socket, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0 ||
            (errno == EINPROGRESS && WaitConnected(socket, deadline, error));
        if (reached && ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) & ~O_NONBLOCK) == 0 && Adopt(socket))
        {
            ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &readTimeout, sizeof readTimeout);
            ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &writeTimeout, sizeof writeTimeout);
            error = httplib::Error::Success;
            connected = socket;
            break;
        }
        ::close(socket);
        if (error == httplib::Error::ConnectionTimeout)
            break;
    }
    return connected;
}

bool CStoppableConnection::WaitConnected(int socket, std::chrono::steady_clock::time_point deadline,
                                         httplib::Error& error) const
{
    for (;;)
    {
        if (IsStopped())
        {
            error = httplib::Error::Canceled;
            return false;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const auto slice = std::clamp(left, std::chrono::milliseconds(0), kPollSlice);
        pollfd waiting{socket, POLLOUT, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(slice.count()));
        if (ready > 0)
        {
            int problem = 0;
            socklen_t length = sizeof problem;
            return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &problem, &length) == 0 && problem == 0;
        }
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready == 0 && Clock::now() >= deadline)
        {
            error = httplib::Error::ConnectionTimeout;
            return false;
        }
    }
}

} // namespace Orrin::AppEngine::ModelActions
