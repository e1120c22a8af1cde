/*
 * Lets scripts use a model parameter like a number: a conversion and arithmetic operators read it,
 * and the writable proxy adds operators that change it. The reading operators run through
 * GetValue, which answers for a dead proxy with an exception and a neutral value. Plain
 * assignments run through SetValue, the compound ones through Update, which reads, applies a small
 * lambda and writes back. The writable proxy holds two pointers to one model object, and
 * Disconnect clears both.
 */
#include "script/proxies/as_capture_param_proxy.h"

#include "script/generic_wrappers.h"
#include "script/proxies/proxy_registration.h"

using namespace AngelScript;

namespace Orrin::AppEngineAngelScript {

namespace {

// Takes the proxy as its last argument, where asCALL_CDECL_OBJLAST passes the object. The pointer
// itself is not tested; a disconnected model object is dealt with in GetValue.
double ConvertToDouble(const CASConstCaptureParamProxy* proxy)
{
    return proxy->GetValue();
}

} // namespace

// --- ConstParam ------------------------------------------------------------------

CASConstCaptureParamProxy::CASConstCaptureParamProxy(CASProxyTree* tree, DataModel::IConstCaptureParam* object)
    : CASProxyBase(tree), m_object(object)
{
    m_kind = kConstParamProxy;
}

void CASConstCaptureParamProxy::Disconnect()
{
    m_object = nullptr;
}

double CASConstCaptureParamProxy::GetValue() const
{
    if (!m_object)
    {
        // Raising does not leave this function, so a value still has to be returned, and the
        // operators below go on computing with it.
        RaiseDeadObjectAccess();
        return 0.0;
    }
    return m_object->GetValue();
}

// On a dead proxy the sum is still formed from the neutral 0.0: Add(5.0) raises the exception and
// returns 5.0.
double CASConstCaptureParamProxy::Add(double value) const
{
    return GetValue() + value;
}

// The parameter is the left operand: with 2.0 stored, Subtract(5.0) gives -3.0. The same order
// holds for Divide.
double CASConstCaptureParamProxy::Subtract(double value) const
{
    return GetValue() - value;
}

double CASConstCaptureParamProxy::Multiply(double value) const
{
    return GetValue() * value;
}

double CASConstCaptureParamProxy::Divide(double value) const
{
    return GetValue() / value;
}

bool CASConstCaptureParamProxy::Register(asIScriptEngine* engine, const char* className, const char* nameSpace)
{
    if (!engine)
        return false;
    CDefaultNamespaceScope scope(engine, nameSpace);
    const char* typeName = className ? className : GetObjectProxyTypeName(kConstParamProxy);
    // The base members go on first, under the same typeName, so a class name passed in receives
    // the complete set and not just the operators below.
    CASProxyBase::Register(engine, typeName, nameSpace);

    using Proxy = CASConstCaptureParamProxy;
    // The implicit conversion is what lets a script use the proxy where a double is expected,
    // without naming a getter.
    RegisterProxyMethod(engine, typeName, "double opImplConv() const", asFUNCTION(ConvertToDouble),
                        asCALL_CDECL_OBJLAST, WRAP_OBJ_LAST(ConvertToDouble));
    RegisterProxyMethod(engine, typeName, "double opAdd(double) const", asMETHOD(Proxy, Add), asCALL_THISCALL,
                        WRAP_MFN(Proxy, Add));
    RegisterProxyMethod(engine, typeName, "double opSub(double) const", asMETHOD(Proxy, Subtract), asCALL_THISCALL,
                        WRAP_MFN(Proxy, Subtract));
    RegisterProxyMethod(engine, typeName, "double opMul(double) const", asMETHOD(Proxy, Multiply), asCALL_THISCALL,
                        WRAP_MFN(Proxy, Multiply));
    RegisterProxyMethod(engine, typeName, "double opDiv(double) const", asMETHOD(Proxy, Divide), asCALL_THISCALL,
                        WRAP_MFN(Proxy, Divide));
    if (className)
        RegisterProxyCast(engine, typeName, "Orn::ConstParam@ opImplCast()");
    return true;
}

// --- Param -----------------------------------------------------------------------

CASCaptureParamProxy::CASCaptureParamProxy(CASProxyTree* tree, DataModel::ICaptureParam* object)
    : CASConstCaptureParamProxy(tree, object), m_writableObject(object)
{
    // The base constructor has already stored the const kind; this overwrites it with the writable
    // one.
    m_kind = kParamProxy;
}

void CASCaptureParamProxy::Disconnect()
{
    // The base clears the pointer that reads use, the next line the one that writes use. Leaving
    // either set would let an operator reach the model object after the disconnect.
    CASConstCaptureParamProxy::Disconnect();
    m_writableObject = nullptr;
}

void CASCaptureParamProxy::SetValue(double value)
{
    if (!m_writableObject)
    {
        RaiseDeadObjectAccess();
        return;
    }
    m_writableObject->SetValue(value);
}

// Reads once through m_object and writes once through m_writableObject, so a compound operator
// reaches the model as a single SetValue. With 2.0 stored, MultiplyAssign(3.0) passes on 6.0. The
// template is defined in this source file, so only code here can instantiate it.
template <typename Operation>
CASCaptureParamProxy& CASCaptureParamProxy::Update(Operation operation)
{
    // Reading and writing a dead proxy raise one exception, not two.
    if (!m_object || !m_writableObject)
    {
        RaiseDeadObjectAccess();
        return *this;
    }
    m_writableObject->SetValue(operation(m_object->GetValue()));
    return *this;
}

CASCaptureParamProxy& CASCaptureParamProxy::Assign(double value)
{
    SetValue(value);
    return *this;
}

// Stores true as 1.0 and false as 0.0, since the model object takes a double.
CASCaptureParamProxy& CASCaptureParamProxy::AssignBool(bool value)
{
    SetValue(value ? 1.0 : 0.0);
    return *this;
}

// Hands back the proxy and not a copy of the old number, so whoever reads the result reads the
// parameter after the write.
CASCaptureParamProxy& CASCaptureParamProxy::PostIncrement()
{
    return Update([](double current) { return current + 1; });
}

CASCaptureParamProxy& CASCaptureParamProxy::PostDecrement()
{
    return Update([](double current) { return current - 1; });
}

CASCaptureParamProxy& CASCaptureParamProxy::AddAssign(double value)
{
    return Update([value](double current) { return current + value; });
}

CASCaptureParamProxy& CASCaptureParamProxy::SubtractAssign(double value)
{
    return Update([value](double current) { return current - value; });
}

CASCaptureParamProxy& CASCaptureParamProxy::MultiplyAssign(double value)
{
    return Update([value](double current) { return current * value; });
}

// The divisor is not tested: with 6.0 stored, DivideAssign(0.0) passes an infinity on to the
// model's SetValue.
CASCaptureParamProxy& CASCaptureParamProxy::DivideAssign(double value)
{
    return Update([value](double current) { return current / value; });
}

bool CASCaptureParamProxy::Register(asIScriptEngine* engine, const char* className, const char* nameSpace)
{
    if (!engine)
        return false;
    CDefaultNamespaceScope scope(engine, nameSpace);
    const char* typeName = className ? className : GetObjectProxyTypeName(kParamProxy);
    // Because typeName is passed on, the base adds the cast to ConstParam even when className is
    // null, and Param can stand in for the const type.
    CASConstCaptureParamProxy::Register(engine, typeName, nameSpace);

    using Proxy = CASCaptureParamProxy;
    RegisterProxyMethod(engine, typeName, "Orn::Param &opAssign(double)", asMETHOD(Proxy, Assign), asCALL_THISCALL,
                        WRAP_MFN(Proxy, Assign));
    // With an overload of its own, a script bool reaches AssignBool and needs no conversion to
    // double, which AngelScript does not offer implicitly.
    RegisterProxyMethod(engine, typeName, "Orn::Param &opAssign(bool)", asMETHOD(Proxy, AssignBool), asCALL_THISCALL,
                        WRAP_MFN(Proxy, AssignBool));
    RegisterProxyMethod(engine, typeName, "Orn::Param &opPostInc()", asMETHOD(Proxy, PostIncrement), asCALL_THISCALL,
                        WRAP_MFN(Proxy, PostIncrement));
    RegisterProxyMethod(engine, typeName, "Orn::Param &opPostDec()", asMETHOD(Proxy, PostDecrement), asCALL_THISCALL,
                        WRAP_MFN(Proxy, PostDecrement));
    RegisterProxyMethod(engine, typeName, "Orn::Param &opAddAssign(double)", asMETHOD(Proxy, AddAssign),
                        asCALL_THISCALL, WRAP_MFN(Proxy, AddAssign));
    RegisterProxyMethod(engine, typeName, "Orn::Param &opSubAssign(double)", asMETHOD(Proxy, SubtractAssign),
                        asCALL_THISCALL, WRAP_MFN(Proxy, SubtractAssign));
    RegisterProxyMethod(engine, typeName, "Orn::Param &opMulAssign(double)", asMETHOD(Proxy, MultiplyAssign),
                        asCALL_THISCALL, WRAP_MFN(Proxy, MultiplyAssign));
    RegisterProxyMethod(engine, typeName, "Orn::Param &opDivAssign(double)", asMETHOD(Proxy, DivideAssign),
                        asCALL_THISCALL, WRAP_MFN(Proxy, DivideAssign));
    if (className)
        RegisterProxyCast(engine, typeName, "Orn::Param@ opImplCast()");
    return true;
}

} // namespace Orrin::AppEngineAngelScript
