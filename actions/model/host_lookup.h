// A host name look-up that the thread waiting for it can leave. Look-ups run
// on a few threads of their own, the others wait their turn in order, and a
// look-up whose waiter left before its turn is dropped: however many requests
// are stopped while their names go unanswered, at most kMaxThreads threads
// wait for the resolver. A look-up thread still waiting when its waiter left,
// or when the library goes (unloaded, or at exit), is left to end on its own:
// it holds what it shares with its waiter, and the module holding its code
// stays loaded once it has started one, so neither waits for a resolver.
// A numeric address needs no resolver and is read at once.
#pragma once

#include <netdb.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace Orrin::AppEngine::ModelActions {

class CHostLookup
{
public:
    // The most look-up threads at a time.
    static constexpr std::size_t kMaxThreads = 4;
    // The name the look-up threads carry.
    static constexpr char kThreadName[] = "orrin-lookup";

    // Starts the look-up of `host` for a stream socket on `port`.
    CHostLookup(const std::string& host, int port);
    ~CHostLookup();
    CHostLookup(const CHostLookup&) = delete;
    CHostLookup& operator=(const CHostLookup&) = delete;

    // Waits at most `slice`, less once interrupted; true once the look-up has
    // ended, answered or not.
    bool Wait(std::chrono::milliseconds slice);
    // Any thread: every wait from now on returns at once.
    void Interrupt();
    // The addresses found, once Wait answered true; null when none.
    const addrinfo* GetAddresses() const;

    // What the look-up's thread and its waiter share.
    struct SAnswer;

private:
    std::shared_ptr<SAnswer> m_answer;
};

} // namespace Orrin::AppEngine::ModelActions
