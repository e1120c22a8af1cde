/*
 * Exposes capture curves to AngelScript through a read-only proxy that scripts call like a
 * function and a writable one that adds assignment. Both work on raw pointers that Disconnect
 * clears, and script calls check them before use. Registration climbs the class chain, each level
 * adding its methods to the same script type.
 */
#include "script/proxies/as_capture_curve_proxy.h"

#include "math/function.h"
#include "script/generic_wrappers.h"
#include "script/proxies/proxy_registration.h"

using namespace AngelScript;

namespace Orrin::AppEngineAngelScript {

// --- ConstCurve ------------------------------------------------------------------

CASConstCaptureCurveProxy::CASConstCaptureCurveProxy(CASProxyTree* tree, DataModel::IConstCaptureCurve* object)
    : CASProxyBase(tree), m_object(object)
{
    m_kind = kConstCurveProxy;
}

void CASConstCaptureCurveProxy::Disconnect()
{
    m_object = nullptr;
}

double CASConstCaptureCurveProxy::Evaluate(double x) const
{
    if (!m_object)
    {
        RaiseDeadObjectAccess();
        return 0.0;
    }
    // The outer GetValue fetches the curve from the data model object; the inner one evaluates it
    // at x.
    return m_object->GetValue().GetValue(x);
}

bool CASConstCaptureCurveProxy::Register(asIScriptEngine* engine, const char* className, const char* nameSpace)
{
    if (!engine)
        return false;
    CDefaultNamespaceScope scope(engine, nameSpace);
    const char* typeName = className ? className : GetObjectProxyTypeName(kConstCurveProxy);
    CASProxyBase::Register(engine, typeName, nameSpace);

    using Proxy = CASConstCaptureCurveProxy;
    RegisterProxyMethod(engine, typeName, "double opCall(double)const", asMETHOD(Proxy, Evaluate), asCALL_THISCALL,
                        WRAP_MFN(Proxy, Evaluate));
    // A non-null className means a more derived type is being registered, so it needs an implicit
    // cast to this one.
    if (className)
        RegisterProxyCast(engine, typeName, "Orn::ConstCurve@ opImplCast()");
    return true;
}

// --- Curve -----------------------------------------------------------------------

CASCaptureCurveProxy::CASCaptureCurveProxy(CASProxyTree* tree, DataModel::ICaptureCurve* object)
    : CASConstCaptureCurveProxy(tree, object), m_writableObject(object)
{
    // Runs after the base constructor, so it replaces the kConstCurveProxy set there.
    m_kind = kCurveProxy;
}

void CASCaptureCurveProxy::Disconnect()
{
    CASConstCaptureCurveProxy::Disconnect();
    // Must be cleared along with the base pointer, or Assign would still write through it.
    m_writableObject = nullptr;
}

CASCaptureCurveProxy& CASCaptureCurveProxy::Assign(const CASConstCaptureCurveProxy& other)
{
    // Either side may be disconnected; the target then stays unchanged.
    if (!m_writableObject || !other.GetObject())
    {
        RaiseDeadObjectAccess();
        return *this;
    }
    m_writableObject->SetValue(other.GetObject()->GetValue());
    return *this;
}

bool CASCaptureCurveProxy::Register(asIScriptEngine* engine, const char* className, const char* nameSpace)
{
    if (!engine)
        return false;
    CDefaultNamespaceScope scope(engine, nameSpace);
    const char* typeName = className ? className : GetObjectProxyTypeName(kCurveProxy);
    // Passes the resolved typeName, not className: a null would make the base pick the ConstCurve
    // name. Being non-null, it also makes the base add the cast to ConstCurve.
    CASConstCaptureCurveProxy::Register(engine, typeName, nameSpace);

    RegisterProxyMethod(engine, typeName, "Orn::Curve &opAssign(const Orn::ConstCurve & )",
                        asMETHOD(CASCaptureCurveProxy, Assign), asCALL_THISCALL,
                        WRAP_MFN(CASCaptureCurveProxy, Assign));
    if (className)
        RegisterProxyCast(engine, typeName, "Orn::Curve@ opImplCast()");
    return true;
}

} // namespace Orrin::AppEngineAngelScript
