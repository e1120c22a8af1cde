/*
 * Saves, restores and copies combinations of two operands joined by a surface. Reading takes
 * ownership first where a partial stream needs it, then reads all three members into working
 * pointers, and only then applies them. Clones are deep and own their members, while default-built
 * combinations borrow shared instances until their first read.
 */
#include "math/functions_combination.h"

#include "core/runtime/objects_factory_registry.h"
#include "math/binary_functions.h"
#include "math/function_member.h"
#include "math/unary_functions.h"

namespace Orrin::Math {

template <typename I>
bool TNFunctionsCombination<I>::Serialize(Serialization::IWriteDataStream& stream) const
{
    const bool func1 = WriteFunctionMember(stream, "func1", m_func1);
    const bool func2 = WriteFunctionMember(stream, "func2", m_func2);
    const bool combine = WriteFunctionMember(stream, "combineFunction", m_combineFunction);
    return func1 && func2 && combine;
}

template <typename I>
bool TNFunctionsCombination<I>::DeSerialize(const Serialization::IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();
    // A complete stream skips this, since borrowed members are replaced rather than updated.
    if (m_owned != 1 && partial)
    {
        TakeClone(m_func1);
        TakeClone(m_func2);
        TakeClone(m_combineFunction);
        m_owned = 1;
    }
    // Taken before the flag is set below, so applying still knows whether the old members were
    // owned or borrowed.
    const bool owned = m_owned == 1;

    I* working1 = nullptr;
    I* working2 = nullptr;
    IBinaryFunction* working3 = nullptr;
    const auto defaultOperand = [this] { return CreateDefaultOperand(); };
    // Each result is kept in its own variable, so a failed member does not stop the next from
    // being read.
    const bool func1 = ReadFlaggedMember(stream, "func1", m_func1, owned, working1, defaultOperand);
    const bool func2 = ReadFlaggedMember(stream, "func2", m_func2, owned, working2, defaultOperand);
    const bool combine = ReadFlaggedMember(stream, "combineFunction", m_combineFunction, owned, working3,
                                           [] { return GetAverageFunction()->Clone(); });

    ApplyFlaggedMember(m_func1, owned, working1);
    ApplyFlaggedMember(m_func2, owned, working2);
    ApplyFlaggedMember(m_combineFunction, owned, working3);
    m_owned = 1;
    return (func1 && func2 && combine) || partial;
}

// An operand interface without a line here has no Serialize or DeSerialize to link against.
template class TNFunctionsCombination<IFunction>;
template class TNFunctionsCombination<IBinaryFunction>;
template class TNFunctionsCombination<IConstant>;

CFunctionsCombination::CFunctionsCombination()
    : TNFunctionsCombination(GetIdentityFunction(), GetIdentityFunction(), GetAverageFunction(), false)
{
}

IFunction* CFunctionsCombination::Clone() const
{
    // The copy owns its clones even when this combination only borrows, so neither depends on the
    // other's lifetime.
    return new CFunctionsCombination(m_func1->Clone(), m_func2->Clone(), m_combineFunction->Clone(), true);
}

IFunction* CFunctionsCombination::CreateDefaultOperand() const
{
    return GetIdentityFunction()->Clone();
}

// With x = 2 and y = 6 both operands give 4, and their average is 4. The false flag keeps the
// destructor from deleting the shared average.
CBinaryFunctionsCombination::CBinaryFunctionsCombination()
    : TNFunctionsCombination(GetAverageFunction(), GetAverageFunction(), GetAverageFunction(), false)
{
}

IBinaryFunction* CBinaryFunctionsCombination::Clone() const
{
    return new CBinaryFunctionsCombination(m_func1->Clone(), m_func2->Clone(), m_combineFunction->Clone(), true);
}

IBinaryFunction* CBinaryFunctionsCombination::CreateDefaultOperand() const
{
    return GetAverageFunction()->Clone();
}

namespace {

// A braced list runs the registrations in order, each one whatever the others give.
[[maybe_unused]] const bool s_registered[] = {
    Runtime::RegisterObjectCreator<CFunctionsCombination, IFunction>(),
    Runtime::RegisterObjectCreator<CBinaryFunctionsCombination, IBinaryFunction>(),
};

} // namespace

} // namespace Orrin::Math
