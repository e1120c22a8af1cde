// Test support: records, by name and in order, the notifications of the event
// providers it watches while it lives.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/events/notify.h"
#include "tests/datamodel/objects/proxy_test_support.h"

namespace Orrin::Testing {

class CEventRecorder
{
public:
    CEventRecorder() = default;
    CEventRecorder(const CEventRecorder&) = delete;
    CEventRecorder& operator=(const CEventRecorder&) = delete;
    ~CEventRecorder()
    {
        for (auto& [event, listener] : m_listeners)
            event->RemoveListener(listener.get());
    }

    void Watch(Core::IEventProvider& event, const char* name)
    {
        m_listeners.emplace_back(&event, std::make_unique<CActionListener>([this, name] { seen.push_back(name); }));
        event.AttachListener(m_listeners.back().second.get());
    }

    std::vector<std::string> seen;

private:
    std::vector<std::pair<Core::IEventProvider*, std::unique_ptr<CActionListener>>> m_listeners;
};

// The events a curve or surface viewer raises for its widget.
template <typename Viewer>
void WatchViewer(CEventRecorder& recorder, Viewer& viewer)
{
    recorder.Watch(viewer.GetUpdateEvent(), "update");
    recorder.Watch(viewer.GetConfigChangedEvent(), "config");
    recorder.Watch(viewer.GetZoomChangedEvent(), "zoom");
    recorder.Watch(viewer.GetBeginCaptureEvent(), "begin");
    recorder.Watch(viewer.GetEndCaptureEvent(), "end");
}

} // namespace Orrin::Testing
