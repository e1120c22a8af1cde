// Script proxies of model curves: `Orn::ConstCurve` evaluates the curve's
// function like a function call, `Orn::Curve` also takes the function of
// another curve.
#pragma once

#include "datamodel/objects/capture_object.h"
#include "script/proxies/as_proxy_base.h"

namespace Orrin::AppEngineAngelScript {

class CASConstCaptureCurveProxy : public CASProxyBase
{
public:
    CASConstCaptureCurveProxy(CASProxyTree* tree, DataModel::IConstCaptureCurve* object);

    void Disconnect() override;
    // The model object, null once disconnected.
    DataModel::IConstCaptureCurve* GetObject() const { return m_object; }

    // "double opCall(double)const": f(x); a dead proxy gives 0.0.
    double Evaluate(double x) const;

    // Everything of `ConstCurve` on the type `className` (own type when null)
    // on top of `Object`; a class name also gets "Orn::ConstCurve@ opImplCast()".
    static bool Register(AngelScript::asIScriptEngine* engine, const char* className, const char* nameSpace);

protected:
    DataModel::IConstCaptureCurve* m_object; // null once disconnected
};

class CASCaptureCurveProxy : public CASConstCaptureCurveProxy
{
public:
    CASCaptureCurveProxy(CASProxyTree* tree, DataModel::ICaptureCurve* object);

    void Disconnect() override;

    // Sets the other curve's function (the model object keeps a copy); when
    // either side is dead nothing is stored. Returns the proxy itself.
    CASCaptureCurveProxy& Assign(const CASConstCaptureCurveProxy& other);

    // `ConstCurve` and then the assignment; a class name also gets
    // "Orn::Curve@ opImplCast()".
    static bool Register(AngelScript::asIScriptEngine* engine, const char* className, const char* nameSpace);

private:
    DataModel::ICaptureCurve* m_writableObject; // null once disconnected
};

} // namespace Orrin::AppEngineAngelScript
