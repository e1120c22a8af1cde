/*
 * Tests how WORKER_MODEL elements build a second model with a thread of its own, and under which
 * names its exposed objects appear in the enclosing model. Tests either parse markup through the
 * fixture or call the factory step by step, then look names up in the enclosing model's
 * dictionary. Values and flags that change on the worker's thread are read after a command has
 * been passed through that worker's invoker.
 */
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/system/thread_invoker.h"
#include "skin/skin_load_budget.h"
#include "tests/skin/model_elements_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Testing::CModelElementsFixture;

class CNoOp : public Core::ICommand
{
public:
    void Execute() override {}
};

class CMark : public Core::ICommand
{
public:
    void Execute() override { done = true; }
    // Written on the invoker's thread and polled on the test's thread, so it has to be atomic.
    std::atomic<bool> done{false};
};

// Waits until the invoker ran everything queued before.
void Flush(System::IThreadInvoker& invoker)
{
    CMark mark;
    invoker.InvokeAsync(&mark, false);
    for (int i = 0; i < 5000 && !mark.done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(mark.done);
}

class WorkerModelElementThreadsTest : public ::testing::Test
{
protected:
    WorkerModelElementThreadsTest()
    {
        workerPath = f.folder.WriteFile(
            "w.xml", "<MODEL><PARAM id=\"p\" exposed=\"true\" max=\"9\"/><PARAM id=\"hidden\"/><TIMER id=\"t\"/></MODEL>");
    }

    bool Has(const char* id) { return f.model.GetAllObjects()->FindObject(id) != nullptr; }

    CModelElementsFixture f{true};
    std::string workerPath;
};

TEST_F(WorkerModelElementThreadsTest, WithIdTheWorkerAndItsExposedObjectsAreNamedByIt)
{
    ASSERT_TRUE(f.Parse("<WORKER_MODEL src=\"w.xml\" id=\"w\"/>"));
    ISkinModel* worker = f.Find<ISkinModel>("w");
    ASSERT_NE(nullptr, worker);
    EXPECT_TRUE(Has("w.p"));
    EXPECT_FALSE(Has("w.hidden"));
    EXPECT_FALSE(Has("p"));

    // Writes cross to the worker's thread.
    f.Param("w.p").SetValue(4);
    // The worker's own dictionary knows the parameter as plain "p"; the "w." prefix exists in the
    // enclosing model.
    auto* inner = FindTypedObject<DataModel::IConstCaptureParam>(*worker->GetAllObjects(), "p", false);
    ASSERT_NE(nullptr, inner);
    CNoOp noOp;
    // The empty command goes through the same invoker as the write, so the 4 has arrived before
    // the value is read.
    worker->GetThreadInvoker()->Invoke(&noOp, false);
    EXPECT_EQ(4.0, inner->GetValue());
}

// Each worker parsed with a budget of its own: a REPEAT of workers each
// playing the whole allowance took minutes without a word.
TEST_F(WorkerModelElementThreadsTest, WorkersChargeTheLoadThatMakesThem)
{
    // Twenty workers of 45000 parameters ask for 900000 in all. The shared allowance ends this
    // with one warning, Parse still succeeds, and the element behind the REPEAT is still built.
    f.folder.WriteFile("m.xml", "<MODEL><REPEAT count=\"45000\"><PARAM id=\"p$index$\"/></REPEAT></MODEL>");
    EXPECT_TRUE(f.Parse("<REPEAT count=\"20\"><WORKER_MODEL src=\"m.xml\"/></REPEAT><PARAM id=\"after\"/>"));
    EXPECT_EQ(f.Warnings(), std::vector<std::string>{CSkinLoadBudget::RefusalMessage(
                            CSkinLoadBudget::EKind::kElementsPlayed, "REPEAT")});
    EXPECT_TRUE(Has("after"));
}

TEST_F(WorkerModelElementThreadsTest, WithoutIdItsObjectsKeepTheirNames)
{
    ASSERT_TRUE(f.Parse("<WORKER_MODEL src=\"w.xml\"/>"));
    EXPECT_TRUE(Has("p"));
    EXPECT_FALSE(Has("w"));
    EXPECT_TRUE(f.Errors().empty());
}

TEST_F(WorkerModelElementThreadsTest, AnImportedModelThatIsNoModelLeavesNoWorker)
{
    // "q" exists but is a parameter. The failed import is logged as an error, yet Parse returns
    // true, unlike the missing src below.
    EXPECT_TRUE(f.Parse("<PARAM id=\"q\"/><WORKER_MODEL src=\"w.xml\" id=\"w\" imported_models=\"q\"/>"));
    EXPECT_TRUE(f.HasError("q: Unknown model identifier (wrong object type)."));
    EXPECT_FALSE(Has("w"));
    EXPECT_FALSE(Has("w.p"));
}

TEST_F(WorkerModelElementThreadsTest, RefusalsReportTheirMessages)
{
    EXPECT_FALSE(f.Parse("<WORKER_MODEL id=\"w\"/>"));
    EXPECT_TRUE(f.HasError("cannot create worker model, src field is empty"));

    // A worker file that holds itself is built once.
    CModelElementsFixture g(true);
    // A second fixture keeps its error count apart from the error above. "outer" builds self.xml,
    // whose "inner" names the same file and is refused, and "x" is still published as "outer.x".
    const std::string self = g.folder.WriteFile("self.xml", "<MODEL><WORKER_MODEL src=\"self.xml\" id=\"inner\"/>"
                                                            "<PARAM id=\"x\" exposed=\"true\"/></MODEL>");
    EXPECT_TRUE(g.Parse("<WORKER_MODEL src=\"self.xml\" id=\"outer\"/>"));
    EXPECT_TRUE(g.HasError("cannot create worker model, '" + self + "' is already being built"));
    EXPECT_EQ(1u, g.Errors().size());
    EXPECT_NE(nullptr, g.model.GetAllObjects()->FindObject("outer.x"));
}

TEST_F(WorkerModelElementThreadsTest, TheWorkerStaysDisabledUntilThePostBuildStep)
{
    f.model.GetRequiredObjects()->AddPattern("*");
    const Containers::CNamedAttributes none;
    // Calling the factory directly lets the test stop between the worker's creation and EndModel.
    ASSERT_TRUE(f.factory.StartModel(none, false));
    ASSERT_TRUE(f.factory.StartWorkerModel(Testing::Attributes({{"src", workerPath.c_str()}, {"id", "w"}})));
    ISkinModel* worker = f.Find<ISkinModel>("w");
    ASSERT_NE(nullptr, worker);
    // Draining the queue first means a disabled worker is not merely one whose enabling is still
    // waiting to run.
    Flush(*worker->GetThreadInvoker());
    EXPECT_FALSE(worker->IsEnabled());
    EXPECT_TRUE(f.factory.EndModel());
    Flush(*worker->GetThreadInvoker());
    EXPECT_TRUE(worker->IsEnabled());
}

} // namespace
} // namespace Orrin::AppEngine
