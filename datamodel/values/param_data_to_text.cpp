/*
 * Expands a text template in one pass from left to right. Format copies the literal text between
 * tokens and hands each braced token to AppendToken, which looks up the matching piece of the
 * parameter's info or value and appends it to the same string. Numbers go through the embedded
 * converter, whose changed event is forwarded to this object's own, so one listener hears of both
 * template and number settings.
 */
#include "datamodel/values/param_data_to_text.h"

#include <cstring>
#include <memory>

#include "datamodel/objects/named_objects_factory.h"

namespace Orrin::DataModel::Objects {

namespace {

// The token points into the template and has no terminator of its own, so the lengths must match
// before the characters are compared.
bool IsToken(const char* token, int length, const char* name)
{
    return static_cast<int>(std::strlen(name)) == length && std::strncmp(token, name, length) == 0;
}

// Takes over a new[] text and frees it after appending; null appends nothing.
void AppendOwned(Core::CCharString& out, char* text)
{
    const std::unique_ptr<char[]> owned(text);
    if (text)
        out.Append(text);
}

} // namespace

CParamDataToText::CParamDataToText(const char* format, bool useSIPrefixes, const char* textTemplate)
    : m_valueToText(format, useSIPrefixes, "{value}"), m_template(textTemplate)
{
    m_valueToText.GetChangedEvent().AttachListener(&m_forward);
}

CParamDataToText::~CParamDataToText()
{
    // Detached here, while both are alive: m_forward is declared after the converter and so is
    // destroyed before it.
    m_valueToText.GetChangedEvent().RemoveListener(&m_forward);
}

void CParamDataToText::SetTemplate(const char* textTemplate)
{
    if (m_template == (textTemplate ? textTemplate : ""))
        return;
    m_template = textTemplate;
    m_changedEvent.Notify();
}

char* CParamDataToText::Format(const TIConstCaptureObject<double, IConstParamInfo>& param, char*& text) const
{
    Core::CCharString out;
    const char* cursor = m_template.GetString();
    for (;;)
    {
        const char* open = std::strchr(cursor, '{');
        if (!open)
            break;
        out.AppendChars(cursor, static_cast<int>(open - cursor));
        // Tested before looking for a closing brace, so "{{min}" comes out as the plain text
        // "{min}", while "{{{min}" gives one brace followed by the number.
        if (open[1] == '{')
        {
            out.Append("{");
            cursor = open + 2;
            continue;
        }
        // The token runs to the first closing brace, whatever lies between: "{a {min}" is a single
        // unknown token and is copied unchanged.
        const char* close = std::strchr(open + 1, '}');
        if (!close)
        {
            // The text before the brace is already in the output, so the final Append continues
            // from the brace itself.
            cursor = open;
            break;
        }
        AppendToken(out, open, static_cast<int>(close - open + 1), param);
        cursor = close + 1;
    }
    out.Append(cursor);
    text = out.Duplicate();
    return text;
}

void CParamDataToText::AppendToken(Core::CCharString& out, const char* token, int length,
                                   const TIConstCaptureObject<double, IConstParamInfo>& param) const
{
    const IConstParamInfo& info = param.GetInfo();
    if (IsToken(token, length, "{value}"))
        m_valueToText.FormatValueWithPrefix(out, param.GetValue());
    else if (IsToken(token, length, "{unit}"))
        out.Append(info.GetUnit());
    else if (IsToken(token, length, "{min}"))
        m_valueToText.FormatValueWithPrefix(out, info.GetMin());
    else if (IsToken(token, length, "{max}"))
        m_valueToText.FormatValueWithPrefix(out, info.GetMax());
    else if (IsToken(token, length, "{default}"))
        m_valueToText.FormatValueWithPrefix(out, info.GetDefault());
    else if (IsToken(token, length, "{comment}"))
        out.Append(info.GetDescription());
    else if (IsToken(token, length, "{name}"))
        out.Append(info.GetName());
    else if (IsToken(token, length, "{display_name}"))
    {
        const Runtime::IClonableNamedObjectsFactory* metadata = info.GetObjectsFactory();
        IConstCaptureString* displayName =
            metadata ? Runtime::CreateNamedObject<IConstCaptureString>(*metadata, "display_name") : nullptr;
        // An existing object without a value adds nothing; the fallback to the name is for a
        // missing object only.
        if (displayName)
        {
            if (const char* value = displayName->GetValue())
                out.Append(value);
            // Released after the append, because the value is read through the object.
            Runtime::ReleaseNamedObject(*metadata, displayName);
        }
        else
            out.Append(info.GetName());
    }
    else if (IsToken(token, length, "{text_value}"))
    {
        char* text = nullptr;
        AppendOwned(out, info.GetValueToText().ValueToText(text, param.GetValue()));
    }
    else if (IsToken(token, length, "{as_string}"))
        AppendOwned(out, param.GetValueAsText());
    else
        out.AppendChars(token, length);
}

} // namespace Orrin::DataModel::Objects
