#include "platform/objc/autorelease_pool.h"

#include <gtest/gtest.h>

#include "platform/objc/stand_in.h"

namespace {

TEST(AutoreleasePoolTest, PushesAndPopsAreCounted)
{
    const long pushes = StandIn::ObjC::GetAutoreleasePoolPushCount();
    const long pops = StandIn::ObjC::GetAutoreleasePoolPopCount();
    void* outer = objc_autoreleasePoolPush();
    void* inner = objc_autoreleasePoolPush();
    EXPECT_NE(outer, nullptr);
    EXPECT_NE(inner, outer);
    objc_autoreleasePoolPop(inner);
    objc_autoreleasePoolPop(outer);
    objc_autoreleasePoolPop(nullptr);
    EXPECT_EQ(StandIn::ObjC::GetAutoreleasePoolPushCount(), pushes + 2);
    EXPECT_EQ(StandIn::ObjC::GetAutoreleasePoolPopCount(), pops + 2);
}

} // namespace
