// Tool tips of a native widget or of light widgets inside it, through the
// platform's tool-tip rectangles. Texts are read from their values when the
// tip is about to show, so they are always current.
#pragma once

#include <memory>
#include <vector>

#include "core/command.h"
#include "core/events/notify.h"
#include "core/ownership.h"
#include "graphics/font.h"
#include "gui/system_object.h"
#include "platform/cocoa/ns_geometry.h"
#include "platform/objc/runtime.h"

namespace Orrin::GUI {
class ILightWidget;
class IWidget;
} // namespace Orrin::GUI

namespace Orrin::GUI::Widgets {

class CTooltipBase : public IChildCreate, public ISystemObjectDestroy
{
public:
    using TextValue = Core::TIConstValue<const char*>;
    static constexpr const char* kOwnerClassName = "CTooltipBase_COSXTooltipOwner";
    static constexpr const char* kCallbackVariable = "m_CallbackDataMember";

    // One rectangle of the tip: a light widget's visible part, or the whole
    // owner when it has no widget.
    class TTArea : public Core::TOwnership<TextValue>
    {
    public:
        TTArea(ILightWidget* widget, TextValue* text, bool owned, CTooltipBase* tooltip);
        ~TTArea() override;
        TTArea(const TTArea&) = delete;
        TTArea& operator=(const TTArea&) = delete;

        ILightWidget* GetWidget() const { return m_widget; }
        void Connect();
        // With release, the text is let go as well (deleted when owned).
        void Disconnect(bool release);
        // Registers the rectangle the area covers now, in place of the old one.
        void Update();
        // The text for a request at the point of the view; nil outside the
        // area or while it is hidden.
        id RequestText(id view, NSPoint point);

    private:
        id HostView() const;
        void RemoveTag();

        ILightWidget* m_widget;
        Core::TCommandListener<Core::TCommand<TTArea>> m_updateCommand;
        NSInteger m_tag = -1;
        id m_ownerObject = nil;
        CTooltipBase* m_tooltip;
        bool m_connected = false;
    };

    // The tip style has no effect on this platform.
    CTooltipBase(TextValue* defaultText, int tipStyle, bool owned);
    ~CTooltipBase() override;
    CTooltipBase(const CTooltipBase&) = delete;
    CTooltipBase& operator=(const CTooltipBase&) = delete;

    bool CreateIn(IWidgetBase* parent) override;
    bool Create(IWidget* parent) override;
    bool CreateInWindow(IWindow* window) override;
    void Destroy() override;

    bool AddArea(ILightWidget& widget, TextValue* text, bool owned);

    IWidget* GetOwner() const { return m_owner; }

private:
    friend class TTArea;

    bool HasAreaFor(const ILightWidget* widget) const;
    void Attach(IWidget* owner);
    // Keeps the string handed to the platform alive until the next request.
    id StoreLastText(const char* text);

    Core::TOwnership<TextValue> m_defaultText;
    Graphics::CFont m_font;
    id m_lastText = nil;
    IWidget* m_owner = nullptr;
    std::vector<std::unique_ptr<TTArea>> m_areas;
};

} // namespace Orrin::GUI::Widgets
