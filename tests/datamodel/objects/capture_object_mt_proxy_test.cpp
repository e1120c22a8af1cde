/*
 * Checks the proxies that let a reader thread use a capture object owned by another thread.
 * Changes of the source are posted to the reader's invoker and announced when that queue runs,
 * while reads and writes go to the source through the owner's invoker. Most tests replace both
 * threads with test invokers, so the test decides when the reader gets its turn and can count
 * posts and calls. The last test puts the source on a real message loop thread. Events are logged
 * as letters, and taking the log empties it, so consecutive checks see just what is new.
 */
#include "datamodel/objects/capture_object_mt_proxy.h"

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/system/message_loop.h"
#include "datamodel/objects/capture_curve.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "tests/datamodel/objects/capture_test_support.h"
#include "tests/datamodel/objects/proxy_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel {
namespace {

using Objects::CCaptureCurve;
using Objects::CCaptureParam;
using Objects::CCaptureString;
using Orrin::Testing::CActionListener;
using Orrin::Testing::CChangeCounter;
using Orrin::Testing::CEventLog;
using Orrin::Testing::CImmediateInvoker;
using Orrin::Testing::CQueuedInvoker;

using CParamProxy = TCaptureObjectMTProxy<ICaptureParam, IConstCaptureParam, Objects::CParamInfo>;
using CConstParamProxy = TConstCaptureObjectMTProxy<IConstCaptureParam, Objects::CParamInfo>;
using CStringProxy = TCaptureObjectMTProxy<ICaptureString, IConstCaptureString, Objects::CStringInfo>;
using CCurveProxy = TCaptureObjectMTProxy<ICaptureCurve, IConstCaptureCurve, Objects::CCurveInfo>;

// Opens the value-set event, which tells that a write reached the source
// even when it changed nothing.
class COpenParam : public CCaptureParam
{
public:
    using CCaptureParam::GetValueSetEvent;
};

// Takes ownership of the array and frees it on return, after the string has been copied out of it.
// Null becomes a visible marker instead of an invalid string construction.
std::string Text(char* text)
{
    const std::unique_ptr<char[]> owned(text);
    return text ? std::string(text) : std::string("<null>");
}

// A parameter source (range 0 to 10, holding 1) behind a writable proxy whose
// events are logged; the owner thread is the test's own, the reader's queue is
// run by the test.
class CParamProxyTest : public testing::Test
{
protected:
    CParamProxyTest()
    {
        source.GetWritableInfo().SetMax(10);
        source.SetValue(1);
    }

    // Replaces any earlier proxy, so a test can call it once per table row. The letters stand for
    // value, begin capture, end capture and info changes. A null reader invoker is allowed and
    // leaves announcing to the next read.
    void MakeProxy(System::IThreadInvoker* readerInvoker)
    {
        DestroyProxy();
        proxy = std::make_unique<CParamProxy>(source, readerInvoker, &owner);
        log = std::make_unique<CEventLog>();
        log->Watch(proxy->GetValueChangedEvent(), "V");
        log->Watch(proxy->GetBeginCaptureEvent(), "B");
        log->Watch(proxy->GetEndCaptureEvent(), "E");
        log->Watch(proxy->GetObjectInfo().GetChangedEvent(), "I");
    }
    void DestroyProxy()
    {
        // The log must let go of the proxy's events while the proxy still exists.
        log.reset();
        proxy.reset();
    }
    std::string Events() { return log->Take(); }

    COpenParam source;
    CImmediateInvoker owner;
    CQueuedInvoker reader;
    std::unique_ptr<CParamProxy> proxy;
    std::unique_ptr<CEventLog> log; // goes before the proxy it watches
};

TEST_F(CParamProxyTest, TenSourceChangesBeforeTheReaderRunsGiveOneEventAndTheTenthValue)
{
    MakeProxy(&reader);
    for (int i = 1; i <= 10; ++i)
        source.SetValue(i * 0.5);
    EXPECT_EQ(Events(), "");
    // The first change posts; the other nine find a notification already pending and add nothing
    // to the queue.
    EXPECT_EQ(reader.GetPostCount(), 1);

    reader.RunPending();
    EXPECT_EQ(Events(), "V");
    // The event only marks the copy as outdated. The first read afterwards costs one call to the
    // owner and the second none, while reading the text costs another, which gives the total of 2
    // below.
    const int invokes = owner.invokes;
    EXPECT_EQ(proxy->GetValue(), 5.0);
    EXPECT_EQ(owner.invokes, invokes + 1);
    // A current copy is read without going to the owner thread.
    EXPECT_EQ(proxy->GetValue(), 5.0);
    EXPECT_EQ(Text(proxy->GetValueAsText()), "5.00");
    EXPECT_EQ(owner.invokes, invokes + 2);
}

TEST_F(CParamProxyTest, CaptureChangesOfTheSourceCollapseBeforeTheReaderRuns)
{
    struct SCase
    {
        const char* gestures; // b: begin, e: end, on the source
        const char* events;
        bool capturing;
    };
    // Just the state at the reader's turn counts: "be" and "bebe" end where they began and stay
    // silent, while "beb" gives a single begin.
    const SCase cases[] = {
        {"b", "B", true}, {"be", "", false}, {"beb", "B", true}, {"bebe", "", false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.gestures);
        MakeProxy(&reader);
        for (const char* g = c.gestures; *g; ++g)
            *g == 'b' ? source.BeginCapture() : source.EndCapture();
        reader.RunPending();
        EXPECT_EQ(Events(), c.events);
        EXPECT_EQ(proxy->IsCapturing(), c.capturing);
        // Closes the gesture that "b" and "beb" leave open. Otherwise the next row's proxy would
        // be made during a gesture and report it from the start.
        source.EndCapture();
        reader.RunPending();
        Events();
    }
}

TEST_F(CParamProxyTest, AGestureThroughTheProxyIsAnnouncedOnceAfterTheSourceHasIt)
{
    MakeProxy(&reader);
    bool sourceCapturingInBegin = false;
    // Looks at the source from inside the proxy's begin event, which proves the order: the source
    // starts capturing first, then the proxy announces it.
    CActionListener onBegin([&] { sourceCapturingInBegin = source.IsCapturing(); });
    proxy->GetBeginCaptureEvent().AddListener(&onBegin);

    proxy->BeginCapture();
    EXPECT_TRUE(sourceCapturingInBegin);
    proxy->EndCapture();
    EXPECT_FALSE(source.IsCapturing());
    reader.RunPending();
    EXPECT_EQ(Events(), "B E");
    // The proxy announced its own gesture directly, so the events it gets back from the source
    // must not be posted to the reader.
    EXPECT_EQ(reader.GetPostCount(), 0);
    proxy->GetBeginCaptureEvent().RemoveListener(&onBegin);
}

TEST_F(CParamProxyTest, WritesReachTheSourceAndFireOnlyForAChangeOfTheCachedValue)
{
    struct SCase
    {
        double written;
        double cached;
        const char* events;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The source holds 1; a NaN writes the cached value to it again.
    const SCase cases[] = {{1, 1, ""}, {nan, 1, ""}, {4, 4, "V"}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.written);
        source.SetValue(1);
        MakeProxy(&reader);
        // Attached after the reset to 1, so it counts the proxy's write alone. It listens to the
        // value-set event because writing 1 over 1 raises no change event.
        CChangeCounter writes(source.GetValueSetEvent());

        proxy->SetValue(c.written);

        EXPECT_EQ(writes.count, 1);
        EXPECT_EQ(source.GetValue(), c.cached);
        EXPECT_EQ(proxy->GetValue(), c.cached);
        EXPECT_EQ(Events(), c.events);
        // The proxy announced its own write; nothing more is posted.
        reader.RunPending();
        EXPECT_EQ(Events(), "");
    }
    EXPECT_EQ(reader.GetPostCount(), 0);
}

TEST_F(CParamProxyTest, WithoutAReaderInvokerChangesAreAnnouncedByTheNextRead)
{
    MakeProxy(nullptr);
    source.SetValue(2);
    source.GetWritableInfo().SetUnit("dB");
    EXPECT_EQ(Events(), "");
    // This one read brings both the new value and the new unit up to date, and announces both.
    EXPECT_EQ(Text(proxy->GetValueAsText()), "2.00 dB");
    EXPECT_EQ(Events(), "V I");

    source.SetValue(3);
    EXPECT_EQ(proxy->GetValue(), 3);
    EXPECT_EQ(Events(), "V");

    source.BeginCapture();
    EXPECT_EQ(Events(), "");
    EXPECT_TRUE(proxy->IsCapturing());
    EXPECT_EQ(Events(), "B");
    // The end and the new begin both fall between two reads, so the reader finds the same state as
    // before and nothing is announced.
    source.EndCapture();
    source.BeginCapture();
    EXPECT_TRUE(proxy->IsCapturing());
    EXPECT_EQ(Events(), "");
}

TEST_F(CParamProxyTest, AnInfoChangeIsCopiedAndAnnouncedByTheReader)
{
    MakeProxy(&reader);
    source.GetWritableInfo().SetName("Gain");
    // Two info changes before the reader's turn still give a single event.
    source.GetWritableInfo().SetMax(20);
    // The copy and its event move together, on the reader's turn.
    EXPECT_STREQ(proxy->GetObjectInfo().GetName(), "");
    reader.RunPending();
    EXPECT_EQ(Events(), "I");
    EXPECT_STREQ(proxy->GetInfo().GetName(), "Gain");
    EXPECT_EQ(proxy->GetInfo().GetMax(), 20);
}

TEST_F(CParamProxyTest, DisabledUpdatesKeepTheLastCopyAndTheNotificationPending)
{
    MakeProxy(&reader);
    proxy->EnableUpdate(false);
    source.SetValue(7);
    // Neither the reader's turn nor an explicit update may take the notification while updates are
    // off, or the change to 7 would be lost.
    reader.RunPending();
    proxy->UpdateValue();
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(proxy->GetValue(), 1);

    proxy->EnableUpdate(true);
    proxy->UpdateValue();
    // The first call has already delivered the pending change, so this one must add no second
    // event.
    proxy->UpdateValue();
    EXPECT_EQ(Events(), "V");
    EXPECT_EQ(proxy->GetValue(), 7);
}

TEST_F(CParamProxyTest, AProxyMadeDuringAGestureReportsItAtOnce)
{
    source.BeginCapture();
    MakeProxy(&reader);
    EXPECT_TRUE(proxy->IsCapturing());
    reader.RunPending();
    // The gesture was part of the state the proxy was created with, so it is no change to
    // announce.
    EXPECT_EQ(Events(), "");
}

TEST_F(CParamProxyTest, TextWritesReachTheSourceAndTheTextIsReadBackFromIt)
{
    MakeProxy(&reader);
    proxy->SetValueFromText("12.5");
    // The source limits 12.5 to the maximum of 10 set by the fixture, so the proxy cannot assume
    // that the typed number was stored.
    EXPECT_EQ(source.GetValue(), 10);
    EXPECT_EQ(Text(proxy->GetValueAsText()), "10.00");
    // Unlike a direct value write, a text write is announced on the reader's turn, once the source
    // has settled the value.
    reader.RunPending();
    EXPECT_EQ(Events(), "V");
    EXPECT_EQ(proxy->GetValue(), 10);
}

TEST_F(CParamProxyTest, AChangeDuringADeliveryIsDeliveredToo)
{
    MakeProxy(&reader);
    int deliveries = 0;
    // The source changes again while the reader delivers the first change,
    // after the pending flag was taken.
    CActionListener changeAgain([&] {
        if (++deliveries == 1)
            source.SetValue(9);
    });
    proxy->GetValueChangedEvent().AddListener(&changeAgain);

    source.SetValue(8);
    reader.RunPending();

    EXPECT_EQ(Events(), "V V");
    EXPECT_EQ(proxy->GetValue(), 9);
    proxy->GetValueChangedEvent().RemoveListener(&changeAgain);
}

TEST_F(CParamProxyTest, PostedCommandsDoNothingOnceTheProxyIsGone)
{
    MakeProxy(&reader);
    source.SetValue(2);
    source.BeginCapture();
    // One command for the value and one for the gesture are still waiting when the proxy is
    // destroyed.
    EXPECT_EQ(reader.GetQueuedCount(), 2);
    DestroyProxy();

    // They run into a detached relay (a use after free otherwise).
    EXPECT_EQ(reader.RunPending(), 2);
    // Nothing of the proxy is left on the source.
    for (Core::IEventProvider* event : {&source.GetValueChangedEvent(), &source.GetBeginCaptureEvent(),
                                        &source.GetEndCaptureEvent(), &source.GetObjectInfo().GetChangedEvent()})
        EXPECT_EQ(static_cast<Core::CEventProvider*>(event)->GetListenerCount(), 0);
}

TEST_F(CParamProxyTest, AnInvokerThatDropsAPostDoesNotSilenceLaterChanges)
{
    MakeProxy(&reader);
    source.SetValue(2);
    // Drops the queued command without running it. The next change must post again, which gives a
    // post count of 2, rather than trust that the first command is still on its way.
    reader.Discard();
    source.SetValue(3);
    EXPECT_EQ(reader.GetPostCount(), 2);
    reader.RunPending();
    EXPECT_EQ(Events(), "V");
    EXPECT_EQ(proxy->GetValue(), 3);
}

TEST(CCaptureObjectMTProxy, StringWritesCompareTextsAndTextInputGoesToTheSource)
{
    CCaptureString source("a");
    CImmediateInvoker owner;
    CQueuedInvoker reader;
    CStringProxy proxy(source, &reader, &owner);
    CEventLog log;
    log.Watch(proxy.GetValueChangedEvent(), "V");

    // Holds the same text in a different buffer, so a comparison of pointers would wrongly report
    // a change.
    std::string same = "a";
    proxy.SetValue(same.c_str());
    EXPECT_EQ(log.Take(), "");
    // Null is a value of its own here: it reaches the source as null and counts as a change from
    // "a".
    proxy.SetValue(nullptr);
    EXPECT_EQ(source.GetValue(), nullptr);
    EXPECT_EQ(log.Take(), "V");

    proxy.SetValueFromText("typed");
    EXPECT_STREQ(source.GetValue(), "typed");
    reader.RunPending();
    EXPECT_EQ(log.Take(), "V");
    EXPECT_STREQ(proxy.GetValue(), "typed");
    EXPECT_EQ(Text(proxy.GetValueAsText()), "typed");
}

TEST(CCaptureObjectMTProxy, CurveWritesCountOnlyAnotherObjectAsAChange)
{
    // Declared outside the block so that it can be checked after the source, the proxy and the
    // local functions are gone; a leaked copy would keep it above 0.
    int alive = 0;
    {
        CCaptureCurve source;
        CImmediateInvoker owner;
        CQueuedInvoker reader;
        CCurveProxy proxy(source, &reader, &owner);
        CEventLog log;
        log.Watch(proxy.GetValueChangedEvent(), "V");
        EXPECT_EQ(proxy.GetValue().GetValue(0.5), 0.5);

        // Writes back the very object the proxy holds, which is the one case treated as no change.
        // The write must also cope with its argument being the proxy's own copy.
        proxy.SetValue(proxy.GetValue());
        EXPECT_EQ(log.Take(), "");

        const Orrin::Testing::CCountedFunction doubled(2.0, &alive);
        proxy.SetValue(doubled);
        EXPECT_EQ(log.Take(), "V");
        EXPECT_EQ(source.GetValue().GetValue(1.0), 2.0);
        EXPECT_NE(&source.GetValue(), &doubled);
        EXPECT_NE(&proxy.GetValue(), &source.GetValue());

        // Behaves exactly like the previous function but is another object. Curves are told apart
        // by identity, not by content, so this write is announced.
        const Orrin::Testing::CCountedFunction equal(2.0, &alive);
        proxy.SetValue(equal);
        EXPECT_EQ(log.Take(), "V");
    }
    EXPECT_EQ(alive, 0);
}

// The source lives on a message loop's thread; the test's thread is the
// reader. Changes made on the owner thread reach the reader as one event,
// and reads and writes go through the loop.
TEST(CCaptureObjectMTProxy, ReachesASourceOnItsOwnThread)
{
    System::CMessageLoopThread loop;
    CCaptureParam* source = nullptr;
    // The bodies capture locals by reference and their results are read right after the call, so
    // it must wait until the body has run. A failed ASSERT leaves this lambda, not the whole test.
    auto onLoop = [&loop](std::function<void()> body) {
        ASSERT_TRUE(loop.Invoke(new Orrin::Testing::CActionCommand(std::move(body)), true));
    };
    onLoop([&] {
        source = new CCaptureParam();
        source->GetWritableInfo().SetMax(100);
    });
    CQueuedInvoker reader;
    {
        CConstParamProxy proxy(*source, &reader, &loop);
        CParamProxy writer(*source, &reader, &loop);
        // Declared after the proxies and so destroyed before them, while the events it watches
        // still exist.
        CEventLog log;
        log.Watch(proxy.GetValueChangedEvent(), "V");
        log.Watch(proxy.GetBeginCaptureEvent(), "B");

        onLoop([&] {
            source->BeginCapture();
            for (int i = 1; i <= 10; ++i)
                source->SetValue(i);
        });
        reader.RunPending();
        // The ten writes collapse into one value event, and the begin is announced before it.
        EXPECT_EQ(log.Take(), "B V");
        EXPECT_EQ(proxy.GetValue(), 10);

        writer.SetValue(42);
        double seenOnLoop = 0;
        onLoop([&] { seenOnLoop = source->GetValue(); });
        EXPECT_EQ(seenOnLoop, 42);
        reader.RunPending();
        // The write went through the other proxy, so for this one it is an ordinary source change
        // that arrives on the reader's turn.
        EXPECT_EQ(log.Take(), "V");
        EXPECT_EQ(proxy.GetValue(), 42);
    }
    // The source is deleted on the thread that created it, after the block above has destroyed
    // both proxies and while the loop is still running.
    onLoop([&] { delete source; });
}

} // namespace
} // namespace Orrin::DataModel
