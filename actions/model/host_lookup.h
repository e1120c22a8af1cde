// A host name look-up that the thread waiting for it can leave: it runs on a
// thread of its own, and the waiter looks for its answer a slice at a time.
// A look-up left behind ends on its own; its thread is joined by a later
// look-up, or when this library goes (unloaded, or at exit), which then waits
// for a look-up still hanging to time out rather than let its thread return
// into code that is no longer there.
#pragma once

#include <netdb.h>

#include <chrono>
#include <memory>
#include <string>

namespace Orrin::AppEngine::ModelActions {

class CHostLookup
{
public:
    // Starts the look-up of `host` for a stream socket on `port`.
    CHostLookup(const std::string& host, int port);
    ~CHostLookup();
    CHostLookup(const CHostLookup&) = delete;
    CHostLookup& operator=(const CHostLookup&) = delete;

    // Waits at most `slice`; true once the look-up has ended, answered or not.
    bool Wait(std::chrono::milliseconds slice);
    // The addresses found, once Wait answered true; null when none.
    const addrinfo* GetAddresses() const;

    // What the look-up's thread and its waiter share.
    struct SAnswer;

private:
    std::shared_ptr<SAnswer> m_answer;
};

} // namespace Orrin::AppEngine::ModelActions
