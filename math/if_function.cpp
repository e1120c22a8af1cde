/*
 * Stores and restores the three members of the if-functions and builds their copies and defaults.
 * Reading first collects a working pointer for each member and only then applies them, so that one
 * owned flag stays true of all three at every step. The default constructors borrow shared
 * instances, while a clone, or an object that has been read, holds members of its own.
 */
#include "math/if_function.h"

#include "core/runtime/objects_factory_registry.h"
#include "math/binary_functions.h"
#include "math/constant.h"
#include "math/function_member.h"
#include "math/unary_functions.h"

namespace Orrin::Math {

template <typename I>
bool TIfFunction<I>::Serialize(Serialization::IWriteDataStream& stream) const
{
    // Each result has its own variable because chaining the calls with && would skip the later
    // writes after a failure.
    const bool func1 = WriteFunctionMember(stream, "func1", m_func1);
    const bool func2 = WriteFunctionMember(stream, "func2", m_func2);
    const bool func3 = WriteFunctionMember(stream, "func3", m_func3);
    return func1 && func2 && func3;
}

template <typename I>
bool TIfFunction<I>::DeSerialize(const Serialization::IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();
    // A partial stream may leave members unread, and those are kept. Borrowed ones are therefore
    // cloned before the flag becomes 1, since the destructor deletes whatever the flag claims.
    if (m_owned != 1 && partial)
    {
        TakeClone(m_func1);
        TakeClone(m_func2);
        TakeClone(m_func3);
        m_owned = 1;
    }
    const bool owned = m_owned == 1;

    I* working1 = nullptr;
    I* working2 = nullptr;
    I* working3 = nullptr;
    const auto defaultOperand = [this] { return CreateDefaultOperand(); };
    const bool func1 = ReadFlaggedMember(stream, "func1", m_func1, owned, working1, defaultOperand);
    const bool func2 = ReadFlaggedMember(stream, "func2", m_func2, owned, working2, defaultOperand);
    const bool func3 = ReadFlaggedMember(stream, "func3", m_func3, owned, working3, defaultOperand);

    // The local flag still describes the members held at this point; m_owned is set only after all
    // three have been applied.
    ApplyFlaggedMember(m_func1, owned, working1);
    ApplyFlaggedMember(m_func2, owned, working2);
    ApplyFlaggedMember(m_func3, owned, working3);
    m_owned = 1;
    return (func1 && func2 && func3) || partial;
}

template class TIfFunction<IConstant>;
template class TIfFunction<IFunction>;
template class TIfFunction<IBinaryFunction>;

CConstantsIf::CConstantsIf() : TIfFunction(GetZeroConstant(), GetZeroConstant(), GetZeroConstant(), false) {}

IConstant* CConstantsIf::Clone() const
{
    // The source's own flag does not matter here: the copy gets three new clones, so it owns its
    // members even when the source borrows.
    return new CConstantsIf(m_func1->Clone(), m_func2->Clone(), m_func3->Clone(), true);
}

IConstant* CConstantsIf::CreateDefaultOperand() const
{
    return new CConstant(0.0);
}

CFunctionsIf::CFunctionsIf()
    : TIfFunction(GetIdentityFunction(), GetIdentityFunction(), GetIdentityFunction(), false)
{
}

IFunction* CFunctionsIf::Clone() const
{
    return new CFunctionsIf(m_func1->Clone(), m_func2->Clone(), m_func3->Clone(), true);
}

IFunction* CFunctionsIf::CreateDefaultOperand() const
{
    return GetIdentityFunction()->Clone();
}

CBinaryFunctionsIf::CBinaryFunctionsIf()
    : TIfFunction(GetAverageFunction(), GetAverageFunction(), GetAverageFunction(), false)
{
}

IBinaryFunction* CBinaryFunctionsIf::Clone() const
{
    return new CBinaryFunctionsIf(m_func1->Clone(), m_func2->Clone(), m_func3->Clone(), true);
}

IBinaryFunction* CBinaryFunctionsIf::CreateDefaultOperand() const
{
    return GetAverageFunction()->Clone();
}

namespace {

// A braced list runs the registrations in order, each one whatever the others give.
[[maybe_unused]] const bool s_registered[] = {
    Runtime::RegisterObjectCreator<CConstantsIf, IConstant>(),
    Runtime::RegisterObjectCreator<CFunctionsIf, IFunction>(),
    Runtime::RegisterObjectCreator<CBinaryFunctionsIf, IBinaryFunction>(),
};

} // namespace

} // namespace Orrin::Math
