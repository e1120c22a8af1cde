/*
 * Forms one node of a tree of drawable objects, passing changes up and drawing down. Each node
 * listens to its children's changed events and raises its own through NotifyChanged, which drops
 * them while the node is hidden. Render nests the matrices, so a child's position is relative to
 * its parent's.
 */
#include "widgets/opengl/3d_object_base.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace Orrin::GUI::OpenGL {

C3DObjectBase::~C3DObjectBase()
{
    // All listeners go before any child is deleted, so no event raised during a deletion reaches
    // this object.
    for (I3DObject* child : m_children)
        child->GetChangedEventProvider().RemoveListener(&m_changedCommand);
    for (I3DObject* child : m_children)
        delete child;
}

void C3DObjectBase::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    // Raised directly, since NotifyChanged would swallow the news of hiding.
    m_changedEvent.Notify();
}

void C3DObjectBase::SetOpacity(float opacity)
{
    // std::clamp would let NaN through.
    if (std::isnan(opacity))
        return;
    const float clamped = std::clamp(opacity, 0.0f, 1.0f);
    if (clamped == m_opacity)
        return;
    m_opacity = clamped;
    NotifyChanged();
}

void C3DObjectBase::SetPosition(const S3DPoint& position)
{
    m_position = position;
    // Also while hidden: a parent that shows the object again draws it
    // where it now is.
    m_changedEvent.Notify();
}

void C3DObjectBase::Render()
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(m_position.x, m_position.y, m_position.z);
    DrawObject();
    for (I3DObject* child : m_children)
        if (child->IsVisible())
            child->Render();
    glPopMatrix();
}

void C3DObjectBase::AddChild(I3DObject* child, I3DObject* before)
{
    if (child == nullptr)
        return;
    child->GetChangedEventProvider().AddListener(&m_changedCommand);
    const auto at = std::find(m_children.begin(), m_children.end(), before);
    // A `before` that is not among the children gives end(), so the new child is appended, as with
    // null.
    m_children.insert(before != nullptr ? at : m_children.end(), child);
    m_changedEvent.Notify();
}

bool C3DObjectBase::RemoveChild(I3DObject* child)
{
    const auto at = std::find(m_children.begin(), m_children.end(), child);
    if (child == nullptr || at == m_children.end())
        return false;
    child->GetChangedEventProvider().RemoveListener(&m_changedCommand);
    m_children.erase(at);
    m_changedEvent.Notify();
    return true;
}

void C3DObjectBase::NotifyChanged()
{
    if (m_visible)
        m_changedEvent.Notify();
}

void C3DObjectBase::WarnOnce(const char* text)
{
    if (m_warned)
        return;
    m_warned = true;
    if (m_log != nullptr)
        m_log->LogMessage(Core::IMessageLog::kWarning, text, 0);
}

} // namespace Orrin::GUI::OpenGL
