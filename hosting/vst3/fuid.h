// A VST 3 class or interface identifier of 16 bytes, as the host keeps and
// compares it and writes it in saved state: 32 upper-case hexadecimal digits,
// two per byte, the bytes in order.
#pragma once

#include "platform/vst3/vst3_interface.h"

namespace Orrin::Audio::VST3Host {

class FUID
{
public:
    // Text of the 32 digits and the terminator.
    static constexpr int kStringSize = 33;

    // All zero.
    FUID() = default;
    explicit FUID(const OrrinVST3::TUID uid);
    // The four words, each most significant byte first.
    FUID(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4);

    bool operator==(const FUID& other) const;
    bool operator!=(const FUID& other) const { return !(*this == other); }
    bool operator==(const OrrinVST3::TUID uid) const;

    // False for the all-zero identifier.
    bool isValid() const;
    const OrrinVST3::TUID& toTUID() const { return m_data; }
    void toTUID(OrrinVST3::TUID out) const;
    // Writes 32 upper-case digits and a terminator into `text` (room for
    // kStringSize characters).
    void toString(char* text) const;
    // Reads exactly 32 hexadecimal digits of either case; anything else
    // (null, shorter, longer, another character) leaves the identifier as it
    // was and answers false.
    bool fromString(const char* text);

private:
    OrrinVST3::TUID m_data{};
};

} // namespace Orrin::Audio::VST3Host
