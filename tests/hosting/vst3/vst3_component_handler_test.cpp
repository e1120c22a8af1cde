// The component handler a hosted VST 3 plug-in's edit controller calls: its
// edits as changes and gestures of the parameter adapters, its answers to
// everything else, its interfaces and its reference count.
#include <memory>

#include <gtest/gtest.h>

#include "hosting/vst3/vst3_component_handler.h"
#include "tests/hosting/vst3/vst3_test_fakes.h"

using namespace VST3Fakes;
using Orrin::Audio::VST3Host::CVST3ComponentHandler;
using Orrin::Audio::VST3Host::CVST3HostParamsAdapter;
using Orrin::Audio::VST3Host::FObject;

namespace {

// Drives the component handler the way a plug-in's controller would, through its interface
// pointers, and reads the outcome from the parameter adapters and event counters. The fixture
// declares three parameters with IDs 10 to 12 on a fake controller, builds the adapters from it
// and gives the handler a plain pointer to them. Edits arrive by ID, land on the adapter with that
// ID and come back as a stored value or an event. The handler is reference counted and starts with
// the fixture's one reference, so a test that gives that reference up must set m_handler to null.
class VST3ComponentHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i)
        {
            CFakeParam p;
            p.id = 10 + i;
            // Parameter 2 (ID 12) is not automatable.
            p.flags = i < 2 ? ParameterInfo::kCanAutomate : 0;
            m_controller.params.push_back(p);
        }
        // The parameters must be in the fake before this line, because the adapters take their
        // number and IDs from the controller when they are built.
        m_params = std::make_unique<CVST3HostParamsAdapter>(&m_controller);
        m_handler = new CVST3ComponentHandler(m_params.get());
    }
    void TearDown() override
    {
        // The handler goes first, while the adapters it points to still exist. The members then go
        // in reverse order of declaration, so the adapters are destroyed before the controller
        // they hold a reference to.
        if (m_handler)
            m_handler->release();
    }

    CFakeController m_controller;
    std::unique_ptr<CVST3HostParamsAdapter> m_params;
    CVST3ComponentHandler* m_handler = nullptr;
};

} // namespace

TEST_F(VST3ComponentHandlerTest, BeginAndEndEditFireOneGestureOnAnAutomatableParameter)
{
    CNotifyCounter begun(m_params->GetAdapter(1).GetBeginCaptureEvent());
    CNotifyCounter ended(m_params->GetAdapter(1).GetEndCaptureEvent());
    IComponentHandler* handler = m_handler;
    EXPECT_EQ(handler->beginEdit(11), kResultOk);
    EXPECT_TRUE(m_params->GetAdapter(1).IsCapturing());
    // A second begin without an end between them still succeeds, but the capture is already
    // running, so the begin count stays at 1.
    EXPECT_EQ(handler->beginEdit(11), kResultOk);
    EXPECT_EQ(begun.count, 1);
    EXPECT_EQ(handler->endEdit(11), kResultOk);
    EXPECT_EQ(ended.count, 1);
    EXPECT_FALSE(m_params->GetAdapter(1).IsCapturing());
}

TEST_F(VST3ComponentHandlerTest, PerformEditStoresTheValueAndFiresForAutomatableParameters)
{
    CNotifyCounter changed0(m_params->GetAdapter(0).GetValueChangedEvent());
    CNotifyCounter changed2(m_params->GetAdapter(2).GetValueChangedEvent());
    CNotifyCounter begun2(m_params->GetAdapter(2).GetBeginCaptureEvent());
    IComponentHandler* handler = m_handler;
    // No beginEdit comes first: a lone performEdit is enough to store the value and fire the
    // change event.
    EXPECT_EQ(handler->performEdit(10, 0.25), kResultOk);
    // Parameter 2 takes the same calls as an automatable one and answers success. Its value goes
    // from 0 to 0.75, yet neither the change nor the begin event fires.
    EXPECT_EQ(handler->beginEdit(12), kResultOk);
    EXPECT_EQ(handler->performEdit(12, 0.75), kResultOk);
    EXPECT_DOUBLE_EQ(m_params->GetNormalizedValue(0), 0.25);
    EXPECT_DOUBLE_EQ(m_params->GetNormalizedValue(2), 0.75);
    EXPECT_EQ(changed0.count, 1);
    EXPECT_EQ(changed2.count, 0);
    EXPECT_EQ(begun2.count, 0);
    // These edits came from the controller, so sending them back to it would be an echo.
    EXPECT_TRUE(m_controller.Sent().empty());
}

TEST_F(VST3ComponentHandlerTest, AnUndeclaredIDChangesNothing)
{
    CNotifyCounter changed(m_params->GetAdapter(0).GetValueChangedEvent());
    IComponentHandler* handler = m_handler;
    // The declared IDs are 10, 11 and 12, so 99 finds no adapter. The answer is still kResultOk,
    // and the loop below checks that no other parameter took the edit.
    EXPECT_EQ(handler->beginEdit(99), kResultOk);
    EXPECT_EQ(handler->performEdit(99, 0.5), kResultOk);
    EXPECT_EQ(handler->endEdit(99), kResultOk);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_params->GetNormalizedValue(i), 0.0);
        EXPECT_FALSE(m_params->GetAdapter(i).IsCapturing());
    }
    EXPECT_EQ(changed.count, 0);
}

TEST_F(VST3ComponentHandlerTest, OtherRequestsAreAnsweredAndChangeNothing)
{
    // Building the adapters in SetUp has already read the parameter infos, so the test compares
    // against this count and not against zero.
    const int infoCalls = m_controller.infoCalls;
    IComponentHandler* handler = m_handler;
    // The flags run from none over single and combined bits to -1, which has every bit set. None
    // of them may make the host read the parameter infos again.
    for (int32 flags : {0, 1, kParamValuesChanged | kLatencyChanged | kParamTitlesChanged, -1})
        EXPECT_EQ(handler->restartComponent(flags), kResultOk) << flags;
    EXPECT_EQ(m_controller.infoCalls, infoCalls);

    IComponentHandler2* handler2 = m_handler;
    EXPECT_EQ(handler2->setDirty(1), kResultOk);
    EXPECT_EQ(handler2->requestOpenEditor("editor"), kNotImplemented);
    EXPECT_EQ(handler2->startGroupEdit(), kResultOk);
    EXPECT_EQ(handler2->finishGroupEdit(), kResultOk);
    IUnitHandler* unitHandler = m_handler;
    EXPECT_EQ(unitHandler->notifyUnitSelection(3), kResultOk);
    EXPECT_EQ(unitHandler->notifyProgramListChange(1, 2), kResultOk);
}

TEST_F(VST3ComponentHandlerTest, AfterClearEditsDoNothingAndStillSucceed)
{
    // Clear cuts the handler off from the adapters while both objects live on. A plug-in may still
    // hold the handler at that point, so its calls must keep succeeding without reaching a
    // parameter.
    m_handler->Clear();
    CNotifyCounter changed(m_params->GetAdapter(0).GetValueChangedEvent());
    CNotifyCounter begun(m_params->GetAdapter(0).GetBeginCaptureEvent());
    IComponentHandler* handler = m_handler;
    EXPECT_EQ(handler->beginEdit(10), kResultOk);
    EXPECT_EQ(handler->performEdit(10, 0.5), kResultOk);
    EXPECT_EQ(handler->endEdit(10), kResultOk);
    EXPECT_EQ(m_params->GetNormalizedValue(0), 0.0);
    EXPECT_EQ(changed.count, 0);
    EXPECT_EQ(begun.count, 0);
}

TEST_F(VST3ComponentHandlerTest, AnswersItsInterfacesWithAReference)
{
    struct Case
    {
        const int8* iid;
        bool found;
    };
    const Case cases[] = {{IComponentHandler::iid, true}, {IUnitHandler::iid, true}, {IComponentHandler2::iid, true},
                          {FUnknown::iid, true},          {FObject::iid, true},      {IEditController::iid, false},
                          {IPlugFrame::iid, false}};
    for (const Case& c : cases)
    {
        // A non-null start value shows that a refused query really writes null and does not just
        // leave the pointer alone.
        void* obj = reinterpret_cast<void*>(1);
        const tresult result = m_handler->queryInterface(c.iid, &obj);
        EXPECT_EQ(result, c.found ? kResultOk : kNoInterface);
        if (!c.found)
        {
            EXPECT_EQ(obj, nullptr);
            continue;
        }
        ASSERT_NE(obj, nullptr);
        // One reference is the fixture's and one came with the query. The release below brings the
        // count back to 1, so the next case can expect 2 again.
        EXPECT_EQ(m_handler->getRefCount(), 2u);
        static_cast<FUnknown*>(obj)->release();
    }
    // The interface pointers are the handler's own, as the plug-in calls them.
    void* obj = nullptr;
    ASSERT_EQ(m_handler->queryInterface(IComponentHandler2::iid, &obj), kResultOk);
    auto* handler2 = static_cast<IComponentHandler2*>(obj);
    EXPECT_EQ(handler2, static_cast<IComponentHandler2*>(m_handler));
    // A call through the pointer shows that it leads to the right function table, which comparing
    // addresses alone would not prove.
    EXPECT_EQ(handler2->requestOpenEditor(nullptr), kNotImplemented);
    handler2->release();

    EXPECT_EQ(m_handler->queryInterface(FUnknown::iid, nullptr), kInvalidArgument);
    EXPECT_EQ(m_handler->queryInterface(nullptr, &obj), kInvalidArgument);
}

TEST_F(VST3ComponentHandlerTest, ClassNames)
{
    EXPECT_STREQ(m_handler->isA(), "CVST3ComponentHandler");
    EXPECT_TRUE(m_handler->isA("CVST3ComponentHandler"));
    EXPECT_TRUE(m_handler->isA("FObject"));
    EXPECT_TRUE(m_handler->isTypeOf("FObject", true));
    // The second argument decides whether base classes count. With false only the object's own
    // class name matches, so FObject is refused here and accepted one line above.
    EXPECT_FALSE(m_handler->isTypeOf("FObject", false));
    EXPECT_FALSE(m_handler->isA("CVST3EditorAdapter"));
    EXPECT_FALSE(m_handler->isA(nullptr));
}

TEST_F(VST3ComponentHandlerTest, TheLastReleaseDeletes)
{
    // A plug-in's reference outlives the creator's; LeakSanitizer reports a
    // handler the last release did not delete, AddressSanitizer one deleted
    // too early.
    IComponentHandler* plugins = nullptr;
    // The query adds the plug-in's reference, making two. The release below therefore answers 1,
    // and the handler must survive it.
    ASSERT_EQ(m_handler->queryInterface(IComponentHandler::iid, reinterpret_cast<void**>(&plugins)), kResultOk);
    EXPECT_EQ(m_handler->release(), 1u);
    // TearDown skips a null handler. Without this line it would release a reference the fixture no
    // longer owns.
    m_handler = nullptr;
    // The adapters are still alive here, so this edit runs through the whole path on the plug-in's
    // reference alone.
    EXPECT_EQ(plugins->performEdit(10, 0.5), kResultOk);
    EXPECT_EQ(plugins->release(), 0u);
}
