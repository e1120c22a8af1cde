// The validation run's settings and figures: the strictness level and the
// seed come from the environment (ORRIN_VALIDATE_LEVEL, default 1, runs in
// seconds; ORRIN_VALIDATE_SEED, default fixed), every step names how to
// reproduce it, and the run counts what it did.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace OrrinExt::AUPlugin::Validation {

class CRun
{
public:
    static CRun& Get()
    {
        static CRun run;
        return run;
    }

    int GetLevel() const { return m_level; }
    // The seed of this repetition: --gtest_repeat runs a new seed each time.
    uint64_t GetSeed() const { return m_seed + m_repetition; }
    void NextRepetition() { ++m_repetition; }

    // `atLevelOne` at level 1, growing with the level by `perLevel`.
    int Scaled(int atLevelOne, int perLevel) const { return atLevelOne + (m_level - 1) * perLevel; }

    // A generator for one test: the seed mixed with the test's name, so that a
    // test reproduces alone (--gtest_filter) with the same values.
    std::mt19937_64 MakeRandom() const
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "";
        return std::mt19937_64(GetSeed() ^ std::hash<std::string>()(name));
    }

    // What a failure prints: the settings and the test that reproduce it and
    // the step it failed at.
    std::string Reproduce(const std::string& step) const
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return "reproduce with ORRIN_VALIDATE_LEVEL=" + std::to_string(m_level) +
               " ORRIN_VALIDATE_SEED=" + std::to_string(GetSeed()) + " --gtest_filter='" +
               (test ? std::string(test->test_suite_name()) + "." + test->name() : "") + "'; step: " + step;
    }

    // What the run left unchecked and why, with how often: printed at its
    // end, so that a long run cannot pass over a check in silence.
    void NoteSkipped(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(m_skippedMutex);
        ++m_skipped[what];
    }
    std::map<std::string, long> Skipped() const
    {
        std::lock_guard<std::mutex> lock(m_skippedMutex);
        return m_skipped;
    }

    // The figures of the run.
    std::atomic<long> instances{0};
    std::atomic<long> blocks{0};
    std::atomic<long> stateRoundTrips{0};
    std::atomic<long> presetLoads{0};
    std::atomic<long> editorOpenings{0};
    std::atomic<long> parameterChanges{0};
    std::atomic<long> midiEvents{0};
    // Blocking waits counted on the render thread, over every check.
    std::atomic<long> renderWaits{0};
    // Waits of the render thread for calls handed to a script's own thread.
    std::atomic<long> scriptHandOffs{0};

private:
    CRun()
    {
        if (const char* level = std::getenv("ORRIN_VALIDATE_LEVEL"))
            m_level = std::max(1, std::atoi(level));
        if (const char* seed = std::getenv("ORRIN_VALIDATE_SEED"))
            m_seed = std::strtoull(seed, nullptr, 0);
    }

    int m_level = 1;
    uint64_t m_seed = 20261215;
    uint64_t m_repetition = 0;
    mutable std::mutex m_skippedMutex;
    std::map<std::string, long> m_skipped;
};

// The step a failure below it reproduces with.
#define ORRIN_VALIDATION_STEP(text) SCOPED_TRACE(::OrrinExt::AUPlugin::Validation::CRun::Get().Reproduce(text))

} // namespace OrrinExt::AUPlugin::Validation
