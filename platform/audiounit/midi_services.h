// Stand-in for CoreMIDI's packet lists: time-stamped runs of MIDI bytes laid
// out one after another at four-byte boundaries in a caller's buffer.
#pragma once

#include <cstddef>

#include "platform/audiounit/core_audio_types.h"

typedef UInt64 MIDITimeStamp;

#pragma pack(push, 4)
// Variable length: `length` bytes of data, which may run past 256 in a list
// with room for them.
struct MIDIPacket
{
    MIDITimeStamp timeStamp;
    UInt16 length;
    Byte data[256];
};

// Variable length: numPackets packets follow from packet[0].
struct MIDIPacketList
{
    UInt32 numPackets;
    MIDIPacket packet[1];
};
#pragma pack(pop)

// Empties the list; returns where the first packet goes.
MIDIPacket* MIDIPacketListInit(MIDIPacketList* packetList);

// Appends a packet after `currentPacket` (the result of MIDIPacketListInit or
// of the previous add) holding the bytes, and returns it; null when the packet
// does not fit in the `listSize` bytes of the list, when the arguments are
// null, or when nData exceeds a packet's 16-bit length. Every add makes a new
// packet.
MIDIPacket* MIDIPacketListAdd(MIDIPacketList* packetList, ByteCount listSize, MIDIPacket* currentPacket,
                              MIDITimeStamp time, ByteCount nData, const Byte* data);

// The packet after `packet` in its list.
inline MIDIPacket* MIDIPacketNext(const MIDIPacket* packet)
{
    const auto end = reinterpret_cast<uintptr_t>(packet) + offsetof(MIDIPacket, data) + packet->length;
    return reinterpret_cast<MIDIPacket*>((end + 3) & ~static_cast<uintptr_t>(3));
}
