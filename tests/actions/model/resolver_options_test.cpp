/*
 * Runs a table of resolver configuration texts and environment values through one parsing function
 * and compares the time-out and the number of attempts it returns.
 */
#include "actions/model/resolver_options.h"

#include <gtest/gtest.h>

#include <string>

namespace Orrin::AppEngine::ModelActions {
namespace {

TEST(ResolverOptions, ReadTheTimeOutAndAttemptsAsTheSystemResolverDoes)
{
    struct SCase
    {
        std::string configuration;
        // Null stands for an unset variable. Set but empty gives the same defaults, 5000 ms and 2
        // attempts.
        const char* environment;
        int timeoutMilliseconds;
        int attempts;
    };
    // Results are held to 1..30 seconds and 1..5 attempts, so timeout:99 gives 30000 and timeout:0
    // gives 1000. A later options line replaces an earlier one. The environment overrides only
    // what it names: attempts:3 over "timeout:4 attempts:4" gives 4000 and 3.
    const SCase cases[] = {
        {"", nullptr, 5000, 2},
        {"nameserver 127.0.0.1\n", nullptr, 5000, 2},
        {"nameserver 127.0.0.1\noptions timeout:1 attempts:1\n", nullptr, 1000, 1},
        {"options rotate\ttimeout:3 ndots:2 attempts:4", nullptr, 3000, 4},
        {"options timeout:2\noptions timeout:7\n", nullptr, 7000, 2},
        {"options timeout:99 attempts:9\n", nullptr, 30000, 5},
        {"options timeout:99999999999999999999 attempts:-3\n", nullptr, 30000, 1},
        {"options timeout:0 attempts:0\n", nullptr, 1000, 1},
        {"options timeout:abc attempts:\n", nullptr, 1000, 1},
        {"# options timeout:1\n; options attempts:1\n", nullptr, 5000, 2},
        {"optionstimeout:1\nnameserver timeout:1\n", nullptr, 5000, 2},
        {"options timeout:4 attempts:4\n", "timeout:1 attempts:1", 1000, 1},
        {"options timeout:4 attempts:4\n", "attempts:3", 4000, 3},
        {"", "timeout:40", 30000, 2},
        {"", "", 5000, 2},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.configuration + " | " + (test.environment ? test.environment : "(unset)"));
        const SResolverOptions options = ReadResolverOptions(test.configuration, test.environment);
        EXPECT_EQ(options.timeoutMilliseconds, test.timeoutMilliseconds);
        EXPECT_EQ(options.attempts, test.attempts);
    }
}

} // namespace
} // namespace Orrin::AppEngine::ModelActions
