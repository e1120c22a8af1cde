#include "datamodel/objects/param_value_curve.h"

#include <cstring>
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

// Settings store a curve by its name and find it again by looking the name up
// in the table, and users pick it by its label: both must be distinct, the
// name table must end right after the last curve, and the texts must sit at
// the values they stand for.
TEST(ParamValueCurve, EachNameAndLabelLeadsBackToItsOwnCurve)
{
    auto indexOf = [](const char* const* table, int count, const char* text) {
        for (int i = 0; i < count && table[i]; ++i)
            if (std::strcmp(table[i], text) == 0)
                return i;
        return -1;
    };
    for (int curve = 0; curve < kParamValueCurveCount; ++curve)
    {
        ASSERT_NE(kParamValueCurveNames[curve], nullptr) << curve;
        ASSERT_NE(kParamValueCurveLabels[curve], nullptr) << curve;
        EXPECT_EQ(indexOf(kParamValueCurveNames, kParamValueCurveCount + 1, kParamValueCurveNames[curve]), curve);
        EXPECT_EQ(indexOf(kParamValueCurveLabels, kParamValueCurveCount, kParamValueCurveLabels[curve]), curve);
    }
    EXPECT_EQ(kParamValueCurveNames[kParamValueCurveCount], nullptr);

    const struct
    {
        int curve;
        const char* name;
        const char* label;
    } anchors[] = {
        {kParamValueCurveLog3, "Log3", "Fast 5"},
        {kParamValueCurveSquareRoot, "Square Root", "Fast 1"},
        {kParamValueCurveLinear, "Linear", "Linear"},
        {kParamValueCurveSquare, "Square", "Slow 1"},
        {kParamValueCurveExp3, "Exp3", "Slow 5"},
    };
    for (const auto& anchor : anchors)
    {
        EXPECT_STREQ(kParamValueCurveNames[anchor.curve], anchor.name);
        EXPECT_STREQ(kParamValueCurveLabels[anchor.curve], anchor.label);
    }
}

} // namespace
} // namespace Orrin::DataModel::Objects
