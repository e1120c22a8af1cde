/*
 * Checks how a controller setting's min, max and curve map a parameter value to a normalized
 * position and back, and how one collection of settings is copied into another. The conversion
 * tests build a parameter and a setting with two small helpers and compare the results with
 * numbers worked out by hand. The copy test watches one target setting through a listener that
 * compares it with a snapshot at each change event, which turns the order of the writes into a
 * string.
 */
#include "audio/plugin/midi_cc_mapping.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "audio/plugin/midi_cc_settings_copy.h"
#include "core/command.h"
#include "core/containers/vector_adapters.h"
#include "datamodel/objects/param_value_curve.h"

namespace Orrin::Audio::Plugin {
namespace {

using DataModel::Objects::CParamInfo;
using DataModel::Objects::NormalizedToParamValue;
using DataModel::Objects::ParamValueToNormalized;

CParamInfo Range(double min, double max)
{
    return CParamInfo(DataModel::Objects::kParamTypeContinuous, "p", nullptr, nullptr, nullptr, min, max, min);
}

CMIDICCSetting Mapping(double min, double max, int curve = DataModel::Objects::kParamValueCurveLinear)
{
    CMIDICCSetting setting;
    setting.SetMin(min);
    setting.SetMax(max);
    setting.SetCurve(curve);
    return setting;
}

TEST(MIDICCMappingTest, ParamValueToNormalizedClampsThePositionWithinTheSettingsRange)
{
    const CParamInfo info = Range(0.0, 100.0);
    struct Case
    {
        const char* name;
        double min, max, value, normalized;
    };
    // Linear position is (value - min) / (max - min), then clamped to 0..1: 50 in 20..80 gives 30
    // / 60 = 0.5, and 35 in the reversed 80..20 gives -45 / -60 = 0.75. With min equal to max
    // there is no width to divide by, so the offset on the parameter's 0..100 range remains: 0.6 -
    // 0.5 = 0.1.
    const Case cases[] = {
        {"inside", 20.0, 80.0, 50.0, 0.5},
        {"below min", 20.0, 80.0, 10.0, 0.0},
        {"above max", 20.0, 80.0, 90.0, 1.0},
        {"min above max reverses", 80.0, 20.0, 35.0, 0.75},
        {"reversed, past the low end", 80.0, 20.0, 0.0, 1.0},
        {"min equal to max: the offset, not divided", 50.0, 50.0, 60.0, 0.1},
        {"min equal to max, below", 50.0, 50.0, 40.0, 0.0},
        {"min equal to max, far above", 50.0, 50.0, 400.0, 1.0},
        {"NaN clamps to 1", 20.0, 80.0, std::nan(""), 1.0},
    };
    // A NaN result would fail here too, because no comparison with NaN holds.
    for (const Case& c : cases)
        EXPECT_NEAR(ParamValueToNormalized(info, Mapping(c.min, c.max), c.value), c.normalized, 1e-12) << c.name;
}

TEST(MIDICCMappingTest, CurvesShapeBothDirectionsAndXOutsideTheUnitIsExtrapolated)
{
    const CParamInfo info = Range(0.0, 100.0);
    const CMIDICCSetting squareRoot = Mapping(0.0, 100.0, DataModel::Objects::kParamValueCurveSquareRoot);
    // The curve shapes x before scaling: sqrt(0.25) = 0.5, hence 50. The inverse has to square:
    // 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(NormalizedToParamValue(info, squareRoot, 0.25), 50.0, 1e-9);
    EXPECT_NEAR(ParamValueToNormalized(info, squareRoot, 50.0), 0.25, 1e-12);

    const CMIDICCSetting exp = Mapping(20.0, 80.0, DataModel::Objects::kParamValueCurveExp);
    // For this curve the ends are pinned, not its shape: 0 and 1 must land exactly on min and max.
    EXPECT_NEAR(NormalizedToParamValue(info, exp, 0.0), 20.0, 1e-9);
    EXPECT_NEAR(NormalizedToParamValue(info, exp, 1.0), 80.0, 1e-9);

    const CMIDICCSetting linear = Mapping(20.0, 80.0);
    // Nothing is clamped in this direction: 20 + 1.5 * 60 = 110 and 20 - 0.5 * 60 = -10, both
    // outside the parameter's own 0..100.
    EXPECT_NEAR(NormalizedToParamValue(info, linear, 1.5), 110.0, 1e-9);
    EXPECT_NEAR(NormalizedToParamValue(info, linear, -0.5), -10.0, 1e-9);
    // A reversed range has a negative width: 80 + 0.25 * (20 - 80) = 65.
    EXPECT_NEAR(NormalizedToParamValue(info, Mapping(80.0, 20.0), 0.25), 65.0, 1e-9);
    EXPECT_NEAR(NormalizedToParamValue(info, Mapping(50.0, 50.0), 0.7), 50.0, 1e-9);
}

// Records, at each change event of a setting, which field changed.
class CFieldLog
{
public:
    explicit CFieldLog(CMIDICCSetting& setting) : m_setting(setting), m_last(setting)
    {
        m_setting.GetChangedEvent().AttachListener(&m_listener);
    }
    // The setting holds a pointer to a member of this log, so the log has to detach before it goes
    // and must not outlive the setting.
    ~CFieldLog() { m_setting.GetChangedEvent().RemoveListener(&m_listener); }

    std::string fields;

private:
    void OnChanged()
    {
        const CMIDICCSetting& s = m_setting;
        auto note = [this](bool changed, const char* name) {
            if (changed)
                fields += (fields.empty() ? "" : " ") + std::string(name);
        };
        note(s.GetType() != m_last.GetType(), "type");
        note(s.GetChannel() != m_last.GetChannel(), "channel");
        note(s.IsMidiEnabled() != m_last.IsMidiEnabled(), "midi");
        note(s.IsAutomationEnabled() != m_last.IsAutomationEnabled(), "automation");
        note(s.GetNumber() != m_last.GetNumber(), "number");
        note(s.GetCurve() != m_last.GetCurve(), "curve");
        note(s.GetMax() != m_last.GetMax(), "max");
        note(s.GetMin() != m_last.GetMin(), "min");
        // Moving the snapshot forward makes the next event report just what changed since this
        // one; otherwise earlier fields would be listed again.
        m_last.CopyFrom(s);
    }

    CMIDICCSetting& m_setting;
    CMIDICCSetting m_last;
    Core::TCommandListener<Core::TCommand<CFieldLog>> m_listener{&CFieldLog::OnChanged, this};
};

using CSettings = CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting>;

TEST(CopyMIDICCSettingsTest, CopiesFieldByFieldInOrderOverTheShorterCount)
{
    CSettings source(3);
    for (int i = 0; i < 3; ++i)
    {
        // A field shows up in the log only if its new value differs from the target's default, so
        // these values must stay different from the defaults.
        IMIDICCSetting& s = source.GetItem(i);
        s.SetType(kMIDICCSettingTypeNote);
        s.SetChannel(i + 1);
        s.SetMidiEnabled(true);
        s.SetAutomationEnabled(true);
        s.SetNumber(10 + i);
        s.SetCurve(DataModel::Objects::kParamValueCurveExp);
        s.SetMax(5.0);
        s.SetMin(-5.0);
    }
    CSettings target(2);
    CFieldLog first(target.GetVector()[0]);
    CopyMIDICCSettings(source, target);
    EXPECT_EQ(first.fields, "type channel midi automation number curve max min");
    // Item 1 received 10 + 1 and channel 1 + 1. The third source item has no counterpart and is
    // dropped.
    EXPECT_EQ(target.GetItem(1).GetNumber(), 11);
    EXPECT_EQ(target.GetItem(1).GetChannel(), 2);

    // With the shorter collection as source, item 0 is overwritten by a default setting and item 1
    // keeps its 11.
    CSettings shorter(1);
    CopyMIDICCSettings(shorter, target);
    EXPECT_EQ(target.GetItem(0).GetNumber(), 0);
    EXPECT_EQ(target.GetItem(1).GetNumber(), 11);
}

} // namespace
} // namespace Orrin::Audio::Plugin
