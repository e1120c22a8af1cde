/*
 * Follows a collection proxy as its elements are filled, read by index, dropped and disconnected.
 * Each element has a proxy tree of its own, which must get a root proxy and be marked ready before
 * script can use it. The test collection announces changes to the proxy as its listener, and the
 * proxy passes them on through two commands whose runs are counted. Reference counts show who
 * still holds an element after it has left the collection.
 */
#include "script/proxies/as_collection_proxy.h"

#include <gtest/gtest.h>

#include "core/command.h"
#include "datamodel/objects/capture_param.h"
#include "tests/script/app_script_engine_test_support.h"
#include "tests/script/proxies/proxy_test_support.h"

namespace Orrin::AppEngineAngelScript {
namespace {

using AngelScriptEngine::Testing::PrintCallingConvention;

class ASCollectionProxy : public Testing::ProxyScriptTest
{
protected:
    void SetUp() override
    {
        ProxyScriptTest::SetUp();
        // The script class is registered for one element type, Orn::Param, so the proxies put into
        // the elements have to match it.
        CASCollectionProxy::Register(engine.GetScriptEngine(), "_CollectionClass1", "Orn::Param", "Orn");
        proxy = Testing::MakeProxy<CASCollectionProxy>(tree, static_cast<DataModel::IConstCollection*>(&collection),
                                                       1, &countHandler, &updateHandler);
        Publish("Orn::_CollectionClass1 voices", proxy);
    }
    void TearDown() override
    {
        // Disconnecting comes first, while the collection and the two commands handed to the proxy
        // still exist.
        tree->DisconnectAll();
        ProxyScriptTest::TearDown();
    }

    // Fills element i with a parameter proxy, as the application engine does.
    void Fill(size_t i, DataModel::Objects::CCaptureParam& param)
    {
        CASProxyTree* element = proxy->GetElement(i);
        auto* writable = static_cast<DataModel::ICaptureParam*>(&param);
        // The proxy is created inside the element's tree, not the fixture's, so that the element
        // can be released on its own when the count drops.
        element->SetRoot(Testing::MakeProxy<CASCaptureParamProxy>(element, writable));
        element->SetReady();
    }

    struct CCounter
    {
        int runs = 0;
        void Run() { ++runs; }
    };
    CCounter counts;
    CCounter updates;
    Core::TCommand<CCounter> countHandler{&CCounter::Run, &counts};
    Core::TCommand<CCounter> updateHandler{&CCounter::Run, &updates};
    Testing::CTestCollection collection;
    CASCollectionProxy* proxy = nullptr;
    DataModel::Objects::CCaptureParam params[3];
};

TEST_P(ASCollectionProxy, ElementsAreReachedByIndexOnceFilled)
{
    // Two places with one filled give three different outcomes: index 0 reads, index 1 exists but
    // has no content, and index 2 lies outside.
    proxy->Resize(2);
    params[0].SetClipValue(false);
    params[0].SetValue(0.25);
    Fill(0, params[0]);
    ASSERT_TRUE(Run("result = voices[0];"));
    EXPECT_EQ(result, 0.25);
    EXPECT_FALSE(Run("result = voices[1];"));
    EXPECT_TRUE(HasException("Uninitialized element at Index"));
    EXPECT_FALSE(Run("result = voices[2];"));
    EXPECT_TRUE(HasException("Index out of bounds"));
}

TEST_P(ASCollectionProxy, ADroppingCountReleasesTheElementsAbove)
{
    proxy->Resize(3);
    for (size_t i = 0; i < 3; ++i)
        Fill(i, params[i]);
    // A script handle keeps element 2 alive after it left the collection.
    ASSERT_TRUE(engine.AddScriptSection("main", "Orn::Param@ held;", nullptr, 0));
    ASSERT_TRUE(engine.BuildModule(nullptr));
    ASSERT_TRUE(Run("@held = voices[2];"));
    CASProxyTree* element2 = proxy->GetElement(2);
    // One reference belongs to the collection and one to the script handle.
    EXPECT_EQ(element2->GetRefCount(), 2);

    collection.AnnounceCount(1);
    // One run stems from the announcement alone: the direct Resize(3) above did not run the count
    // command.
    EXPECT_EQ(counts.runs, 1);
    EXPECT_EQ(proxy->GetCount(), 1u);
    // The collection has let go of its reference, so the handle's is the last one. The pointer
    // stays valid here just because of that handle.
    EXPECT_EQ(element2->GetRefCount(), 1);
    // Being alive is not being connected: the dropped element was cut off from its parameter, so
    // using the handle raises.
    ASSERT_TRUE(Run("try { result = held; } catch { text = getExceptionInfo(); }"));
    EXPECT_EQ(text, "Dead object access");
    EXPECT_FALSE(Run("result = voices[2];"));
    EXPECT_TRUE(HasException("Index out of bounds"));

    collection.ItemsUpdated();
    EXPECT_EQ(updates.runs, 1);

    // Disconnected, the collection reads as empty and stops listening.
    tree->DisconnectAll();
    // A listener left behind would let the collection call into a proxy that is no longer
    // connected.
    EXPECT_EQ(collection.GetListenerCount(), 0);
    EXPECT_FALSE(Run("result = voices[0];"));
}

INSTANTIATE_TEST_SUITE_P(CallingConventions, ASCollectionProxy, ::testing::Bool(), PrintCallingConvention);

} // namespace
} // namespace Orrin::AppEngineAngelScript
