// The editor of a hosted VST 2 plug-in, against the test plug-in, opened in a
// view of the application kit stand-in: its size from the plug-in's
// rectangle or the plug-in's own size requests, and the editor opcodes it
// sends.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/objc/stand_in.h"
#include "tests/hosting/vst/vst2_test_host.h"
#include "tests/platform/cocoa/appkit_test_support.h"

using namespace VST2TestPlugin;
using namespace VST2TestPlugin::Testing;
using Orrin::Audio::VSTHost::CVSTEditorAdapter;
using Orrin::Core::C2DSize;

namespace {

using Opcodes = std::vector<int32_t>;

// Fixture that puts a live plug-in instance, its editor adapter and a parent view in place before
// a test runs. The tests act on the adapter from the model's side or through the plug-in's host
// callback, then compare the resulting size, the size events and the opcodes logged in the control
// block. The log is emptied at the end of SetUp, so what a test finds there comes from its own
// calls.
class VSTEditorAdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bundle.IsValid());
        Control().flags |= effFlagsHasEditor;
        // The order is top, left, bottom, right, so this rectangle is 600 wide and 400 high and
        // later reads as C2DSize(600, 400).
        SetRect(0, 0, 400, 600);
        m_instance = std::make_unique<CTestInstance>(m_bundle);
        ASSERT_NE(m_instance->Get(), nullptr);
        m_editor = std::make_unique<CVSTEditorAdapter>(m_instance->Get());
        // The plug-in's requests arrive at the host callback, which reaches the adapter through
        // this raw pointer. The fixture keeps ownership.
        m_instance->Host().editor = m_editor.get();
        m_parent = StandIn::Cocoa::Testing::MakeView(NSRect{{0, 0}, {1000, 800}});
        ASSERT_NE(m_parent, nil);
        Control().clearLog();
    }
    void TearDown() override
    {
        // The editor goes before the instance, because destroying an open editor still sends
        // effEditClose to the plug-in.
        m_editor.reset();
        m_instance.reset();
        // TearDown also runs when an assertion in SetUp failed, so the view may not have been
        // made.
        if (m_parent)
            objc_release(m_parent);
    }

    CControl& Control() { return m_bundle.Control(); }
    void SetRect(int16_t top, int16_t left, int16_t bottom, int16_t right)
    {
        Control().hasRect = true;
        Control().rect = ERect{top, left, bottom, right};
    }
    AEffect* Effect() { return m_instance->Get(); }
    // Reading also empties the log, so each call returns the opcodes sent since the log was last
    // cleared.
    Opcodes TakeOpcodes()
    {
        Opcodes opcodes = DispatcherOpcodes(Control());
        Control().clearLog();
        return opcodes;
    }

    // Members are destroyed in reverse order: the bundle is declared first so that it outlives the
    // instance made from it, and the instance outlives the editor.
    CTestBundle m_bundle;
    std::unique_ptr<CTestInstance> m_instance;
    std::unique_ptr<CVSTEditorAdapter> m_editor;
    id m_parent = nil;
};

} // namespace

TEST_F(VSTEditorAdapterTest, OpenTakesThePluginsRectangleAndFiresTheSizeEventOnce)
{
    CNotifyCounter sized(m_editor->GetSizeChangedEventProvider());
    // The pool counters are running totals, so the test compares differences from here, not
    // absolute values.
    const long pushed = StandIn::ObjC::GetAutoreleasePoolPushCount();
    const long popped = StandIn::ObjC::GetAutoreleasePoolPopCount();
    EXPECT_EQ(m_editor->GetSize(), C2DSize(0, 0));
    EXPECT_TRUE(m_editor->Open(m_parent));
    EXPECT_TRUE(m_editor->IsOpen());
    EXPECT_EQ(m_editor->GetSize(), C2DSize(600, 400));
    // Open asks for the rectangle before and after effEditOpen. The second answer is again 600 by
    // 400, so it causes no second event.
    EXPECT_EQ(sized.count, 1);
    const auto calls = CallsOf(Control(), CallKind::Dispatcher);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].opcode, effEditGetRect);
    EXPECT_EQ(calls[1].opcode, effEditOpen);
    EXPECT_EQ(calls[1].pointer, reinterpret_cast<intptr_t>(m_parent));
    EXPECT_EQ(calls[2].opcode, effEditGetRect);
    // The plug-in's Cocoa calls ran inside a pool of their own.
    EXPECT_GT(StandIn::ObjC::GetAutoreleasePoolPushCount(), pushed);
    EXPECT_EQ(StandIn::ObjC::GetAutoreleasePoolPushCount() - pushed,
              StandIn::ObjC::GetAutoreleasePoolPopCount() - popped);
}

TEST_F(VSTEditorAdapterTest, OpenAnswersTrueWhateverThePluginAnswers)
{
    for (intptr_t answer : {intptr_t{0}, intptr_t{1}})
    {
        Control().editOpenAnswer = answer;
        // The second round opens an editor that is still open from the first, which Open handles
        // by closing it beforehand.
        EXPECT_TRUE(m_editor->Open(m_parent)) << answer;
    }
}

TEST_F(VSTEditorAdapterTest, ANullParentOpensNothing)
{
    EXPECT_FALSE(m_editor->Open(nullptr));
    EXPECT_FALSE(m_editor->IsOpen());
    EXPECT_EQ(Control().logCount, 0);
}

TEST_F(VSTEditorAdapterTest, CloseFiresOnceAndASecondCloseSendsNothing)
{
    ASSERT_TRUE(m_editor->Open(m_parent));
    TakeOpcodes();
    CNotifyCounter sized(m_editor->GetSizeChangedEventProvider());
    // Closing takes the size from 600 by 400 back to 0 by 0, and that change is what fires the
    // event.
    m_editor->Close();
    EXPECT_EQ(m_editor->GetSize(), C2DSize(0, 0));
    EXPECT_EQ(sized.count, 1);
    EXPECT_FALSE(m_editor->IsOpen());
    EXPECT_EQ(TakeOpcodes(), Opcodes{effEditClose});
    m_editor->Close();
    EXPECT_EQ(sized.count, 1);
    EXPECT_TRUE(TakeOpcodes().empty());
}

TEST_F(VSTEditorAdapterTest, OpeningTwiceClosesInBetween)
{
    ASSERT_TRUE(m_editor->Open(m_parent));
    ASSERT_TRUE(m_editor->Open(m_parent));
    EXPECT_EQ(TakeOpcodes(), (Opcodes{effEditGetRect, effEditOpen, effEditGetRect, effEditClose, effEditGetRect,
                                      effEditOpen, effEditGetRect}));
    EXPECT_EQ(m_editor->GetSize(), C2DSize(600, 400));
}

TEST_F(VSTEditorAdapterTest, DestroyingAnOpenEditorClosesIt)
{
    ASSERT_TRUE(m_editor->Open(m_parent));
    TakeOpcodes();
    // The host's pointer is cleared first, so it does not refer to the adapter while that is being
    // destroyed or afterwards.
    m_instance->Host().editor = nullptr;
    m_editor.reset();
    EXPECT_EQ(TakeOpcodes(), Opcodes{effEditClose});
}

TEST_F(VSTEditorAdapterTest, IdlePollsTheRectangleUntilThePluginResizesItself)
{
    ASSERT_TRUE(m_editor->Open(m_parent));
    TakeOpcodes();
    CNotifyCounter sized(m_editor->GetSizeChangedEventProvider());
    m_editor->Idle();
    EXPECT_EQ(TakeOpcodes(), (Opcodes{effIdle, effEditIdle, effEditGetRect}));
    // The plug-in grows its rectangle: the next idle finds it.
    SetRect(0, 0, 450, 700);
    m_editor->Idle();
    EXPECT_EQ(m_editor->GetSize(), C2DSize(700, 450));
    EXPECT_EQ(sized.count, 1);
    TakeOpcodes();

    // It shows that it sizes its window itself, during its idle time.
    Control().AddTrigger(effEditIdle, audioMasterCanDo, 0, 0, true, "sizeWindow");
    // The trigger makes the plug-in ask about "sizeWindow" while it handles effEditIdle. This same
    // Idle already leaves out effEditGetRect, so the choice to poll is made after effEditIdle
    // returns.
    m_editor->Idle();
    EXPECT_EQ(TakeOpcodes(), (Opcodes{effIdle, effEditIdle}));
    m_editor->Idle();
    EXPECT_EQ(TakeOpcodes(), (Opcodes{effIdle, effEditIdle}));

    // The width travels in the index argument and the height in the value argument; the answer 1
    // tells the plug-in that the request was taken.
    EXPECT_EQ(Control().callHost(Effect(), audioMasterSizeWindow, 800, 500, nullptr, 0.0f), 1);
    EXPECT_EQ(m_editor->GetSize(), C2DSize(800, 500));
    EXPECT_EQ(sized.count, 2);
    // The same size again changes nothing.
    Control().callHost(Effect(), audioMasterSizeWindow, 800, 500, nullptr, 0.0f);
    EXPECT_EQ(sized.count, 2);
}

TEST_F(VSTEditorAdapterTest, ASizeRequestAloneStopsThePolling)
{
    ASSERT_TRUE(m_editor->Open(m_parent));
    // No "sizeWindow" question is asked here. The rectangle still says 600 by 400, so one more
    // poll would undo the requested 800 by 500.
    Control().AddTrigger(effEditIdle, audioMasterSizeWindow, 800, 500, true);
    TakeOpcodes();
    m_editor->Idle();
    EXPECT_EQ(m_editor->GetSize(), C2DSize(800, 500));
    EXPECT_EQ(TakeOpcodes(), (Opcodes{effIdle, effEditIdle}));
    m_editor->Idle();
    EXPECT_EQ(TakeOpcodes(), (Opcodes{effIdle, effEditIdle}));
}

TEST_F(VSTEditorAdapterTest, NegativeRectanglesAndSizeRequestsGiveZeroWidthsAndHeights)
{
    // right below left, bottom above top
    SetRect(100, 300, 50, 200);
    ASSERT_TRUE(m_editor->Open(m_parent));
    // The width is 200 - 300 = -100 and the height 50 - 100 = -50; both are held at 0.
    EXPECT_EQ(m_editor->GetSize(), C2DSize(0, 0));
    SetRect(0, 300, 40, 200);
    m_editor->Idle();
    // The two sides are held separately: the width is again -100 and becomes 0, while the height
    // of 40 stays.
    EXPECT_EQ(m_editor->GetSize(), C2DSize(0, 40));

    Control().callHost(Effect(), audioMasterSizeWindow, -5, 30, nullptr, 0.0f);
    EXPECT_EQ(m_editor->GetSize(), C2DSize(0, 30));
    Control().callHost(Effect(), audioMasterSizeWindow, 20, -1, nullptr, 0.0f);
    EXPECT_EQ(m_editor->GetSize(), C2DSize(20, 0));
}

TEST_F(VSTEditorAdapterTest, APluginWithoutARectangleKeepsTheSize)
{
    Control().hasRect = false;
    ASSERT_TRUE(m_editor->Open(m_parent));
    EXPECT_EQ(m_editor->GetSize(), C2DSize(0, 0));
    // With no rectangle to read, the poll in Idle must leave alone a size set from outside.
    m_editor->SetSize(C2DSize(320, 200));
    m_editor->Idle();
    EXPECT_EQ(m_editor->GetSize(), C2DSize(320, 200));
}

TEST_F(VSTEditorAdapterTest, TheEditorCannotBeZoomed)
{
    ASSERT_TRUE(m_editor->Open(m_parent));
    TakeOpcodes();
    // Attached after Open, so the size change of opening is not counted.
    CNotifyCounter sized(m_editor->GetSizeChangedEventProvider());
    EXPECT_FALSE(m_editor->SetZoomFactor(2.0));
    EXPECT_EQ(m_editor->GetSize(), C2DSize(600, 400));
    EXPECT_EQ(sized.count, 0);
    EXPECT_EQ(Control().logCount, 0);
}
