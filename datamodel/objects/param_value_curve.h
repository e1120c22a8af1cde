// Response curves: the shapes that MIDI CC mappings, parameter links and
// parameter viewers give a normalised value (0 to 1). Each curve is a
// function and its inverse, both shared instances of the math library that
// live for the whole program: callers never delete them and clone what they
// want to own.
#pragma once

#include "math/function.h"

namespace Orrin::DataModel::Objects {

enum EParamValueCurve : int
{
    kParamValueCurveLog3 = 0,
    kParamValueCurveLog2 = 1,
    kParamValueCurveLog1 = 2,
    kParamValueCurveLog0 = 3,
    kParamValueCurveSquareRoot = 4,
    kParamValueCurveLog = 5,
    kParamValueCurveLinear = 6,
    kParamValueCurveExp = 7,
    kParamValueCurveSquare = 8,
    kParamValueCurveExp0 = 9,
    kParamValueCurveExp1 = 10,
    kParamValueCurveExp2 = 11,
    kParamValueCurveExp3 = 12,
};

inline constexpr int kParamValueCurveCount = 13;

// The curve's function and inverse; any value outside 0 to 12 gives the
// identity for both.
void GetCurveFunctions(int curve, const Math::IFunction*& function, const Math::IFunction*& inverse);

// The names under which settings store a curve as text ("Log3" ... "Exp3"), in
// the order of the values, followed by a null entry.
extern const char* const kParamValueCurveNames[kParamValueCurveCount + 1];
// The labels users see ("Fast 5" ... "Slow 5"), in the order of the values.
extern const char* const kParamValueCurveLabels[kParamValueCurveCount];

} // namespace Orrin::DataModel::Objects
