// Combinations: a combining surface c applied to the values of two operands,
// c(a, b). Formulas make one whenever a two-argument function or an operator
// joins two sub-expressions ("a-b" is the difference of a and b, in that
// order). The operands are curves (CFunctionsCombination), surfaces
// (CBinaryFunctionsCombination) or constants (CConstantsCombination, in
// constants_combination.h); the combining surface is always a surface.
//
// One owned flag covers the three members: 1, the combination owns and
// deletes all three; any other value, it borrows all three (the defaults of
// the object factory are shared instances). The first read makes it the
// owner: a complete stream replaces every member, a partial one first swaps
// the borrowed members for clones, so shared instances are never changed.
#pragma once

#include <cstdint>

#include "math/function.h"

namespace Orrin::Math {

template <typename I>
class TNFunctionsCombination : public virtual I
{
public:
    // The members must not be null.
    TNFunctionsCombination(const I* operand1, const I* operand2, const IBinaryFunction* combineFunction,
                           bool owned)
        : m_func1(operand1), m_func2(operand2), m_combineFunction(combineFunction), m_owned(owned ? 1 : 0)
    {
    }
    TNFunctionsCombination(const TNFunctionsCombination&) = delete;
    TNFunctionsCombination& operator=(const TNFunctionsCombination&) = delete;

    ~TNFunctionsCombination() override
    {
        if (m_owned != 1)
            return;
        delete m_func1;
        delete m_func2;
        delete m_combineFunction;
    }

    // "func1", "func2", then "combineFunction"; every write is attempted.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // An operand that cannot be read from a complete stream becomes
    // CreateDefaultOperand, a combining surface a clone of the average; a
    // partial stream keeps what it cannot read.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // A new operand, owned by the caller, for an operand that cannot be read.
    virtual I* CreateDefaultOperand() const = 0;

    const I* GetOperand1() const { return m_func1; }
    const I* GetOperand2() const { return m_func2; }
    const IBinaryFunction* GetCombineFunction() const { return m_combineFunction; }
    bool OwnsMembers() const { return m_owned == 1; }

protected:
    const I* m_func1;
    const I* m_func2;
    const IBinaryFunction* m_combineFunction;
    int32_t m_owned;
};

// Defined once, in functions_combination.cpp, for the three interfaces.
extern template class TNFunctionsCombination<IFunction>;
extern template class TNFunctionsCombination<IBinaryFunction>;
extern template class TNFunctionsCombination<IConstant>;

// c(a(x), b(x)); from the object factory: average of identity and identity, x.
class CFunctionsCombination : public TNFunctionsCombination<IFunction>
{
public:
    static constexpr const char* kClassGUID = "{FA439331-DF20-4e00-8922-1FEEE83F9B39}";

    CFunctionsCombination();
    CFunctionsCombination(const IFunction* operand1, const IFunction* operand2,
                          const IBinaryFunction* combineFunction, bool owned)
        : TNFunctionsCombination(operand1, operand2, combineFunction, owned)
    {
    }

    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue(double x) const override
    {
        const double a = m_func1->GetValue(x);
        const double b = m_func2->GetValue(x);
        return m_combineFunction->GetValue(a, b);
    }
    IFunction* Clone() const override;
    // A clone of the identity.
    IFunction* CreateDefaultOperand() const override;
};

// c(a(x, y), b(x, y)); from the object factory: three averages.
class CBinaryFunctionsCombination : public TNFunctionsCombination<IBinaryFunction>
{
public:
    static constexpr const char* kClassGUID = "{A8FBFEF4-0FFE-41a6-83AC-D8B94B84AABF}";

    CBinaryFunctionsCombination();
    CBinaryFunctionsCombination(const IBinaryFunction* operand1, const IBinaryFunction* operand2,
                                const IBinaryFunction* combineFunction, bool owned)
        : TNFunctionsCombination(operand1, operand2, combineFunction, owned)
    {
    }

    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue(double x, double y) const override
    {
        const double a = m_func1->GetValue(x, y);
        const double b = m_func2->GetValue(x, y);
        return m_combineFunction->GetValue(a, b);
    }
    IBinaryFunction* Clone() const override;
    // A clone of the average.
    IBinaryFunction* CreateDefaultOperand() const override;
};

} // namespace Orrin::Math
