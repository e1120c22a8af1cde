#include "datamodel/objects/param_value_curve.h"

#include <string>

#include <gtest/gtest.h>

#include "math/unary_functions.h"

namespace Orrin::DataModel::Objects {
namespace {

TEST(ParamValueCurve, EveryIndexGivesItsPairOfSharedFunctions)
{
    using namespace Math;
    const struct
    {
        int curve;
        const IFunction* function;
        const IFunction* inverse;
    } cases[] = {
        {-1, GetIdentityFunction(), GetIdentityFunction()},
        {0, GetNormLog3Function(), GetNormExp3Function()},
        {1, GetNormLog2Function(), GetNormExp2Function()},
        {2, GetNormLog1Function(), GetNormExp1Function()},
        {3, GetIdentityFunction(), GetIdentityFunction()},
        {4, GetSquareRootFunction(), GetSquareFunction()},
        {5, GetNormLogFunction(), GetNormExpFunction()},
        {6, GetIdentityFunction(), GetIdentityFunction()},
        {7, GetNormExpFunction(), GetNormLogFunction()},
        {8, GetSquareFunction(), GetSquareRootFunction()},
        {9, GetIdentityFunction(), GetIdentityFunction()},
        {10, GetNormExp1Function(), GetNormLog1Function()},
        {11, GetNormExp2Function(), GetNormLog2Function()},
        {12, GetNormExp3Function(), GetNormLog3Function()},
        {13, GetIdentityFunction(), GetIdentityFunction()},
        {1000, GetIdentityFunction(), GetIdentityFunction()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.curve);
        const IFunction* function = nullptr;
        const IFunction* inverse = nullptr;
        GetCurveFunctions(c.curve, function, inverse);
        EXPECT_EQ(function, c.function);
        EXPECT_EQ(inverse, c.inverse);
        // Each inverse undoes its function over the normalised range.
        EXPECT_NEAR(inverse->GetValue(function->GetValue(0.3)), 0.3, 1e-12);
    }
}

TEST(ParamValueCurve, NamesAndLabelsFollowTheValues)
{
    const char* const names[] = {"Log3", "Log2", "Log1", "Log0", "Square Root", "Log", "Linear",
                                 "Exp",  "Square", "Exp0", "Exp1", "Exp2", "Exp3"};
    const char* const labels[] = {"Fast 5", "Fast 4", "Fast 3", "Fast 2", "Fast 1", "Fast", "Linear",
                                  "Slow",   "Slow 1", "Slow 2", "Slow 3", "Slow 4", "Slow 5"};
    for (int i = 0; i < kParamValueCurveCount; ++i)
    {
        EXPECT_STREQ(kParamValueCurveNames[i], names[i]);
        EXPECT_STREQ(kParamValueCurveLabels[i], labels[i]);
    }
    EXPECT_EQ(kParamValueCurveNames[kParamValueCurveCount], nullptr);
    EXPECT_STREQ(kParamValueCurveNames[kParamValueCurveLinear], "Linear");
}

} // namespace
} // namespace Orrin::DataModel::Objects
