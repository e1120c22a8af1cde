// A plain captured text for widget captions: no info, no lock, no equality
// test. Every SetValue raises value-changed, equal text or not, so a caption
// redraws whenever it is written.
#pragma once

#include "core/text/char_string.h"
#include "core/events/event_provider.h"
#include "datamodel/objects/capture.h"
#include "datamodel/objects/capture_object.h"

namespace Orrin::DataModel {

class CCaptureText : public virtual TICaptureValue<const char*>, public Core::CCapture
{
public:
    // The text is copied; null gives "".
    explicit CCaptureText(const char* text = nullptr) : m_text(text) {}

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    // Never null.
    const char* GetValue() const override { return m_text.GetString(); }
    // Copies the text (null empties it) and raises value-changed every time.
    void SetValue(const char* text) override;

private:
    Core::CCharString m_text;
    mutable Core::CEventProvider m_valueChangedEvent;
};

} // namespace Orrin::DataModel
