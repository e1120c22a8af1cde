// Speaker arrangements the VST 3 host proposes and assumes: the arrangement
// taken for a bus of n channels whose own arrangement is not reported, the
// eight layouts the I/O probe proposes, and the channel count of an
// arrangement (its speakers).
#pragma once

#include <bit>

#include "platform/vst3/vst3_interface.h"

namespace Orrin::Audio::VST3Host {

// The arrangement for `channels` channels: the usual layouts up to 14 and
// for 24, otherwise the n lowest speaker bits (all 64 from 64 on, none
// below 1).
constexpr OrrinVST3::Vst::SpeakerArrangement DefaultSpeakerArrangement(int channels)
{
    constexpr OrrinVST3::Vst::SpeakerArrangement kTable[] = {
        0x0,     0x80000, 0x3,     0x7,     0x107,   0x37,    0x3F,    0x13F,
        0xFF,    0x2D037, 0x2D03F, 0x2D83F, 0x2F83F, 0x2FE37, 0x2FE3F};
    if (channels <= 0)
        return 0;
    if (channels < static_cast<int>(sizeof(kTable) / sizeof(kTable[0])))
        return kTable[channels];
    if (channels == 24)
        return 0x7307FFFF;
    if (channels >= 64)
        return ~OrrinVST3::Vst::SpeakerArrangement(0);
    return (OrrinVST3::Vst::SpeakerArrangement(1) << channels) - 1;
}

// The layouts of 1 to 8 channels, proposed in this order.
inline constexpr int kProbeCandidateCount = 8;
constexpr OrrinVST3::Vst::SpeakerArrangement ProbeCandidate(int index)
{
    return DefaultSpeakerArrangement(index + 1);
}

constexpr int SpeakerCount(OrrinVST3::Vst::SpeakerArrangement arrangement)
{
    return std::popcount(arrangement);
}

} // namespace Orrin::Audio::VST3Host
