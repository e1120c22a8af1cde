// Proxies: a curve or surface that forwards every evaluation to a target that
// can be replaced after the proxy has been built into a larger tree. A
// parametrized formula puts one wherever it calls a function the user supplies
// later. Until then the target is the default: the identity for curves, the
// average (x + y) / 2 for surfaces, borrowed.
//
// A proxy is written as a proxy with its current target ("value"), so reading
// it back gives a proxy again.
#pragma once

#include "core/ownership.h"
#include "math/function.h"

namespace Orrin::Math {

class CFunctionProxy : public virtual IFunction
{
public:
    static constexpr const char* kClassGUID = "{709DCE8B-8C2B-44c4-AF00-EF02D7F53121}";

    // A null target gives the default target, borrowed.
    explicit CFunctionProxy(const IFunction* target = nullptr, bool owned = false);

    // Replaces the target; the previous one is deleted when owned and not the
    // new one. A null target installs the default.
    void SetFunction(const IFunction* target, bool owned);
    const IFunction* GetFunction() const { return m_target.Get(); }
    bool OwnsFunction() const { return m_target.IsOwned(); }

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue(double x) const override { return m_target.Get()->GetValue(x); }
    IFunction* Clone() const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    Core::TOwnershipWithClone<const IFunction> m_target;
};

class CBinaryFunctionProxy : public virtual IBinaryFunction
{
public:
    static constexpr const char* kClassGUID = "{3F409A8F-20F5-4531-80DA-99441215C125}";

    // A null target gives the default target, borrowed.
    explicit CBinaryFunctionProxy(const IBinaryFunction* target = nullptr, bool owned = false);

    // As CFunctionProxy::SetFunction.
    void SetFunction(const IBinaryFunction* target, bool owned);
    const IBinaryFunction* GetFunction() const { return m_target.Get(); }
    bool OwnsFunction() const { return m_target.IsOwned(); }

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue(double x, double y) const override { return m_target.Get()->GetValue(x, y); }
    IBinaryFunction* Clone() const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    Core::TOwnershipWithClone<const IBinaryFunction> m_target;
};

} // namespace Orrin::Math
