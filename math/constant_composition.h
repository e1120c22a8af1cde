// A curve applied to a constant: the constant expression f(c), which a
// constant formula makes when a unary function is applied to a constant
// sub-expression. Made by the object factory it is the identity of 0, both
// members owned.
#pragma once

#include "core/ownership.h"
#include "math/function.h"

namespace Orrin::Math {

class CConstantComposition : public virtual IConstant
{
public:
    static constexpr const char* kClassGUID = "{83F37E7C-0ABF-4083-9F35-DD6310CC0951}";

    CConstantComposition();
    // Both holders take the same owned flag. The members must not be null.
    CConstantComposition(const IFunction* function, const IConstant* constant, bool owned);
    ~CConstantComposition() override;

    const IFunction* GetFunction() const { return m_function.Get(); }
    const IConstant* GetConstant() const { return m_constant.Get(); }

    // "function", then "constFunction"; both writes are attempted.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue() const override { return m_function.Get()->GetValue(m_constant.Get()->GetValue()); }
    IConstant* Clone() const override;
    // A curve that cannot be read from a complete stream becomes the shared
    // identity (borrowed), a constant a new zero constant (owned).
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    Core::TOwnershipWithClone<const IFunction> m_function;
    Core::TOwnershipWithClone<const IConstant> m_constant;
};

} // namespace Orrin::Math
