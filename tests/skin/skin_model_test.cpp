/*
 * Tests CSkinModel as a registry of named objects: adding one object also registers the objects
 * derived from it under suffixed names, and the model then enables, pauses, disconnects, saves and
 * frees what it holds. Recording doubles append to shared logs, so the tests can compare the exact
 * order of calls and not just the end result. Objects that a test keeps on its own stack are added
 * without ownership, and the model is cleared before they go out of scope. The state tests extend
 * the common fixture with one persistent parameter.
 */
#include "skin/skin_model.h"

#include <cfloat>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/containers/iterators.h"
#include "core/events/arg_event_provider.h"
#include "core/files/mem_message_log.h"
#include "core/serialization/value_serializable.h"
#include "core/serialization/xml_data_object.h"
#include "datamodel/objects/capture_curve.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/values/model_objects.h"
#include "script/app_script_engine_factory.h"
#include "skin/model_state.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::ICaptureParam;
using DataModel::ICaptureString;
using DataModel::IConstCaptureParam;
using DataModel::IConstCaptureString;
using DataModel::Objects::CAction;
using DataModel::Objects::CCaptureCurve;
using DataModel::Objects::CCaptureParam;
using DataModel::Objects::CCaptureString;
using DataModel::Objects::IConstAction;
using Entry = Runtime::IConstDynamicObjectsDictionary::Entry;

using CLog = std::vector<std::string>;

class CCounter : public Core::INotify
{
public:
    void Notify() override { ++count; }
    int count = 0;
};

// Appends a line to a shared log when notified.
class CLogListener : public Core::INotify
{
public:
    CLogListener(CLog& log, std::string line) : m_log(log), m_line(std::move(line)) {}
    void Notify() override { m_log.push_back(m_line); }

private:
    CLog& m_log;
    std::string m_line;
};

// Records the names the all-objects dictionary receives, in order.
class CAddedNames : public Core::TIArgNotify<Entry&>
{
public:
    explicit CAddedNames(CAppObjectsDictionary& dictionary) : m_dictionary(dictionary)
    {
        m_dictionary.GetAddedEventProvider().AddListener(this);
    }
    // Unhooks itself, so a recorder must be destroyed before the dictionary it watches. The tests
    // keep it local, while the dictionary belongs to the fixture's model.
    ~CAddedNames() override { m_dictionary.GetAddedEventProvider().RemoveListener(this); }
    void Notify(Entry& entry) override { names.emplace_back(entry.name); }

    std::vector<std::string> names;

private:
    CAppObjectsDictionary& m_dictionary;
};

// An empty suffix stands for the object itself: "gain" with "" and ".min" gives "gain" and
// "gain.min".
std::vector<std::string> Prefixed(const std::string& id, const std::vector<std::string>& suffixes)
{
    std::vector<std::string> names;
    for (const std::string& suffix : suffixes)
        names.push_back(id + suffix);
    return names;
}

// A parameter that is also a wrapper (disconnected by the model) or a proxy
// (updated by the model), recording what the model does to it.
class CWrapperParam : public CCaptureParam, public virtual DataModel::TICaptureObjectWrapper<double, DataModel::Objects::IConstParamInfo>
{
public:
    explicit CWrapperParam(CLog& log) : m_log(log) {}
    void Disconnect() override { m_log.push_back("disconnect"); }

private:
    CLog& m_log;
};

class CProxyParam : public CCaptureParam, public virtual DataModel::ICaptureParamProxy
{
public:
    explicit CProxyParam(CLog& log) : m_log(log) {}
    void UpdateValue() override { m_log.push_back("update"); }
    void EnableUpdate(bool enabled) override { m_log.push_back(enabled ? "updates on" : "updates off"); }

private:
    CLog& m_log;
};

class CPausable : public DataModel::IDisconnectAndPause
{
public:
    explicit CPausable(CLog& log) : m_log(log) {}
    void Disconnect() override { m_log.push_back("disconnect"); }
    void Pause(bool paused) override { m_log.push_back(paused ? "pause" : "resume"); }

private:
    CLog& m_log;
};

class COwned : public Core::IDestroy
{
public:
    COwned(CLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    // The destructor is what writes the log, so the log has to be alive when the model frees the
    // object.
    ~COwned() override { m_log.push_back(m_name); }

private:
    CLog& m_log;
    std::string m_name;
};

// A metadata item saved with the state.
class CSavedItem : public Serialization::IValueSerializable
{
public:
    bool Serialize(Serialization::IWriteDataHolder&) const override { return true; }
    bool DeSerialize(const Serialization::IReadDataHolder&) override { return true; }
};

// The value-changed face of a metadata item, over the item's shared value.
class CItemEvents : public Core::IValueChangedEventProvider
{
public:
    explicit CItemEvents(const Core::IValueChangedEventProvider& source) : m_source(source) {}
    Core::IEventProvider& GetValueChangedEvent() const override { return m_source.GetValueChangedEvent(); }

private:
    const Core::IValueChangedEventProvider& m_source;
};

// Metadata of parameter and string items. Items are asked for as fresh
// objects, except that their value-changed faces follow one shared value per
// item, which the test changes.
class CFakeMetadata : public Runtime::IClonableNamedObjectsFactory
{
public:
    struct SItem
    {
        bool isString = false;
        bool saved = true;
        // The one value behind an item's events. A test changes it to simulate a change of the
        // item, since the objects handed out by CreateObject are new each time.
        std::unique_ptr<CCaptureParam> value = std::make_unique<CCaptureParam>();
    };

    // The name is kept as a bare pointer in the names list, so the caller must pass a string that
    // outlives this object; the tests pass literals.
    void Add(const char* name, bool isString, bool saved)
    {
        names.push_back(name);
        items[name].isString = isString;
        items[name].saved = saved;
        items[name].value->GetWritableInfo().SetMax(10.0);
    }

    // Answers by item and interface. An unknown name gives null, and so does an interface the item
    // lacks: the writable parameter for a string item, the writable string for a parameter item,
    // or the serializable for an unsaved one. Event access is given for both kinds.
    void* CreateObject(const char* name, const char* interfaceGUID, System::IThreadInvoker*) const override
    {
        const auto found = items.find(name);
        if (found == items.end())
            return nullptr;
        const SItem& item = found->second;
        const auto is = [interfaceGUID](const char* guid) { return std::strcmp(interfaceGUID, guid) == 0; };
        // The result travels as void* and is cast back to the requested interface, so each branch
        // converts to exactly that interface first. A pointer to the concrete class could have a
        // different address.
        if (is(Runtime::GetInterfaceGUID<ICaptureParam>()) && !item.isString)
            return static_cast<ICaptureParam*>(new CCaptureParam);
        if (is(Runtime::GetInterfaceGUID<ICaptureString>()) && item.isString)
            return static_cast<ICaptureString*>(new CCaptureString("text"));
        if (is(Runtime::GetInterfaceGUID<Serialization::IValueSerializable>()) && item.saved)
            return static_cast<Serialization::IValueSerializable*>(new CSavedItem);
        if (is(Runtime::GetInterfaceGUID<Core::IValueChangedEventProvider>()))
            return static_cast<Core::IValueChangedEventProvider*>(new CItemEvents(*item.value));
        return nullptr;
    }
    // Deletes nothing and returns false, which leaves the objects made above to the code that
    // asked for them.
    bool DeleteObject(void*, const char*) const override { return false; }
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override
    {
        return new Containers::TStdConstValueIterator<std::vector<const char*>, const char*>(names);
    }
    Runtime::IClonableNamedObjectsFactory* Clone() const override { return nullptr; }

    std::vector<const char*> names;
    std::map<std::string, SItem> items;
};

// A missing object and a missing interface both give null, so the tests can use one check for
// either.
template <typename I>
I* Member(Runtime::IDynamicObject* object)
{
    return object ? static_cast<I*>(object->GetMember(Runtime::GetInterfaceGUID<I>())) : nullptr;
}

class SkinModelTest : public ::testing::Test
{
protected:
    // Tests start with an enabled model. Those that look at the change to enabled first switch it
    // off, because enabling an enabled model does nothing.
    SkinModelTest() { model.Enable(true); }

    Runtime::IDynamicObject* Find(const std::string& name) { return model.GetAllObjects()->FindObject(name.c_str()); }
    template <typename I>
    I* Get(const std::string& name)
    {
        return Member<I>(Find(name));
    }
    // The action must be registered under this name, as the result of the lookup is used without a
    // check.
    void Run(const std::string& action) { Get<IConstAction>(action)->Execute(); }

    CoreUtilities::CMemMessageLog log;
    CSkinModel model{nullptr, nullptr, nullptr, &log};
};

// The suffixes shared by writable and read-only parameters, in the order of registration. The
// order counts because whole vectors are compared. These are 22 names: a writable parameter adds
// four more to reach 26, a read-only one adds only ".value_changed" and ends at 23.
const std::vector<std::string> kParamFamily = {
    "",
    ".info",
    ".default",
    ".default.value_changed",
    ".min",
    ".min.value_changed",
    ".max",
    ".max.value_changed",
    ".unit",
    ".unit.value_changed",
    ".name",
    ".name.value_changed",
    ".text_value",
    ".text_value.value_changed",
    ".text_value.length",
    ".text_value.length.value_changed",
    ".text_value.default",
    ".text_value.default.value_changed",
    ".text_value.capturing",
    ".text_value.capturing.value_changed",
    ".capturing",
    ".capturing.value_changed",
};

TEST_F(SkinModelTest, AParameterWithAWritableInfoRegistersItsWholeFamilyInOrder)
{
    CAddedNames added(*model.GetAllObjects());
    CSkinModelExposure everything(true);
    everything.AddPattern("*");
    EXPECT_TRUE(model.AddParam("gain", new CCaptureParam, &everything, 1));

    std::vector<std::string> expected = kParamFamily;
    for (const char* suffix : {".BeginCapture", ".EndCapture", ".ResetValue", ".value_changed"})
        expected.emplace_back(suffix);
    EXPECT_EQ(expected.size(), 26u); // itself and 25 derived objects
    EXPECT_EQ(added.names, Prefixed("gain", expected));
}

TEST_F(SkinModelTest, EachKindGetsItsOwnFamily)
{
    CLog unused;
    CCaptureParam readOnly;
    CCaptureString text("abc");
    CCaptureCurve curve;
    CAction action;
    action.GetWritableInfo().SetName("Go");

    std::vector<std::string> readOnlyFamily = kParamFamily;
    // A read-only parameter gets no capture or reset actions, just its change event.
    readOnlyFamily.emplace_back(".value_changed");
    struct SCase
    {
        const char* id;
        // The add is deferred in a function so that it runs after the name recorder has been
        // attached in the loop below.
        std::function<bool()> add;
        std::vector<std::string> suffixes;
    };
    const SCase cases[] = {
        {"ro", [&] { return model.AddConstParam("ro", static_cast<IConstCaptureParam*>(&readOnly), nullptr, 0); },
         readOnlyFamily},
        {"s", [&] { return model.AddString("s", static_cast<ICaptureString*>(&text), nullptr, 0); },
         {"", ".length", ".length.value_changed", ".default", ".default.value_changed", ".capturing",
          ".capturing.value_changed", ".BeginCapture", ".EndCapture", ".ResetValue", ".value_changed"}},
        {"c", [&] { return model.AddCurve("c", static_cast<DataModel::ICaptureCurve*>(&curve), nullptr, 0); },
         {"", ".x_info", ".y_info", ".capturing", ".capturing.value_changed", ".BeginCapture", ".EndCapture",
          ".ResetValue", ".value_changed"}},
        {"a", [&] { return model.AddAction("a", static_cast<IConstAction*>(&action), nullptr, 0); },
         {"", ".running", ".running.value_changed", ".name", ".name.value_changed"}},
    };
    for (const SCase& c : cases)
    {
        // A fresh recorder for each case starts with an empty list and is unhooked before the next
        // case adds its names.
        CAddedNames added(*model.GetAllObjects());
        EXPECT_TRUE(c.add()) << c.id;
        EXPECT_EQ(added.names, Prefixed(c.id, c.suffixes)) << c.id;
    }
    model.Clear();
}

TEST_F(SkinModelTest, ASingleTextValuePatternBuildsOnlyTheParameterItsTextAndTheLink)
{
    CAddedNames added(*model.GetAllObjects());
    CSkinModelExposure required(true);
    // The pattern names the text alone, yet "gain" is registered with it, while the remaining
    // names of the family are not built.
    required.AddPattern("gain.text_value");
    CCaptureParam gain;
    gain.GetWritableInfo().SetMax(10.0);
    EXPECT_TRUE(model.AddParam("gain", &gain, &required, 0));
    EXPECT_EQ(added.names, (std::vector<std::string>{"gain", "gain.text_value"}));

    auto* text = Get<IConstCaptureString>("gain.text_value");
    ASSERT_NE(text, nullptr);
    // The parameter's info was given no name, so nothing stands before the space. With a name such
    // as "Drive" the derived label has the form "Drive Min", as another test shows for the
    // minimum.
    EXPECT_STREQ(text->GetInfo().GetName(), " Value");
    gain.SetValue(2.5);
    // Searches for the digits instead of comparing the whole text, so the check does not depend on
    // how the number is padded or on a unit.
    EXPECT_NE(std::strstr(text->GetValue(), "2.5"), nullptr) << text->GetValue();
    model.Clear();
}

TEST_F(SkinModelTest, ATakenIdentifierFailsOnceAndAnOwnedObjectIsStillDeletedByClear)
{
    CCaptureParam first;
    EXPECT_TRUE(model.AddParam("gain", &first, nullptr, 0));
    // The last argument gives the parameter to the model, and that holds even when the add fails.
    // The clash is logged once, not again for each derived name such as "gain.min".
    EXPECT_FALSE(model.AddParam("gain", new CCaptureParam, nullptr, 1));
    ASSERT_EQ(log.GetCount(), 1u);
    EXPECT_STREQ(log.GetMessage(0).text, "'gain' : this object identifier already exists, use another identifier.");
    model.Clear(); // the second parameter is freed here (AddressSanitizer)
    EXPECT_EQ(model.GetAllObjects()->GetCount(), 0);
}

TEST_F(SkinModelTest, AFilterMatchingNothingRegistersNothingAndKeepsNothing)
{
    CLog calls;
    CWrapperParam wrapper(calls);
    CProxyParam proxy(calls);
    CSkinModelExposure other(true);
    other.AddPattern("other");
    // Switched off first so that the Enable(true) below is a real change, which would update a
    // proxy if the model had kept one.
    model.Enable(false);
    // The casts choose the face the model is given: the wrapper one, which it disconnects, and the
    // proxy one, which it updates. Both objects are also ordinary parameters.
    EXPECT_TRUE(model.AddParam("w", static_cast<DataModel::TICaptureObjectWrapper<double, DataModel::Objects::IConstParamInfo>*>(&wrapper), &other, 0));
    EXPECT_TRUE(model.AddParam("p", static_cast<DataModel::ICaptureParamProxy*>(&proxy), &other, 0));
    EXPECT_EQ(model.GetAllObjects()->GetCount(), 0);
    model.Enable(true);
    model.Disconnect();
    EXPECT_TRUE(calls.empty());

    // Matched, the wrapper is disconnected and the proxy updated.
    EXPECT_TRUE(model.AddParam("w", static_cast<DataModel::TICaptureObjectWrapper<double, DataModel::Objects::IConstParamInfo>*>(&wrapper), nullptr, 0));
    EXPECT_TRUE(model.AddParam("p", static_cast<DataModel::ICaptureParamProxy*>(&proxy), nullptr, 0));
    model.Enable(true);
    model.Disconnect();
    // One update is expected in total from adding the proxy and enabling the model, followed by
    // one disconnect from the wrapper.
    EXPECT_EQ(calls, (CLog{"update", "disconnect"}));
    model.Clear();
}

TEST_F(SkinModelTest, InfoFieldsFollowTheInfo)
{
    CCaptureParam readOnly;
    readOnly.GetWritableInfo().SetMax(8.0);
    readOnly.GetWritableInfo().SetMin(2.0);
    readOnly.GetWritableInfo().SetName("Drive");
    ASSERT_TRUE(model.AddConstParam("ro", static_cast<IConstCaptureParam*>(&readOnly), nullptr, 0));
    auto* min = Get<IConstCaptureParam>("ro.min");
    ASSERT_NE(min, nullptr);
    EXPECT_EQ(min->GetValue(), 2.0);
    // The field cannot be written, so its range shrinks to its own value: with a minimum of 2,
    // both ends are 2.
    EXPECT_EQ(min->GetInfo().GetMin(), 2.0);
    EXPECT_EQ(min->GetInfo().GetMax(), 2.0);
    EXPECT_STREQ(min->GetInfo().GetName(), "Drive Min");
    EXPECT_EQ(Get<ICaptureParam>("ro.min"), nullptr);

    CCaptureParam gain;
    gain.GetWritableInfo().SetMax(10.0);
    ASSERT_TRUE(model.AddParam("gain", &gain, nullptr, 0));
    CCounter infoChanged;
    gain.GetInfo().GetChangedEvent().AddListener(&infoChanged);
    auto* defaultValue = Get<ICaptureParam>("gain.default");
    ASSERT_NE(defaultValue, nullptr);
    // The same event object, not just an equal one. The fields report through the info's event, so
    // a listener on one field also hears changes made to the others.
    EXPECT_EQ(&defaultValue->GetValueChangedEvent(), &gain.GetInfo().GetChangedEvent());
    // The default field has no lower limit of its own, although the parameter it belongs to has a
    // range.
    EXPECT_EQ(defaultValue->GetInfo().GetMin(), -DBL_MAX);
    defaultValue->SetValue(4.0);
    EXPECT_EQ(gain.GetInfo().GetDefault(), 4.0);
    EXPECT_EQ(infoChanged.count, 1);
    Get<ICaptureParam>("gain.max")->SetValue(6.0);
    EXPECT_EQ(gain.GetInfo().GetMax(), 6.0);
    gain.GetInfo().GetChangedEvent().RemoveListener(&infoChanged);

    // The reset uses the default in force when it runs.
    gain.SetValue(1.0);
    gain.GetWritableInfo().SetDefault(5.0);
    Run("gain.ResetValue");
    // The default was 4 after the write through the field and 5 when the action ran. A reset that
    // had stored the default earlier would give 4 here.
    EXPECT_EQ(gain.GetValue(), 5.0);
    model.Clear();
}

TEST_F(SkinModelTest, StringLengthCountsBytes)
{
    // Four bytes but three characters: 'a', the two-byte sequence C2 B5, and 'b'. The literal is
    // split because 'b' is a hex digit and would otherwise be taken into the escape before it.
    CCaptureString text("a\xC2\xB5" "b");
    ASSERT_TRUE(model.AddString("s", static_cast<ICaptureString*>(&text), nullptr, 0));
    auto* length = Get<IConstCaptureParam>("s.length");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->GetValue(), 4.0);
    CCounter changed;
    Get<Core::IEventProvider>("s.length.value_changed")->AddListener(&changed);
    text.SetValue("");
    EXPECT_EQ(length->GetValue(), 0.0);
    EXPECT_EQ(changed.count, 1);
    Get<Core::IEventProvider>("s.length.value_changed")->RemoveListener(&changed);
    model.Clear();
}

TEST_F(SkinModelTest, CapturingFollowsTheGestureActions)
{
    CCaptureParam gain;
    ASSERT_TRUE(model.AddParam("gain", &gain, nullptr, 0));
    auto* capturing = Get<IConstCaptureParam>("gain.capturing");
    ASSERT_NE(capturing, nullptr);
    // No name was set on the info here either, but this label falls back on the identifier, unlike
    // the text value's label.
    EXPECT_STREQ(capturing->GetInfo().GetName(), "gain Capturing");
    CCounter changed;
    Get<Core::IEventProvider>("gain.capturing.value_changed")->AddListener(&changed);
    Run("gain.BeginCapture");
    // The flag reads as a number, 1 during the gesture and 0 after it, and BeginCapture raises its
    // change event once.
    EXPECT_EQ(capturing->GetValue(), 1.0);
    EXPECT_EQ(changed.count, 1);
    Run("gain.EndCapture");
    EXPECT_EQ(capturing->GetValue(), 0.0);
    Get<Core::IEventProvider>("gain.capturing.value_changed")->RemoveListener(&changed);
    model.Clear();
}

// Reads an action's ".running" text while it runs.
class CReadRunning : public Core::ICommand
{
public:
    void Execute() override
    {
        // The text comes back as an array that the caller has to free, hence the unique_ptr to
        // char[].
        std::unique_ptr<char[]> text(running->GetValueAsText());
        seen = text.get();
    }
    IConstCaptureParam* running = nullptr;
    std::string seen;
};

TEST_F(SkinModelTest, RunningShowsTheActionsState)
{
    CReadRunning command;
    CAction action(&command, false);
    action.GetWritableInfo().SetName("Go");
    ASSERT_TRUE(model.AddAction("go", static_cast<IConstAction*>(&action), nullptr, 0));
    // The ".running" object comes into being when the action is added, so the command gets its
    // pointer afterwards, but before Execute uses it.
    command.running = Get<IConstCaptureParam>("go.running");
    ASSERT_NE(command.running, nullptr);
    EXPECT_STREQ(command.running->GetInfo().GetName(), "Go Running");
    action.Execute();
    // The text was read from inside the command. Once Execute has returned the state is "stopped"
    // again, so a check from outside could not see "running".
    EXPECT_EQ(command.seen, "running");
    std::unique_ptr<char[]> after(command.running->GetValueAsText());
    EXPECT_STREQ(after.get(), "stopped");
    EXPECT_STREQ(Get<IConstCaptureString>("go.name")->GetValue(), "Go");
    model.Clear();
}

TEST_F(SkinModelTest, MetadataItemsGetTheFamilyOfTheirKind)
{
    CFakeMetadata metadata;
    metadata.Add("locked", false, true);
    metadata.Add("label", true, true);
    CCaptureParam gain;
    // Attached before the parameter is added, because the add is what registers the items, under
    // names such as "gain.meta.locked".
    gain.GetWritableInfo().AttachObjectsFactory(&metadata, false);
    ASSERT_TRUE(model.AddParam("gain", &gain, nullptr, 0));
    EXPECT_NE(Get<ICaptureParam>("gain.meta.locked"), nullptr);
    EXPECT_NE(Find("gain.meta.locked.info"), nullptr);
    EXPECT_NE(Get<ICaptureString>("gain.meta.label"), nullptr);
    EXPECT_NE(Find("gain.meta.label.length"), nullptr);
    model.Clear(); // the items made for the model are freed (AddressSanitizer)
    gain.GetWritableInfo().AttachObjectsFactory(nullptr, false);
}

// Groups.

TEST_F(SkinModelTest, ResettingAGroupThatHoldsItselfResetsEachMemberOnce)
{
    // The groups form a ring: "outer" holds "inner", and "inner" holds both the member and "outer"
    // again.
    DataModel::CObjectsGroup outer;
    DataModel::CObjectsGroup inner;
    CCaptureParam member;
    member.GetWritableInfo().SetMax(10.0);
    member.GetWritableInfo().SetDefault(3.0);
    member.SetValue(7.0);
    const DataModel::CModelObjectContext& context = model.GetObjectContext();
    // Members are held, never deleted: the dictionaries own these. The
    // members dictionary takes what AddMember refuses: a cycle.
    ASSERT_TRUE(inner.GetMembers().Add("member", DataModel::MakeParamObject(context, &member, false), true));
    ASSERT_TRUE(outer.GetMembers().Add("inner", DataModel::MakeObjectsGroupObject(context, &inner, false), true));
    ASSERT_TRUE(inner.GetMembers().Add("outer", DataModel::MakeObjectsGroupObject(context, &outer, false), true));
    ASSERT_TRUE(model.AddGroup("g", static_cast<DataModel::IObjectsGroup*>(&outer), nullptr, 0));

    // The reset goes from "outer" to "inner" and there meets the member and "outer" once more. It
    // has to stop at a group it has already entered, or it would never return. The member goes
    // from 7 to its default of 3.
    Run("g.ResetValue");
    EXPECT_EQ(member.GetValue(), 3.0);
    model.Clear();
    // The ring is taken apart by hand while both groups still exist, since each dictionary holds
    // an object that refers to the other group.
    inner.GetMembers().Clear();
    outer.GetMembers().Clear();
}

// Life cycle.

TEST_F(SkinModelTest, EnablingUpdatesThenResumesThenNotifiesAndDisablingNotifiesFirst)
{
    model.Enable(false);
    CLog calls;
    CProxyParam proxy(calls);
    CPausable pausable(calls);
    CLogListener event(calls, "event");
    model.GetEnableEvents()->AddListener(&event);
    ASSERT_TRUE(model.AddParam("p", static_cast<DataModel::ICaptureParamProxy*>(&proxy), nullptr, 0));
    model.AddPausable(&pausable, 0);
    // A pausable added to a disabled model is paused at once, to match the model's state. The
    // proxy is left alone until the model is enabled.
    EXPECT_EQ(calls, (CLog{"pause"}));

    calls.clear();
    model.Enable(true);
    model.Enable(true);
    // Enable(true) was called twice but shows one round of calls. Proxies are brought up to date
    // before anything resumes, and listeners hear of it last.
    EXPECT_EQ(calls, (CLog{"update", "resume", "event"}));
    EXPECT_TRUE(model.IsEnabled());

    calls.clear();
    model.AddPausable(&pausable, 0); // enabled: not touched
    model.Enable(false);
    // The same pausable is now registered twice and so is paused twice. Listeners are told first,
    // while things are still running.
    EXPECT_EQ(calls, (CLog{"event", "pause", "pause"}));

    calls.clear();
    model.EnableProxyUpdates(false);
    EXPECT_EQ(calls, (CLog{"updates off"}));
    model.GetEnableEvents()->RemoveListener(&event);
    model.Clear();
}

TEST_F(SkinModelTest, ClearDestroysOwnedObjectsNewestFirstAndLeavesTheModelDisabledAndEmpty)
{
    CLog destroyed;
    model.AddOwnedObject(new COwned(destroyed, "older"));
    model.AddOwnedObject(new COwned(destroyed, "newer"));
    ASSERT_TRUE(model.AddParam("gain", new CCaptureParam, nullptr, 1));
    model.GetRequiredObjects()->AddPattern("gain");
    // Clear also empties the required patterns, so "gain" no longer matches afterwards.
    model.Clear();
    EXPECT_EQ(destroyed, (CLog{"newer", "older"}));
    EXPECT_FALSE(model.IsEnabled());
    EXPECT_EQ(model.GetAllObjects()->GetCount(), 0);
    EXPECT_FALSE(model.GetRequiredObjects()->Matches("gain"));

    // An owned disconnect that the model no longer disconnects is still
    // deleted.
    CLog calls;
    model.AddDisconnect(new CPausable(calls), 1);
    Core::IDisconnect* kept = nullptr;
    model.AddDisconnect(kept = new CPausable(calls), 1);
    // Takes the object off the disconnect list but not out of the model's ownership. Disconnect
    // therefore logs one line for two objects, and Clear still frees both.
    model.RemoveDisconnect(kept);
    model.Disconnect();
    EXPECT_EQ(calls, (CLog{"disconnect"}));
    model.Clear();
}

// An inert engine. Its script calls do nothing but return success, or null for a command; it logs
// just its disconnection and its deletion.
class CFakeEngine : public IAppScriptEngine
{
public:
    explicit CFakeEngine(CLog& log) : m_log(log) {}
    ~CFakeEngine() override { m_log.push_back("engine deleted"); }
    void Disconnect() override { m_log.push_back("engine disconnected"); }
    bool AddScriptFile(const char*, Core::IMessageLog*) override { return true; }
    bool AddScriptSection(const char*, const char*, Core::IMessageLog*, int) override { return true; }
    bool RegisterModule(const char*) override { return true; }
    Core::ICommand* CreateScriptCommand(const char*, const char*, const char*, int) override { return nullptr; }
    bool Build(Core::IMessageLog*) override { return true; }
    bool SetObjectClass(const char*, const char*) override { return true; }
    bool DeclareObjects(const Runtime::IConstDynamicObjectsDictionary&, Core::IMessageLog*) override { return true; }
    bool ConnectObjects(const Runtime::IConstDynamicObjectsDictionary&, Core::IMessageLog*) override { return true; }

private:
    CLog& m_log;
};

class CFakeEngineFactory : public IAppScriptEngineFactory
{
public:
    IAppScriptEngine* CreateScriptEngine(const SScriptOptions* options) override
    {
        log.push_back(std::string("create jit=") + (options->useJIT ? "1" : "0") +
                      " gc=" + (options->autoGarbageCollect ? "1" : "0"));
        // The engine writes to the factory's log even from its destructor, so the factory has to
        // outlive the engines it makes.
        return new CFakeEngine(log);
    }
    CLog log;
};

TEST_F(SkinModelTest, TheScriptEngineIsMadeOnceOnDemandAndDeletedByClear)
{
    // Without a factory the call gives null and does not fail in any other way.
    EXPECT_EQ(model.GetOrCreateScriptEngine(), nullptr);
    CFakeEngineFactory factory;
    EXPECT_EQ(model.SetScriptEngineFactory(&factory), nullptr);
    const SScriptOptions options{false, true};
    model.SetScriptOptions(&options);
    IAppScriptEngine* engine = model.GetOrCreateScriptEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(model.GetOrCreateScriptEngine(), engine);
    EXPECT_EQ(model.GetScriptEngine(), engine);
    // Has to happen inside the test: the factory is a local and would be gone before the fixture's
    // model deletes the engine.
    model.Clear();
    // One creation for repeated requests, with the options passed through, and the engine is
    // disconnected before it is deleted.
    EXPECT_EQ(factory.log, (CLog{"create jit=0 gc=1", "engine disconnected", "engine deleted"}));
    EXPECT_EQ(model.GetScriptEngine(), nullptr);
}

// Persistence.

TEST_F(SkinModelTest, PersistentObjectsNotifyOnceAndByTheirNotifyFlag)
{
    CCaptureParam quiet;
    CCaptureParam loud;
    quiet.GetWritableInfo().SetMax(10.0);
    loud.GetWritableInfo().SetMax(10.0);
    ASSERT_TRUE(model.AddParam("quiet", &quiet, nullptr, 0));
    ASSERT_TRUE(model.AddParam("loud", &loud, nullptr, 0));
    CCounter persistent;
    CCounter notified;
    model.GetPersistentChangedEvent()->AddListener(&persistent);
    model.GetNotifiedPersistentChangedEvent()->AddListener(&notified);

    EXPECT_TRUE(model.MakePersistent("quiet", nullptr, false));
    // Marking an object twice is refused, as is an unknown name. Expose, further down, accepts the
    // repeated call and refuses just the unknown name.
    EXPECT_FALSE(model.MakePersistent("quiet", nullptr, false));
    EXPECT_TRUE(model.MakePersistent("loud", nullptr, true));
    EXPECT_FALSE(model.MakePersistent("missing", nullptr, true));
    quiet.SetValue(1.0);
    EXPECT_EQ(persistent.count, 1);
    // The general event fires for each persistent object, the notified one just for those marked
    // with true. After both writes the counts are 2 and 1.
    EXPECT_EQ(notified.count, 0);
    loud.SetValue(1.0);
    EXPECT_EQ(persistent.count, 2);
    EXPECT_EQ(notified.count, 1);

    EXPECT_TRUE(model.Expose("loud", nullptr));
    EXPECT_TRUE(model.Expose("loud", nullptr));
    EXPECT_FALSE(model.Expose("missing", nullptr));

    // Removed, the object is no longer watched; its sub-objects stay.
    model.RemoveObject("loud");
    loud.SetValue(2.0);
    EXPECT_EQ(persistent.count, 2);
    EXPECT_EQ(model.GetPersistentObjects()->FindObject("loud"), nullptr);
    EXPECT_EQ(model.GetExposedObjects()->FindObject("loud"), nullptr);
    EXPECT_EQ(Find("loud"), nullptr);
    EXPECT_NE(Find("loud.value_changed"), nullptr);

    model.GetPersistentChangedEvent()->RemoveListener(&persistent);
    model.GetNotifiedPersistentChangedEvent()->RemoveListener(&notified);
    model.Clear();
}

TEST_F(SkinModelTest, RemovingAnObjectThatIsNotPersistentKeepsTheWatchOfOneSharingItsEvent)
{
    CCaptureParam gain;
    ASSERT_TRUE(model.AddParam("gain", &gain, nullptr, 0));
    ASSERT_TRUE(model.MakePersistent("gain.default", nullptr, true));
    CCounter persistent;
    model.GetPersistentChangedEvent()->AddListener(&persistent);
    // ".min" reports through the same event as ".default": the info's.
    model.RemoveObject("gain.min");
    gain.GetWritableInfo().SetDefault(-1.0);
    // If removing ".min" had dropped the listener from the shared event, the watch on ".default"
    // would be lost too and this count would be 0.
    EXPECT_EQ(persistent.count, 1);
    model.GetPersistentChangedEvent()->RemoveListener(&persistent);
    model.Clear();
}

TEST_F(SkinModelTest, OnlySavedMetadataItemsOfPersistentObjectsAreWatched)
{
    CFakeMetadata metadata;
    metadata.Add("saved", false, true);
    metadata.Add("unsaved", false, false);
    CCaptureParam gain;
    gain.GetWritableInfo().AttachObjectsFactory(&metadata, false);
    // The filter admits "gain" alone, so the metadata items are not registered as objects of the
    // model. They are watched all the same, as the counts below show.
    CSkinModelExposure onlyGain(false);
    onlyGain.AddPattern("gain");
    ASSERT_TRUE(model.AddParam("gain", &gain, &onlyGain, 0));
    ASSERT_TRUE(model.MakePersistent("gain", nullptr, true));
    CCounter persistent;
    CCounter notified;
    model.GetPersistentChangedEvent()->AddListener(&persistent);
    model.GetNotifiedPersistentChangedEvent()->AddListener(&notified);

    // This item gives null when asked for its serializable face, so changing it must not mark the
    // state as changed.
    metadata.items["unsaved"].value->SetValue(1.0);
    EXPECT_EQ(persistent.count, 0);
    metadata.items["saved"].value->SetValue(1.0);
    EXPECT_EQ(persistent.count, 1);
    EXPECT_EQ(notified.count, 1);

    model.Disconnect(); // ends the watching
    metadata.items["saved"].value->SetValue(2.0);
    EXPECT_EQ(persistent.count, 1);
    model.GetPersistentChangedEvent()->RemoveListener(&persistent);
    model.GetNotifiedPersistentChangedEvent()->RemoveListener(&notified);
    model.Clear();
    gain.GetWritableInfo().AttachObjectsFactory(nullptr, false);
}

class CTestCollection : public DataModel::ICollection
{
public:
    explicit CTestCollection(CLog& log) : m_log(log) {}
    Core::TIArgEventProvider<int>& GetCountChangingEvent() const override { return m_countChanging; }
    Core::IEventProvider& GetCountChangedEvent() const override { return m_countChanged; }
    int GetCount() const override { return m_count; }
    // The count is stored before either event fires, so a listener to the changing event already
    // reads the new count from GetCount.
    void SetCount(int count) override
    {
        m_count = count;
        m_countChanging.Notify(count);
        m_countChanged.Notify();
    }
    void Disconnect() override { m_log.push_back("disconnect"); }
    DataModel::ICollectionItem* GetItem(int) override { return nullptr; }
    bool Prepare() override { return true; }
    const DataModel::IConstObjectInfo* GetCountInfo() const override { return nullptr; }

private:
    CLog& m_log;
    int m_count = 0;
    // Mutable because the const getters hand out a reference through which listeners are added.
    mutable Core::TArgEventProvider<int> m_countChanging;
    mutable Core::CEventProvider m_countChanged;
};

TEST_F(SkinModelTest, APersistentCollectionNotifiesWhenItsCountChanges)
{
    CLog calls;
    CTestCollection list(calls);
    ASSERT_TRUE(model.AddCollection("list", static_cast<DataModel::ICollection*>(&list), nullptr, 0));
    EXPECT_EQ(Find("list.value_changed"), nullptr); // collections get no sub-objects
    ASSERT_TRUE(model.MakePersistent("list", nullptr, true));
    CCounter persistent;
    model.GetPersistentChangedEvent()->AddListener(&persistent);
    list.SetCount(3);
    EXPECT_EQ(persistent.count, 1);
    // Ends the model's watch on the count and is passed on to the collection, which logs it. The
    // later change to 4 is no longer counted.
    model.Disconnect();
    list.SetCount(4);
    EXPECT_EQ(persistent.count, 1);
    EXPECT_EQ(calls, (CLog{"disconnect"}));
    model.GetPersistentChangedEvent()->RemoveListener(&persistent);
    model.Clear();
}

// A persistent parameter "gain" (range 0 to 1, default 0.25) and a log of
// what happens to it and to the model.
class SkinModelStateTest : public SkinModelTest
{
protected:
    SkinModelStateTest()
    {
        gain.GetWritableInfo().SetMax(1.0);
        gain.GetWritableInfo().SetDefault(0.25);
        gain.SetValue(0.5);
        // EXPECT and not ASSERT, because a fatal assertion returns from its function with a value
        // and cannot be used in a constructor.
        EXPECT_TRUE(model.AddParam("gain", &gain, nullptr, 0));
        EXPECT_TRUE(model.MakePersistent("gain", nullptr, true));
    }
    // "gain" belongs to this derived class and is destroyed before the base fixture's model, so
    // the model must let go of it here.
    ~SkinModelStateTest() override { model.Clear(); }

    CCaptureParam gain;
};

TEST_F(SkinModelStateTest, SerializeWritesTheStateObject)
{
    Serialization::CXmlDataObject document("Root");
    ASSERT_TRUE(model.Serialize(document));
    // SaveToString allocates the text and the caller frees it with delete[], once it has been
    // copied into a string.
    char* text = nullptr;
    ASSERT_TRUE(document.SaveToString(text));
    const std::string written(text);
    delete[] text;
    EXPECT_NE(written.find("<Root><state version=\"5\"><params pCount=\"1\"><p0 name=\"gain\" value=\"0.5\"/>"),
              std::string::npos)
        << written;

    // Moved away from the saved 0.5, so that finding 0.5 again proves the value came from the
    // document.
    gain.SetValue(0.0);
    EXPECT_TRUE(model.DeSerialize(document));
    EXPECT_DOUBLE_EQ(gain.GetValue(), 0.5);
}

TEST_F(SkinModelStateTest, DeSerializeWithoutStateResetsCompleteDataAndKeepsPartialData)
{
    Serialization::CXmlDataObject complete("Root");
    // The document holds no state, so the call returns false, yet it still has an effect: the
    // parameter goes from 0.5 to its default of 0.25.
    EXPECT_FALSE(model.DeSerialize(complete));
    EXPECT_DOUBLE_EQ(gain.GetValue(), 0.25);

    gain.SetValue(0.5);
    Serialization::CXmlDataObject document("Root");
    // The same empty content, this time marked as partial. What is missing from partial data is
    // left as it was, so 0.5 stays.
    const Serialization::CXmlBaseDataObject partial(document.GetElement(), 0, nullptr, true);
    EXPECT_FALSE(model.DeSerialize(partial));
    EXPECT_DOUBLE_EQ(gain.GetValue(), 0.5);
}

TEST_F(SkinModelStateTest, SetStateOnAnEnabledModelPausesAroundTheApply)
{
    CLog calls;
    CPausable pausable(calls);
    model.AddPausable(&pausable, 0);
    CLogListener enabled(calls, "enable event");
    CLogListener changed(calls, "value");
    model.GetEnableEvents()->AddListener(&enabled);
    gain.GetValueChangedEvent().AddListener(&changed);

    CModelState state;
    state.GetParams().emplace_back("gain", 0.75);
    model.SetState(state);
    // The enable event reports both directions: the first one comes from switching off, the last
    // from switching on again. The value changes in between, while the pausable is paused.
    EXPECT_EQ(calls, (CLog{"enable event", "pause", "value", "resume", "enable event"}));
    EXPECT_TRUE(model.IsEnabled());

    // A disabled model is only applied to.
    model.Enable(false);
    calls.clear();
    // The parameter now holds 0.75, so a different value is needed for its change event to fire.
    state.GetParams().front().SetValue(0.5);
    model.SetState(state);
    EXPECT_EQ(calls, (CLog{"value"}));

    gain.GetValueChangedEvent().RemoveListener(&changed);
    model.GetEnableEvents()->RemoveListener(&enabled);
    // The fixture's destructor clears the model too, but by then the local pausable would be gone.
    model.Clear();
}

TEST_F(SkinModelStateTest, GetStateCapturesThePersistentObjectsOnly)
{
    CCaptureParam other;
    ASSERT_TRUE(model.AddParam("other", &other, nullptr, 0));
    CModelState state;
    model.GetState(state, nullptr, true);
    ASSERT_EQ(state.GetParams().size(), 1u);
    EXPECT_STREQ(state.GetParams().front().GetName(), "gain");
    // The true passed to GetState comes back as the state's partial mark.
    EXPECT_TRUE(state.IsPartial());
    // "other" is a local, so the model has to drop it before the test returns and not wait for the
    // fixture's destructor.
    model.Clear();
}

} // namespace
} // namespace Orrin::AppEngine
