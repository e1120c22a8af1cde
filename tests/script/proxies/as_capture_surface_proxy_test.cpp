/*
 * Covers surface proxies, the two-argument counterpart of a curve: script calls evaluate the
 * function, and assignment copies it from a const source into a writable target. The fixture owns
 * one surface that adds and one that multiplies, so the result of a call tells which function is
 * in place. Disconnecting the source must make assignment fail and keep the target's function
 * object.
 */
#include "script/proxies/as_capture_surface_proxy.h"

#include <gtest/gtest.h>

#include "datamodel/objects/capture_surface.h"
#include "math/binary_functions.h"
#include "tests/script/proxies/proxy_test_support.h"

namespace Orrin::AppEngineAngelScript {
namespace {

using AngelScriptEngine::Testing::PrintCallingConvention;
namespace Library = Math::FunctionsLibrary;

class ASCaptureSurfaceProxy : public Testing::ProxyScriptTest
{
protected:
    void SetUp() override
    {
        ProxyScriptTest::SetUp();
        sumProxy = Testing::MakeProxy<CASCaptureSurfaceProxy>(tree, static_cast<DataModel::ICaptureSurface*>(&sum));
        Publish("Orn::Surface surface", sumProxy);
        productProxy = Testing::MakeProxy<CASConstCaptureSurfaceProxy>(
            tree, static_cast<DataModel::IConstCaptureSurface*>(&product));
        Publish("Orn::ConstSurface product", productProxy);
    }

    DataModel::Objects::CCaptureSurface sum{new Math::TBinaryFunction<&Library::Sum>};
    DataModel::Objects::CCaptureSurface product{new Math::TBinaryFunction<&Library::Product>};
    CASCaptureSurfaceProxy* sumProxy = nullptr;
    CASConstCaptureSurfaceProxy* productProxy = nullptr;
};

TEST_P(ASCaptureSurfaceProxy, CallsEvaluateAndAssignmentTakesACopyOfTheOtherFunction)
{
    ASSERT_TRUE(Run("result = surface(2, 3) * 10 + product(2, 3);"));
    // The sum 2 + 3 = 5 counts tenfold and the product 2 * 3 = 6 is added, so 56 shows both
    // functions and their arguments at once.
    EXPECT_EQ(result, 56);

    ASSERT_TRUE(Run("result = (@(surface = product) is @surface) ? 1 : 0;"));
    EXPECT_EQ(result, 1);
    // After the assignment the former sum multiplies: 4 * 5 = 20, where it would have given 9
    // before.
    EXPECT_EQ(sum.GetValue().GetValue(4, 5), 20);
    EXPECT_NE(&sum.GetValue(), &product.GetValue());
}

TEST_P(ASCaptureSurfaceProxy, ADeadSourceLeavesTheFunction)
{
    // Comparing addresses afterwards also catches a replacement by a function with the same
    // results.
    const Math::IBinaryFunction* before = &sum.GetValue();
    productProxy->Disconnect();

    // Nothing in the script catches the exception, so the run itself fails and the message is
    // looked up through the fixture.
    EXPECT_FALSE(Run("surface = product;"));
    EXPECT_TRUE(HasException("Dead object access"));
    EXPECT_EQ(&sum.GetValue(), before);
    // The direct call returns the neutral 0, not the product 6, once the proxy is disconnected.
    EXPECT_EQ(productProxy->Evaluate(2, 3), 0.0);
}

INSTANTIATE_TEST_SUITE_P(CallingConventions, ASCaptureSurfaceProxy, ::testing::Bool(), PrintCallingConvention);

} // namespace
} // namespace Orrin::AppEngineAngelScript
