// Stand-in for the run time's autorelease pools. Objects of the stand-ins are
// never autoreleased, so a pool has nothing to drain: push and pop only count,
// so tests can check that calls run inside a pool (stand_in.h).
#pragma once

// A token for the new pool, never null.
void* objc_autoreleasePoolPush();
void objc_autoreleasePoolPop(void* token);
