// Rounding of parameter values: to what a parameter of a given type can hold,
// and to a number of significant digits for display.
//
// Parameter type codes, shared by infos, skins and scripts: 0 boolean,
// 1 integer (also enumerations), 2 continuous, 3 boolean-like; any other code
// is treated as continuous.
#pragma once

namespace Orrin::DataModel::Objects {

enum EParamType : unsigned
{
    kParamTypeBoolean = 0,
    kParamTypeInteger = 1,
    kParamTypeContinuous = 2,
    kParamTypeBooleanLike = 3,
};

// Boolean kinds snap to min or max (the midpoint itself gives min); integers
// round to the nearest whole number, halves away from zero; other types are
// left unchanged.
double RoundValueForType(unsigned type, double value, double min, double max);

// Rounds to `digits` significant digits; `digits` of 0 or less rounds to a
// whole number, halves away from zero. The decimal exponent is truncated toward
// zero, so values below 1 keep one digit fewer than asked (0.0123 to two digits
// gives 0.01). Zero, NaN and infinities come back unchanged, and so does any
// value whose scaling for the digit count, or whose rounded result, would leave
// the finite range.
double RoundToSignificantDigits(int digits, double value);

} // namespace Orrin::DataModel::Objects
