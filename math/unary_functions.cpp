/*
 * Registers creators for the listed one-variable curve classes during static initialization; the
 * constant exists only to run that call.
 */
#include "math/unary_functions.h"

#include "core/runtime/objects_factory_registry.h"

namespace Orrin::Math {

namespace {

template <double (*... F)(double)>
bool RegisterFunctions()
{
    // A comma fold runs the registrations in the order listed.
    bool all = true;
    ((all = Runtime::RegisterObjectCreator<TFunction<F>, IFunction>() && all), ...);
    return all;
}

namespace Lib = FunctionsLibrary;

// A function added here also needs its TFunctionClass specialization in the header, because
// TFunction takes its GUID from there and does not compile without it.
[[maybe_unused]] const bool s_registered = RegisterFunctions<
    &Lib::Identity, &Lib::Negate, &Lib::Square, &Lib::SquareRoot, &Lib::SignedSquare, &Lib::SignedSquareRoot,
    &Lib::NormSymSquare, &Lib::NormSymSquareRoot, &Lib::Exp, &Lib::Log, &Lib::NormExp, &Lib::NormLog,
    &Lib::NormExp1, &Lib::NormLog1, &Lib::NormExp2, &Lib::NormLog2, &Lib::NormExp3, &Lib::NormLog3, &Lib::TodB,
    &Lib::FromdB, &Lib::Not, &Lib::Cos, &Lib::Sin, &Lib::Tan, &Lib::Cosh, &Lib::Sinh, &Lib::Tanh, &Lib::Floor,
    &Lib::Ceil, &Lib::Round, &Lib::Abs>();

} // namespace

} // namespace Orrin::Math
