// Threads that build scripts. A build that nobody waits for any more is
// abandoned: left to end on its own thread, where its result is dropped,
// perhaps while the process exits. The script library's tear-down at exit
// waits for every build thread first (see CASEngine), so none runs on into
// what exit destroys. Nothing interrupts a build, so abandoned builds would
// pile up under a host that closes again and again during one: a build
// starts only while fewer than kMaxAbandonedBuilds abandoned ones still run,
// and one abandoned while it waits for that never builds.
#pragma once

#include <atomic>

namespace Orrin::AngelScriptEngine::BuildThreads {

// Two, so that a new set-up that abandons a build starts its own at once.
constexpr int kMaxAbandonedBuilds = 2;

// Before the thread starts: from here on exit waits for it.
void Started();
// Build thread, before it builds: false once `abandoned` is set, which is
// seen at once if it is set before Abandoned() is called.
bool WaitForTurn(const std::atomic<bool>& abandoned);
// Any thread, once per build, after the build's own flag is set.
void Abandoned();
// The thread's last touch of anything shared: whether it was abandoned,
// and whether it had its turn.
void Ended(bool abandoned, bool hadTurn);

int GetRunningCount();
// The most builds that had their turn at once since the last call.
int TakePeakBuildingCount();

// Exit: returns once no build thread runs.
void WaitForAll();

} // namespace Orrin::AngelScriptEngine::BuildThreads
