/*
 * Registers the listed surface classes with the object factory during static initialization,
 * through one template that takes the library functions as arguments.
 */
#include "math/binary_functions.h"

#include "core/runtime/objects_factory_registry.h"

namespace Orrin::Math {

namespace {

// The registration stands left of &&, so an earlier failure does not skip the later ones; the
// result is true when all succeeded.
template <double (*... F)(double, double)>
bool RegisterBinaryFunctions()
{
    // A comma fold runs the registrations in the order listed.
    bool all = true;
    ((all = Runtime::RegisterObjectCreator<TBinaryFunction<F>, IBinaryFunction>() && all), ...);
    return all;
}

namespace Lib = FunctionsLibrary;

[[maybe_unused]] const bool s_registered = RegisterBinaryFunctions<
    &Lib::Average, &Lib::Max, &Lib::Min, &Lib::Sum, &Lib::Difference, &Lib::Product, &Lib::Power, &Lib::Division,
    &Lib::Module, &Lib::Distance, &Lib::Equality, &Lib::NotEqual, &Lib::LowerThan, &Lib::LowerThanEqual,
    &Lib::GreaterThan, &Lib::GreaterThanEqual, &Lib::And, &Lib::Or, &Lib::Modulo, &Lib::X, &Lib::Y,
    &Lib::BitValue>();

} // namespace

} // namespace Orrin::Math
