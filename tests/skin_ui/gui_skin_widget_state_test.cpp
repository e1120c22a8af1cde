// The skin widget's saved state, its change count, the undo steps that edit
// gestures take and the state-changed relay.
#include <pthread.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/serialization/xml_data_object.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "platform/cocoa/driver.h"
#include "tests/skin_ui/skin_ui_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Serialization::CXmlBaseDataObject;
using Serialization::CXmlDataObject;
using StandIn::Cocoa::Testing::ContentView;
using StandIn::Cocoa::Testing::Sel;

// Checks each outcome by comparing live parameter values, the widget's saved state and the refresh
// count, which the widget can move independently of one another. Tests load this two-parameter
// skin, edit a value and then write, read or apply a state. A recording history shows when a
// gesture ends in a step and a snapshot, and a counting listener shows on which thread state
// changes are relayed. The fixture owns the window and the skin file, and listeners that live on a
// test's stack are detached, or the widget destroyed, before they go.
constexpr const char* kSkin = "<PARAM id=\"a\" persistent=\"true\" min=\"0\" max=\"1\" default=\"0\"/>"
                              "<PARAM id=\"b\" persistent=\"true\" min=\"0\" max=\"1\" default=\"0.5\"/>";

// The value of the named entry of the state's params, or -1.
double SavedParam(const CModelState& state, const char* name)
{
    // Names are compared by content and the first match wins. The fallback of -1 lies outside the
    // 0 to 1 range of both parameters, so a missing entry cannot pass for a saved zero.
    for (const auto& param : state.GetParams())
        if (std::string(param.GetName()) == name)
            return param.GetValue();
    return -1;
}

struct SCounter : Core::INotify
{
    void Notify() override
    {
        ++count;
        // The flag is sticky: one call from another thread sets it and nothing here clears it, so
        // a test can check it once at the end.
        if (!pthread_equal(pthread_self(), mainThread))
            offMainThread = true;
    }
    // The thread that constructs the counter is taken as the main one, so it has to be built in
    // the test body and not in a worker.
    pthread_t mainThread = pthread_self();
    std::atomic<int> count{0};
    std::atomic<bool> offMainThread{false};
};

// Records the history steps the widget announces and the snapshots it asks
// for, in order.
class CRecordingHistory : public Serialization::IHistoryManager, public Core::INotify
{
public:
    bool CanRedo() const override { return false; }
    bool CanUndo() const override { return false; }
    void Redo() override {}
    void Undo() override {}
    // Snapshots and step notifications go into the same list, so comparing it with {"step",
    // "snapshot"} checks their order as well as their number.
    void TakeSnapshot() override { calls.push_back("snapshot"); }
    void UpdateCurrentSnapshot() override {}
    void ClearHistory() override {}
    // A test sets the flag directly to play a history that is in the middle of an undo or redo.
    bool IsRestoring() const override { return restoring; }
    // The three getters share one provider because no method here fires it; the interface only
    // needs a valid reference.
    Core::IEventProvider& GetRedoStateEvent() override { return m_events; }
    Core::IEventProvider& GetUndoStateEvent() override { return m_events; }
    Core::IEventProvider& GetSnapshotEvent() override { return m_events; }
    // The history step events' listener.
    void Notify() override { calls.push_back("step"); }

    std::vector<std::string> calls;
    bool restoring = false;

private:
    Core::CEventProvider m_events;
};

struct SNoInits : DataModel::Objects::ICustomPropertyInitFactory
{
    // The test that uses this compares the factory's address and loads no skin, so there is no
    // init object to supply.
    DataModel::Objects::ICustomPropertyInit* CreateInit() override { return nullptr; }
};

class GUISkinWidgetStateTest : public Testing::SkinWidgetTest
{
protected:
    void TearDown() override
    {
        // The widget goes before the window whose content view it was created in, and the base
        // fixture is torn down last.
        widget.reset();
        if (window != nil) {
            objc_msgSend<void>(window, Sel("close"));
            objc_release(window);
        }
        SkinWidgetTest::TearDown();
    }

    void OpenWindow()
    {
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, 100, 100));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        ASSERT_TRUE(widget->CreateInNativeView(ContentView(window)));
    }
    void Load()
    {
        // The file is written on the first call only. Later calls load the same path again, which
        // is what the reload tests rely on.
        if (path.empty())
            path = Write("skin.xml", std::string("<SKIN>") + kSkin + "</SKIN>");
        ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0));
    }
    DataModel::ICaptureParam& Param(const char* id)
    {
        // The object is looked up on every call and not kept, because an unload followed by a load
        // builds the model's objects anew.
        auto* param = FindTypedObject<DataModel::ICaptureParam>(*widget->GetSkinData().GetSkinModel().GetAllObjects(),
                                                                id, false);
        EXPECT_NE(param, nullptr) << id;
        return *param;
    }
    double Value(const char* id) { return Param(id).GetValue(); }
    // A stream holding the state the widget would write with a at `a`.
    void WriteStateWith(CXmlDataObject& document, double a)
    {
        // The value is set, serialized and put back, so the stream differs from the live values.
        // The skin must be showing, since without a view Serialize writes older values. Both sets
        // are edits that can raise the refresh count, so a test comparing counts reads its
        // starting count after this call.
        const double previous = Value("a");
        Param("a").SetValue(a);
        widget->Serialize(document);
        Param("a").SetValue(previous);
    }

    id window = nil;
    std::string path;
};

TEST_F(GUISkinWidgetStateTest, SerializeWritesVersionTwoAndTheStateAndEveryVersionReadsTheSame)
{
    OpenWindow();
    Load();
    Param("a").SetValue(0.25);
    CXmlDataObject document("Root");
    ASSERT_TRUE(widget->Serialize(document));
    // Starting from 0 means the expected 2 can only come from the document.
    int32_t version = 0;
    ASSERT_TRUE(document.ReadInt32("version", version));
    EXPECT_EQ(version, 2);
    CModelState written;
    ASSERT_TRUE(document.ReadObject("state", written));
    EXPECT_DOUBLE_EQ(SavedParam(written, "a"), 0.25);
    EXPECT_DOUBLE_EQ(SavedParam(written, "b"), 0.5);

    // The same stream is relabelled with a lower, the current and a higher version. The edit to
    // 0.9 first moves the live value away from 0.25, and the count is taken after that edit, so
    // only the restore itself could change it.
    for (int32_t v : {1, 2, 7}) {
        ASSERT_TRUE(document.WriteInt32("version", v));
        Param("a").SetValue(0.9);
        const int32_t count = widget->GetRefreshCount();
        EXPECT_TRUE(widget->DeSerialize(document)) << v;
        EXPECT_DOUBLE_EQ(Value("a"), 0.25) << v;
        EXPECT_EQ(widget->GetRefreshCount(), count) << v;
    }
}

TEST_F(GUISkinWidgetStateTest, WithoutAViewTheSkinStateHoldsTheValuesOfWhenTheViewWent)
{
    OpenWindow();
    Load();
    Param("a").SetValue(0.4);
    widget->Destroy();
    ASSERT_EQ(widget->GetNativeHandle(), nil);
    // The skin is still loaded after Destroy, so the parameter can be edited, but this 0.8 reaches
    // the model alone. The stream below still holds 0.4.
    Param("a").SetValue(0.8);
    CXmlDataObject document("Root");
    ASSERT_TRUE(widget->Serialize(document));
    CModelState written;
    ASSERT_TRUE(document.ReadObject("state", written));
    EXPECT_DOUBLE_EQ(SavedParam(written, "a"), 0.4);
}

TEST_F(GUISkinWidgetStateTest, StreamsWithoutAStateAndReadState)
{
    OpenWindow();
    Load();
    // The live pair 0.3 and 0.1 differs from the defaults 0 and 0.5 and from the 0.7 in the
    // stream, so each check below can tell which source a value came from.
    Param("a").SetValue(0.3);
    Param("b").SetValue(0.1);
    CXmlDataObject document("Root");
    WriteStateWith(document, 0.7);
    CXmlDataObject empty("Root");

    // A partial stream without "state" while the skin shows: nothing moves.
    CXmlBaseDataObject partial(empty.GetElement(), CXmlBaseDataObject::kAttributes, nullptr, true);
    EXPECT_TRUE(widget->DeSerialize(partial));
    EXPECT_DOUBLE_EQ(Value("a"), 0.3);
    EXPECT_DOUBLE_EQ(Value("b"), 0.1);

    // ReadState reads only into the caller's state.
    const CModelState before(widget->GetSavedState());
    CModelState read;
    EXPECT_TRUE(widget->ReadState(document, read));
    EXPECT_DOUBLE_EQ(SavedParam(read, "a"), 0.7);
    EXPECT_DOUBLE_EQ(Value("a"), 0.3);
    EXPECT_DOUBLE_EQ(SavedParam(widget->GetSavedState(), "a"), SavedParam(before, "a"));

    // A full stream without "state" empties the saved state; the next load
    // starts from the defaults.
    EXPECT_TRUE(widget->DeSerialize(empty));
    EXPECT_TRUE(widget->GetSavedState().GetParams().empty());
    // Closing and unloading can store the skin's values in the saved state. The empty stream is
    // therefore read once more with nothing loaded, or the reload could bring those values back
    // instead of the defaults.
    widget->Destroy();
    widget->UnloadSkin();
    EXPECT_TRUE(widget->DeSerialize(empty));
    Load();
    EXPECT_DOUBLE_EQ(Value("a"), 0.0);
    EXPECT_DOUBLE_EQ(Value("b"), 0.5);
}

TEST_F(GUISkinWidgetStateTest, RestoredValuesAreNotCountedAndAReloadBringsThemBack)
{
    OpenWindow();
    Load();
    CXmlDataObject document("Root");
    WriteStateWith(document, 0.6);
    Param("a").SetValue(0.2);
    const int32_t count = widget->GetRefreshCount();
    // A count above zero shows that edits are being counted at all, so the equality checks after
    // the restore mean something.
    EXPECT_GT(count, 0);

    CModelState read;
    widget->ReadState(document, read);
    widget->ApplyState(read);
    EXPECT_DOUBLE_EQ(Value("a"), 0.6);
    EXPECT_EQ(widget->GetRefreshCount(), count);
    Param("a").SetValue(0.1);
    widget->DeSerialize(document);
    EXPECT_DOUBLE_EQ(Value("a"), 0.6);
    // The one extra count belongs to the edit to 0.1; the restore to 0.6 that follows adds none.
    EXPECT_EQ(widget->GetRefreshCount(), count + 1);

    // Counting goes on after a restore.
    Param("a").SetValue(0.35);
    EXPECT_EQ(widget->GetRefreshCount(), count + 2);
    // Unloading keeps 0.35 in the saved state and the load puts it back without counting, so the
    // total stays at two above the start.
    widget->UnloadSkin();
    Load();
    EXPECT_DOUBLE_EQ(Value("a"), 0.35);
    EXPECT_EQ(widget->GetRefreshCount(), count + 2);
}

// A state applied from a listener of a value another state's apply sets (a
// host that restores a preset when it sees a value change), or a listener
// that shows the widget, or closes and shows it again, during the apply:
// every later edit still counts once.
TEST_F(GUISkinWidgetStateTest, WhatAStatesApplySetsOffLeavesEditsCountedOnce)
{
    enum { kAppliesAnother, kShows, kClosesAndShows };
    for (const int how : {kAppliesAnother, kShows, kClosesAndShows})
    {
        SCOPED_TRACE(how);
        // Each round gets a fresh widget, while the window is made once and reused.
        widget = std::make_unique<CGUISkinWidget>();
        if (window == nil)
        {
            window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, 100, 100));
            objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        }
        // In the kShows round the widget has no view yet, so it is the listener that opens it in
        // the middle of the apply.
        if (how != kShows)
            ASSERT_TRUE(widget->CreateInNativeView(ContentView(window)));
        Load();
        CModelState first;
        CModelState second;
        Param("a").SetValue(0.6);
        widget->GetSkinData().GetModel().GetState(first, nullptr, false);
        // The live value is left at 0.2 after both states are captured. Applying the first one
        // then really changes it to 0.6, which is what fires the listener.
        Param("a").SetValue(0.2);
        widget->GetSkinData().GetModel().GetState(second, nullptr, false);
        Testing::CRunOnce listener;
        listener.run = [&] {
            if (how == kAppliesAnother)
            {
                widget->ApplyState(second);
                return;
            }
            if (how == kClosesAndShows)
                widget->Destroy();
            ASSERT_TRUE(widget->CreateInNativeView(ContentView(window)));
        };
        // The listener is added only after the states are captured, because it runs once and those
        // edits would use it up. Running once also stops the nested apply from setting it off
        // again.
        Param("a").GetValueChangedEvent().AddListener(&listener);
        widget->ApplyState(first);
        Param("a").GetValueChangedEvent().RemoveListener(&listener);
        EXPECT_FALSE(listener.run);
        ASSERT_TRUE(widget->GetSkinData().IsOpen());
        const int32_t count = widget->GetRefreshCount();
        Param("a").SetValue(0.33);
        // Exactly one is expected: an apply that left counting switched off would give no
        // increase, and a listener registered twice would give two.
        EXPECT_EQ(widget->GetRefreshCount(), count + 1);
        widget->UnloadSkin();
    }
}

TEST_F(GUISkinWidgetStateTest, GesturesTakeOneSnapshotWhenTheLastEndsAndOnlyAfterCountedChanges)
{
    OpenWindow();
    Load();
    CGUISkinData& data = widget->GetSkinData();
    CRecordingHistory history;
    widget->GetHistoryStepEvents().AddListener(&history);

    // Without a history manager a gesture with changes takes nothing.
    data.BeginCapture();
    Param("a").SetValue(0.1);
    data.EndCapture();
    widget->SetHistoryManager(&history);

    struct SCase
    {
        const char* name;
        bool restoring;
        std::vector<const char*> steps; // "begin", "end", "change"
        std::vector<std::string> calls;
    };
    // In the nested case the first "end" leaves one capture open, so nothing may be recorded yet;
    // the second "end" closes the last one and brings the step and then the snapshot. A change
    // made before "begin" does not belong to the gesture.
    const std::vector<SCase> cases = {
        {"changes before the gesture only", false, {"change", "begin", "end"}, {}},
        {"one change", false, {"begin", "change", "end"}, {"step", "snapshot"}},
        {"nested", false, {"begin", "begin", "change", "end", "change", "end"}, {"step", "snapshot"}},
        {"while restoring", true, {"begin", "change", "end"}, {}},
    };
    // The value carries on across the cases, from 0.21 up to 0.25, so each "change" sets something
    // new and none is lost as a repeat of the present value.
    double value = 0.2;
    for (const SCase& c : cases) {
        history.calls.clear();
        history.restoring = c.restoring;
        for (const char* step : c.steps) {
            if (std::string(step) == "begin")
                data.BeginCapture();
            else if (std::string(step) == "end")
                data.EndCapture();
            else
                Param("a").SetValue(value += 0.01);
            if (std::string(step) == "end" && data.GetCaptureCount() > 0) {
                EXPECT_TRUE(history.calls.empty()) << c.name;
            }
        }
        EXPECT_EQ(history.calls, c.calls) << c.name;
    }
    // The history lives on this test's stack and the widget lasts until TearDown, so both of the
    // widget's links to it are cut here.
    widget->GetHistoryStepEvents().RemoveListener(&history);
    widget->SetHistoryManager(nullptr);
}

TEST_F(GUISkinWidgetStateTest, ThePropertyValueFactoryReachesTheModelAndTheSavedState)
{
    SNoInits factory;
    widget->SetPropertyValueFactory(&factory);
    EXPECT_EQ(widget->GetSkinData().GetModel().GetPropertyValueFactory(), &factory);
    EXPECT_EQ(widget->GetSavedState().GetPropertyValueFactory(), &factory);
    // The factory is a local too, so it is detached before it goes out of scope.
    widget->SetPropertyValueFactory(nullptr);
}

// The empty subclass gives the tests that start threads a suite name of their own, which a test
// filter can select.
class GUISkinWidgetStateThreadsTest : public GUISkinWidgetStateTest
{
};

TEST_F(GUISkinWidgetStateThreadsTest, WorkerChangesAreCountedAndRelayedOnlyOnTheGUIThread)
{
    SCounter changed;
    widget->GetStateChangedEvents().AddListener(&changed);
    // Not showing: the relay is not listening.
    Load();
    Param("a").SetValue(0.1);
    EXPECT_EQ(changed.count, 0);
    widget->UnloadSkin();

    OpenWindow();
    Load();
    // Whatever opening and loading posted is delivered first, so the reset count starts from a
    // quiet run loop.
    StandIn::Cocoa::RunUntilIdle();
    changed.count = 0;
    // On the GUI thread: at once.
    Param("a").SetValue(0.2);
    EXPECT_GE(changed.count, 1);

    changed.count = 0;
    const int32_t count = widget->GetRefreshCount();
    constexpr int kChanges = 50;
    std::thread worker([this] {
        // The worker sets 0.01 to 0.50 in steps, starting from a live value of 0.2. Each set
        // differs from the one before it, so 50 sets must give 50 counts.
        for (int i = 1; i <= kChanges; ++i)
            Param("a").SetValue(i / 100.0);
    });
    worker.join();
    EXPECT_EQ(widget->GetRefreshCount(), count + kChanges);
    // Counting happens on the worker at once, but the notification waits for the main run loop,
    // which has not run since. Afterwards at least one is expected and not 50, as several changes
    // may share one.
    EXPECT_EQ(changed.count, 0);
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_GE(changed.count, 1);
    EXPECT_FALSE(changed.offMainThread);
    widget->GetStateChangedEvents().RemoveListener(&changed);
}

TEST_F(GUISkinWidgetStateThreadsTest, ARelayedChangeDoesNotOutliveTheWidget)
{
    SCounter changed;
    OpenWindow();
    Load();
    widget->GetStateChangedEvents().AddListener(&changed);
    std::thread worker([this] { Param("a").SetValue(0.7); });
    worker.join();
    // The worker's change has been made but the run loop has not run. Destroying the widget first
    // means the relay must drop what is pending, so the listener stays at zero.
    widget.reset();
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(changed.count, 0);
}

} // namespace
} // namespace Orrin::AppEngine
