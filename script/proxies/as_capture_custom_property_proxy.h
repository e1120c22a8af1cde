// Script proxies of model custom properties: `Orn::ConstProperty` saves the
// property's value into a script dictionary, `Orn::Property` also loads it
// from one and takes the value of another property or a copy of a curve's
// function. The proxy holds the property's dynamic object and asks it for
// the interface each operation needs.
#pragma once

#include "script/proxies/as_proxy_base.h"

namespace AngelScript {
class CScriptDictionary;
} // namespace AngelScript

namespace Orrin::Runtime {
class IDynamicObject;
} // namespace Orrin::Runtime

namespace Orrin::AppEngineAngelScript {

class CASConstCaptureCurveProxy;

class CASConstCaptureCustomPropertyProxy : public CASProxyBase
{
public:
    CASConstCaptureCustomPropertyProxy(CASProxyTree* tree, Runtime::IDynamicObject* object);

    void Disconnect() override;
    // The property's dynamic object, null once disconnected.
    Runtime::IDynamicObject* GetObject() const { return m_object; }

    // "bool SaveTo(dictionary&)const": false for a dead proxy, a property
    // without value writer or a call from outside any script.
    bool SaveTo(AngelScript::CScriptDictionary& dictionary) const;

    // Everything of `ConstProperty` on the type `className` (own type when
    // null) on top of `Object`; a class name also gets
    // "Orn::ConstProperty@ opImplCast()".
    static bool Register(AngelScript::asIScriptEngine* engine, const char* className, const char* nameSpace);

protected:
    Runtime::IDynamicObject* m_object; // null once disconnected
};

class CASCaptureCustomPropertyProxy : public CASConstCaptureCustomPropertyProxy
{
public:
    CASCaptureCustomPropertyProxy(CASProxyTree* tree, Runtime::IDynamicObject* object);

    void Disconnect() override;

    // "bool LoadFrom(const dictionary&)": as SaveTo, with the value reader.
    bool LoadFrom(const AngelScript::CScriptDictionary& dictionary);
    // Takes the other property's value; a dead side or a missing property
    // interface raises "Dead object access" and stores nothing.
    CASCaptureCustomPropertyProxy& Assign(const CASConstCaptureCustomPropertyProxy& other);
    // Stores a copy of the curve's function as the value.
    CASCaptureCustomPropertyProxy& AssignCurve(const CASConstCaptureCurveProxy& curve);

    // `ConstProperty` and then the load and the assignments; a class name
    // also gets "Orn::Property@ opImplCast()".
    static bool Register(AngelScript::asIScriptEngine* engine, const char* className, const char* nameSpace);

private:
    Runtime::IDynamicObject* m_writableObject; // null once disconnected
};

} // namespace Orrin::AppEngineAngelScript
