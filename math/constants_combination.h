// Two constants joined by a surface, c(a, b): the constant form of the
// combinations (functions_combination.h), made by constant formulas for
// operators between constant sub-expressions. From the object factory both
// operands are the shared zero constant and the surface the shared average,
// all borrowed, so it evaluates to 0.
#pragma once

#include "math/functions_combination.h"

namespace Orrin::Math {

class CConstantsCombination : public TNFunctionsCombination<IConstant>
{
public:
    static constexpr const char* kClassGUID = "{5145420A-1DCF-449e-8AC4-0006CF96D0F2}";

    CConstantsCombination();
    CConstantsCombination(const IConstant* operand1, const IConstant* operand2,
                          const IBinaryFunction* combineFunction, bool owned)
        : TNFunctionsCombination(operand1, operand2, combineFunction, owned)
    {
    }

    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue() const override
    {
        const double a = m_func1->GetValue();
        const double b = m_func2->GetValue();
        return m_combineFunction->GetValue(a, b);
    }
    IConstant* Clone() const override;
    // A new zero constant.
    IConstant* CreateDefaultOperand() const override;
};

} // namespace Orrin::Math
