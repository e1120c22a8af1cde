// The SysEx buffers of the hosted processors' MIDI targets: buffers keep
// their storage while the count goes down, and never move when it goes up.
#include <cstring>

#include <gtest/gtest.h>

#include "hosting/sysex_buffer_list.h"

using Orrin::Audio::PluginHost::CSysExBuffer;
using Orrin::Audio::PluginHost::CSysExBufferList;

TEST(SysExBufferListTest, BuffersAreReusedWithinTheCapacityAndNeverMoved)
{
    CSysExBufferList list(4, 4096);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCapacity(), 4);
    list.SetCount(4);
    // Taken while all four buffers are in use, so the later comparison covers both the drop to one
    // and the growth to ten.
    const uint8_t* first = list.GetItem(0).GetData();
    EXPECT_EQ(list.GetItem(3).GetCapacity(), 4096);
    list.SetCount(1);
    // Ten exceeds the capacity of 4, so the list itself has to grow here; items 1 to 3 return with
    // their 4096 bytes, while items 4 to 9 start without storage.
    list.SetCount(10);
    EXPECT_EQ(list.GetItem(0).GetData(), first);
    EXPECT_EQ(list.GetItem(3).GetCapacity(), 4096);
    EXPECT_EQ(list.GetItem(9).GetCapacity(), 0);
    EXPECT_EQ(list.GetCapacity(), 10);
}

TEST(SysExBufferListTest, AppendingPastTheCapacityKeepsTheBytes)
{
    CSysExBuffer buffer;
    buffer.SetSize(4);
    buffer.SetSize(0);
    std::vector<uint8_t> expected;
    for (int i = 0; i < 5000; ++i)
    {
        // The low and high bytes of i make each group of four distinct, so lost or reordered data
        // shows: i = 300 gives 44, 1, 1, 2.
        const uint8_t bytes[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 1, 2};
        buffer.Append(bytes, 4);
        expected.insert(expected.end(), bytes, bytes + 4);
    }
    ASSERT_EQ(buffer.GetSize(), 20000);
    EXPECT_EQ(std::memcmp(buffer.GetData(), expected.data(), expected.size()), 0);
    CSysExBuffer copy;
    copy.CopyFrom(buffer);
    EXPECT_EQ(copy.GetSize(), 20000);
    EXPECT_EQ(std::memcmp(copy.GetData(), expected.data(), expected.size()), 0);
    buffer.Empty();
    EXPECT_EQ(buffer.GetSize(), 0);
    // Byte 5 is the high byte of i = 1, appended as 0; reading it requires the storage to outlive
    // Empty.
    EXPECT_EQ(buffer.GetData()[5], 0);
}
