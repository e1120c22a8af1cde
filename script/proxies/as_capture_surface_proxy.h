// Script proxies of model surfaces: `Orn::ConstSurface` evaluates the
// surface's function of two variables like a function call, `Orn::Surface`
// also takes the function of another surface.
#pragma once

#include "datamodel/objects/capture_object.h"
#include "script/proxies/as_proxy_base.h"

namespace Orrin::AppEngineAngelScript {

class CASConstCaptureSurfaceProxy : public CASProxyBase
{
public:
    CASConstCaptureSurfaceProxy(CASProxyTree* tree, DataModel::IConstCaptureSurface* object);

    void Disconnect() override;
    // The model object, null once disconnected.
    DataModel::IConstCaptureSurface* GetObject() const { return m_object; }

    // "double opCall(double,double)const": f(x, y); a dead proxy gives 0.0.
    double Evaluate(double x, double y) const;

    // Everything of `ConstSurface` on the type `className` (own type when null)
    // on top of `Object`; a class name also gets "Orn::ConstSurface@ opImplCast()".
    static bool Register(AngelScript::asIScriptEngine* engine, const char* className, const char* nameSpace);

protected:
    DataModel::IConstCaptureSurface* m_object; // null once disconnected
};

class CASCaptureSurfaceProxy : public CASConstCaptureSurfaceProxy
{
public:
    CASCaptureSurfaceProxy(CASProxyTree* tree, DataModel::ICaptureSurface* object);

    void Disconnect() override;

    // Sets the other surface's function (the model object keeps a copy); when
    // either side is dead nothing is stored. Returns the proxy itself.
    CASCaptureSurfaceProxy& Assign(const CASConstCaptureSurfaceProxy& other);

    // `ConstSurface` and then the assignment; a class name also gets
    // "Orn::Surface@ opImplCast()".
    static bool Register(AngelScript::asIScriptEngine* engine, const char* className, const char* nameSpace);

private:
    DataModel::ICaptureSurface* m_writableObject; // null once disconnected
};

} // namespace Orrin::AppEngineAngelScript
