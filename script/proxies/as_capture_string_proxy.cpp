/*
 * Lets scripts use a model string like a script string: read it, join it with other text and, on
 * the writable proxy, assign or append. Reading goes through GetText, which returns a copy owned
 * by the caller, and writing through SetText, which hands the model a C string. Appending builds
 * the whole new text first and then stores it in one write. Disconnect nulls the pointers, and the
 * methods test them before touching the model object.
 */
#include "script/proxies/as_capture_string_proxy.h"

#include "script/generic_wrappers.h"
#include "script/proxies/proxy_registration.h"

using namespace AngelScript;

namespace Orrin::AppEngineAngelScript {

namespace {

// A free function with the proxy last, to match asCALL_CDECL_OBJLAST; GetText handles the
// disconnected case.
std::string ConvertToString(const CASConstCaptureStringProxy* proxy)
{
    return proxy->GetText();
}

} // namespace

// --- ConstString -----------------------------------------------------------------

CASConstCaptureStringProxy::CASConstCaptureStringProxy(CASProxyTree* tree, DataModel::IConstCaptureString* object)
    : CASProxyBase(tree), m_object(object)
{
    m_kind = kConstStringProxy;
}

void CASConstCaptureStringProxy::Disconnect()
{
    m_object = nullptr;
}

std::string CASConstCaptureStringProxy::GetText() const
{
    if (!m_object)
    {
        RaiseDeadObjectAccess();
        return std::string();
    }
    const char* text = m_object->GetValue();
    // Constructing a std::string from a null pointer is not allowed, so null is swapped for empty
    // text first. The copy also makes the result independent of the model's buffer.
    return text ? text : "";
}

// Each side is read on its own, so a dead one adds empty text after raising: "ab" joined with a
// dead proxy returns "ab". Nothing is written to the model.
std::string CASConstCaptureStringProxy::Concatenate(const CASConstCaptureStringProxy& other) const
{
    return GetText() + other.GetText();
}

std::string CASConstCaptureStringProxy::ConcatenateText(const std::string& text) const
{
    return GetText() + text;
}

bool CASConstCaptureStringProxy::Register(asIScriptEngine* engine, const char* className, const char* nameSpace)
{
    if (!engine)
        return false;
    CDefaultNamespaceScope scope(engine, nameSpace);
    const char* typeName = className ? className : GetObjectProxyTypeName(kConstStringProxy);
    CASProxyBase::Register(engine, typeName, nameSpace);

    using Proxy = CASConstCaptureStringProxy;
    RegisterProxyMethod(engine, typeName, "string opImplConv() const", asFUNCTION(ConvertToString),
                        asCALL_CDECL_OBJLAST, WRAP_OBJ_LAST(ConvertToString));
    // Proxy types are written with their namespace so that a class
    // registered outside "Orn" (one a skin names) finds them too.
    RegisterProxyMethod(engine, typeName, "string opAdd(const Orn::ConstString &in) const",
                        asMETHOD(Proxy, Concatenate), asCALL_THISCALL, WRAP_MFN(Proxy, Concatenate));
    // The text overload lets a script append a plain string without a proxy for it. Both overloads
    // return a new string and leave the proxy unchanged.
    RegisterProxyMethod(engine, typeName, "string opAdd(const string &in) const", asMETHOD(Proxy, ConcatenateText),
                        asCALL_THISCALL, WRAP_MFN(Proxy, ConcatenateText));
    // A null className means typeName is ConstString already, so a cast would lead back to the
    // same type.
    if (className)
        RegisterProxyCast(engine, typeName, "Orn::ConstString@ opImplCast()");
    return true;
}

// --- String ----------------------------------------------------------------------

CASCaptureStringProxy::CASCaptureStringProxy(CASProxyTree* tree, DataModel::ICaptureString* object)
    : CASConstCaptureStringProxy(tree, object), m_writableObject(object)
{
    m_kind = kStringProxy;
}

void CASCaptureStringProxy::Disconnect()
{
    // The base handles the pointer GetText tests; the one SetText tests is cleared here, or writes
    // would still reach the model object.
    CASConstCaptureStringProxy::Disconnect();
    m_writableObject = nullptr;
}

void CASCaptureStringProxy::SetText(const std::string& text)
{
    if (!m_writableObject)
    {
        RaiseDeadObjectAccess();
        return;
    }
    // Only a pointer goes over, without the length, and it is valid only as long as `text` is
    // alive and unchanged.
    m_writableObject->SetValue(text.c_str());
}

CASCaptureStringProxy& CASCaptureStringProxy::AssignText(const std::string& text)
{
    SetText(text);
    return *this;
}

CASCaptureStringProxy& CASCaptureStringProxy::Assign(const CASConstCaptureStringProxy& other)
{
    // A dead source stores nothing: its neutral empty text is no value.
    if (!m_writableObject || !other.GetObject())
    {
        RaiseDeadObjectAccess();
        return *this;
    }
    // GetText has made its copy before the write starts, so both proxies may refer to the same
    // model object.
    SetText(other.GetText());
    return *this;
}

CASCaptureStringProxy& CASCaptureStringProxy::Append(const CASConstCaptureStringProxy& other)
{
    // Tests everything up front, so a dead side raises one exception and no half-built text is
    // stored. GetText alone would raise, return empty text and let the write go ahead.
    if (!m_object || !m_writableObject || !other.GetObject())
    {
        RaiseDeadObjectAccess();
        return *this;
    }
    // The joined text is complete before SetText runs, so appending a string to itself works: "ab"
    // becomes "abab".
    SetText(GetText() + other.GetText());
    return *this;
}

CASCaptureStringProxy& CASCaptureStringProxy::AppendText(const std::string& text)
{
    if (!m_object || !m_writableObject)
    {
        RaiseDeadObjectAccess();
        return *this;
    }
    SetText(GetText() + text);
    return *this;
}

bool CASCaptureStringProxy::Register(asIScriptEngine* engine, const char* className, const char* nameSpace)
{
    if (!engine)
        return false;
    CDefaultNamespaceScope scope(engine, nameSpace);
    const char* typeName = className ? className : GetObjectProxyTypeName(kStringProxy);
    // Passing typeName makes the base add the cast to ConstString for String too, so a String fits
    // the operators that take a ConstString.
    CASConstCaptureStringProxy::Register(engine, typeName, nameSpace);

    using Proxy = CASCaptureStringProxy;
    // With the namespace: see ConstString.
    RegisterProxyMethod(engine, typeName, "Orn::String &opAssign(const string&)", asMETHOD(Proxy, AssignText),
                        asCALL_THISCALL, WRAP_MFN(Proxy, AssignText));
    RegisterProxyMethod(engine, typeName, "Orn::String &opAssign(const Orn::ConstString&)", asMETHOD(Proxy, Assign),
                        asCALL_THISCALL, WRAP_MFN(Proxy, Assign));
    RegisterProxyMethod(engine, typeName, "Orn::String &opAddAssign(const Orn::ConstString&)", asMETHOD(Proxy, Append),
                        asCALL_THISCALL, WRAP_MFN(Proxy, Append));
    RegisterProxyMethod(engine, typeName, "Orn::String &opAddAssign(const string&)", asMETHOD(Proxy, AppendText),
                        asCALL_THISCALL, WRAP_MFN(Proxy, AppendText));
    if (className)
        RegisterProxyCast(engine, typeName, "Orn::String@ opImplCast()");
    return true;
}

} // namespace Orrin::AppEngineAngelScript
