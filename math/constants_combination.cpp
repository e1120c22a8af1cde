/*
 * Supplies the default parts, the deep copy and the factory registration for two constants joined
 * by a surface; a copy owns clones of all three parts, even where this object borrows shared ones.
 */
#include "math/constants_combination.h"

#include "core/runtime/objects_factory_registry.h"
#include "math/binary_functions.h"
#include "math/constant.h"

namespace Orrin::Math {

CConstantsCombination::CConstantsCombination()
    : TNFunctionsCombination(GetZeroConstant(), GetZeroConstant(), GetAverageFunction(), false)
{
}

IConstant* CConstantsCombination::Clone() const
{
    return new CConstantsCombination(m_func1->Clone(), m_func2->Clone(), m_combineFunction->Clone(), true);
}

IConstant* CConstantsCombination::CreateDefaultOperand() const
{
    return new CConstant(0.0);
}

namespace {

[[maybe_unused]] const bool s_registered = Runtime::RegisterObjectCreator<CConstantsCombination, IConstant>();

} // namespace

} // namespace Orrin::Math
