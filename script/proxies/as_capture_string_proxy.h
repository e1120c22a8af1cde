// Script proxies of model strings: `Orn::ConstString` reads the text (UTF-8;
// a null value reads as empty text) and concatenates it, `Orn::String` also
// assigns and appends.
#pragma once

#include <string>

#include "datamodel/objects/capture_object.h"
#include "script/proxies/as_proxy_base.h"

namespace Orrin::AppEngineAngelScript {

class CASConstCaptureStringProxy : public CASProxyBase
{
public:
    CASConstCaptureStringProxy(CASProxyTree* tree, DataModel::IConstCaptureString* object);

    void Disconnect() override;
    // The model object, null once disconnected.
    DataModel::IConstCaptureString* GetObject() const { return m_object; }

    // "string opImplConv() const"; a dead proxy reads empty text.
    std::string GetText() const;
    // "string opAdd(const ConstString &in) const" and "string opAdd(const string &in) const".
    std::string Concatenate(const CASConstCaptureStringProxy& other) const;
    std::string ConcatenateText(const std::string& text) const;

    // Everything of `ConstString` on the type `className` (own type when
    // null) on top of `Object`; a class name also gets
    // "Orn::ConstString@ opImplCast()".
    static bool Register(AngelScript::asIScriptEngine* engine, const char* className, const char* nameSpace);

protected:
    DataModel::IConstCaptureString* m_object; // null once disconnected
};

class CASCaptureStringProxy : public CASConstCaptureStringProxy
{
public:
    CASCaptureStringProxy(CASProxyTree* tree, DataModel::ICaptureString* object);

    void Disconnect() override;

    // The assignments; each returns the proxy itself, dead or not.
    CASCaptureStringProxy& AssignText(const std::string& text);
    CASCaptureStringProxy& Assign(const CASConstCaptureStringProxy& other);
    CASCaptureStringProxy& Append(const CASConstCaptureStringProxy& other);
    CASCaptureStringProxy& AppendText(const std::string& text);

    // `ConstString` and then the assignments; a class name also gets
    // "Orn::String@ opImplCast()".
    static bool Register(AngelScript::asIScriptEngine* engine, const char* className, const char* nameSpace);

private:
    void SetText(const std::string& text);

    DataModel::ICaptureString* m_writableObject; // null once disconnected
};

} // namespace Orrin::AppEngineAngelScript
