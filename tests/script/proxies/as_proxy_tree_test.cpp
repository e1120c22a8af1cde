/*
 * Tests the shared lifetime of proxies in a tree: they are disconnected and destroyed together
 * when the last reference goes. A recording proxy notes the tree's calls into it, so a test can
 * check their order and moment. The first test counts references by hand from C++; the second lets
 * script handles hold the tree after its creator has released it. A handle to one proxy counts for
 * the whole tree.
 */
#include "script/proxies/as_proxy_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datamodel/objects/capture_param.h"
#include "tests/script/proxies/proxy_test_support.h"

namespace Orrin::AppEngineAngelScript {
namespace {

using AngelScriptEngine::Testing::PrintCallingConvention;

// Records the tree's calls into its proxies.
class CRecordingProxy : public CASProxyBase
{
public:
    CRecordingProxy(CASProxyTree* tree, std::vector<std::string>* calls, const char* name)
        : CASProxyBase(tree), m_calls(calls), m_name(name)
    {
    }
    // The overrides write to a list owned by the test, so that list has to outlive the tree.
    void Disconnect() override { m_calls->push_back(std::string("Disconnect ") + m_name); }
    void Destroy() override { m_calls->push_back(std::string("Destroy ") + m_name); }

private:
    std::vector<std::string>* m_calls;
    const char* m_name;
};

TEST(ASProxyTree, TheLastReleaseDisconnectsThenDestroysEveryProxyInOrder)
{
    std::vector<std::string> calls;
    auto* tree = new CASProxyTree(1); // grows past what was expected
    Testing::MakeProxy<CRecordingProxy>(tree, &calls, "a");
    Testing::MakeProxy<CRecordingProxy>(tree, &calls, "b");
    Testing::MakeProxy<CRecordingProxy>(tree, &calls, "c");
    // Adding proxies does not make a tree ready; that takes the explicit SetReady.
    EXPECT_FALSE(tree->IsReady());
    tree->SetReady();
    EXPECT_TRUE(tree->IsReady());

    tree->DisconnectAll();
    EXPECT_EQ(calls, (std::vector<std::string>{"Disconnect a", "Disconnect b", "Disconnect c"}));
    calls.clear();

    // A paired AddRef and Release leaves the creator's reference in place, so nothing may be
    // recorded yet.
    tree->AddRef();
    tree->Release();
    EXPECT_TRUE(calls.empty());
    tree->Release();
    // The proxies are disconnected again although DisconnectAll ran before, so Disconnect must
    // bear being called twice. The last disconnect comes before the first destroy, so no proxy is
    // destroyed while another is still connected.
    EXPECT_EQ(calls, (std::vector<std::string>{"Disconnect a", "Disconnect b", "Disconnect c", "Destroy a",
                                               "Destroy b", "Destroy c"}));
}

class ASProxyTreeHandles : public Testing::ProxyScriptTest
{
};

TEST_P(ASProxyTreeHandles, ScriptHandlesKeepTheWholeTreeAlive)
{
    DataModel::Objects::CCaptureParam first;
    DataModel::Objects::CCaptureParam second;
    std::vector<std::string> calls;
    Publish("Orn::Param first",
            Testing::MakeProxy<CASCaptureParamProxy>(tree, static_cast<DataModel::ICaptureParam*>(&first)));
    Publish("Orn::ConstParam second",
            Testing::MakeProxy<CASConstCaptureParamProxy>(tree, static_cast<DataModel::IConstCaptureParam*>(&second)));
    // The witness is not published. It sits in the same tree and reports when that tree goes.
    Testing::MakeProxy<CRecordingProxy>(tree, &calls, "witness");
    ASSERT_TRUE(engine.AddScriptSection("main", "Orn::Object@ one; Orn::ConstParam@ two;", nullptr, 0));
    ASSERT_TRUE(engine.BuildModule(nullptr));

    // The casts hand out handles with a reference each.
    ASSERT_TRUE(Run("@one = first; @two = second;"));
    // One reference is the creator's, and the two handles, though to different proxies, each add
    // one to the same tree.
    EXPECT_EQ(tree->GetRefCount(), 3);

    CASProxyTree* shared = tree;
    tree = nullptr; // the creator lets go
    // The count falls from 3 to 2, and the handles alone keep the tree.
    shared->Release();
    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(Run("@one = null;"));
    EXPECT_TRUE(calls.empty());
    // This drops the last reference, so the witness is disconnected and destroyed during the
    // script run itself.
    ASSERT_TRUE(Run("@two = null;"));
    EXPECT_EQ(calls, (std::vector<std::string>{"Disconnect witness", "Destroy witness"}));
}

INSTANTIATE_TEST_SUITE_P(CallingConventions, ASProxyTreeHandles, ::testing::Bool(), PrintCallingConvention);

} // namespace
} // namespace Orrin::AppEngineAngelScript
