/*
 * Checks the one-target wrappers for curves and surfaces: which target they evaluate, who deletes
 * it, and what a stored document does to it. A wrapper without a target falls back to a shared
 * default, identity for a curve and average for a surface, and doesn't own it. Reading a complete
 * stream may reset the target to that default, while a partial stream changes it or leaves it
 * alone. Several tests therefore compare both the value and the ownership flag after a step.
 */
#include "math/function_proxy.h"

#include <gtest/gtest.h>

#include <memory>

#include "math/binary_functions.h"
#include "math/constant.h"
#include "math/unary_functions.h"
#include "tests/math/math_test_support.h"

namespace Orrin::Math {
namespace {

using Testing::CXmlDataObject;

TEST(FunctionProxyTest, AProxyWithoutTargetActsAsItsDefaultUntilOneIsSet)
{
    CFunctionProxy curve;
    CBinaryFunctionProxy surface;
    EXPECT_EQ(curve.GetValue(3.0), 3.0);
    // The default surface averages its arguments: (3 + 5) / 2 = 4.
    EXPECT_EQ(surface.GetValue(3.0, 5.0), 4.0);
    EXPECT_EQ(curve.GetFunction(), GetIdentityFunction());
    EXPECT_FALSE(curve.OwnsFunction());

    // The second argument passes ownership, so a clone is handed over here; the shared square
    // instance must not be deleted by the proxy.
    curve.SetFunction(GetSquareFunction()->Clone(), true);
    EXPECT_EQ(curve.GetValue(3.0), 9.0);
    // Replacing an owned target deletes it; the shared one is only borrowed.
    curve.SetFunction(GetNegateFunction(), false);
    EXPECT_EQ(curve.GetValue(3.0), -3.0);
    // A null target selects the default again. The true flag is dropped with it, because owning
    // the shared identity would mean deleting it.
    curve.SetFunction(nullptr, true);
    EXPECT_EQ(curve.GetFunction(), GetIdentityFunction());
    EXPECT_FALSE(curve.OwnsFunction());

    surface.SetFunction(GetProductFunction(), false);
    EXPECT_EQ(surface.GetValue(3.0, 5.0), 15.0);
}

TEST(FunctionProxyTest, IsStoredAsAProxyWithItsTarget)
{
    const CFunctionProxy curve(new CConstantFunction(2.0), true);
    const auto restored = Testing::RoundTrip<IFunction>(&curve);
    ASSERT_TRUE(restored);
    // The stored class is the proxy itself, not the constant curve inside it.
    EXPECT_STREQ(restored->GetTypeGUID(), CFunctionProxy::kClassGUID);
    EXPECT_EQ(restored->GetValue(7.0), 2.0);

    const CBinaryFunctionProxy surface(GetDifferenceFunction()->Clone(), true);
    const auto restoredSurface = Testing::RoundTrip<IBinaryFunction>(&surface);
    ASSERT_TRUE(restoredSurface);
    EXPECT_EQ(restoredSurface->GetValue(5.0, 3.0), 2.0);
}

TEST(FunctionProxyTest, AnUnreadableOrNullTargetIsResetFromACompleteStreamAndKeptFromAPartialOne)
{
    CXmlDataObject unknown("Root");
    Testing::WriteUnknownMember(unknown, "value");
    CXmlDataObject null("Root");
    WriteFunctionMember(null, "value", nullptr);

    for (CXmlDataObject* document : {&unknown, &null})
    {
        CFunctionProxy proxy(GetSquareFunction()->Clone(), true);
        // The partial read comes first, on a proxy that still holds square: 3 gives 9 if the
        // target is kept, 3 if it fell back to identity. The complete read then reports failure
        // and resets it.
        EXPECT_TRUE(proxy.DeSerialize(*Testing::PartialView(*document)));
        EXPECT_EQ(proxy.GetValue(3.0), 9.0);
        EXPECT_FALSE(proxy.DeSerialize(*document));
        EXPECT_EQ(proxy.GetFunction(), GetIdentityFunction());

        CBinaryFunctionProxy surface(GetProductFunction()->Clone(), true);
        EXPECT_FALSE(surface.DeSerialize(*document));
        EXPECT_EQ(surface.GetFunction(), GetAverageFunction());
    }
}

TEST(FunctionProxyTest, APartialUpdateOfABorrowedTargetGoesToAClone)
{
    CConstantFunction callers(2.0);
    CFunctionProxy proxy(&callers, false);
    CXmlDataObject document("Root");
    Testing::WriteValueChange(document, "value", 9.0);

    // The change to 9 must not reach the caller's object, so the proxy swaps in a clone, which it
    // then owns.
    EXPECT_TRUE(proxy.DeSerialize(*Testing::PartialView(document)));
    EXPECT_EQ(proxy.GetValue(0.0), 9.0);
    EXPECT_TRUE(proxy.OwnsFunction());
    EXPECT_EQ(callers.GetValue(0.0), 2.0);
}

TEST(FunctionProxyTest, CloneOwnsACloneOfTheTarget)
{
    const CFunctionProxy proxy;
    std::unique_ptr<IFunction> copy(proxy.Clone());
    auto* clone = dynamic_cast<CFunctionProxy*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->OwnsFunction());
    // Even the default target is cloned. If the copy owned the shared identity, destroying it
    // below would break that instance for everyone else.
    EXPECT_NE(clone->GetFunction(), GetIdentityFunction());
    copy.reset();
    EXPECT_EQ(GetIdentityFunction()->GetValue(1.0), 1.0);
}

} // namespace
} // namespace Orrin::Math
