// The editor of a hosted VST 2 plug-in that has one. The editor window opens
// it in a native view, gives it idle time every 50 ms and follows its size,
// which the adapter learns from the plug-in's rectangle, or, once the plug-in
// shows that it sizes its window itself, from its size requests.
//
// Main thread only: the plug-in's size requests arrive through the host
// callback on the thread that runs its editor.
#pragma once

#include "audio/plugin/plugin_editor.h"
#include "core/events/event_provider.h"
#include "core/geometry.h"
#include "platform/vst2/vst2_interface.h"

namespace Orrin::Audio::VSTHost {

class CVSTEditorAdapter : public Plugin::IPluginEditor
{
public:
    // Closed, 0 x 0, polling the rectangle. The plug-in is not owned.
    explicit CVSTEditorAdapter(AEffect* plugin);
    CVSTEditorAdapter(const CVSTEditorAdapter&) = delete;
    CVSTEditorAdapter& operator=(const CVSTEditorAdapter&) = delete;
    // Closes the editor when it is open.
    ~CVSTEditorAdapter() override;

    Core::C2DSize GetSize() const override { return m_size; }
    Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeChangedEvent; }

    // Closes a view that is open, then opens the plug-in's view in the
    // parent; true whatever the plug-in answers. A null parent opens
    // nothing and answers false.
    bool Open(void* nativeParentView) override;
    // effEditClose when open; the size becomes 0 x 0.
    void Close() override;
    // The editor cannot be zoomed.
    bool SetZoomFactor(double factor) override;
    // The plug-in's idle time (effIdle, then effEditIdle), and its rectangle
    // while the plug-in does not size its window itself.
    void Idle() override;

    // Widths and heights below 0 count as 0. Raises the size-changed event
    // when the size changes.
    void SetSize(const Core::C2DSize& size);
    // Once the plug-in sizes its window itself, Idle stops asking for its
    // rectangle.
    void SetPluginResizes(bool resizes) { m_pollSize = !resizes; }

    bool IsOpen() const { return m_parentView != nullptr; }

private:
    // effEditGetRect; the size follows when the plug-in gives a rectangle.
    void TakeRect();

    bool m_pollSize = true;
    AEffect* m_plugin;
    Core::CEventProvider m_sizeChangedEvent;
    Core::C2DSize m_size;
    void* m_parentView = nullptr;
};

} // namespace Orrin::Audio::VSTHost
