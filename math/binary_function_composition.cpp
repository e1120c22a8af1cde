/*
 * Builds, copies and stores a surface made of an outer curve and an inner surface. Evaluation uses
 * both members without a null check, so construction and full reads put a shared default,
 * borrowed, wherever one is missing. A static initializer registers the class with the object
 * factory.
 */
#include "math/binary_function_composition.h"

#include "core/runtime/objects_factory_registry.h"
#include "math/binary_functions.h"
#include "math/function_member.h"
#include "math/unary_functions.h"

namespace Orrin::Math {

CBinaryFunctionComposition::CBinaryFunctionComposition() : CBinaryFunctionComposition(nullptr, nullptr, false) {}

CBinaryFunctionComposition::CBinaryFunctionComposition(const IFunction* function,
                                                       const IBinaryFunction* binaryFunction, bool owned)
{
    if (function)
        m_function.Set(function, owned);
    else
        m_function.Set(GetIdentityFunction(), false);
    if (binaryFunction)
        m_binaryFunction.Set(binaryFunction, owned);
    else
        m_binaryFunction.Set(GetAverageFunction(), false);
}

bool CBinaryFunctionComposition::Serialize(Serialization::IWriteDataStream& stream) const
{
    // Both members are written even if the first fails; the results are joined afterwards.
    const bool function = WriteFunctionMember(stream, "function", m_function.Get());
    const bool binaryFunction = WriteFunctionMember(stream, "binaryFunction", m_binaryFunction.Get());
    return function && binaryFunction;
}

IBinaryFunction* CBinaryFunctionComposition::Clone() const
{
    // The copy owns clones of both members, even where this object borrows them, so it does not
    // depend on their lifetime.
    return new CBinaryFunctionComposition(m_function.Get()->Clone(), m_binaryFunction.Get()->Clone(), true);
}

bool CBinaryFunctionComposition::DeSerialize(const Serialization::IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();
    const bool function = ReadHeldMember(stream, "function", m_function);
    // A partial stream leaves a missing member as it was; a full one resets it to the default.
    if (!function && !partial)
        m_function.Set(GetIdentityFunction(), false);
    const bool binaryFunction = ReadHeldMember(stream, "binaryFunction", m_binaryFunction);
    if (!binaryFunction && !partial)
        m_binaryFunction.Set(GetAverageFunction(), false);
    return (function && binaryFunction) || partial;
}

namespace {

[[maybe_unused]] const bool s_registered =
    Runtime::RegisterObjectCreator<CBinaryFunctionComposition, IBinaryFunction>();

} // namespace

} // namespace Orrin::Math
