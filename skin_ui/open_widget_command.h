// The deferred openings of a skin: a native widget, window, tooltip or pop-up
// menu is built while the skin is read but gets its native object only when
// the open list that holds its command runs. The parent kind (a light widget,
// a native widget or a window) chooses how the object is created.
#pragma once

#include "gui/creatable_widget.h"
#include "gui/light_widget.h"
#include "gui/system_object.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "skin_ui/skin_ui.h"

namespace OpenCommandDetail {

inline bool CreateIn(Orrin::GUI::IChildCreate& object, Orrin::GUI::ILightWidget* parent)
{
    return object.CreateIn(parent);
}
inline bool CreateIn(Orrin::GUI::IChildCreate& object, Orrin::GUI::IWidget* parent)
{
    return object.Create(parent);
}
inline bool CreateIn(Orrin::GUI::IChildCreate& object, Orrin::GUI::IWindow* parent)
{
    return object.CreateInWindow(parent);
}

} // namespace OpenCommandDetail

// Creates the widget in its parent, then stacks its view right above the
// widget opened before it at the same level (at the back when it is the
// first), so a level's views keep the order of the skin file. None of the
// pointers is owned.
template <typename Parent>
class TOpenWidgetCommand : public Orrin::AppEngine::COpenCommand
{
public:
    TOpenWidgetCommand(Orrin::GUI::ICreatableWidget* widget, Parent* parent, Orrin::GUI::IWidget* previousSibling)
        : m_widget(widget), m_parent(parent), m_previousSibling(previousSibling)
    {
    }
    bool Execute() override
    {
        const bool ok = OpenCommandDetail::CreateIn(*m_widget, m_parent);
        // Stacked whatever the creation said: a view that exists already
        // still takes its place.
        if (m_previousSibling != nullptr)
            m_widget->PlaceAbove(m_previousSibling);
        else
            m_widget->SendToBack();
        return ok;
    }

    Orrin::GUI::ICreatableWidget* GetWidget() const { return m_widget; }
    Parent* GetParent() const { return m_parent; }
    Orrin::GUI::IWidget* GetPreviousSibling() const { return m_previousSibling; }

private:
    Orrin::GUI::ICreatableWidget* m_widget;
    Parent* m_parent;
    Orrin::GUI::IWidget* m_previousSibling;
};

// Creates a window, tooltip or pop-up menu for its parent.
template <typename Parent>
class TOpenWindowCommand : public Orrin::AppEngine::COpenCommand
{
public:
    TOpenWindowCommand(Orrin::GUI::IChildCreate* object, Parent* parent) : m_object(object), m_parent(parent) {}
    bool Execute() override { return OpenCommandDetail::CreateIn(*m_object, m_parent); }

    Orrin::GUI::IChildCreate* GetObject() const { return m_object; }
    Parent* GetParent() const { return m_parent; }

private:
    Orrin::GUI::IChildCreate* m_object;
    Parent* m_parent;
};
