/*
 * Turns a curve number into a function with its inverse, and into two texts, one stored and one
 * shown. The enum, both tables and the switch rely on the same order from 0 to 12. That order
 * mirrors around Linear at 6: curves i and 12 - i swap function and inverse, so 4 (square root)
 * pairs with 8 (square).
 */
#include "datamodel/objects/param_value_curve.h"

#include "math/unary_functions.h"

namespace Orrin::DataModel::Objects {

const char* const kParamValueCurveNames[kParamValueCurveCount + 1] = {
    "Log3", "Log2", "Log1", "Log0", "Square Root", "Log", "Linear", "Exp", "Square", "Exp0", "Exp1", "Exp2", "Exp3",
    nullptr,
};

// The numbering differs from the stored names: curve 0 is "Log3" there and "Fast 5" here. This
// table has no closing null, so loops over it must stop at kParamValueCurveCount.
const char* const kParamValueCurveLabels[kParamValueCurveCount] = {
    "Fast 5", "Fast 4", "Fast 3", "Fast 2", "Fast 1", "Fast", "Linear",
    "Slow",   "Slow 1", "Slow 2", "Slow 3", "Slow 4", "Slow 5",
};

// Both pointers are set on every path, so callers need not initialise them.
void GetCurveFunctions(int curve, const Math::IFunction*& function, const Math::IFunction*& inverse)
{
    using namespace Math;
    switch (curve)
    {
    case kParamValueCurveLog3: function = GetNormLog3Function(); inverse = GetNormExp3Function(); return;
    case kParamValueCurveLog2: function = GetNormLog2Function(); inverse = GetNormExp2Function(); return;
    case kParamValueCurveLog1: function = GetNormLog1Function(); inverse = GetNormExp1Function(); return;
    case kParamValueCurveSquareRoot: function = GetSquareRootFunction(); inverse = GetSquareFunction(); return;
    case kParamValueCurveLog: function = GetNormLogFunction(); inverse = GetNormExpFunction(); return;
    case kParamValueCurveExp: function = GetNormExpFunction(); inverse = GetNormLogFunction(); return;
    case kParamValueCurveSquare: function = GetSquareFunction(); inverse = GetSquareRootFunction(); return;
    case kParamValueCurveExp1: function = GetNormExp1Function(); inverse = GetNormLog1Function(); return;
    case kParamValueCurveExp2: function = GetNormExp2Function(); inverse = GetNormLog2Function(); return;
    case kParamValueCurveExp3: function = GetNormExp3Function(); inverse = GetNormLog3Function(); return;
    default: // Log0, Linear, Exp0 and everything outside the table
        function = GetIdentityFunction();
        inverse = GetIdentityFunction();
        return;
    }
}

} // namespace Orrin::DataModel::Objects
