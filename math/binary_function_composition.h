// A curve applied to a surface, f(g(x, y)): what a surface formula makes when a
// unary function is applied to an expression of x and y. Made by the object
// factory it is identity of average, (x + y) / 2, both borrowed.
#pragma once

#include "core/ownership.h"
#include "math/function.h"

namespace Orrin::Math {

class CBinaryFunctionComposition : public virtual IBinaryFunction
{
public:
    static constexpr const char* kClassGUID = "{D9BEEC6F-C530-46c7-A19C-FF009E5E2C26}";

    CBinaryFunctionComposition();
    // Both holders take the same owned flag; a null member gets its default,
    // borrowed.
    CBinaryFunctionComposition(const IFunction* function, const IBinaryFunction* binaryFunction, bool owned);

    const IFunction* GetFunction() const { return m_function.Get(); }
    const IBinaryFunction* GetBinaryFunction() const { return m_binaryFunction.Get(); }

    // "function" (f), then "binaryFunction" (g).
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue(double x, double y) const override
    {
        return m_function.Get()->GetValue(m_binaryFunction.Get()->GetValue(x, y));
    }
    IBinaryFunction* Clone() const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    Core::TOwnershipWithClone<const IFunction> m_function;
    Core::TOwnershipWithClone<const IBinaryFunction> m_binaryFunction;
};

} // namespace Orrin::Math
