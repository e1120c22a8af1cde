/*
 * Tests publishing a worker model's exposed objects in another model through proxies, and taking a
 * source model's names out of a target again. The threaded fixture pairs a source on a message
 * loop thread with a target whose invoker is an immediate one; the tests publish, then ask the
 * target's dictionary for objects and their interfaces. Teardown has an order: the target is
 * emptied first, then the source on its own thread.
 */
#include "skin/skin_model_mt_exposure.h"

#include <gtest/gtest.h>

#include "core/files/mem_message_log.h"
#include "core/runtime/type_info.h"
#include "core/system/message_loop.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/objects_group.h"
#include "skin/skin_model.h"
#include "skin/skin_model_exposure.h"
#include "tests/datamodel/objects/proxy_test_support.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::ICaptureParam;
using DataModel::IConstCaptureParam;
using DataModel::Objects::CCaptureParam;

// Gives null both for an unknown id and for an object without that interface, so a null result
// alone does not show which of the two it was.
const void* MemberOf(ISkinModel& model, const char* id, const char* guid)
{
    Runtime::IDynamicObject* object = model.GetAllObjects()->Find(id);
    return object ? object->GetConstMember(guid) : nullptr;
}

// Records the thread a source parameter's change runs on.
class CThreadRecorder : public Core::INotify
{
public:
    explicit CThreadRecorder(System::IThreadInvoker& worker) : m_worker(worker) {}
    // Runs on whichever thread changes the parameter. The plain fields are read by the test after
    // the setter has returned.
    void Notify() override { onWorker = m_worker.IsInvokerThread(); ++changes; }
    bool onWorker = false;
    int changes = 0;

private:
    System::IThreadInvoker& m_worker;
};

// A worker model on its own loop thread, published in a parent model on the
// test's thread.
class SkinModelMTExposureThreadsTest : public testing::Test
{
protected:
    SkinModelMTExposureThreadsTest()
    {
        // A maximum of 10 leaves room for the 7 written through the proxy.
        gain->GetWritableInfo().SetMax(10);
        source.AddParam("gain", gain, nullptr, 1);
        source.AddConstParam("level", static_cast<DataModel::IConstCaptureParam*>(new CCaptureParam()), nullptr, 1);
        source.AddGroup("group", new DataModel::CObjectsGroup(), nullptr, 1);
        source.AddParam("hidden", new CCaptureParam(), nullptr, 1);
        // "hidden" is left out on purpose, to show that an unexposed object is not published.
        for (const char* id : {"gain", "level", "group"})
            source.Expose(id, nullptr);
    }

    ~SkinModelMTExposureThreadsTest() override
    {
        target.Clear();
        // The source's objects belong to its thread.
        Core::TCommand<SkinModelMTExposureThreadsTest> clear(&SkinModelMTExposureThreadsTest::ClearSource, this);
        // The command is on this stack and the source is destroyed right after this body, so the
        // clearing has to be finished when Invoke returns.
        workerThread.Invoke(&clear, false);
    }

    void ClearSource() { source.Clear(); }

    // Members are destroyed in reverse order, so the thread and the log, declared before both
    // models, outlive them.
    System::CMessageLoopThread workerThread;
    CoreUtilities::CMemMessageLog log;
    CCaptureParam* gain = new CCaptureParam();
    CSkinModel source{nullptr, &workerThread, nullptr, &log};
    Testing::CImmediateInvoker targetInvoker;
    CSkinModel target{nullptr, &targetInvoker, nullptr, &log};
};

TEST_F(SkinModelMTExposureThreadsTest, NamedWorkerIsPublishedAndItsWritesRunOnItsThread)
{
    source.SetName("worker");
    ASSERT_TRUE(ExposeObjectsWithMTProxies(target, source, nullptr));

    // The published model object: the model itself and a proxy factory.
    EXPECT_EQ(MemberOf(target, "worker", Runtime::GetInterfaceGUID<ISkinModel>()), &source);
    EXPECT_NE(MemberOf(target, "worker", Runtime::GetInterfaceGUID<Runtime::INamedObjectsFactory>()), nullptr);
    // Exposed objects only, with the kind of their source; a group gets no
    // proxy and does not fail the call.
    EXPECT_NE(MemberOf(target, "worker.gain", Runtime::GetInterfaceGUID<ICaptureParam>()), nullptr);
    EXPECT_EQ(MemberOf(target, "worker.level", Runtime::GetInterfaceGUID<ICaptureParam>()), nullptr);
    // "level" was added as a constant parameter: its proxy offers the read-only interface, while
    // the writable one above is absent.
    EXPECT_NE(MemberOf(target, "worker.level", Runtime::GetInterfaceGUID<IConstCaptureParam>()), nullptr);
    EXPECT_EQ(target.GetAllObjects()->Find("worker.group"), nullptr);
    EXPECT_EQ(target.GetAllObjects()->Find("worker.hidden"), nullptr);

    CThreadRecorder recorder(workerThread);
    gain->GetValueChangedEvent().AddListener(&recorder);
    // MemberOf hands back a const pointer, and the write needs the writable interface.
    auto* proxy = static_cast<ICaptureParam*>(
        const_cast<void*>(MemberOf(target, "worker.gain", Runtime::GetInterfaceGUID<ICaptureParam>())));
    proxy->SetValue(7);
    // The write has reached the worker's object on the worker's thread when
    // the setter returns.
    EXPECT_EQ(recorder.changes, 1);
    EXPECT_TRUE(recorder.onWorker);
    EXPECT_EQ(gain->GetValue(), 7);
    // The recorder is a local and goes before the fixture clears the source, so it must not stay
    // registered.
    gain->GetValueChangedEvent().RemoveListener(&recorder);
}

TEST_F(SkinModelMTExposureThreadsTest, UnnamedOrRejectedSourceKeepsPlainNamesOrNothing)
{
    // The source has no name yet, so its objects get no prefix and no model object is published.
    ASSERT_TRUE(ExposeObjectsWithMTProxies(target, source, nullptr));
    EXPECT_NE(MemberOf(target, "gain", Runtime::GetInterfaceGUID<ICaptureParam>()), nullptr);
    EXPECT_EQ(target.GetAllObjects()->Find(""), nullptr);

    // The filter decides for the published object and each proxy alone.
    CSkinModel other{nullptr, &targetInvoker, nullptr, &log};
    source.SetName("worker");
    CSkinModelExposure filter(true);
    filter.AddPattern("other");
    ASSERT_TRUE(ExposeObjectsWithMTProxies(other, source, &filter));
    // "other" matches neither "worker" nor its objects. Filtering everything out still counts as
    // success.
    EXPECT_EQ(other.GetAllObjects()->GetCount(), 0);
    // Patterns add up, and the same empty target is used again: "worker.level" now passes, while
    // "worker.gain" and the model object are still held back.
    filter.AddPattern("worker.level");
    ASSERT_TRUE(ExposeObjectsWithMTProxies(other, source, &filter));
    EXPECT_EQ(other.GetAllObjects()->Find("worker.gain"), nullptr);
    EXPECT_NE(other.GetAllObjects()->Find("worker.level"), nullptr);
    other.Clear();
}

TEST_F(SkinModelMTExposureThreadsTest, ATakenNameFailsTheResultButNotTheWalk)
{
    // The unnamed source would publish its own "gain" under this same name. The clash makes the
    // call return false, but "level" is still published.
    target.AddParam("gain", new CCaptureParam(), nullptr, 1);
    EXPECT_FALSE(ExposeObjectsWithMTProxies(target, source, nullptr));
    EXPECT_NE(target.GetAllObjects()->Find("level"), nullptr);
}

TEST(SkinModelObjectsRemovalTest, RemovesOnlyTheSourcesNames)
{
    CoreUtilities::CMemMessageLog log;
    CSkinModel target{nullptr, nullptr, nullptr, &log};
    CSkinModel source{nullptr, nullptr, nullptr, &log};
    auto* shared = new CCaptureParam();
    source.AddParam("shared", shared, nullptr, 1);
    // One dictionary object is registered in both models under one name; false leaves its
    // ownership with the source.
    target.GetAllObjects()->Add("shared", source.GetAllObjects()->Find("shared"), false);
    target.AddParam("own", new CCaptureParam(), nullptr, 1);

    RemoveSkinModelObjects(target, source);
    EXPECT_EQ(target.GetAllObjects()->Find("shared"), nullptr);
    EXPECT_NE(target.GetAllObjects()->Find("own"), nullptr);
    // Shared, not destroyed.
    EXPECT_NE(source.GetAllObjects()->Find("shared"), nullptr);
}

} // namespace
} // namespace Orrin::AppEngine
