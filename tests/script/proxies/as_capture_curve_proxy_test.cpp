/*
 * Checks how a script evaluates and assigns capture curves through a writable proxy and a const
 * one. The fixture publishes both as script globals over two curves it owns, so a test can act
 * from script and then look at the C++ objects behind it. Assignment runs from the const source
 * into the writable target and has to give the target a function object of its own. Once the
 * source is disconnected, the same statements raise a script exception and leave the target as it
 * was.
 */
#include "script/proxies/as_capture_curve_proxy.h"

#include <gtest/gtest.h>

#include "datamodel/objects/capture_curve.h"
#include "math/unary_functions.h"
#include "tests/script/proxies/proxy_test_support.h"

namespace Orrin::AppEngineAngelScript {
namespace {

using AngelScriptEngine::Testing::PrintCallingConvention;
namespace Library = Math::FunctionsLibrary;

class ASCaptureCurveProxy : public Testing::ProxyScriptTest
{
protected:
    void SetUp() override
    {
        ProxyScriptTest::SetUp();
        curveProxy = Testing::MakeProxy<CASCaptureCurveProxy>(tree, static_cast<DataModel::ICaptureCurve*>(&curve));
        Publish("Orn::Curve curve", curveProxy);
        squareProxy =
            Testing::MakeProxy<CASConstCaptureCurveProxy>(tree, static_cast<DataModel::IConstCaptureCurve*>(&square));
        Publish("Orn::ConstCurve square", squareProxy);
    }

    DataModel::Objects::CCaptureCurve curve{new Math::TFunction<&Library::Negate>};
    DataModel::Objects::CCaptureCurve square{new Math::TFunction<&Library::Square>};
    CASCaptureCurveProxy* curveProxy = nullptr;
    CASConstCaptureCurveProxy* squareProxy = nullptr;
};

TEST_P(ASCaptureCurveProxy, CallsEvaluateAndAssignmentTakesACopyOfTheOtherFunction)
{
    ASSERT_TRUE(Run("result = curve(3) * 10 + square(3);"));
    // curve(3) gives -3 and square(3) gives 9, so -3 * 10 + 9 = -21.
    EXPECT_EQ(result, -21);

    // The handle comparison shows that the assignment returns the proxy itself, not a temporary.
    ASSERT_TRUE(Run("result = (@(curve = square) is @curve) ? 1 : 0;"));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(curve.GetValue().GetValue(4), 16);
    // Equal results are not enough: separate addresses prove that the two curves do not share one
    // function object.
    EXPECT_NE(&curve.GetValue(), &square.GetValue());
}

TEST_P(ASCaptureCurveProxy, ADeadSourceLeavesTheFunction)
{
    // The address is kept, not a value, so even a replacement by an equal function would be
    // noticed.
    const Math::IFunction* before = &curve.GetValue();
    squareProxy->Disconnect();

    ASSERT_TRUE(Run("try { curve = square; } catch { text = getExceptionInfo(); }"));
    EXPECT_EQ(text, "Dead object access");
    EXPECT_EQ(&curve.GetValue(), before);

    // The preset 7 shows that a failed call assigns nothing to the variable on its left.
    result = 7;
    ASSERT_TRUE(Run("try { result = square(2); } catch { text = \"caught\"; }"));
    EXPECT_EQ(text, "caught");
    EXPECT_EQ(result, 7);
    // Called from C++ with no script running, a dead proxy has no exception to raise and returns 0
    // instead of 4.
    EXPECT_EQ(squareProxy->Evaluate(2), 0.0);
}

INSTANTIATE_TEST_SUITE_P(CallingConventions, ASCaptureCurveProxy, ::testing::Bool(), PrintCallingConvention);

} // namespace
} // namespace Orrin::AppEngineAngelScript
