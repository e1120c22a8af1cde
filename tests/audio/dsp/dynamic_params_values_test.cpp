/*
 * Checks that the vectors of numbers and texts keep their own copies: a source is changed after
 * copying, and the copy must still read the old value.
 */
#include "audio/dsp/dynamic_params_values.h"

#include <gtest/gtest.h>

namespace Orrin::Audio::DSP {
namespace {

TEST(DynamicParamsValues, TakeInitialValuesAndCopyAllOfThem)
{
    const double initial[] = {1.5, -2.0, 3.25};
    CDynamicParamsValues values(3, initial);
    ASSERT_EQ(values.GetCount(), 3);
    EXPECT_EQ(values.GetValue(2), 3.25);

    CDynamicParamsValues copy(values);
    values.SetValue(0, 9.0);
    EXPECT_EQ(copy.GetValue(0), 1.5);
    // Starts with seven values, so the assignment has to take over the count as well.
    CDynamicParamsValues assigned(7);
    assigned = values;
    ASSERT_EQ(assigned.GetCount(), 3);
    EXPECT_EQ(assigned.GetValue(0), 9.0);
}

TEST(DynamicStringsValues, StartEmptyCopyTextsAndComeBackEmptyAfterAShrink)
{
    CDynamicStringsValues texts(2);
    EXPECT_STREQ(texts.GetValue(1), "");
    char buffer[] = "changing";
    texts.SetValue(1, buffer);
    buffer[0] = 'X';
    EXPECT_STREQ(texts.GetValue(1), "changing");
    // Null is stored as the empty text, so a reader gets a valid string back.
    texts.SetValue(0, nullptr);
    EXPECT_STREQ(texts.GetValue(0), "");

    const CDynamicStringsValues copy = texts;
    texts.SetCount(1);
    texts.SetCount(2);
    EXPECT_STREQ(texts.GetValue(1), "") << "a text left behind by the shrink";
    EXPECT_STREQ(copy.GetValue(1), "changing");
}

} // namespace
} // namespace Orrin::Audio::DSP
