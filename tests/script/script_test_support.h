// Helpers for tests of script engines: a message log whose lines read as
// text, and a fixture holding one created wrapper, run once with the native
// and once with the generic forms of the registrations.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/message_log.h"
#include "script/as_engine.h"
#include "script/calling_convention.h"

namespace Orrin::AngelScriptEngine::Testing {

class CLinesLog : public Core::IMessageLog
{
public:
    struct Line
    {
        int type;
        std::string text;
        bool operator==(const Line&) const = default;
    };

    void LogMessage(int type, const char* text, unsigned /*level*/) override { lines.push_back({type, text}); }

    bool Has(int type, const std::string& text) const
    {
        for (const Line& line : lines)
            if (line.type == type && line.text == text)
                return true;
        return false;
    }
    // The first line of the type that starts and ends as given, or null.
    const Line* Find(int type, const std::string& prefix, const std::string& suffix = "") const
    {
        for (const Line& line : lines)
            if (line.type == type && line.text.size() >= prefix.size() + suffix.size() &&
                line.text.compare(0, prefix.size(), prefix) == 0 &&
                line.text.compare(line.text.size() - suffix.size(), suffix.size(), suffix) == 0)
                return &line;
        return nullptr;
    }

    std::vector<Line> lines;
};

// The string a script text returns, or "<failed>".
inline std::string EvaluateText(CASEngine& engine, const std::string& script)
{
    char* result = nullptr;
    if (!engine.EvaluateString(script.c_str(), &result, nullptr))
        return "<failed>";
    std::string text = result;
    delete[] result;
    return text;
}

inline std::string PrintCallingConvention(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Generic" : "Native";
}

class ScriptEngineTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ForceGenericCallingConvention(GetParam());
        engine.SetMessageListener(&log);
        ASSERT_TRUE(engine.CreateEngine(nullptr, true, false));
    }
    void TearDown() override
    {
        engine.Release();
        ForceGenericCallingConvention(false);
    }

    CLinesLog log;
    CASEngine engine;
};

} // namespace Orrin::AngelScriptEngine::Testing
