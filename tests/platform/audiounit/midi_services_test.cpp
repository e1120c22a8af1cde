#include "platform/audiounit/midi_services.h"

#include <gtest/gtest.h>

namespace {

TEST(MIDIServicesTest, APacketListCarriesOneEventAndRefusesWhatDoesNotFit)
{
    alignas(MIDIPacketList) Byte buffer[268];
    auto* list = reinterpret_cast<MIDIPacketList*>(buffer);
    MIDIPacket* packet = MIDIPacketListInit(list);
    EXPECT_EQ(list->numPackets, 0u);

    const Byte noteOn[3] = {0x90, 60, 100};
    packet = MIDIPacketListAdd(list, sizeof(buffer), packet, 42, sizeof(noteOn), noteOn);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(list->numPackets, 1u);
    // Copied out: the packed fields are not aligned for references.
    const MIDITimeStamp time = packet->timeStamp;
    const UInt16 length = packet->length;
    EXPECT_EQ(time, 42u);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(packet->data[0], 0x90);
    EXPECT_EQ(packet->data[2], 100);

    // The next packet starts at the next four-byte boundary after the data.
    MIDIPacket* next = MIDIPacketNext(packet);
    EXPECT_EQ(reinterpret_cast<Byte*>(next) - buffer, 20);

    // 268 bytes leave room for 238 more data bytes after the first packet.
    Byte bytes[256] = {};
    EXPECT_EQ(MIDIPacketListAdd(list, sizeof(buffer), packet, 43, 239, bytes), nullptr);
    EXPECT_EQ(list->numPackets, 1u);
    ASSERT_NE(MIDIPacketListAdd(list, sizeof(buffer), packet, 43, 238, bytes), nullptr);
    EXPECT_EQ(list->numPackets, 2u);

    EXPECT_EQ(MIDIPacketListAdd(nullptr, sizeof(buffer), packet, 0, 3, noteOn), nullptr);
    EXPECT_EQ(MIDIPacketListAdd(list, sizeof(buffer), packet, 0, 3, nullptr), nullptr);
}

} // namespace
