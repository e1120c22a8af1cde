// Plain numeric functions on which every built-in function object rests: the
// curve classes bind a function of one double, the operator classes a function
// of two. Each is free, keeps no state, allocates nothing and takes no lock, so
// any of them may run on the audio thread.
//
// Comparisons and logic return exactly 1 or 0. Where a result is a sign s(v),
// it is +1 for v >= 0 and -1 otherwise, NaN included.
#pragma once

namespace Orrin::Math::FunctionsLibrary {

// Functions of one variable.
double Identity(double x);
double Negate(double x);            // flips the sign bit only: 0 gives -0
double Not(double x);               // 1 for either zero, else 0 (NaN gives 0)
double Square(double x);
double SquareRoot(double x);        // a negative argument counts as 0; NaN stays NaN
double SignedSquare(double x);      // s(x) x^2
double SignedSquareRoot(double x);  // s(x) sqrt(|x|), the inverse of SignedSquare
double NormSymSquare(double x);     // maps 0, 0.5, 1 to 0, 0.5, 1, flat at the middle
double NormSymSquareRoot(double x); // its inverse, steep at the middle
double Exp(double x);
double Log(double x);
// (b^x - 1) / (b - 1) for b = 2, 11, 101, 1001, and their exact inverses
// log_b((b - 1) x + 1): parameter response curves that map 0 and 1 onto
// themselves and bend more as b grows.
double NormExp(double x);
double NormLog(double x);
double NormExp1(double x);
double NormLog1(double x);
double NormExp2(double x);
double NormLog2(double x);
double NormExp3(double x);
double NormLog3(double x);
double TodB(double x);   // 20 log10(x): amplitude to decibels
double FromdB(double x); // 10^(x / 20): decibels to amplitude
double Sin(double x);
double Cos(double x);
double Tan(double x);
double Sinh(double x);
double Cosh(double x);
double Tanh(double x);
double Floor(double x);
double Ceil(double x);
// Halves away from zero, through a signed 32-bit integer: a result outside
// that range, and NaN, give -2147483648.
double Round(double x);
double Abs(double x);

// Functions of two variables; x is always the left operand.
double Average(double x, double y);
double Max(double x, double y); // x when x > y, else y: a NaN on either side gives y
double Min(double x, double y); // x when x < y, else y: a NaN on either side gives y
double Sum(double x, double y);
double Difference(double x, double y);
double Product(double x, double y);
double Power(double x, double y);
double Division(double x, double y);
double Module(double x, double y);   // length of the vector (x, y)
double Distance(double x, double y); // |x - y|
double Equality(double x, double y);
double NotEqual(double x, double y); // NaN gives 1
double LowerThan(double x, double y);
double LowerThanEqual(double x, double y);
double GreaterThan(double x, double y);
double GreaterThanEqual(double x, double y);
double And(double x, double y); // a NaN operand counts as false
double Or(double x, double y);  // a NaN operand counts as false
double Modulo(double x, double y); // fmod: the sign of x; y = 0 gives NaN
double X(double x, double y);
double Y(double x, double y);
// 1 when x AND (2 y) is not zero, x and y truncated to integers: the mask is
// twice y, not 2 to the power y. See the definition for out-of-range values.
double BitValue(double x, double y);

// (value - low) / (high - low); value - low when the range is empty or NaN.
double Normalize(double value, double low, double high);

} // namespace Orrin::Math::FunctionsLibrary
