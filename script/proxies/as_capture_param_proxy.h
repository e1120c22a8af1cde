// Script proxies of model parameters: `Orn::ConstParam` reads the value and
// computes with it, `Orn::Param` also assigns it. They use only the value
// read and write of the model object: no edit gestures, no text, no info.
#pragma once

#include "datamodel/objects/capture_object.h"
#include "script/proxies/as_proxy_base.h"

namespace Orrin::AppEngineAngelScript {

class CASConstCaptureParamProxy : public CASProxyBase
{
public:
    CASConstCaptureParamProxy(CASProxyTree* tree, DataModel::IConstCaptureParam* object);

    void Disconnect() override;
    // The model object, null once disconnected.
    DataModel::IConstCaptureParam* GetObject() const { return m_object; }

    // "double opImplConv() const" and the arithmetic operators; a dead proxy
    // reads 0.0. Division follows IEEE: x / 0 gives an infinity or NaN.
    double GetValue() const;
    double Add(double value) const;
    double Subtract(double value) const;
    double Multiply(double value) const;
    double Divide(double value) const;

    // Everything of `ConstParam` on the type `className` (own type when null)
    // on top of `Object`; a class name also gets "Orn::ConstParam@ opImplCast()".
    static bool Register(AngelScript::asIScriptEngine* engine, const char* className, const char* nameSpace);

protected:
    DataModel::IConstCaptureParam* m_object; // null once disconnected
};

class CASCaptureParamProxy : public CASConstCaptureParamProxy
{
public:
    CASCaptureParamProxy(CASProxyTree* tree, DataModel::ICaptureParam* object);

    void Disconnect() override;

    // The assignment operators; each returns the proxy itself, dead or not.
    CASCaptureParamProxy& Assign(double value);
    CASCaptureParamProxy& AssignBool(bool value);
    CASCaptureParamProxy& PostIncrement();
    CASCaptureParamProxy& PostDecrement();
    CASCaptureParamProxy& AddAssign(double value);
    CASCaptureParamProxy& SubtractAssign(double value);
    CASCaptureParamProxy& MultiplyAssign(double value);
    CASCaptureParamProxy& DivideAssign(double value);

    // `ConstParam` and then the assignments; a class name also gets
    // "Orn::Param@ opImplCast()".
    static bool Register(AngelScript::asIScriptEngine* engine, const char* className, const char* nameSpace);

private:
    void SetValue(double value);
    // Sets operation(value).
    template <typename Operation>
    CASCaptureParamProxy& Update(Operation operation);

    DataModel::ICaptureParam* m_writableObject; // null once disconnected
};

} // namespace Orrin::AppEngineAngelScript
