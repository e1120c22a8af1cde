#include "actions/model/host_lookup.h"

#include "actions/model/resolver_options.h"

#include <ares.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace Orrin::AppEngine::ModelActions {

namespace {

using Clock = std::chrono::steady_clock;

bool LibraryReady()
{
    // Never cleaned up: a look-up may outlive the library's static objects.
    static const bool ready = ::ares_library_init(ARES_LIB_INIT_ALL) == ARES_SUCCESS;
    return ready;
}

bool Keep(std::vector<CHostLookup::SAddress>& addresses, int family, const sockaddr* address, std::size_t length)
{
    CHostLookup::SAddress kept;
    if (!address || length > sizeof kept.address || (family != AF_INET && family != AF_INET6))
        return false;
    kept.family = family;
    kept.length = static_cast<socklen_t>(length);
    std::memcpy(&kept.address, address, length);
    addresses.push_back(kept);
    return true;
}

} // namespace

CHostLookup::CHostLookup(const std::string& host, int port)
{
    const std::string service = std::to_string(port);
    addrinfo numeric{};
    numeric.ai_family = AF_UNSPEC;
    numeric.ai_socktype = SOCK_STREAM;
    numeric.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), service.c_str(), &numeric, &found) == 0)
    {
        for (const addrinfo* address = found; address; address = address->ai_next)
            Keep(m_addresses, address->ai_family, address->ai_addr, address->ai_addrlen);
        ::freeaddrinfo(found);
        m_answered = true;
        return;
    }
    // The library reads both files on this thread, where no stop reaches.
    if (!SystemNameFilesAreFiles())
    {
        m_answered = true;
        return;
    }
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The channel reads the system's resolver configuration and hosts file.
    // Its time-out and tries as the system's resolver reads them, which the
    // library's own reading of the configuration leaves out.
    const SResolverOptions system = ReadSystemResolverOptions();
    ares_options options{};
    options.timeout = system.timeoutMilliseconds;
    options.tries = system.attempts;
    options.sock_state_cb = [](void* self, ares_socket_t socket, int readable, int writable) {
        OnSocketState(self, socket, readable, writable);
    };
    options.sock_state_cb_data = this;
    m_waiting.push_back({m_wake, POLLIN, 0});
    if (m_wake < 0 || !LibraryReady() ||
        ::ares_init_options(&m_channel, &options, ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES | ARES_OPT_SOCK_STATE_CB) !=
            ARES_SUCCESS)
    {
        m_channel = nullptr;
        m_answered = true;
        return;
    }
    ares_addrinfo_hints hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = ARES_AI_NUMERICSERV;
    // A name the hosts file holds is answered within this call.
    ::ares_getaddrinfo(m_channel, host.c_str(), service.c_str(), &hints, &CHostLookup::OnAnswer, this);
}

CHostLookup::~CHostLookup()
{
    // Ends whatever is still asked without waiting for an answer.
    if (m_channel)
        ::ares_destroy(m_channel);
    if (m_wake >= 0)
        ::close(m_wake);
}

void CHostLookup::OnAnswer(void* self, int status, int /*timeouts*/, ares_addrinfo* result)
{
    auto& lookup = *static_cast<CHostLookup*>(self);
    // Cancelled or destroyed: ended, but not answered.
    if (status == ARES_ECANCELLED || status == ARES_EDESTRUCTION)
        lookup.m_cancelled = true;
    else
    {
        lookup.m_answered = true;
        for (const ares_addrinfo_node* node = result ? result->nodes : nullptr; node; node = node->ai_next)
            Keep(lookup.m_addresses, node->ai_family, node->ai_addr, node->ai_addrlen);
    }
    if (result)
        ::ares_freeaddrinfo(result);
}

void CHostLookup::OnSocketState(void* self, int socket, int readable, int writable)
{
    auto& waiting = static_cast<CHostLookup*>(self)->m_waiting;
    const auto found = std::find_if(waiting.begin() + 1, waiting.end(),
                                    [socket](const pollfd& entry) { return entry.fd == socket; });
    const short events = static_cast<short>((readable ? POLLIN : 0) | (writable ? POLLOUT : 0));
    if (events == 0)
    {
        if (found != waiting.end())
            waiting.erase(found);
    }
    else if (found != waiting.end())
        found->events = events;
    else
        waiting.push_back({socket, events, 0});
}

void CHostLookup::Cancel()
{
    if (m_channel && !m_answered && !m_cancelled)
        ::ares_cancel(m_channel);
    m_cancelled = true;
}

bool CHostLookup::Wait(std::chrono::milliseconds slice)
{
    const Clock::time_point deadline = Clock::now() + std::max(slice, std::chrono::milliseconds(0));
    for (;;)
    {
        if (m_answered)
            return true;
        if (m_interrupted.load())
            Cancel();
        if (m_cancelled || !m_channel)
            return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        // The wake-up, every socket the channel waits on, and the channel's
        // next time-out (a retry, or the end of its tries) within what is
        // left. Processing may open or close sockets: poll a copy.
        std::vector<pollfd> waiting = m_waiting;
        const nfds_t count = waiting.size();
        timeval most{static_cast<time_t>(left.count() / 1000), static_cast<suseconds_t>(left.count() % 1000 * 1000)};
        timeval next{};
        const timeval* until = ::ares_timeout(m_channel, &most, &next);
        const auto pause = std::chrono::seconds(until->tv_sec) + std::chrono::microseconds(until->tv_usec);
        const int ready =
            ::poll(waiting.data(), count, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(pause).count()));
        if (ready < 0 && errno != EINTR)
        {
            Cancel();
            return false;
        }
        if (waiting[0].revents != 0)
        {
            std::uint64_t wakes = 0;
            (void)!::read(m_wake, &wakes, sizeof wakes);
        }
        bool processed = false;
        for (nfds_t i = 1; ready > 0 && i < count && !m_answered; ++i)
        {
            if (waiting[i].revents == 0)
                continue;
            const bool readable = (waiting[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
            const bool writable = (waiting[i].revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
            ::ares_process_fd(m_channel, readable ? waiting[i].fd : ARES_SOCKET_BAD,
                              writable ? waiting[i].fd : ARES_SOCKET_BAD);
            processed = true;
        }
        // Time-outs are handled with any processing; with none, on their own.
        if (!processed)
            ::ares_process_fd(m_channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
    }
}

void CHostLookup::Interrupt()
{
    m_interrupted = true;
    if (m_wake >= 0)
    {
        const std::uint64_t one = 1;
        (void)!::write(m_wake, &one, sizeof one);
    }
}

} // namespace Orrin::AppEngine::ModelActions
