/*
 * Checks which register carries each integer and floating-point argument, and that an index past
 * the last one throws. General registers are numbered 0 to 15 as the processor encodes them and
 * xmm registers from 16, so float argument 7 is 16 + 7 = 23.
 */
#include "script/jit/argument_registers.h"

#include "tests/script/jit/jit_test_support.h"

namespace assembler::test {
namespace {

using ArgumentRegistersTest = EmitterTest;

TEST_F(ArgumentRegistersTest, SystemVOrderAndBounds)
{
    const uint8_t expected[] = {7, 6, 2, 1, 8, 9};
    for (int i = 0; i < IntArgRegCount; ++i) {
        EXPECT_EQ(IntArgReg(e, i).number, expected[i]);
        EXPECT_EQ(IntArgReg(e, i).width, 0);
    }
    EXPECT_EQ(FloatArgReg(e, 7).number, 23);
    EXPECT_EQ(IntArgRegOr(e, 5, R(10)).number, 9);
    // Index 6 has no register, so the fallback is returned where IntArgReg would throw.
    EXPECT_EQ(IntArgRegOr(e, 6, R(10)).number, 10);
    EXPECT_EQ(IntReturnReg(e).number, 0);
    EXPECT_EQ(FloatReturnReg(e).number, 16);
    EXPECT_EQ(Thrown([&] { IntArgReg(e, 6); }), "Integer64 argument index out of bounds");
    EXPECT_EQ(Thrown([&] { FloatArgReg(e, 8); }), "Float64 argument index out of bounds");
    EXPECT_TRUE(IsIntArgInReg(5));
    EXPECT_FALSE(IsIntArgInReg(6));
    EXPECT_TRUE(IsFloatArgInReg(7));
    EXPECT_FALSE(IsFloatArgInReg(8));
}

} // namespace
} // namespace assembler::test
