// CRandomGenerator: the 32-bit Mersenne Twister MT19937 as published, plus a
// uniform draw between two doubles. Each script engine wrapper owns one for the
// script function "rand". Not synchronized: it belongs to the thread that runs
// its engine's scripts.
#pragma once

#include <cstdint>

namespace Orrin::AngelScriptEngine {

class CRandomGenerator
{
public:
    // Never seeded: the first Next seeds with the standard default 5489.
    CRandomGenerator() = default;

    // Seeds with the current calendar time in seconds.
    void Seed();
    void Seed(uint32_t value);
    uint32_t Next();
    // min + Next() * ((max - min) * (1 / 4294967295)): both ends can occur,
    // swapped bounds give values between them, equal bounds that value.
    double Uniform(double min, double max);

private:
    static constexpr int kStateSize = 624;

    void Regenerate();

    uint32_t m_state[kStateSize] = {};
    int m_index = kStateSize + 1;
};

} // namespace Orrin::AngelScriptEngine
