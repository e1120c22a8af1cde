// The drag and drop bridge of a native widget's view: it registers the drop
// targets' types with the view, turns a left press followed by a drag into a
// dragging session fed by the pressed source's data providers, and turns the
// view's dragging-destination messages into calls on the target under the
// mouse.
//
// The session's objects (the dragging source and the data provider, classes
// made at run time) may outlive the source they serve and the bridge itself:
// the session keeps them until it ends and the pasteboard until it is
// cleared. The bridge keeps a list of those still alive and cuts their links
// when their source is removed or the bridge goes; a cut object does nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry.h"
#include "gui/drag_drop.h"
#include "platform/cocoa/ns_dragging.h"

namespace Orrin::Graphics {
class I2DGraphics;
}

namespace Orrin::GUI::Private {

class CDragDropBridge
{
public:
    CDragDropBridge() = default;
    ~CDragDropBridge();
    CDragDropBridge(const CDragDropBridge&) = delete;
    CDragDropBridge& operator=(const CDragDropBridge&) = delete;

    // Not retained; registers the targets' types with a new view.
    void SetView(id view);
    id GetView() const { return m_view; }
    void RegisterDraggedTypes();

    bool AddDragSource(IDragDropSource* source);
    // Also disarms the source and cuts the links of its session objects.
    bool RemoveDragSource(IDragDropSource* source);
    bool AddDropTarget(IDragDropTarget* target);
    bool RemoveDropTarget(IDragDropTarget* target);

    // Arms the source under a left press; true when one was found.
    bool OnMouseDown(const IMouseEvent& event);
    // A left release disarms it.
    void ForgetPress() { m_pendingSource = nullptr; }
    // True when a dragging session started: the drag moved past 2 pixels
    // from the press and the armed source allowed an operation.
    bool OnMouseDrag(const IMouseEvent& event);

    // The view class's dragging-destination methods.
    NSDragOperation DraggingEntered(id view, SEL selector, id info);
    NSDragOperation DraggingUpdated(id view, SEL selector, id info);
    void DraggingExited(id view, SEL selector, id info);
    BOOL PrepareForDragOperation(id view, SEL selector, id info);
    BOOL PerformDragOperation(id view, SEL selector, id info);

    IDragDropSource* GetPendingSource() const { return m_pendingSource; }
    IDragDropTarget* GetCurrentTarget() const { return m_currentTarget; }

    // For the session objects.
    void OnSessionEnded(NSDragOperation operation);
    void ForgetSessionObject(id object);

private:
    enum EDestinationMessage
    {
        kEntered,
        kUpdated,
        kPrepare,
        kPerform,
    };
    int32_t Dispatch(EDestinationMessage message, id view, id info, IDragDropTarget* target);
    void CutLinks(IDragDropSource* source);

    CDragSources m_sources;
    CDropTargets m_targets;
    id m_view = nil;
    IDragDropTarget* m_currentTarget = nullptr;
    IDragDropSource* m_pendingSource = nullptr;
    Core::C2DPoint m_pressPoint;
    // Live dragging-source and data-provider objects of this bridge's
    // sessions, not retained: each leaves the list when it is freed.
    std::vector<id> m_sessionObjects;
};

// The image drawn into a new 32-bit bitmap of its size, given to the
// dragging item with its frame at the position (top-left, in the view).
void SetDraggingImage(id draggingItem, Graphics::I2DGraphics& image, const Core::C2DPoint& position, id view);

// The conversions between the framework's operations and the native ones.
// The mask a destination is offered, as allowed operations.
int32_t AllowedOperationsFromNativeMask(NSDragOperation mask);
// A target's effect, as a destination's answer.
NSDragOperation NativeOperationFromEffect(int32_t effect);
// A source's allowed operations, as the session's mask.
NSDragOperation NativeMaskFromAllowedOperations(int32_t allowed);
// The operation a session ended with, as an effect.
int32_t EffectFromNativeOperation(NSDragOperation operation);

} // namespace Orrin::GUI::Private
