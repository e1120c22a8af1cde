// A host name look-up that the thread waiting for it drives and can leave.
// Each look-up has a resolver channel of its own, reading the hosts file and
// the resolver configuration as the system's resolver would; its queries are
// sent and answered only while its owner waits, on the owner's thread. No
// thread waits for a name server on its behalf, so a look-up left unanswered
// holds nothing that a later one waits behind, and ending one (a stop, the
// owner leaving, the library unloading) never waits for a name server.
// A numeric address needs no resolver and is read at once.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <vector>
#include <string>

struct ares_channeldata;
struct ares_addrinfo;

namespace Orrin::AppEngine::ModelActions {

class CHostLookup
{
public:
    // One address found, ready for a stream socket.
    struct SAddress
    {
        int family = AF_UNSPEC;
        socklen_t length = 0;
        sockaddr_storage address{};
    };

    // Starts the look-up of `host` for a stream socket on `port`.
    CHostLookup(const std::string& host, int port);
    ~CHostLookup();
    CHostLookup(const CHostLookup&) = delete;
    CHostLookup& operator=(const CHostLookup&) = delete;

    // The owner's thread: drives the look-up for at most `slice`, less once
    // interrupted; true once it has been answered (addresses found or none).
    // Once interrupted, the look-up's queries are cancelled and every wait
    // returns at once.
    bool Wait(std::chrono::milliseconds slice);
    // Any thread: the owner's wait returns at once, now or when it starts.
    void Interrupt();
    // The addresses found, once Wait answered true; empty when none.
    const std::vector<SAddress>& GetAddresses() const { return m_addresses; }

private:
    static void OnAnswer(void* self, int status, int timeouts, ares_addrinfo* result);
    static void OnSocketState(void* self, int socket, int readable, int writable);
    void Cancel();

    ares_channeldata* m_channel = nullptr;
    // Written by Interrupt to wake the owner's wait.
    int m_wake = -1;
    std::atomic<bool> m_interrupted{false};
    bool m_cancelled = false;
    bool m_answered = false;
    std::vector<SAddress> m_addresses;
    // The wake-up first, then every socket the channel waits on, however
    // many name servers it has tried.
    std::vector<pollfd> m_waiting;
};

} // namespace Orrin::AppEngine::ModelActions
