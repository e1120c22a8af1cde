/*
 * Lets an expression call a curve or surface that can be replaced while the expression stays as it
 * is. Each proxy forwards to m_target, which is owned, borrowed, or kept alive by m_shared; a null
 * passed to a setter becomes a default function, so evaluation needs no check. A target may
 * contain further proxies, so evaluating and serializing open a CCall, which counts calls per
 * thread and refuses those past a limit.
 */
#include "math/function_proxy.h"

#include <limits>
#include <utility>

#include "core/runtime/objects_factory_registry.h"
#include "math/binary_functions.h"
#include "math/function_member.h"
#include "math/unary_functions.h"

namespace Orrin::Math {

namespace ProxyDetail {
namespace {

// The proxies open on this thread, and the calls since the outermost began.
thread_local uint32_t t_depth = 0;
thread_local uint32_t t_calls = 0;
// Outlives the evaluation that set it: a new outermost call resets t_calls but not this flag,
// which stays true until TakeRefused reads it.
thread_local bool t_refused = false;

} // namespace

// Bounds the total work, not the depth: 20 proxies in a chain, each target calling the next proxy
// twice, ask for 2^20 - 1 = 1,048,575 calls with at most 20 open at once. Only an outermost call
// restarts the count, so everything below it shares one limit.
CCall::CCall()
{
    if (t_depth++ == 0)
        t_calls = 0;
    m_allowed = ++t_calls <= kMaxCallsPerValue;
    t_refused = t_refused || !m_allowed;
}

bool CCall::TakeRefused()
{
    return std::exchange(t_refused, false);
}

CCall::~CCall()
{
    --t_depth;
}

} // namespace ProxyDetail

double CFunctionProxy::GetValue(double x) const
{
    const ProxyDetail::CCall call;
    // A refused call skips the target and so every proxy below it. NaN can also be a genuine
    // result; TakeRefused tells the two apart.
    return call.IsAllowed() ? m_target.Get()->GetValue(x) : std::numeric_limits<double>::quiet_NaN();
}

double CBinaryFunctionProxy::GetValue(double x, double y) const
{
    const ProxyDetail::CCall call;
    return call.IsAllowed() ? m_target.Get()->GetValue(x, y) : std::numeric_limits<double>::quiet_NaN();
}

CFunctionProxy::CFunctionProxy(const IFunction* target, bool owned)
{
    SetFunction(target, owned);
}

void CFunctionProxy::SetFunction(const IFunction* target, bool owned)
{
    // The identity is a shared instance, so it is borrowed whatever `owned` says.
    if (target)
        m_target.Set(target, owned);
    else
        m_target.Set(GetIdentityFunction(), false);
    // Released only after m_target has moved on, since until then it may point at the shared
    // object.
    m_shared.reset();
}

void CFunctionProxy::SetSharedFunction(std::shared_ptr<const IFunction> target)
{
    if (!target)
    {
        SetFunction(nullptr, false);
        return;
    }
    // The pointer is taken before the move below, which leaves `target` empty.
    m_target.Set(target.get(), false);
    m_shared = std::move(target);
}

bool CFunctionProxy::Serialize(Serialization::IWriteDataStream& stream) const
{
    // Written out, a shared target is copied at every call.
    const ProxyDetail::CCall call;
    return call.IsAllowed() && WriteFunctionMember(stream, "value", m_target.Get());
}

// A clone of a sharing proxy refers to the same function without copying it. A later setter on
// either one replaces only its own pointers, so the other keeps the old function.
IFunction* CFunctionProxy::Clone() const
{
    if (m_shared)
    {
        auto* clone = new CFunctionProxy();
        clone->SetSharedFunction(m_shared);
        return clone;
    }
    return new CFunctionProxy(m_target.Get()->Clone(), true);
}

bool CFunctionProxy::DeSerialize(const Serialization::IReadDataStream& stream)
{
    // A shared target is never changed: a change read applies to a copy.
    if (m_shared)
        m_target.Set(m_shared->Clone(), true);
    m_shared.reset();
    if (ReadHeldMember(stream, "value", m_target))
        return true;
    if (!stream.IsPartialData())
        m_target.Set(GetIdentityFunction(), false);
    return stream.IsPartialData();
}

CBinaryFunctionProxy::CBinaryFunctionProxy(const IBinaryFunction* target, bool owned)
{
    SetFunction(target, owned);
}

void CBinaryFunctionProxy::SetFunction(const IBinaryFunction* target, bool owned)
{
    if (target)
        m_target.Set(target, owned);
    else
        m_target.Set(GetAverageFunction(), false);
    m_shared.reset();
}

void CBinaryFunctionProxy::SetSharedFunction(std::shared_ptr<const IBinaryFunction> target)
{
    if (!target)
    {
        SetFunction(nullptr, false);
        return;
    }
    m_target.Set(target.get(), false);
    m_shared = std::move(target);
}

bool CBinaryFunctionProxy::Serialize(Serialization::IWriteDataStream& stream) const
{
    // Written out, a shared target is copied at every call.
    const ProxyDetail::CCall call;
    return call.IsAllowed() && WriteFunctionMember(stream, "value", m_target.Get());
}

IBinaryFunction* CBinaryFunctionProxy::Clone() const
{
    if (m_shared)
    {
        auto* clone = new CBinaryFunctionProxy();
        clone->SetSharedFunction(m_shared);
        return clone;
    }
    return new CBinaryFunctionProxy(m_target.Get()->Clone(), true);
}

bool CBinaryFunctionProxy::DeSerialize(const Serialization::IReadDataStream& stream)
{
    // A shared target is never changed: a change read applies to a copy.
    if (m_shared)
        m_target.Set(m_shared->Clone(), true);
    m_shared.reset();
    if (ReadHeldMember(stream, "value", m_target))
        return true;
    // Without a readable value, a complete stream leaves the average, which gives 3 for 2 and 4,
    // and the read fails; a partial one keeps the current target, or the copy made of a shared
    // one, and succeeds.
    if (!stream.IsPartialData())
        m_target.Set(GetAverageFunction(), false);
    return stream.IsPartialData();
}

namespace {

// A braced list runs the registrations in order, each one whatever the others give.
[[maybe_unused]] const bool s_registered[] = {
    Runtime::RegisterObjectCreator<CFunctionProxy, IFunction>(),
    Runtime::RegisterObjectCreator<CBinaryFunctionProxy, IBinaryFunction>(),
};

} // namespace

} // namespace Orrin::Math
