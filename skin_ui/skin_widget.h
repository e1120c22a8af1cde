// What the elements handler may ask of the widget that shows a skin: the
// skin widget of a plug-in or dialog, or a sub-skin inside another skin.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/graphics_2d.h"

namespace Orrin::DataModel::Objects {
class IConstAction;
} // namespace Orrin::DataModel::Objects

namespace Orrin::GUI {
class ILightWidget;
class IWidget;
} // namespace Orrin::GUI

namespace Orrin::AppEngine {

class ISkinUI;

class ISkinWidget
{
public:
    // Null for a widget that has no native view of its own.
    virtual GUI::IWidget* GetWidget() = 0;
    virtual GUI::ILightWidget* GetRootLightWidget() = 0;
    virtual void SetAuthor(const char* text) = 0;
    virtual void SetComment(const char* text) = 0;
    virtual void SetName(const char* text) = 0;
    virtual void SetLanguageVersion(const char* text) = 0;
    virtual void SetEngineVersion(const char* text) = 0;
    virtual void SetShowInfo(bool show) = 0;
    virtual void SetShowWarnings(bool show) = 0;
    virtual void SetShowMessages(bool show) = 0;
    virtual void SetLogFilePath(const char* path) = 0;
    virtual ISkinUI& GetSkinUI() = 0;
    virtual const ISkinUI& GetSkinUIConst() const = 0;
    virtual void SetRefreshPriority(int priority) = 0;
    virtual bool IsOpen() const = 0;
    virtual Core::IEventProvider& GetOpenEvents() = 0;
    // Takes over the graphics.
    virtual void SetBackgroundGraphics(Graphics::I2DGraphics* graphics) = 0;
    virtual void SetWindowOpacity(double opacity) = 0;
    virtual double GetWindowOpacity() const = 0;
    // The previous command is deleted when it was owned and is not the new one.
    virtual void SetRightClickCommand(Core::ICommand* command, bool owned) = 0;
    // Not owned; null clears.
    virtual void SetRightClickAction(DataModel::Objects::IConstAction* action) = 0;
    // The skin's own, else the fallback; may be null.
    virtual Core::ICommand* GetRightClickCommand() const = 0;
    virtual ~ISkinWidget() = default;

    virtual Core::IEventProvider& GetWindowOpacityEvents() = 0;
};

} // namespace Orrin::AppEngine
