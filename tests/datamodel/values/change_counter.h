// Test support: counts the notifications of an event provider while it lives,
// and owns the new[] texts converters hand out.
#pragma once

#include <memory>
#include <string>

#include "core/command.h"
#include "core/events/notify.h"

namespace Orrin::Testing {

class CChangeCounter
{
public:
    explicit CChangeCounter(Core::IEventProvider& event) : m_event(event) { m_event.AttachListener(&m_listener); }
    ~CChangeCounter() { m_event.RemoveListener(&m_listener); }
    CChangeCounter(const CChangeCounter&) = delete;
    CChangeCounter& operator=(const CChangeCounter&) = delete;

    int count = 0;

private:
    void OnChanged() { ++count; }

    Core::IEventProvider& m_event;
    Core::TCommandListener<Core::TCommand<CChangeCounter>> m_listener{&CChangeCounter::OnChanged, this};
};

// Runs a converter's ValueToText and takes the text over.
template <typename Converter>
std::string ShowValue(const Converter& converter, double value)
{
    char* text = nullptr;
    converter.ValueToText(text, value);
    const std::unique_ptr<char[]> owned(text);
    return text ? std::string(text) : std::string("<null>");
}

} // namespace Orrin::Testing
