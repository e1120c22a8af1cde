// The view of a hosted VST 3 plug-in as a plug-in editor, against a fake
// view, opened in a view of the application kit stand-in: attaching and
// removing, its size from the view and from its resize requests, and what is
// left after the view is released.
#include <climits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "hosting/vst3/vst3_editor_adapter.h"
#include "tests/hosting/vst3/vst3_test_fakes.h"
#include "tests/platform/cocoa/appkit_test_support.h"

using namespace VST3Fakes;
using Orrin::Audio::VST3Host::CVST3EditorAdapter;
using Orrin::Audio::VST3Host::FObject;
using Orrin::Core::C2DSize;

namespace {

// Opens, resizes and closes the editor adapter around a fake plug-in view and checks what the view
// was told, what size the editor reports and how many size events fired. The editor keeps a
// reference to the view and sets itself as its frame, so control runs both ways: Open and Close
// call the view, and the view asks for a new size through resizeView. A test calls Make first,
// which builds the editor and then the counter on its size event. In the end the counter goes
// before the editor, and the editor before the parent it may be attached to.
class VST3EditorAdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_parent = StandIn::Cocoa::Testing::MakeView(NSRect{{0, 0}, {1000, 800}});
        ASSERT_NE(m_parent, nil);
    }
    void TearDown() override
    {
        // The counter was built on the editor's event provider, so it has to go while the editor
        // still exists.
        m_sizes.reset();
        if (m_editor)
            m_editor->release();
        objc_release(m_parent);
    }
    // Separate from SetUp so that a test can first change how the fake view answers, for example
    // make it refuse NSView.
    void Make()
    {
        m_editor = new CVST3EditorAdapter(&m_view);
        m_sizes = std::make_unique<CNotifyCounter>(m_editor->GetSizeChangedEventProvider());
    }
    int Sizes() const { return m_sizes->count; }

    CFakeView m_view;
    id m_parent = nil;
    CVST3EditorAdapter* m_editor = nullptr;
    std::unique_ptr<CNotifyCounter> m_sizes;
};

} // namespace

TEST_F(VST3EditorAdapterTest, ConstructionHoldsTheViewAndBecomesItsFrame)
{
    Make();
    EXPECT_EQ(m_view.setFrameCalls, 1);
    EXPECT_EQ(m_view.frame, static_cast<IPlugFrame*>(m_editor));
    // One reference is the fake's own and the other is the editor's.
    EXPECT_EQ(m_view.GetRefs(), 2);
    // Building the editor does not take a size from the view; it stays 0 by 0 until Open.
    EXPECT_EQ(m_editor->GetSize(), C2DSize(0, 0));
    EXPECT_FALSE(m_editor->IsOpen());
    EXPECT_TRUE(CVST3EditorAdapter::IsNSViewSupported(&m_view));
    EXPECT_FALSE(CVST3EditorAdapter::IsNSViewSupported(nullptr));
}

TEST_F(VST3EditorAdapterTest, OpenAttachesToTheParentAndFiresOneSizeEvent)
{
    Make();
    ASSERT_TRUE(m_editor->Open(m_parent));
    EXPECT_EQ(m_view.attachedCalls, 1);
    EXPECT_EQ(m_view.attachedParent, static_cast<void*>(m_parent));
    EXPECT_EQ(m_view.attachedType, "NSView");
    // Open reads the size twice, yet the step from 0 by 0 to 600 by 400 counts as a single event.
    EXPECT_EQ(m_view.getSizeCalls, 2);
    EXPECT_EQ(m_editor->GetSize(), C2DSize(600, 400));
    EXPECT_EQ(Sizes(), 1);
    EXPECT_TRUE(m_editor->IsOpen());

    // Closing sets the size back to 0 by 0, which is a change as well and brings the event count
    // to 2.
    m_editor->Close();
    EXPECT_EQ(m_view.removedCalls, 1);
    EXPECT_EQ(m_editor->GetSize(), C2DSize(0, 0));
    EXPECT_EQ(Sizes(), 2);
    // Closing again sends and fires nothing.
    m_editor->Close();
    EXPECT_EQ(m_view.removedCalls, 1);
    EXPECT_EQ(Sizes(), 2);
}

TEST_F(VST3EditorAdapterTest, OpenWhileOpenRemovesTheEarlierAttachmentFirst)
{
    Make();
    ASSERT_TRUE(m_editor->Open(m_parent));
    ASSERT_TRUE(m_editor->Open(m_parent));
    // Two attachments and one removal leave exactly one attachment, so the view never has two
    // parents to keep track of.
    EXPECT_EQ(m_view.removedCalls, 1);
    EXPECT_EQ(m_view.attachedCalls, 2);
}

TEST_F(VST3EditorAdapterTest, AViewRefusingNSViewStaysClosed)
{
    m_view.supportsNSView = false;
    Make();
    // The platform check comes before everything else: the view is neither attached nor asked for
    // its size. As no parent was kept, the later Close has nothing to remove.
    EXPECT_FALSE(m_editor->Open(m_parent));
    EXPECT_FALSE(m_editor->IsOpen());
    EXPECT_EQ(m_view.attachedCalls, 0);
    EXPECT_EQ(m_view.getSizeCalls, 0);
    EXPECT_EQ(Sizes(), 0);
    m_editor->Close();
    EXPECT_EQ(m_view.removedCalls, 0);
}

TEST_F(VST3EditorAdapterTest, ANullParentOpensNothing)
{
    Make();
    EXPECT_FALSE(m_editor->Open(nullptr));
    EXPECT_EQ(m_view.attachedCalls, 0);
}

TEST_F(VST3EditorAdapterTest, AFailedAttachAnswersFalseButKeepsTheParentSoCloseRemoves)
{
    m_view.attachedAnswer = kResultFalse;
    Make();
    EXPECT_FALSE(m_editor->Open(m_parent));
    // IsOpen follows the kept parent and not the answer of Open. A caller that got false must
    // therefore still call Close, which sends the view its removal.
    EXPECT_TRUE(m_editor->IsOpen());
    m_editor->Close();
    EXPECT_EQ(m_view.removedCalls, 1);
    EXPECT_FALSE(m_editor->IsOpen());
}

TEST_F(VST3EditorAdapterTest, SizesFromTheViewAreNeverNegative)
{
    struct Case
    {
        ViewRect rect;
        tresult answer;
        C2DSize size;
    };
    // Width is right minus left and height is bottom minus top: 310 - 10 = 300 and 220 - 20 = 200.
    // Each side is clamped to 0 by itself, so -5 by 40 gives 0 by 40. The fourth case overflows 32
    // bits both ways; wrapped, it would give 1 by -1, but the expected result is 0 by INT32_MAX.
    // In the last case the view refuses, so its rectangle is ignored.
    const Case cases[] = {
        {{10, 20, 310, 220}, kResultOk, {300, 200}},
        {{0, 0, -5, 40}, kResultOk, {0, 40}},
        {{0, 0, 50, -1}, kResultOk, {50, 0}},
        {{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX}, kResultOk, {0, INT32_MAX}},
        {{0, 0, 600, 400}, kResultFalse, {0, 0}},
    };
    for (const Case& c : cases)
    {
        CFakeView view;
        view.rect = c.rect;
        view.getSizeAnswer = c.answer;
        auto* editor = new CVST3EditorAdapter(&view);
        editor->Open(m_parent);
        EXPECT_EQ(editor->GetSize(), c.size) << c.rect.right;
        // The editor holds a reference to the view of this round, so it has to be released before
        // that view goes out of scope.
        editor->release();
    }
}

TEST_F(VST3EditorAdapterTest, ResizeViewChangesTheSizeOnlyForTheHeldViewAndANewSize)
{
    Make();
    ASSERT_TRUE(m_editor->Open(m_parent));
    // Open has already fired an event, so the checks below count from here.
    const int sizes = Sizes();
    IPlugFrame* frame = m_view.frame;

    ViewRect same{0, 0, 600, 400};
    EXPECT_EQ(frame->resizeView(&m_view, &same), kResultOk);
    // A request for the current size succeeds without calling onSize or firing an event. This also
    // stops a view that answers onSize with the same request from going round in circles.
    EXPECT_TRUE(m_view.onSizeCalls.empty());
    EXPECT_EQ(Sizes(), sizes);

    ViewRect larger{0, 0, 800, 500};
    // A new size is passed on to the view through onSize, stored, and fired once.
    EXPECT_EQ(frame->resizeView(&m_view, &larger), kResultOk);
    ASSERT_EQ(m_view.onSizeCalls.size(), 1u);
    EXPECT_EQ(m_view.onSizeCalls[0].right, 800);
    EXPECT_EQ(m_editor->GetSize(), C2DSize(800, 500));
    EXPECT_EQ(Sizes(), sizes + 1);

    CFakeView other;
    ViewRect otherRect{0, 0, 100, 100};
    EXPECT_EQ(frame->resizeView(&other, &otherRect), kInvalidArgument);
    EXPECT_EQ(frame->resizeView(&m_view, nullptr), kInvalidArgument);
    EXPECT_EQ(frame->resizeView(nullptr, &otherRect), kInvalidArgument);
    // A negative rectangle is accepted and clamped to 0 by 0. That differs from 800 by 500, so the
    // view gets its second onSize.
    ViewRect negative{0, 0, -100, -100};
    EXPECT_EQ(frame->resizeView(&m_view, &negative), kResultOk);
    EXPECT_EQ(m_editor->GetSize(), C2DSize(0, 0));
    EXPECT_EQ(m_view.onSizeCalls.size(), 2u);
}

TEST_F(VST3EditorAdapterTest, AfterReleaseViewNothingOpensOrResizes)
{
    Make();
    ASSERT_TRUE(m_editor->Open(m_parent));
    // ReleaseView closes an open editor first, then takes the frame away and drops the reference,
    // which leaves the fake with its own.
    m_editor->ReleaseView();
    EXPECT_EQ(m_view.removedCalls, 1);
    EXPECT_EQ(m_view.GetRefs(), 1);
    EXPECT_EQ(m_view.frame, nullptr);
    EXPECT_EQ(m_editor->GetSize(), C2DSize(0, 0));
    EXPECT_FALSE(m_editor->Open(m_parent));
    ViewRect rect{0, 0, 100, 100};
    EXPECT_EQ(m_editor->resizeView(&m_view, &rect), kInvalidArgument);
    // The held view is null by now. A null argument would equal it in a plain comparison, so null
    // has to be refused separately.
    EXPECT_EQ(m_editor->resizeView(nullptr, &rect), kInvalidArgument);
    m_editor->ReleaseView();
    EXPECT_EQ(m_view.removedCalls, 1);
}

TEST_F(VST3EditorAdapterTest, TheLastReleaseDetachesAndLetsGoOfTheView)
{
    Make();
    ASSERT_TRUE(m_editor->Open(m_parent));
    // The event provider dies with the editor two lines below, so the counter has to go before
    // that.
    m_sizes.reset();
    EXPECT_EQ(m_editor->release(), 0u);
    m_editor = nullptr;
    EXPECT_EQ(m_view.removedCalls, 1);
    EXPECT_EQ(m_view.GetRefs(), 1);
}

TEST_F(VST3EditorAdapterTest, ZoomIsNotSupportedAndTheFrameIsItsInterface)
{
    Make();
    EXPECT_FALSE(m_editor->SetZoomFactor(2.0));
    void* obj = nullptr;
    ASSERT_EQ(m_editor->queryInterface(IPlugFrame::iid, &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<IPlugFrame*>(m_editor));
    // Each successful query added a reference that is given back here and below; otherwise the
    // final count of 1 would not hold.
    static_cast<IPlugFrame*>(obj)->release();
    ASSERT_EQ(m_editor->queryInterface(FObject::iid, &obj), kResultOk);
    static_cast<FUnknown*>(obj)->release();
    // The editor is the frame of a view and not a view itself. The pointer still holds the last
    // answer, so the null check shows that a refusal overwrites it.
    EXPECT_EQ(m_editor->queryInterface(IPlugView::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_STREQ(m_editor->isA(), "CVST3EditorAdapter");
    EXPECT_TRUE(m_editor->isA("FObject"));
    EXPECT_EQ(m_editor->getRefCount(), 1u);
}

TEST_F(VST3EditorAdapterTest, ANullViewNeverOpens)
{
    auto* editor = new CVST3EditorAdapter(nullptr);
    EXPECT_FALSE(editor->Open(m_parent));
    ViewRect rect{0, 0, 10, 10};
    // As after ReleaseView, a null view must not pass as the held one just because both are null.
    EXPECT_EQ(editor->resizeView(nullptr, &rect), kInvalidArgument);
    editor->release();
}
