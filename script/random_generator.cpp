/*
 * Renews a block of 624 state words at once, then hands out one tempered word per draw. m_index is
 * the place in the block and also tells a generator never seeded (625) from a used-up block (624).
 */
#include "script/random_generator.h"

#include <ctime>

namespace Orrin::AngelScriptEngine {

namespace {
constexpr int kMiddle = 397;
constexpr uint32_t kMatrixA = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;
constexpr uint32_t kDefaultSeed = 5489u;
} // namespace

void CRandomGenerator::Seed()
{
    // Generators seeded within the same second give the same sequence.
    Seed(static_cast<uint32_t>(std::time(nullptr)));
}

void CRandomGenerator::Seed(uint32_t value)
{
    m_state[0] = value;
    for (int i = 1; i < kStateSize; ++i)
        m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + static_cast<uint32_t>(i);
    m_index = kStateSize;
}

void CRandomGenerator::Regenerate()
{
    for (int i = 0; i < kStateSize; ++i)
    {
        const uint32_t y = (m_state[i] & kUpperMask) | (m_state[(i + 1) % kStateSize] & kLowerMask);
        // Works in place, and the order counts: for i = 227 the index (227 + 397) % 624 is 0, a
        // word already renewed in this pass.
        m_state[i] = m_state[(i + kMiddle) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    m_index = 0;
}

uint32_t CRandomGenerator::Next()
{
    if (m_index > kStateSize)
        Seed(kDefaultSeed);
    if (m_index == kStateSize)
        Regenerate();
    uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

double CRandomGenerator::Uniform(double min, double max)
{
    return min + static_cast<double>(Next()) * ((max - min) * (1.0 / 4294967295.0));
}

} // namespace Orrin::AngelScriptEngine
