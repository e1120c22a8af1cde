// Drag and drop: typed data moved between widgets, and between the plug-in
// and other applications, through the same clipboard interface as copy and
// paste. A source offers data through providers, a target accepts it through
// receivers; the platform layer finds them under the mouse and calls them
// through the list and dispatch functions below.
#pragma once

#include <cstdint>
#include <vector>

#include "core/containers/vector_views.h"
#include "core/geometry.h"
#include "core/system/clipboard.h"

namespace Orrin::Graphics {
class I2DGraphics;
}

namespace Orrin::GUI {

class IMouseEvent;

// Single operations and masks of them; 0 is none.
enum DragDropOperation : int32_t
{
    kDragDropNone = 0,
    kDragDropCopy = 1,
    kDragDropMove = 2,
    kDragDropLink = 4,
};

using CTypeNamesIterator = Containers::IConstValueIterator<const char*>;

// Writes data of its types to a clipboard.
class IClipboardDataProvider
{
public:
    // A new iterator the caller deletes.
    virtual CTypeNamesIterator* GetDataTypes() = 0;
    virtual bool SaveDataForType(System::IClipboard& clipboard, const char* type) = 0;
    virtual ~IClipboardDataProvider() = default;
};

// Reads data of its types from a clipboard.
class IClipboardDataReceiver
{
public:
    // A new iterator the caller deletes.
    virtual CTypeNamesIterator* GetDataTypes() = 0;
    virtual bool CanLoadData(System::IClipboard& clipboard) = 0;
    // True when it took the data.
    virtual bool LoadData(System::IClipboard& clipboard) = 0;
    virtual ~IClipboardDataReceiver() = default;
};

class IDragDropSource : public IClipboardDataProvider
{
public:
    virtual bool CanStartDrag(const Core::C2DPoint& point) = 0;
    virtual Graphics::I2DGraphics* GetDragImage() = 0;
    // The image's top-left corner in the coordinates of the view the drag
    // starts in.
    virtual Core::C2DPoint GetDragImagePosition() = 0;
    virtual bool HasDataForType(const char* type) = 0;
    // The operations allowed for this drag.
    virtual int32_t OnDragStart(const Core::C2DPoint& point, const IMouseEvent& event) = 0;
    virtual int32_t SetDragOperation(int32_t operation) = 0;
    virtual void OnDragEnd(int32_t operation) = 0;
};

// `clipboard` holds the dragged data, `event` answers the modifiers of the
// drag, `allowed` is the mask the source allows.
class IDragDropTarget
{
public:
    virtual bool CanAcceptDrop(const Core::C2DPoint& point) = 0;
    // A new iterator the caller deletes.
    virtual CTypeNamesIterator* GetDataTypes() = 0;
    virtual int32_t OnDragEnter(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed) = 0;
    virtual int32_t OnDragOver(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed) = 0;
    virtual void OnDragLeave() = 0;
    // 0 refuses the drop.
    virtual int32_t PrepareDrop(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed) = 0;
    // The operation performed; 0 when nobody took the data.
    virtual int32_t OnDrop(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed) = 0;
    virtual ~IDragDropTarget() = default;
};

using CDragSources = std::vector<IDragDropSource*>;
using CDropTargets = std::vector<IDragDropTarget*>;

// Null is not added; false when absent.
bool AddDragSource(CDragSources& list, IDragDropSource* source);
bool RemoveDragSource(CDragSources& list, IDragDropSource* source);
bool AddDropTarget(CDropTargets& list, IDragDropTarget* target);
bool RemoveDropTarget(CDropTargets& list, IDragDropTarget* target);
// The first in list order that answers yes for the point, or null.
IDragDropSource* FindDragSource(const CDragSources& list, const Core::C2DPoint& point);
IDragDropTarget* FindDropTarget(const CDropTargets& list, const Core::C2DPoint& point);

// Tracking of the target under a drag: `current` is the tracker's target
// (null at first). Entering another target makes the previous one leave; a
// null target answers 0 (and is then current: nothing is over a target).
int32_t DispatchDragEnter(IDragDropTarget*& current, IDragDropTarget* target, System::IClipboard& clipboard,
                          const IMouseEvent& event, int32_t allowed);
int32_t DispatchDragOver(IDragDropTarget*& current, IDragDropTarget* target, System::IClipboard& clipboard,
                         const IMouseEvent& event, int32_t allowed);
void DispatchDragLeave(IDragDropTarget*& current);
// A refusal (0) forgets the current target.
int32_t DispatchPrepareDrop(IDragDropTarget*& current, IDragDropTarget* target, System::IClipboard& clipboard,
                            const IMouseEvent& event, int32_t allowed);
// The current target is forgotten after the drop.
int32_t DispatchDrop(IDragDropTarget*& current, IDragDropTarget* target, System::IClipboard& clipboard,
                     const IMouseEvent& event, int32_t allowed);

} // namespace Orrin::GUI
