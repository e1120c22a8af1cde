// Test double of a thread-safe capture-object factory: any thread may write
// it; the value is guarded by a mutex, events fire on the writer's thread
// after the mutex is released, the factory's value-changed event on every
// write. It counts the copies it hands out, can announce a change without
// making one, and can run a hook right after it made a copy.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

#include "core/events/mt_event_provider.h"
#include "core/events/value_factory.h"
#include "core/text/string_functions.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/capture_object_factory.h"

namespace Orrin::Testing {

template <typename T, typename IInfo, typename CInfo>
class TFakeCaptureObjectFactory : public DataModel::TICaptureObjectFactory<T, IInfo>
{
    using Equals = typename DataModel::CaptureDetail::TKind<T>::Equals;

public:
    using Copy = typename Core::TValueCopy<T>::Type;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }

    Copy CreateValue() const override
    {
        Copy copy;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            copy = m_value.CreateValue();
        }
        ++copies;
        if (afterCopy)
            std::exchange(afterCopy, nullptr)();
        return copy;
    }

    void SetValue(T value) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_value.SetValue(value);
        }
        m_valueChangedEvent.Notify();
    }

    const IInfo& GetInfo() const override { return m_info; }
    const DataModel::IConstObjectInfo& GetObjectInfo() const override { return m_info; }
    char* GetValueAsText() const override
    {
        if constexpr (std::is_same_v<T, const char*>)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return Core::DuplicateString(m_value.GetHeldValue().GetValue());
        }
        else
            return Core::DuplicateString(m_info.GetName());
    }
    // Texts take the text; the other kinds ignore it and announce nothing.
    void SetValueFromText(const char* text) override
    {
        if constexpr (std::is_same_v<T, const char*>)
            SetValue(text);
    }

    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override { return m_capturing.load(); }
    void BeginCapture() override
    {
        if (!m_capturing.exchange(true))
            m_beginCaptureEvent.Notify();
    }
    void EndCapture() override
    {
        if (m_capturing.exchange(false))
            m_endCaptureEvent.Notify();
    }

    // Fires value-changed without touching the value.
    void Announce() { m_valueChangedEvent.Notify(); }

    CInfo& GetWritableInfo() { return m_info; }

    mutable std::atomic<int> copies{0};
    // Run once, on the reading thread, after the next copy was made.
    mutable std::function<void()> afterCopy;

private:
    mutable std::mutex m_mutex;
    Core::TValueFactory<T, Core::CEventProvider, Equals> m_value;
    CInfo m_info;
    mutable System::CMTEventProvider m_valueChangedEvent;
    mutable System::CMTEventProvider m_beginCaptureEvent;
    mutable System::CMTEventProvider m_endCaptureEvent;
    std::atomic<bool> m_capturing{false};
};

} // namespace Orrin::Testing
