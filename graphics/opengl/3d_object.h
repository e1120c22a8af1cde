// An object drawn in a 3D viewer. Objects form trees: a parent refers to its
// children without owning them (whoever made the objects owns them), draws
// them after itself and reports their changes as its own while it is
// visible, so that a change anywhere in a visible tree reaches the viewer.
#pragma once

#include "core/events/event_provider.h"

namespace Orrin::GUI::OpenGL {

struct S3DPoint
{
    float x = 0;
    float y = 0;
    float z = 0;
};

class I3DObject
{
public:
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    // 0 to 1.
    virtual void SetOpacity(float opacity) = 0;
    virtual float GetOpacity() const = 0;
    virtual void SetPosition(const S3DPoint& position) = 0;
    // Draws the object moved to its position, then its visible children in
    // order, inside a pushed model-view matrix: depth first, each object
    // before its children.
    virtual void Render() = 0;
    // Before `before`, or at the end when `before` is null or not a child.
    virtual void AddChild(I3DObject* child, I3DObject* before) = 0;
    // Lets the child go without deleting it; false when it is not a child.
    virtual bool RemoveChild(I3DObject* child) = 0;
    virtual Core::IEventProvider& GetChangedEventProvider() = 0;
    virtual ~I3DObject() = default;
};

} // namespace Orrin::GUI::OpenGL
