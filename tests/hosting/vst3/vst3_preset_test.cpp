// A VST 3 plug-in's program list as presets, and the category its
// sub-categories give.
#include "hosting/vst3/vst3_preset.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/hosting/vst3/vst3_test_fakes.h"

namespace {

using namespace VST3Fakes;
using Orrin::Audio::VST3Host::BuildVST3Presets;
using Orrin::Audio::VST3Host::CVST3Presets;
using Orrin::Audio::VST3Host::VST3Category;

// A controller with units and program lists.
class CProgramController : public CFakeController, public IUnitInfo
{
public:
    std::vector<UnitInfo> units;
    std::vector<ProgramListInfo> lists;
    // Names by program index; an index without one is refused.
    std::vector<std::u16string> names;
    // When false, queryInterface refuses IUnitInfo, as a controller without units would.
    bool offersUnits = true;

    // Answers for IUnitInfo alone. The reference it adds must be released by the caller, which the
    // tests check through GetRefs.
    tresult queryInterface(const TUID iid, void** obj) override
    {
        *obj = nullptr;
        if (offersUnits && IsSameTUID(iid, IUnitInfo::iid))
        {
            *obj = static_cast<IUnitInfo*>(this);
            addRef();
            return kResultOk;
        }
        return kNoInterface;
    }
    // Both base classes declare addRef and release. Forwarding them to CFakeController gives one
    // shared count, whichever interface a caller holds.
    uint32 addRef() override { return CFakeController::addRef(); }
    uint32 release() override { return CFakeController::release(); }

    int32 getUnitCount() override { return static_cast<int32>(units.size()); }
    tresult getUnitInfo(int32 index, UnitInfo& info) override
    {
        // An index outside the list is refused, so code that runs past the count gets an error and
        // not a stray element.
        if (index < 0 || index >= getUnitCount())
            return kInvalidArgument;
        info = units[index];
        return kResultOk;
    }
    int32 getProgramListCount() override { return static_cast<int32>(lists.size()); }
    tresult getProgramListInfo(int32 index, ProgramListInfo& info) override
    {
        if (index < 0 || index >= getProgramListCount())
            return kInvalidArgument;
        info = lists[index];
        return kResultOk;
    }
    // The list ID is ignored: the same names serve whichever list is asked for.
    tresult getProgramName(ProgramListID, int32 index, String128 name) override
    {
        if (index < 0 || index >= static_cast<int32>(names.size()))
            return kResultFalse;
        // copy() adds no terminator. Clearing all 128 units and copying at most 127 leaves a zero
        // at the end even for a long name.
        std::fill(name, name + 128, 0);
        names[index].copy(name, 127);
        return kResultOk;
    }
    tresult getProgramInfo(ProgramListID, int32, CString, String128) override { return kNotImplemented; }
    tresult hasProgramPitchNames(ProgramListID, int32) override { return kResultFalse; }
    tresult getProgramPitchName(ProgramListID, int32, int16, String128) override { return kNotImplemented; }
    UnitID getSelectedUnit() override { return 0; }
    tresult selectUnit(UnitID) override { return kNotImplemented; }
    tresult getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&) override { return kResultFalse; }
    tresult setUnitProgramData(int32, int32, IBStream*) override { return kNotImplemented; }
};

// Keeps the edit calls in order as text, so one comparison checks the kind of call, the parameter
// and the value.
class CRecordingHandler : public IComponentHandler
{
public:
    std::vector<std::string> calls;
    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // Fixed answers instead of a count: the fixture owns the handler, and releasing it must never
    // delete it.
    uint32 addRef() override { return 2; }
    uint32 release() override { return 1; }
    // Logged although presets are expected not to send it, so an unwanted begin or end would show
    // in the comparison.
    tresult beginEdit(ParamID id) override { return Log("begin", id, 0); }
    tresult performEdit(ParamID id, ParamValue value) override { return Log("perform", id, value); }
    tresult endEdit(ParamID id) override { return Log("end", id, 0); }
    tresult restartComponent(int32) override { return kResultOk; }

private:
    tresult Log(const char* what, ParamID id, double value)
    {
        // std::to_string writes six decimals, so the value 1 appears as "1.000000".
        calls.push_back(std::string(what) + " " + std::to_string(id) + " " + std::to_string(value));
        return kResultOk;
    }
};

UnitInfo Unit(UnitID id, ProgramListID list)
{
    UnitInfo info{};
    info.id = id;
    info.parentUnitId = -1;
    info.programListId = list;
    return info;
}

ProgramListInfo List(ProgramListID id, int32 count)
{
    ProgramListInfo info{};
    info.id = id;
    info.programCount = count;
    return info;
}

// Makes a parameter flagged as a program change, in the root unit unless another unit is named.
CFakeParam ProgramParam(ParamID id, UnitID unit = kRootUnitId)
{
    CFakeParam p;
    p.id = id;
    p.flags = ParameterInfo::kIsProgramChange;
    p.unit = unit;
    return p;
}

class VST3PresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ordinary parameter in first place, which a search for the program-change flag has to
        // pass over.
        CFakeParam plain;
        plain.id = 3;
        // Parameter 40 carries the flag but belongs to unit 5; 41 is the one in the root unit.
        // Taking the first flagged parameter would give the wrong ID.
        controller.params = {plain, ProgramParam(40, 5), ProgramParam(41)};
        // The root unit comes second, so it has to be found by its ID and not by its position. It
        // points to list 7.
        controller.units = {Unit(5, 9), Unit(kRootUnitId, 7)};
        // List 9 belongs to the other unit. List 7 appears twice, first without programs, so the
        // search has to go on to the entry with three.
        controller.lists = {List(9, 4), List(7, 0), List(7, 3)};
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < presets.GetCount(); ++i)
            names.push_back(presets.GetItem(i).GetName());
        return names;
    }

    CProgramController controller;
    CRecordingHandler handler;
    CVST3Presets presets;
};

TEST_F(VST3PresetTest, TheRootUnitsListGivesPresetsSpreadOverTheRange)
{
    // Two names for three programs: the third is refused and falls back to "Preset 2", numbered by
    // its index from zero.
    controller.names = {u"Warm", u"Bright \u00e9"};
    BuildVST3Presets(&controller, &handler, presets);
    ASSERT_EQ(presets.GetCount(), 3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Warm", "Bright \u00e9", "Preset 2"}));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(presets.GetVector()[i].GetParamID(), 41);
        // Program i of n has the value i / (n - 1), so three programs lie at 0, 0.5 and 1.
        EXPECT_EQ(presets.GetVector()[i].GetValue(), i * 0.5);
    }
    EXPECT_EQ(controller.GetRefs(), 1); // the unit interface was let go

    // Loading sets the last program's value in the controller and reports it to the handler as a
    // single performEdit, with no begin or end around it.
    ASSERT_TRUE(presets.GetItem(2).Load());
    EXPECT_EQ(controller.Sent(), (std::vector<std::pair<ParamID, double>>{{41, 1.0}}));
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"perform 41 1.000000"}));
}

TEST_F(VST3PresetTest, OneProgramIsValueZeroAndUnnamedProgramsAreNumbered)
{
    // With one program the divisor n - 1 would be zero, so the value 0 has to be a case of its
    // own.
    controller.lists = {List(7, 1)};
    BuildVST3Presets(&controller, nullptr, presets);
    ASSERT_EQ(presets.GetCount(), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Preset 0"}));
    EXPECT_EQ(presets.GetVector()[0].GetValue(), 0.0);
    EXPECT_TRUE(presets.GetItem(0).Load()); // without a handler: the controller only
    EXPECT_EQ(controller.Sent().size(), 1u);
}

TEST_F(VST3PresetTest, AProgramChangeParameterAtIndexZeroCounts)
{
    // The only parameter sits at index 0, which must count as found and not be mistaken for
    // "none".
    controller.params = {ProgramParam(8)};
    BuildVST3Presets(&controller, &handler, presets);
    ASSERT_EQ(presets.GetCount(), 3);
    EXPECT_EQ(presets.GetVector()[0].GetParamID(), 8);
}

TEST_F(VST3PresetTest, AnythingMissingLeavesNoPresets)
{
    struct Case
    {
        const char* name;
        std::function<void(CProgramController&)> change;
    };
    const Case cases[] = {
        {"no program-change parameter in the root unit", [](auto& c) { c.params.pop_back(); }},
        {"no unit information", [](auto& c) { c.offersUnits = false; }},
        {"no root unit", [](auto& c) { c.units.pop_back(); }},
        {"a root unit without list", [](auto& c) { c.units.back().programListId = kNoProgramListId; }},
        {"no list of the root unit with programs", [](auto& c) { c.lists.pop_back(); }},
    };
    for (const Case& c : cases)
    {
        SetUp();
        c.change(controller);
        // Two entries are put in beforehand, so a count of 0 shows that the builder empties the
        // list even when it finds nothing to add.
        presets.SetSize(2);
        BuildVST3Presets(&controller, &handler, presets);
        EXPECT_EQ(presets.GetCount(), 0) << c.name;
        // Giving up early must still release the unit interface if it was obtained; a count above
        // 1 would be a leaked reference.
        EXPECT_EQ(controller.GetRefs(), 1) << c.name;
    }
    // A null controller is accepted and gives an empty list.
    BuildVST3Presets(nullptr, &handler, presets);
    EXPECT_EQ(presets.GetCount(), 0);
}

TEST(VST3CategoryTest, SubCategoriesPrefixesGiveTheCategory)
{
    // The match is on the start of the text and is case-sensitive: "Fx|Reverb|Stereo" gives 9
    // whatever follows, while "fx|Reverb" gives 14. An "Fx" text with no category of its own, such
    // as "Fx|EQ", gives 0. Null and empty texts give 14, as does "Spatial|Fx", where "Fx" is not
    // in front.
    const std::pair<const char*, int32_t> cases[] = {
        {"Fx|Reverb|Stereo", 9}, {"Instrument|Synth", 1}, {"Fx|EQ", 0},      {"Fx|Spatial", 0},
        {"Spatial|Fx", 14},      {"", 14},                {nullptr, 14},     {"Fx|Analyzer", 3},
        {"Fx|Dynamics", 4},      {"Fx|Filter", 6},        {"Fx|Distortion", 7}, {"Fx|Delay", 8},
        {"Fx|Modulation", 10},   {"Fx|Generator", 12},    {"fx|Reverb", 14},
    };
    for (const auto& [text, category] : cases)
        EXPECT_EQ(VST3Category(text), category) << (text ? text : "null");
}

} // namespace
