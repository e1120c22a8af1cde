#include "datamodel/wrappers/action_wrapper.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/objects/capture.h"
#include "tests/datamodel/objects/proxy_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;

// A target with every method an action may use; each records its calls.
class CTarget
{
public:
    void Run()
    {
        calls.push_back("run");
        if (wrapper && nestedRuns-- > 0)
        {
            runningInside.push_back(wrapper->IsRunning());
            wrapper->Execute();
        }
    }
    bool IsOn() const { return on; }
    void SetOn(bool value)
    {
        calls.push_back(value ? "on" : "off");
        on = value;
        if (withEvent)
            onChanged.Notify();
    }
    Core::IEventProvider* GetOnChangedEvent() const { return &onChanged; }

    bool on = true;
    bool withEvent = false;
    mutable Core::CEventProvider onChanged;
    std::vector<std::string> calls;
    IAction* wrapper = nullptr;
    int nestedRuns = 0;
    std::vector<bool> runningInside;
};

using CWrapper = TActionWrapper<CTarget>;

TEST(TActionWrapper, WithoutTargetMethodsTheWrapperKeepsTheStateAndAnnouncesRealChanges)
{
    CTarget target;
    CWrapper action(&target, &CTarget::Run);
    CChangeCounter changes(action.GetEnabledChangedEvent());
    EXPECT_TRUE(action.IsEnabled());
    action.SetEnabled(false);
    action.SetEnabled(false);
    EXPECT_FALSE(action.IsEnabled());
    EXPECT_EQ(changes.count, 1);

    // Execute does not look at the enabled state.
    action.Execute();
    EXPECT_EQ(target.calls, std::vector<std::string>{"run"});
    EXPECT_EQ(std::string(action.GetInfo().GetName()), "");
    EXPECT_EQ(action.GetInfo().GetIcon(), nullptr);
}

TEST(TActionWrapper, TheTargetsSetterAndEventDecideWhoAnnouncesAChange)
{
    for (const bool withEvent : {false, true})
    {
        SCOPED_TRACE(withEvent ? "setter and event" : "setter only");
        CTarget target;
        target.withEvent = withEvent;
        CWrapper action(&target, &CTarget::Run, nullptr, withEvent ? &CTarget::GetOnChangedEvent : nullptr,
                        &CTarget::SetOn);
        CChangeCounter changes(action.GetEnabledChangedEvent());
        CChangeCounter targetChanges(target.onChanged);
        action.SetEnabled(false);
        EXPECT_EQ(target.calls, std::vector<std::string>{"off"});
        EXPECT_FALSE(target.on);
        EXPECT_EQ(changes.count, 1) << "one notification: the wrapper's own or the relayed target's";
        EXPECT_EQ(targetChanges.count, withEvent ? 1 : 0);

        // A change the target makes by itself is relayed when it has an event.
        target.SetOn(true);
        EXPECT_EQ(changes.count, withEvent ? 2 : 1);
    }
}

TEST(TActionWrapper, AGetterIsAskedEveryTimeAlsoBeforeAChange)
{
    CTarget target;
    CWrapper getterOnly(&target, &CTarget::Run, &CTarget::IsOn);
    CChangeCounter changes(getterOnly.GetEnabledChangedEvent());
    getterOnly.SetEnabled(false);
    EXPECT_EQ(changes.count, 1);
    EXPECT_TRUE(getterOnly.IsEnabled()) << "the target's answer, not the state set";

    // The target disabled elsewhere: enabling it again must reach it.
    CWrapper full(&target, &CTarget::Run, &CTarget::IsOn, &CTarget::GetOnChangedEvent, &CTarget::SetOn);
    EXPECT_TRUE(full.IsEnabled());
    target.on = false;
    full.SetEnabled(true);
    EXPECT_TRUE(target.on);
    EXPECT_EQ(target.calls, std::vector<std::string>{"on"});
    full.SetEnabled(true);
    EXPECT_EQ(target.calls.size(), 1u) << "no change, no call";
}

TEST(TActionWrapper, ANestedRunKeepsTheActionRunningAndAnnouncesOnlyTheOutermost)
{
    CTarget target;
    CWrapper action(&target, &CTarget::Run);
    target.wrapper = &action;
    target.nestedRuns = 2;
    std::vector<bool> runningAtEvents;
    Testing::CActionListener record([&] { runningAtEvents.push_back(action.IsRunning()); });
    action.GetRunningChangedEvent().AddListener(&record);
    EXPECT_FALSE(action.IsRunning());
    action.Execute();
    EXPECT_EQ(target.calls.size(), 3u);
    EXPECT_EQ(target.runningInside, (std::vector<bool>{true, true}));
    EXPECT_EQ(runningAtEvents, (std::vector<bool>{true, false})) << "once at the start, once at the end";
    EXPECT_FALSE(action.IsRunning());
    action.GetRunningChangedEvent().RemoveListener(&record);
}

TEST(TActionWrapper, TheRelayLeavesTheTargetsEventWithTheWrapper)
{
    CTarget target;
    {
        CWrapper action(&target, &CTarget::Run, nullptr, &CTarget::GetOnChangedEvent, &CTarget::SetOn);
        EXPECT_EQ(target.onChanged.GetListenerCount(), 1);
    }
    EXPECT_EQ(target.onChanged.GetListenerCount(), 0);
    target.onChanged.Notify();
}

// The skin's whole-interface gesture, published as two actions.
TEST(TActionWrapper, PublishesTheMethodsOfAnInterface)
{
    Core::CCapture gesture;
    TActionWrapper<Core::ICapture> begin(&gesture, &Core::ICapture::BeginCapture);
    TActionWrapper<Core::ICapture> end(&gesture, &Core::ICapture::EndCapture);
    IConstAction& published = begin;
    published.Execute();
    EXPECT_TRUE(gesture.IsCapturing());
    end.Execute();
    EXPECT_FALSE(gesture.IsCapturing());
}

} // namespace
} // namespace Orrin::DataModel::Objects
