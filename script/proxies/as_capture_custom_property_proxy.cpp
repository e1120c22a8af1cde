/*
 * Lets scripts move a custom property's value between the model and a script dictionary, and fill
 * it from another property or from a curve. The proxy keeps the dynamic object as a pointer for
 * reading and, when writable, as a second one for writing; Disconnect clears them, and later
 * operations raise a dead object access and transfer nothing. Saving and loading hand the dynamic
 * object to the dictionary helpers, while the assignments first ask it for a property interface.
 * Register builds the script type from the base upwards, so the writable type carries the saving
 * method too.
 */
#include "script/proxies/as_capture_custom_property_proxy.h"

#include "core/runtime/dynamic_object.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/generic_property_value_wrapper.h"
#include "math/function.h"
#include "script/generic_wrappers.h"
#include "script/proxies/as_capture_curve_proxy.h"
#include "script/proxies/proxy_registration.h"
#include "script/proxies/proxy_value_dictionary.h"

using namespace AngelScript;

namespace Orrin::AppEngineAngelScript {

namespace {

using Runtime::GetInterfaceGUID;

// The GUID asked for and the type cast to must name the same interface, since static_cast checks
// nothing at run time. The result can be null, so the caller has to test it.
const DataModel::IConstCaptureCustomProperty* GetConstProperty(const Runtime::IDynamicObject& object)
{
    return static_cast<const DataModel::IConstCaptureCustomProperty*>(
        object.GetConstMember(GetInterfaceGUID<DataModel::IConstCaptureCustomProperty>()));
}

DataModel::ICaptureCustomProperty* GetProperty(Runtime::IDynamicObject& object)
{
    return static_cast<DataModel::ICaptureCustomProperty*>(
        object.GetMember(GetInterfaceGUID<DataModel::ICaptureCustomProperty>()));
}

} // namespace

// --- ConstProperty ---------------------------------------------------------------

CASConstCaptureCustomPropertyProxy::CASConstCaptureCustomPropertyProxy(CASProxyTree* tree,
                                                                       Runtime::IDynamicObject* object)
    : CASProxyBase(tree), m_object(object)
{
    m_kind = kConstPropertyProxy;
}

void CASConstCaptureCustomPropertyProxy::Disconnect()
{
    m_object = nullptr;
}

bool CASConstCaptureCustomPropertyProxy::SaveTo(CScriptDictionary& dictionary) const
{
    if (!m_object)
    {
        // The raise comes back here, so the return after it is what keeps the null pointer from
        // being dereferenced below.
        RaiseDeadObjectAccess();
        return false;
    }
    return SaveValueToDictionary(*m_object, dictionary);
}

bool CASConstCaptureCustomPropertyProxy::Register(asIScriptEngine* engine, const char* className,
                                                  const char* nameSpace)
{
    if (!engine)
        return false;
    CDefaultNamespaceScope scope(engine, nameSpace);
    const char* typeName = className ? className : GetObjectProxyTypeName(kConstPropertyProxy);
    CASProxyBase::Register(engine, typeName, nameSpace);

    using Proxy = CASConstCaptureCustomPropertyProxy;
    RegisterProxyMethod(engine, typeName, "bool SaveTo(dictionary&)const", asMETHOD(Proxy, SaveTo), asCALL_THISCALL,
                        WRAP_MFN(Proxy, SaveTo));
    // With a null className the methods went onto ConstProperty itself, which needs no cast to
    // itself.
    if (className)
        RegisterProxyCast(engine, typeName, "Orn::ConstProperty@ opImplCast()");
    return true;
}

// --- Property --------------------------------------------------------------------

CASCaptureCustomPropertyProxy::CASCaptureCustomPropertyProxy(CASProxyTree* tree, Runtime::IDynamicObject* object)
    : CASConstCaptureCustomPropertyProxy(tree, object), m_writableObject(object)
{
    // Replaces the kind that the base constructor has just set, so the assignment has to stay in
    // the constructor body.
    m_kind = kPropertyProxy;
}

void CASCaptureCustomPropertyProxy::Disconnect()
{
    // Both pointers refer to the same object and have to go together: the base clears the one
    // SaveTo reads, the next line the one the writing methods test.
    CASConstCaptureCustomPropertyProxy::Disconnect();
    m_writableObject = nullptr;
}

bool CASCaptureCustomPropertyProxy::LoadFrom(const CScriptDictionary& dictionary)
{
    if (!m_writableObject)
    {
        RaiseDeadObjectAccess();
        return false;
    }
    return LoadValueFromDictionary(*m_writableObject, dictionary);
}

CASCaptureCustomPropertyProxy& CASCaptureCustomPropertyProxy::Assign(const CASConstCaptureCustomPropertyProxy& other)
{
    if (!m_writableObject || !other.GetObject())
    {
        RaiseDeadObjectAccess();
        return *this;
    }
    const DataModel::IConstCaptureCustomProperty* source = GetConstProperty(*other.GetObject());
    DataModel::ICaptureCustomProperty* target = GetProperty(*m_writableObject);
    if (!source || !target)
    {
        RaiseDeadObjectAccess();
        return *this;
    }
    target->SetValue(source->GetValue());
    return *this;
}

CASCaptureCustomPropertyProxy& CASCaptureCustomPropertyProxy::AssignCurve(const CASConstCaptureCurveProxy& curve)
{
    // A dead proxy and an object without the property interface both end as a null target, so one
    // test covers them. The conditional keeps a null m_writableObject from being dereferenced.
    DataModel::ICaptureCustomProperty* target = m_writableObject ? GetProperty(*m_writableObject) : nullptr;
    if (!target || !curve.GetObject())
    {
        RaiseDeadObjectAccess();
        return *this;
    }
    // The wrapper takes the clone over; the property keeps a copy of the
    // wrapper, so the temporary one lets go of its share on return.
    const DataModel::Objects::GenericPropertyValueWrapper<Math::IFunction> value(
        curve.GetObject()->GetValue().Clone());
    // The stored value stems from the clone, so a later change of the curve does not reach this
    // property.
    target->SetValue(value);
    return *this;
}

bool CASCaptureCustomPropertyProxy::Register(asIScriptEngine* engine, const char* className, const char* nameSpace)
{
    if (!engine)
        return false;
    CDefaultNamespaceScope scope(engine, nameSpace);
    const char* typeName = className ? className : GetObjectProxyTypeName(kPropertyProxy);
    // Hands on typeName, not className, so the base sees a class name even when className is null
    // here. That gives Property its implicit cast to ConstProperty, which lets scripts pass it
    // where the const type is expected.
    CASConstCaptureCustomPropertyProxy::Register(engine, typeName, nameSpace);

    using Proxy = CASCaptureCustomPropertyProxy;
    RegisterProxyMethod(engine, typeName, "bool LoadFrom(const dictionary&)", asMETHOD(Proxy, LoadFrom),
                        asCALL_THISCALL, WRAP_MFN(Proxy, LoadFrom));
    // The parameter types are written with their namespace so that a class
    // registered outside "Orn" finds them too.
    RegisterProxyMethod(engine, typeName, "Orn::Property &opAssign(const Orn::ConstProperty & )",
                        asMETHOD(Proxy, Assign), asCALL_THISCALL, WRAP_MFN(Proxy, Assign));
    // Scripts tell the opAssign overloads apart by parameter type; the C++ methods have different
    // names because asMETHOD cannot choose between overloads.
    RegisterProxyMethod(engine, typeName, "Orn::Property &opAssign(const Orn::ConstCurve & )",
                        asMETHOD(Proxy, AssignCurve), asCALL_THISCALL, WRAP_MFN(Proxy, AssignCurve));
    if (className)
        RegisterProxyCast(engine, typeName, "Orn::Property@ opImplCast()");
    return true;
}

} // namespace Orrin::AppEngineAngelScript
