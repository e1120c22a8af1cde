/*
 * Lets scripts evaluate a model surface like a function of two arguments and, on the writable
 * proxy, take over the function of another surface. Evaluation and assignment both start from the
 * function the model object returns, and both test for a disconnected object first. Register adds
 * the base members, then the call operator, then the assignment, each layer on the same type name.
 */
#include "script/proxies/as_capture_surface_proxy.h"

#include "math/function.h"
#include "script/generic_wrappers.h"
#include "script/proxies/proxy_registration.h"

using namespace AngelScript;

namespace Orrin::AppEngineAngelScript {

// --- ConstSurface ----------------------------------------------------------------

CASConstCaptureSurfaceProxy::CASConstCaptureSurfaceProxy(CASProxyTree* tree, DataModel::IConstCaptureSurface* object)
    : CASProxyBase(tree), m_object(object)
{
    m_kind = kConstSurfaceProxy;
}

void CASConstCaptureSurfaceProxy::Disconnect()
{
    m_object = nullptr;
}

double CASConstCaptureSurfaceProxy::Evaluate(double x, double y) const
{
    if (!m_object)
    {
        RaiseDeadObjectAccess();
        return 0.0;
    }
    // The first GetValue fetches the function from the model object, the second computes it at (x,
    // y). Neither result is cached, so each call works on the function the model returns at that
    // moment.
    return m_object->GetValue().GetValue(x, y);
}

bool CASConstCaptureSurfaceProxy::Register(asIScriptEngine* engine, const char* className, const char* nameSpace)
{
    if (!engine)
        return false;
    CDefaultNamespaceScope scope(engine, nameSpace);
    const char* typeName = className ? className : GetObjectProxyTypeName(kConstSurfaceProxy);
    CASProxyBase::Register(engine, typeName, nameSpace);

    using Proxy = CASConstCaptureSurfaceProxy;
    RegisterProxyMethod(engine, typeName, "double opCall(double,double)const", asMETHOD(Proxy, Evaluate),
                        asCALL_THISCALL, WRAP_MFN(Proxy, Evaluate));
    // Needed only for a type with another name; with a null className the type is ConstSurface
    // itself.
    if (className)
        RegisterProxyCast(engine, typeName, "Orn::ConstSurface@ opImplCast()");
    return true;
}

// --- Surface ---------------------------------------------------------------------

CASCaptureSurfaceProxy::CASCaptureSurfaceProxy(CASProxyTree* tree, DataModel::ICaptureSurface* object)
    : CASConstCaptureSurfaceProxy(tree, object), m_writableObject(object)
{
    m_kind = kSurfaceProxy;
}

void CASCaptureSurfaceProxy::Disconnect()
{
    // The base pointer serves Evaluate and serves as the source side of Assign, the other one is
    // the write target; both must be null before the model object goes away.
    CASConstCaptureSurfaceProxy::Disconnect();
    m_writableObject = nullptr;
}

CASCaptureSurfaceProxy& CASCaptureSurfaceProxy::Assign(const CASConstCaptureSurfaceProxy& other)
{
    // The source is tested as well, because the line that stores dereferences it directly.
    if (!m_writableObject || !other.GetObject())
    {
        RaiseDeadObjectAccess();
        return *this;
    }
    m_writableObject->SetValue(other.GetObject()->GetValue());
    return *this;
}

bool CASCaptureSurfaceProxy::Register(asIScriptEngine* engine, const char* className, const char* nameSpace)
{
    if (!engine)
        return false;
    CDefaultNamespaceScope scope(engine, nameSpace);
    const char* typeName = className ? className : GetObjectProxyTypeName(kSurfaceProxy);
    // The base receives a non-null class name here, so Surface also gets the implicit cast to
    // ConstSurface. The assignment below relies on it to accept a Surface as its source.
    CASConstCaptureSurfaceProxy::Register(engine, typeName, nameSpace);

    RegisterProxyMethod(engine, typeName, "Orn::Surface &opAssign(const Orn::ConstSurface & )",
                        asMETHOD(CASCaptureSurfaceProxy, Assign), asCALL_THISCALL,
                        WRAP_MFN(CASCaptureSurfaceProxy, Assign));
    if (className)
        RegisterProxyCast(engine, typeName, "Orn::Surface@ opImplCast()");
    return true;
}

} // namespace Orrin::AppEngineAngelScript
