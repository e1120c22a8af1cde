// Stand-in for the run time's autorelease pools: each thread has a stack of
// pools; objc_autorelease (runtime.h) puts a reference in the innermost one,
// and popping a pool releases, newest first, every reference put in it and in
// the pools pushed after it. A thread that ends drains the pools it left.
// Pushes and pops are also counted, so tests can check that calls run inside
// a pool (stand_in.h).
#pragma once

// A token for the new pool, never null.
void* objc_autoreleasePoolPush();
// Pops the pool of that token and every pool inside it. A token that is null
// or not one of the calling thread's open pools is ignored.
void objc_autoreleasePoolPop(void* token);
