// The common part of the objects a 3D viewer draws: visibility, opacity, a
// translation, and children that it owns and draws after itself. A change of
// the object, of its data or of a visible child raises the changed event,
// which climbs the tree to the viewer; an invisible object reports nothing
// but a change of its visibility or of its position. Main thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "core/files/message_log.h"
#include "graphics/opengl/3d_object.h"

namespace Orrin::GUI::OpenGL {

class C3DObjectBase : public I3DObject
{
public:
    C3DObjectBase() = default;
    C3DObjectBase(const C3DObjectBase&) = delete;
    C3DObjectBase& operator=(const C3DObjectBase&) = delete;
    // Stops hearing each child, then deletes it.
    ~C3DObjectBase() override;

    void SetVisible(bool visible) override;
    bool IsVisible() const override { return m_visible; }
    // Limited to 0..1; NaN is refused.
    void SetOpacity(float opacity) override;
    float GetOpacity() const override { return m_opacity; }
    void SetPosition(const S3DPoint& position) override;
    const S3DPoint& GetPosition() const { return m_position; }
    void Render() override;
    // Takes over the child.
    void AddChild(I3DObject* child, I3DObject* before) override;
    // Gives the child back to the caller.
    bool RemoveChild(I3DObject* child) override;
    Core::IEventProvider& GetChangedEventProvider() override { return m_changedEvent; }

    size_t GetChildCount() const { return m_children.size(); }
    I3DObject* GetChild(size_t index) const { return m_children[index]; }

    // Raises the changed event while the object is visible.
    void NotifyChanged();

    // Where the object reports, once, a count it had to cap. Not owned; may
    // be null; must outlive the object.
    void SetMessageLog(Core::IMessageLog* log) { m_log = log; }

protected:
    // The object's own content, in the unit cube, after the translation.
    virtual void DrawObject() = 0;
    // Logs the warning the first time only.
    void WarnOnce(const char* text);

private:
    using CChangedListener = Core::TCommandListener<Core::TCommand<C3DObjectBase>>;

    CChangedListener m_changedCommand{&C3DObjectBase::NotifyChanged, this};
    float m_opacity = 1.0f;
    bool m_visible = true;
    S3DPoint m_position;
    Core::CEventProvider m_changedEvent;
    std::vector<I3DObject*> m_children;
    Core::IMessageLog* m_log = nullptr;
    bool m_warned = false;
};

} // namespace Orrin::GUI::OpenGL
