/*
 * Tests string proxies as script operands: reading one yields its text, joining works with the
 * proxy on either side, and assignment writes to the model behind the writable proxy. The fixture
 * backs the writable and the const proxy with two different strings, so the order of the parts
 * shows in a joined result. The last test disconnects the source and checks that neither plain nor
 * appending assignment touches the target.
 */
#include "script/proxies/as_capture_string_proxy.h"

#include <gtest/gtest.h>

#include <string>

#include "datamodel/objects/capture_string.h"
#include "tests/script/proxies/proxy_test_support.h"

namespace Orrin::AppEngineAngelScript {
namespace {

using AngelScriptEngine::Testing::PrintCallingConvention;

class ASCaptureStringProxy : public Testing::ProxyScriptTest
{
protected:
    void SetUp() override
    {
        ProxyScriptTest::SetUp();
        proxy = Testing::MakeProxy<CASCaptureStringProxy>(tree, static_cast<DataModel::ICaptureString*>(&name));
        constProxy =
            Testing::MakeProxy<CASConstCaptureStringProxy>(tree, static_cast<DataModel::IConstCaptureString*>(&unit));
        Publish("Orn::String name", proxy);
        Publish("Orn::ConstString unit", constProxy);
    }

    DataModel::Objects::CCaptureString name{"Cutoff"};
    DataModel::Objects::CCaptureString unit{"Hz"};
    CASCaptureStringProxy* proxy = nullptr;
    CASConstCaptureStringProxy* constProxy = nullptr;
};

TEST_P(ASCaptureStringProxy, ReadsConvertAndConcatenate)
{
    struct Case
    {
        const char* script;
        const char* text;
    };
    // The last two cases swap the operands to cover both directions of joining proxy with proxy:
    // "CutoffHz" against "HzCutoff".
    for (const Case& c : {Case{"text = unit;", "Hz"}, Case{"text = name + \" \";", "Cutoff "},
                          Case{"text = name + unit;", "CutoffHz"}, Case{"text = unit + name;", "HzCutoff"}})
    {
        ASSERT_TRUE(Run(c.script)) << c.script;
        EXPECT_EQ(text, c.text) << c.script;
    }

    // A null text in the model must read as an empty string. The brackets show that the joining
    // went through and added nothing between them.
    unit.SetValue(nullptr);
    ASSERT_TRUE(Run("text = \"[\" + unit + \"]\";"));
    EXPECT_EQ(text, "[]");
}

TEST_P(ASCaptureStringProxy, AssignmentsStoreTheTextAndReturnTheSameProxy)
{
    ASSERT_TRUE(Run("result = (@(name = \"Gain\") is @name) ? 1 : 0;"));
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(name.GetValue(), "Gain");
    // Appending is tried with a literal first and a proxy second, since these are different
    // argument types: "Gain", then "Gain ", then "Gain Hz".
    ASSERT_TRUE(Run("name += \" \"; name += unit;"));
    EXPECT_STREQ(name.GetValue(), "Gain Hz");
    ASSERT_TRUE(Run("name = unit;"));
    EXPECT_STREQ(name.GetValue(), "Hz");
}

TEST_P(ASCaptureStringProxy, ADeadSourceStoresNothing)
{
    constProxy->Disconnect();
    // A dead source must stop the assignment before the write. Treating it as empty text would
    // wipe "Cutoff".
    ASSERT_TRUE(Run("try { name = unit; } catch { text = getExceptionInfo(); }"));
    EXPECT_EQ(text, "Dead object access");
    EXPECT_STREQ(name.GetValue(), "Cutoff");
    // Cleared so that the message caught from the first script cannot satisfy the second check.
    text.clear();
    ASSERT_TRUE(Run("try { name += unit; } catch { text = getExceptionInfo(); }"));
    EXPECT_EQ(text, "Dead object access");
    EXPECT_STREQ(name.GetValue(), "Cutoff");

    // With no script running there is no exception to see, and the dead proxy gives back empty
    // text, not "Hz".
    EXPECT_EQ(constProxy->GetText(), "");
}

INSTANTIATE_TEST_SUITE_P(CallingConventions, ASCaptureStringProxy, ::testing::Bool(), PrintCallingConvention);

} // namespace
} // namespace Orrin::AppEngineAngelScript
