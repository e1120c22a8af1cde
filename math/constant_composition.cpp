/*
 * Makes, copies, saves and restores a curve applied to a constant. Both holders must end up
 * non-null on each path, because evaluation and cloning use them without a check; this is why a
 * failed read from a complete stream puts a replacement in.
 */
#include "math/constant_composition.h"

#include "core/runtime/objects_factory_registry.h"
#include "math/constant.h"
#include "math/function_member.h"
#include "math/unary_functions.h"

namespace Orrin::Math {

CConstantComposition::CConstantComposition()
    : CConstantComposition(GetIdentityFunction()->Clone(), new CConstant(0.0), true)
{
}

CConstantComposition::CConstantComposition(const IFunction* function, const IConstant* constant, bool owned)
    : m_function(function, owned), m_constant(constant, owned)
{
}

// The constant goes before the curve.
CConstantComposition::~CConstantComposition()
{
    m_constant.Reset();
    m_function.Reset();
}

bool CConstantComposition::Serialize(Serialization::IWriteDataStream& stream) const
{
    const bool function = WriteFunctionMember(stream, "function", m_function.Get());
    const bool constant = WriteFunctionMember(stream, "constFunction", m_constant.Get());
    return function && constant;
}

IConstant* CConstantComposition::Clone() const
{
    // Both members are cloned and the copy owns them, even when this object only borrows its own.
    return new CConstantComposition(m_function.Get()->Clone(), m_constant.Get()->Clone(), true);
}

bool CConstantComposition::DeSerialize(const Serialization::IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();
    const bool function = ReadHeldMember(stream, "function", m_function);
    if (!function && !partial)
        m_function.Set(GetIdentityFunction(), false);
    // Read even when the curve failed, so one bad member does not cost the other.
    const bool constant = ReadHeldMember(stream, "constFunction", m_constant);
    if (!constant && !partial)
        m_constant.Set(new CConstant(0.0), true);
    return (function && constant) || partial;
}

namespace {

[[maybe_unused]] const bool s_registered = Runtime::RegisterObjectCreator<CConstantComposition, IConstant>();

} // namespace

} // namespace Orrin::Math
