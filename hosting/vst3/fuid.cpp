/*
 * Holds a 16-byte VST 3 identifier and converts it between raw bytes, four 32-bit words and 32
 * hexadecimal digits.
 */
#include "hosting/vst3/fuid.h"

#include <cstring>

namespace Orrin::Audio::VST3Host {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

FUID::FUID(const OrrinVST3::TUID uid)
{
    // A null pointer leaves the all-zero identifier, for which isValid answers false.
    if (uid)
        std::memcpy(m_data, uid, sizeof(m_data));
}

FUID::FUID(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4)
{
    const uint32_t words[4] = {l1, l2, l3, l4};
    // Shifts of 24, 16, 8 and 0 take each word from its top byte down, whatever the machine's byte
    // order: 0x0B5C7F3E becomes 0B 5C 7F 3E.
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            m_data[w * 4 + b] = static_cast<char>((words[w] >> (24 - 8 * b)) & 0xFF);
}

bool FUID::operator==(const FUID& other) const
{
    return std::memcmp(m_data, other.m_data, sizeof(m_data)) == 0;
}

bool FUID::operator==(const OrrinVST3::TUID uid) const
{
    return OrrinVST3::IsSameTUID(m_data, uid);
}

bool FUID::isValid() const
{
    for (char byte : m_data)
        if (byte != 0)
            return true;
    return false;
}

void FUID::toTUID(OrrinVST3::TUID out) const
{
    std::memcpy(out, m_data, sizeof(m_data));
}

void FUID::toString(char* text) const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i)
    {
        // Plain char may be signed; without the cast a byte such as 0xF0 would shift to a negative
        // index into kDigits.
        const auto byte = static_cast<unsigned char>(m_data[i]);
        text[2 * i] = kDigits[byte >> 4];
        text[2 * i + 1] = kDigits[byte & 0xF];
    }
    text[32] = 0;
}

bool FUID::fromString(const char* text)
{
    if (!text || std::strlen(text) != 32)
        return false;
    // Parsed aside first, so a bad digit at any place leaves m_data untouched.
    OrrinVST3::TUID parsed;
    for (int i = 0; i < 16; ++i)
    {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        parsed[i] = static_cast<char>(high << 4 | low);
    }
    std::memcpy(m_data, parsed, sizeof(m_data));
    return true;
}

} // namespace Orrin::Audio::VST3Host
