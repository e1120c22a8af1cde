// If-functions: the formula call "if(condition, value when true, value when
// false)" as a function object, in one form per kind (constant, curve,
// surface). The condition is evaluated with the same arguments as the
// branches; a result other than 0, -0 and NaN takes the second member,
// anything else the third, and only the branch taken is evaluated.
//
// One owned flag covers the three members, as for the combinations: 1 owns
// and deletes them, any other value borrows them. The object factory's
// defaults are borrowed shared instances (zero constants, the identity, the
// average); the first read makes the object the owner, never changing a
// shared instance.
#pragma once

#include <cmath>
#include <cstdint>

#include "math/function.h"

namespace Orrin::Math {

template <typename I>
class TIfFunction : public virtual I
{
public:
    // The members must not be null.
    TIfFunction(const I* condition, const I* valueWhenTrue, const I* valueWhenFalse, bool owned)
        : m_func1(condition), m_func2(valueWhenTrue), m_func3(valueWhenFalse), m_owned(owned ? 1 : 0)
    {
    }
    TIfFunction(const TIfFunction&) = delete;
    TIfFunction& operator=(const TIfFunction&) = delete;

    ~TIfFunction() override
    {
        if (m_owned != 1)
            return;
        delete m_func1;
        delete m_func2;
        delete m_func3;
    }

    // "func1" (condition), "func2" (when true), "func3" (when false); every
    // write is attempted.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // A member that cannot be read from a complete stream becomes
    // CreateDefaultOperand; a partial stream keeps what it cannot read.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // A new member, owned by the caller, for a member that cannot be read.
    virtual I* CreateDefaultOperand() const = 0;

    const I* GetCondition() const { return m_func1; }
    const I* GetValueWhenTrue() const { return m_func2; }
    const I* GetValueWhenFalse() const { return m_func3; }
    bool OwnsMembers() const { return m_owned == 1; }

protected:
    // Zero, -0 and NaN are false.
    static bool IsTrue(double condition) { return condition != 0.0 && !std::isnan(condition); }

    const I* m_func1;
    const I* m_func2;
    const I* m_func3;
    int32_t m_owned;
};

// Defined once, in if_function.cpp, for the three interfaces.
extern template class TIfFunction<IConstant>;
extern template class TIfFunction<IFunction>;
extern template class TIfFunction<IBinaryFunction>;

class CConstantsIf : public TIfFunction<IConstant>
{
public:
    static constexpr const char* kClassGUID = "{549EE09F-9F56-4242-88D7-AE4A6F915E8B}";

    // Three times the shared zero constant.
    CConstantsIf();
    CConstantsIf(const IConstant* condition, const IConstant* valueWhenTrue, const IConstant* valueWhenFalse,
                 bool owned)
        : TIfFunction(condition, valueWhenTrue, valueWhenFalse, owned)
    {
    }

    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue() const override
    {
        return IsTrue(m_func1->GetValue()) ? m_func2->GetValue() : m_func3->GetValue();
    }
    IConstant* Clone() const override;
    // A new zero constant.
    IConstant* CreateDefaultOperand() const override;
};

class CFunctionsIf : public TIfFunction<IFunction>
{
public:
    static constexpr const char* kClassGUID = "{73BD765D-A0CB-4069-8B58-A08ABA3A88F7}";

    // Three times the shared identity.
    CFunctionsIf();
    CFunctionsIf(const IFunction* condition, const IFunction* valueWhenTrue, const IFunction* valueWhenFalse,
                 bool owned)
        : TIfFunction(condition, valueWhenTrue, valueWhenFalse, owned)
    {
    }

    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue(double x) const override
    {
        return IsTrue(m_func1->GetValue(x)) ? m_func2->GetValue(x) : m_func3->GetValue(x);
    }
    IFunction* Clone() const override;
    // A clone of the identity.
    IFunction* CreateDefaultOperand() const override;
};

class CBinaryFunctionsIf : public TIfFunction<IBinaryFunction>
{
public:
    static constexpr const char* kClassGUID = "{3CBEA486-8961-436A-8448-1A70D5E80E37}";

    // Three times the shared average.
    CBinaryFunctionsIf();
    CBinaryFunctionsIf(const IBinaryFunction* condition, const IBinaryFunction* valueWhenTrue,
                       const IBinaryFunction* valueWhenFalse, bool owned)
        : TIfFunction(condition, valueWhenTrue, valueWhenFalse, owned)
    {
    }

    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue(double x, double y) const override
    {
        return IsTrue(m_func1->GetValue(x, y)) ? m_func2->GetValue(x, y) : m_func3->GetValue(x, y);
    }
    IBinaryFunction* Clone() const override;
    // A clone of the average.
    IBinaryFunction* CreateDefaultOperand() const override;
};

} // namespace Orrin::Math
