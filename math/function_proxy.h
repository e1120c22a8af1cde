// Proxies: a curve or surface that forwards every evaluation to a target that
// can be replaced after the proxy has been built into a larger tree. A
// parametrized formula puts one wherever it calls a function the user supplies
// later. Until then the target is the default: the identity for curves, the
// average (x + y) / 2 for surfaces, borrowed.
//
// A proxy is written as a proxy with its current target ("value"), so reading
// it back gives a proxy again.
//
// A target set shared is never changed, only replaced: a clone of the proxy
// shares it instead of copying it. A formula calling a function twice whose
// own formula calls the one below twice would otherwise copy 2^n trees
// for n levels.
//
// Shared targets make a formula a graph, whose calls can multiply at every
// level: a value whose evaluation passes through more than
// kMaxCallsPerValue proxies, counted from the outermost on the thread,
// reads as not a number instead of taking hours, and one written out past it
// is not written.
#pragma once

#include <cstdint>
#include <memory>

#include "core/ownership.h"
#include "math/function.h"

namespace Orrin::Math {

namespace ProxyDetail {

// A call through a proxy, counted against its outermost call's bound.
class CCall
{
public:
    static constexpr uint32_t kMaxCallsPerValue = 4096;

    CCall();
    ~CCall();
    CCall(const CCall&) = delete;
    CCall& operator=(const CCall&) = delete;

    bool IsAllowed() const { return m_allowed; }
    // Whether a call on this thread was refused since last asked.
    static bool TakeRefused();

private:
    bool m_allowed;
};

} // namespace ProxyDetail

class CFunctionProxy : public virtual IFunction
{
public:
    static constexpr const char* kClassGUID = "{709DCE8B-8C2B-44c4-AF00-EF02D7F53121}";

    // A null target gives the default target, borrowed.
    explicit CFunctionProxy(const IFunction* target = nullptr, bool owned = false);

    // Replaces the target; the previous one is deleted when owned and not the
    // new one. A null target installs the default.
    void SetFunction(const IFunction* target, bool owned);
    // The target, kept as long as this proxy or any of its clones holds it.
    void SetSharedFunction(std::shared_ptr<const IFunction> target);
    const IFunction* GetFunction() const { return m_target.Get(); }
    // Also when the target is shared.
    bool OwnsFunction() const { return m_target.IsOwned() || m_shared != nullptr; }

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue(double x) const override;
    IFunction* Clone() const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    Core::TOwnershipWithClone<const IFunction> m_target;
    // The shared target m_target borrows, when it is one.
    std::shared_ptr<const IFunction> m_shared;
};

class CBinaryFunctionProxy : public virtual IBinaryFunction
{
public:
    static constexpr const char* kClassGUID = "{3F409A8F-20F5-4531-80DA-99441215C125}";

    // A null target gives the default target, borrowed.
    explicit CBinaryFunctionProxy(const IBinaryFunction* target = nullptr, bool owned = false);

    // As CFunctionProxy::SetFunction.
    void SetFunction(const IBinaryFunction* target, bool owned);
    // The target, kept as long as this proxy or any of its clones holds it.
    void SetSharedFunction(std::shared_ptr<const IBinaryFunction> target);
    const IBinaryFunction* GetFunction() const { return m_target.Get(); }
    // Also when the target is shared.
    bool OwnsFunction() const { return m_target.IsOwned() || m_shared != nullptr; }

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue(double x, double y) const override;
    IBinaryFunction* Clone() const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    Core::TOwnershipWithClone<const IBinaryFunction> m_target;
    // The shared target m_target borrows, when it is one.
    std::shared_ptr<const IBinaryFunction> m_shared;
};

} // namespace Orrin::Math
