// Shows a parameter through a text template that may name any piece of its
// data. Tokens:
//   {value} {min} {max} {default}  the number, with this object's settings
//   {unit} {name} {comment}         the info's texts
//   {display_name}                  the metadata string "display_name", else the name
//   {text_value}                    the value through the info's own converter
//   {as_string}                     the parameter's GetValueAsText
// "{{" gives one "{"; any other token stays as written, braces included, and
// a "{" without a later "}" leaves the rest of the template as it is.
//
// The number settings (format, significant digits, prefixes, trailing zeros,
// blank after the number) are those of the embedded converter, reached with
// GetValueToText; changing them or the template raises the changed event.
// Lives on the thread that owns the model.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/param_value_to_text.h"

namespace Orrin::DataModel::Objects {

class CParamDataToText
{
public:
    CParamDataToText(const char* format = "%.1f", bool useSIPrefixes = false, const char* textTemplate = "{value}");
    CParamDataToText(const CParamDataToText&) = delete;
    CParamDataToText& operator=(const CParamDataToText&) = delete;
    virtual ~CParamDataToText();

    // Stores a new[] text in `text` (the caller frees it with delete[]) and
    // returns it.
    virtual char* Format(const TIConstCaptureObject<double, IConstParamInfo>& param, char*& text) const;

    // Every token a template may hold, as the skin reference lists them.
    static constexpr const char* kTokens[] = {"{value}",   "{unit}",         "{min}",        "{max}",
                                              "{default}", "{name}",         "{comment}",    "{display_name}",
                                              "{text_value}", "{as_string}"};

    void SetTemplate(const char* textTemplate);
    const char* GetTemplate() const { return m_template; }

    CParamValueToText& GetValueToText() { return m_valueToText; }
    const CParamValueToText& GetValueToText() const { return m_valueToText; }
    Core::IEventProvider& GetChangedEvent() const { return m_changedEvent; }

private:
    void OnValueToTextChanged() { m_changedEvent.Notify(); }
    void AppendToken(Core::CCharString& out, const char* token, int length,
                     const TIConstCaptureObject<double, IConstParamInfo>& param) const;

    CParamValueToText m_valueToText;
    Core::TCommandListener<Core::TCommand<CParamDataToText>> m_forward{&CParamDataToText::OnValueToTextChanged, this};
    Core::CCharString m_template;
    mutable Core::CEventProvider m_changedEvent;
};

} // namespace Orrin::DataModel::Objects
