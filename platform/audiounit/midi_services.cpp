/*
 * Builds a MIDI packet list in place in the caller's buffer, where the packet passed to an add
 * leads to the slot of the next one and the count rises only once a packet is written whole.
 */
#include "platform/audiounit/midi_services.h"

#include <cstring>
#include <limits>

MIDIPacket* MIDIPacketListInit(MIDIPacketList* packetList)
{
    if (!packetList)
        return nullptr;
    packetList->numPackets = 0;
    return packetList->packet;
}

MIDIPacket* MIDIPacketListAdd(MIDIPacketList* packetList, ByteCount listSize, MIDIPacket* currentPacket,
                              MIDITimeStamp time, ByteCount nData, const Byte* data)
{
    if (!packetList || !currentPacket || (nData > 0 && !data) || nData > std::numeric_limits<UInt16>::max())
        return nullptr;
    // An empty list uses its first slot whatever packet is passed. After that the slot follows
    // from the passed packet's length: 3 bytes in the first packet of an aligned list end at 4 +
    // 10 + 3 = 17, so the next begins at 20.
    MIDIPacket* packet = packetList->numPackets == 0 ? packetList->packet : MIDIPacketNext(currentPacket);
    const auto start = reinterpret_cast<uintptr_t>(packetList);
    const auto at = reinterpret_cast<uintptr_t>(packet);
    // A packet outside the list (a stale or foreign current packet) is refused
    // before anything is written.
    if (at < start + offsetof(MIDIPacketList, packet) || at - start > listSize ||
        listSize - (at - start) < offsetof(MIDIPacket, data) + nData)
        return nullptr;
    packet->timeStamp = time;
    packet->length = static_cast<UInt16>(nData);
    if (nData > 0)
        std::memcpy(reinterpret_cast<Byte*>(packet) + offsetof(MIDIPacket, data), data, nData);
    ++packetList->numPackets;
    return packet;
}
