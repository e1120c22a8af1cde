// The editor view of a plug-in as a host of plug-ins opens it in a window of
// its own, and the editor of the plug-in's own skin GUI that a format shell
// opens in the host's window. Editor operations run on the main thread only.
#pragma once

#include "audio/plugin/plugin_gui.h"
#include "core/size_2d.h"

namespace Orrin::Audio::Plugin {

class IPluginEditor : public virtual Graphics::IConst2DSize
{
public:
    // Closes the editor first.
    ~IPluginEditor() override = default;
    // Closes a previous view, then opens the plug-in's view inside the
    // native parent view; true on success.
    virtual bool Open(void* nativeParentView) = 0;
    // The size becomes 0 x 0.
    virtual void Close() = 0;
    // True when the editor applies the factor.
    virtual bool SetZoomFactor(double factor) = 0;
    // Called periodically while the view is open.
    virtual void Idle() = 0;
};

// Forwards to the skin GUI, which owns it.
class CPluginEditor : public IPluginEditor
{
public:
    // Not owned.
    explicit CPluginEditor(IPluginGUI* gui) : m_gui(gui) {}
    Core::C2DSize GetSize() const override { return m_gui->GetSize(); }
    Core::IEventProvider& GetSizeChangedEventProvider() override { return m_gui->GetSizeChangedEventProvider(); }
    // Opens the GUI, then shows it; the result of opening.
    bool Open(void* nativeParentView) override;
    void Close() override { m_gui->Close(); }
    bool SetZoomFactor(double factor) override { return m_gui->SetScaleFactor(factor); }
    void Idle() override {}

private:
    IPluginGUI* m_gui;
};

} // namespace Orrin::Audio::Plugin
