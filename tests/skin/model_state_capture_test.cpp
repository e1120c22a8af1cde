/*
 * Checks how a model state is captured from a dictionary of live objects and applied back to it.
 * Parameters, strings, curves, collections and groups are wrapped as dynamic objects that do not
 * own them and are published under a name; the state stores entries under that name, with a suffix
 * for counts and metadata. Where order matters, collections and listeners write to one shared log.
 * Each test clears the dictionary before its local objects go out of scope, since the wrappers
 * refer to them.
 */
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/events/arg_event_provider.h"
#include "core/serialization/mem_data_object.h"
#include "datamodel/objects/capture_curve.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/mt_shared_metadata.h"
#include "datamodel/objects/objects_group.h"
#include "datamodel/values/model_objects.h"
#include "datamodel/values/param_info.h"
#include "math/constant.h"
#include "skin/model_state.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::Objects::CCaptureCurve;
using DataModel::Objects::CCaptureParam;
using DataModel::Objects::CCaptureString;
using DataModel::Objects::CMTSharedMetadata;
using DataModel::Objects::CParamInfo;
using CLog = std::vector<std::string>;

class CLogListener : public Core::INotify
{
public:
    CLogListener(CLog& log, std::string line) : m_log(log), m_line(std::move(line)) {}
    void Notify() override { m_log.push_back(m_line); }

private:
    CLog& m_log;
    std::string m_line;
};

// A collection whose count may be bounded and whose SetCount may run a hook
// (making further collections appear, say).
class CTestCollection : public DataModel::ICollection
{
public:
    CTestCollection(CLog& log, std::string name, int count = 0) : m_log(log), m_name(std::move(name)), m_count(count)
    {
    }
    Core::TIArgEventProvider<int>& GetCountChangingEvent() const override { return m_countChanging; }
    Core::IEventProvider& GetCountChangedEvent() const override { return m_countChanged; }
    int GetCount() const override { return m_count; }
    void SetCount(int count) override
    {
        m_log.push_back(m_name + " " + std::to_string(count));
        // The log gets the count asked for, while the stored one is clamped: with a maximum of 2,
        // SetCount(5) logs 5 and keeps 2. A negative maximum, the default, means no bound. Neither
        // count event is raised here.
        m_count = maximum >= 0 && count > maximum ? maximum : count;
        // Runs after the new count is stored, so a hook that reads the count or changes the
        // dictionary sees the collection in its final state.
        if (onSet)
            onSet();
    }
    void Disconnect() override {}
    DataModel::ICollectionItem* GetItem(int) override { return nullptr; }
    bool Prepare() override { return true; }
    const DataModel::IConstObjectInfo* GetCountInfo() const override { return countInfo; }

    int maximum = -1;
    std::function<void()> onSet;
    const DataModel::IConstObjectInfo* countInfo = nullptr;

private:
    CLog& m_log;
    std::string m_name;
    int m_count;
    mutable Core::TArgEventProvider<int> m_countChanging;
    mutable Core::CEventProvider m_countChanged;
};

// Metadata holding the writable parameter items given, each 0 to 1.
struct SMetadata
{
    explicit SMetadata(std::initializer_list<std::pair<const char*, double>> items)
    {
        CParamInfo info;
        info.SetMax(1.0);
        for (const auto& [name, value] : items)
        {
            params[name] = metadata.AddParam(name, info);
            params[name]->SetValue(value);
        }
    }
    CMTSharedMetadata metadata;
    std::map<std::string, DataModel::Objects::CMTCaptureParam*> params;
};

// Members are destroyed in reverse order, so m_params goes before objects, whose wrappers refer to
// those parameters. Emptying the dictionary at the end of a test keeps the wrappers from outliving
// them.
class ModelStateCaptureTest : public ::testing::Test
{
protected:
    // Owned by the test; published not owned.
    CCaptureParam& AddParam(const char* name, double value, double defaultValue = 0.0)
    {
        // Each parameter lives on the heap, so the reference returned stays valid when the vector
        // grows with later calls.
        auto& param = *m_params.emplace_back(std::make_unique<CCaptureParam>());
        param.GetWritableInfo().SetMax(1.0);
        param.GetWritableInfo().SetDefault(defaultValue);
        param.SetValue(value);
        EXPECT_TRUE(objects.Add(name, DataModel::MakeParamObject(context, param, false), true));
        return param;
    }
    void AddCollection(const char* name, CTestCollection& collection)
    {
        EXPECT_TRUE(objects.Add(name, DataModel::MakeCollectionObject(context, collection, false), true));
    }

    DataModel::CModelObjectContext context;
    Runtime::CDynamicObjectsDictionary objects;
    CLog calls;

private:
    std::vector<std::unique_ptr<CCaptureParam>> m_params;
};

TEST_F(ModelStateCaptureTest, EveryCollectionCountIsCapturedWithoutAskingThePolicy)
{
    SMetadata notPersistent{{"persistent", 0.0}};
    DataModel::CObjectInfo countInfo;
    // The item "persistent" at 0 in the count's metadata marks the count as not persistent.
    // Capture stores the 3 regardless; Apply respects the mark.
    countInfo.AttachObjectsFactory(&notPersistent.metadata, false);
    CTestCollection list(calls, "list", 3);
    list.countInfo = &countInfo;
    AddCollection("list", list);

    CModelState state;
    state.Capture(objects, nullptr, false);
    ASSERT_EQ(state.GetCollectionCounts().size(), 1u);
    EXPECT_STREQ(state.GetCollectionCounts().front().GetName(), "list.count");
    EXPECT_EQ(state.GetCollectionCounts().front().GetValue(), 3);
    // Applying asks the count's info, which refuses here.
    state.GetCollectionCounts().front().SetValue(5);
    // The entry was changed to 5 first, since applying the captured 3 would look the same whether
    // it was refused or not.
    state.Apply(objects);
    EXPECT_EQ(list.GetCount(), 3);
    objects.Clear();
}

// The walk sets "a" (asked for 5, keeps 2), finds no "b", then sets "c", whose hook publishes "b".
// Starting over reaches "b" and sets it to 1. "a" is not asked again although its count still
// differs from the stored 5, so a clamped count does not lead to repeated attempts.
TEST_F(ModelStateCaptureTest, CountsApplyFirstAndRestartTheWalkWhenTheyChangeSomething)
{
    // "a" clamps to 2; setting "c" makes "b" appear, whose entry sorts before
    // the one just applied.
    CTestCollection a(calls, "a", 0), b(calls, "b", 0), c(calls, "c", 2);
    a.maximum = 2;
    c.onSet = [&] { AddCollection("b", b); };
    AddCollection("a", a);
    AddCollection("c", c);
    SMetadata meta{{"item", 0.0}};
    CCaptureParam& value = AddParam("value", 0.0);
    value.GetWritableInfo().AttachObjectsFactory(&meta.metadata, false);
    DataModel::CObjectsGroup group;
    AddParam("member", 0.0);
    EXPECT_TRUE(objects.Add("group", DataModel::MakeObjectsGroupObject(context, group, false), true));

    CModelState state;
    state.GetCollectionCounts().emplace_back("a.count", 5);
    state.GetCollectionCounts().emplace_back("b.count", 1);
    state.GetCollectionCounts().emplace_back("c.count", 4);
    CModelState metaState;
    metaState.GetParams().emplace_back("item", 1.0);
    state.GetMeta().emplace_back("value.meta", metaState);
    state.GetParams().emplace_back("value", 1.0);

    CLogListener valueChanged(calls, "value");
    value.GetValueChangedEvent().AddListener(&valueChanged);
    state.Apply(objects);
    // The parameter's value comes last, after the counts, including that of the collection that
    // appeared midway.
    EXPECT_EQ(calls, (CLog{"a 5", "c 4", "b 1", "value"}));
    EXPECT_EQ(a.GetCount(), 2);
    EXPECT_EQ(b.GetCount(), 1);
    EXPECT_EQ(c.GetCount(), 4);
    // The parameter belongs to the fixture and outlives the listener and the metadata, which are
    // locals here, so both are detached before the test returns.
    value.GetValueChangedEvent().RemoveListener(&valueChanged);
    value.GetWritableInfo().AttachObjectsFactory(nullptr, false);
    objects.Clear();
}

TEST_F(ModelStateCaptureTest, FullStatesResetObjectsWithoutEntryAndPartialOnesLeaveThem)
{
    CCaptureParam& gain = AddParam("gain", 0.5, 0.25);
    CCaptureParam& kept = AddParam("kept", 0.5, 0.25);
    SMetadata notPersistent{{"persistent", 0.0}};
    kept.GetWritableInfo().AttachObjectsFactory(&notPersistent.metadata, false);
    CCaptureString text;
    text.SetValue("hello");
    ASSERT_TRUE(objects.Add("text", DataModel::MakeStringObject(context, text, false), true));
    CCaptureParam readOnly;
    readOnly.GetWritableInfo().SetMax(1.0);
    readOnly.SetValue(1.0);
    ASSERT_TRUE(objects.Add("readOnly", DataModel::MakeConstParamObject(context, readOnly, false), true));

    struct SCase
    {
        bool partial;
        double gain;
        const char* text;
    };
    for (const SCase& c : {SCase{true, 0.5, "hello"}, SCase{false, 0.25, ""}})
    {
        // Set again in each round, so a round does not depend on what the one before left behind.
        gain.SetValue(0.5);
        text.SetValue("hello");
        CModelState state;
        // Capturing an empty dictionary gives a state with no entries but with the partial flag as
        // asked, and that flag decides what Apply does with an object that has no entry.
        state.Capture(Runtime::CDynamicObjectsDictionary(), nullptr, c.partial);
        state.Apply(objects);
        EXPECT_DOUBLE_EQ(gain.GetValue(), c.gain) << c.partial;
        EXPECT_STREQ(text.GetValue(), c.text) << c.partial;
        // Not persistent, read-only: never reset.
        EXPECT_DOUBLE_EQ(kept.GetValue(), 0.5);
        EXPECT_DOUBLE_EQ(readOnly.GetValue(), 1.0);
    }

    // Neither is captured nor applied either.
    CModelState state;
    state.Capture(objects, nullptr, false);
    std::vector<std::string> names;
    for (const auto& entry : state.GetParams())
        names.emplace_back(entry.GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"gain"}));
    // Entries put in by hand, with values that differ from the current 0.5 and 1.0, so an accepted
    // one would show.
    state.GetParams().emplace_back("kept", 1.0);
    state.GetParams().emplace_back("readOnly", 0.0);
    state.Apply(objects);
    EXPECT_DOUBLE_EQ(kept.GetValue(), 0.5);
    EXPECT_DOUBLE_EQ(readOnly.GetValue(), 1.0);
    kept.GetWritableInfo().AttachObjectsFactory(nullptr, false);
    objects.Clear();
}

// Without a context, "locked" is captured and the value is applied even with "locked" at 1. Under
// the preset context the item is left out of the nested state, and "locked" at 1 blocks the
// parameter's value.
TEST_F(ModelStateCaptureTest, MetadataIsCapturedAsANestedStateAndAppliedBeforeTheValue)
{
    SMetadata meta{{"locked", 0.0}, {"persistent", 1.0}};
    CCaptureParam& gain = AddParam("gain", 0.5);
    gain.GetWritableInfo().AttachObjectsFactory(&meta.metadata, false);

    Containers::CNamedAttributes preset;
    preset.SetValue("ApplicativeContext", "Preset");
    auto itemNames = [](const CModelState& state) {
        std::string names;
        for (const auto& entry : state.GetMeta().front().GetValue().GetParams())
            names += std::string(entry.GetName()) + " ";
        return names;
    };
    CModelState underPreset;
    underPreset.Capture(objects, &preset, false);
    ASSERT_EQ(underPreset.GetMeta().size(), 1u);
    EXPECT_STREQ(underPreset.GetMeta().front().GetName(), "gain.meta");
    EXPECT_EQ(itemNames(underPreset), "persistent ");
    ASSERT_EQ(underPreset.GetParams().size(), 1u);

    CModelState plain;
    plain.Capture(objects, nullptr, false);
    EXPECT_EQ(itemNames(plain), "locked persistent ");

    // The stored "locked" 1 is set before the value.
    CModelState state(plain);
    // The first nested entry is "locked", as the list of names above shows; front() would pick
    // another item if that order changed.
    state.GetMeta().front().GetValue().GetParams().front().SetValue(1.0);
    state.GetParams().front().SetValue(0.75);
    CLogListener lockedChanged(calls, "locked");
    CLogListener valueChanged(calls, "value");
    meta.params["locked"]->GetValueChangedEvent().AddListener(&lockedChanged);
    gain.GetValueChangedEvent().AddListener(&valueChanged);
    state.Apply(objects);
    EXPECT_EQ(calls, (CLog{"locked", "value"}));
    EXPECT_DOUBLE_EQ(gain.GetValue(), 0.75);

    // Read under a preset load, the state keeps its hands off the locked value.
    state.GetParams().front().SetValue(0.25);
    // The data object carries the preset context, and reading hands it to the state, which keeps
    // it for Apply. The state being written was captured without one.
    Serialization::CMemDataObject withContext(&preset);
    ASSERT_TRUE(withContext.WriteObject("state", state));
    CModelState presetState;
    ASSERT_TRUE(withContext.ReadObject("state", presetState));
    EXPECT_STREQ(presetState.GetContext().GetValue("ApplicativeContext"), "Preset");
    presetState.Apply(objects);
    EXPECT_DOUBLE_EQ(gain.GetValue(), 0.75);

    gain.GetValueChangedEvent().RemoveListener(&valueChanged);
    meta.params["locked"]->GetValueChangedEvent().RemoveListener(&lockedChanged);
    gain.GetWritableInfo().AttachObjectsFactory(nullptr, false);
    objects.Clear();
}

TEST_F(ModelStateCaptureTest, GroupsNestWithTheirOwnNamesAndAGroupHoldingItselfIsWalkedOnce)
{
    DataModel::CObjectsGroup group;
    CCaptureParam inner;
    inner.GetWritableInfo().SetMax(1.0);
    inner.SetValue(0.5);
    const std::unique_ptr<Runtime::IDynamicObject> member(DataModel::MakeParamObject(context, inner, false));
    ASSERT_TRUE(group.AddMember("inner", member.get()));
    // The dictionary lets a group in that AddMember would refuse.
    auto* self = DataModel::MakeObjectsGroupObject(context, group, false);
    // "self" wraps the same group, so walking the members without noticing groups already entered
    // would not end.
    ASSERT_TRUE(group.GetMembers().Add("self", self, true));
    ASSERT_TRUE(objects.Add("outer", DataModel::MakeObjectsGroupObject(context, group, false), true));

    CModelState state;
    state.Capture(objects, nullptr, false);
    ASSERT_EQ(state.GetGroups().size(), 1u);
    EXPECT_STREQ(state.GetGroups().front().GetName(), "outer");
    const CModelState& nested = state.GetGroups().front().GetValue();
    ASSERT_EQ(nested.GetParams().size(), 1u);
    EXPECT_STREQ(nested.GetParams().front().GetName(), "inner");
    // The group inside itself adds no entry, so the nested state ends with "inner".
    EXPECT_TRUE(nested.GetGroups().empty());

    inner.SetValue(0.0);
    state.Apply(objects);
    EXPECT_DOUBLE_EQ(inner.GetValue(), 0.5);
    objects.Clear();
    // Done while member and inner still exist: member is declared after group and is destroyed
    // first, so the group would otherwise be left holding a pointer to it.
    group.GetMembers().Clear();
}

TEST_F(ModelStateCaptureTest, CaptureThenApplyChangesNothing)
{
    AddParam("a", 0.3);
    AddParam("b", 0.7);
    CCaptureString text;
    text.SetValue("words");
    ASSERT_TRUE(objects.Add("text", DataModel::MakeStringObject(context, text, false), true));
    CCaptureCurve curve;
    curve.SetValue(Math::CConstantFunction(0.4));
    ASSERT_TRUE(objects.Add("curve", DataModel::MakeCurveObject(context, curve, false), true));

    CModelState state;
    state.Capture(objects, nullptr, false);
    int changes = 0;
    struct SCounter : Core::INotify
    {
        explicit SCounter(int& count) : m_count(count) {}
        void Notify() override { ++m_count; }
        int& m_count;
    } counter(changes);
    // Only the text is watched. Storing "words" over "words" raises no change event, so the count
    // stays 0.
    text.GetValueChangedEvent().AddListener(&counter);
    state.Apply(objects);
    EXPECT_EQ(changes, 0);
    EXPECT_STREQ(text.GetValue(), "words");
    EXPECT_DOUBLE_EQ(curve.GetValue().GetValue(0.0), 0.4);
    CModelState again;
    again.Capture(objects, nullptr, false);
    ASSERT_EQ(again.GetParams().size(), 2u);
    EXPECT_DOUBLE_EQ(again.GetParams().front().GetValue(), 0.3);
    EXPECT_DOUBLE_EQ(again.GetParams().back().GetValue(), 0.7);
    text.GetValueChangedEvent().RemoveListener(&counter);

    // A curve entry holding null leaves the curve alone.
    state.GetCurves().front().SetObject(nullptr);
    state.Apply(objects);
    EXPECT_DOUBLE_EQ(curve.GetValue().GetValue(0.0), 0.4);
    objects.Clear();
}

// The object's name is the entry's name without its suffix. ".count" is exactly as long as the
// suffix and gives the empty name, while "ab" and "x" are shorter than ".count" and ".meta", so
// cutting the suffix off would run past their start.
TEST_F(ModelStateCaptureTest, EntriesTooShortForTheirSuffixAreSkipped)
{
    CTestCollection list(calls, "", 1);
    AddCollection("", list);
    CModelState state;
    state.GetCollectionCounts().emplace_back("ab", 4);
    state.GetCollectionCounts().emplace_back(".count", 3);
    state.GetMeta().emplace_back("x", CModelState());
    state.Apply(objects);
    // Only the entry long enough reached the collection named "".
    EXPECT_EQ(calls, (CLog{" 3"}));
    objects.Clear();
}

} // namespace
} // namespace Orrin::AppEngine
