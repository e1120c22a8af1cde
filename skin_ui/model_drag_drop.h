// Drag and drop of skin model objects. A widget element that names
// "drag_source_ids" gets a drag source whose data are those objects, one that
// names "drop_target_ids" a drop target that loads dropped data and files into
// its objects. Both are edit gestures of the skin while a drag is under way.
// The objects are looked up when the model links (the connect commands);
// everything here belongs to the skin model and dies with it. Main thread
// only.
#pragma once

#include <functional>
#include <utility>

#include <string>
#include <utility>
#include <vector>

#include "actions/gui/object_file_loader.h"
#include "core/command.h"
#include "datamodel/wrappers/connect_command.h"
#include "core/events/arg_event_provider.h"
#include "core/events/notify.h"
#include "datamodel/objects/capture.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/string_list.h"
#include "core/graphics_2d.h"
#include "gui/drag_drop_source_base.h"
#include "gui/drag_drop_target_base.h"

namespace Orrin::GUI {
class CWidget;
class IWidgetBase;
} // namespace Orrin::GUI

namespace Orrin::AppEngine {

class CSkinUIElementsHandler;
class ISkinModel;

// A drag of the widget is one edit gesture, from the start of the drag to
// its end (at once when nothing may be done with the data).
class CModelDragSourceCapture : public GUI::CDragDropSourceBase, public Core::CCapture, public Core::IDisconnect
{
public:
    // Copy and move unless the element says otherwise.
    CModelDragSourceCapture() { SetAllowedOperations(GUI::kDragDropCopy | GUI::kDragDropMove); }

    int32_t OnDragStart(const Core::C2DPoint& point, const GUI::IMouseEvent& event) override;
    void OnDragEnd(int32_t operation) override;

    // The widget that holds the source; Disconnect takes it back.
    void SetWidget(GUI::IWidgetBase* widget) { m_widget = widget; }
    void Disconnect() override;

    double GetDraggingValue() const { return IsDragging() ? 1.0 : 0.0; }
    double GetOperationValue() const { return GetDragOperation(); }

private:
    GUI::IWidgetBase* m_widget = nullptr;
};

// A drag over the widget is one edit gesture while the target accepts it.
class CModelDropTargetCapture : public Core::CCapture, public GUI::CDragDropTargetBase, public Core::IDisconnect
{
public:
    int32_t OnDragEnter(System::IClipboard& clipboard, const GUI::IMouseEvent& event, int32_t allowed) override;
    int32_t OnDragOver(System::IClipboard& clipboard, const GUI::IMouseEvent& event, int32_t allowed) override;
    void OnDragLeave() override;
    int32_t OnDrop(System::IClipboard& clipboard, const GUI::IMouseEvent& event, int32_t allowed) override;

    // AddReceiver, remembering the receiver for the choice at the drop.
    bool AddModelReceiver(GUI::IClipboardDataReceiver* receiver, int32_t effects);

    void SetWidget(GUI::IWidgetBase* widget) { m_widget = widget; }
    void Disconnect() override;

    double GetDroppingValue() const { return IsDragOver() ? 1.0 : 0.0; }
    double GetOperationValue() const { return GetDropOperation(); }

private:
    GUI::IWidgetBase* m_widget = nullptr;
    std::vector<std::pair<GUI::IClipboardDataReceiver*, int32_t>> m_receivers;
};

// The ";" lists of an attribute, read in parallel: empty items keep their
// place, an empty text has none.
std::vector<std::string> SplitItems(const char* text, char separator);

// The objects a drag source or drop target took by identifier, each with how
// it is handed over: cut, each is handed null; linked again, what its
// identifier finds now.
class CTransferLinks
{
public:
    using CSet = std::function<void(Runtime::IDynamicObject*)>;

    void Add(const char* identifier, CSet set) { m_links.emplace_back(identifier, std::move(set)); }
    void Cut();
    void Relink(const IConstAppObjectsDictionary& objects);

private:
    std::vector<std::pair<std::string, CSet>> m_links;
};

// Connects a drag source to the objects it carries, when the model links; a
// second link hands the same carriers what the identifiers find then.
class CDragSourcesConnect : public ILinkCommand
{
public:
    // Resets a source object after it was moved away.
    class CCleanupCb : public Core::ICommand
    {
    public:
        CCleanupCb(Runtime::IDynamicObject* object, ISkinModel* model) : m_object(object), m_model(model) {}
        void Execute() override;
        void SetObject(Runtime::IDynamicObject* object) { m_object = object; }

    private:
        Runtime::IDynamicObject* m_object;
        ISkinModel* m_model;
    };

    CDragSourcesConnect(const char* identifiers, const char* applicativeTypes, const char* context,
                        CModelDragSourceCapture* source, CSkinUIElementsHandler* handler, GUI::IWidgetBase* widget,
                        bool resetOnMove);
    bool Execute() override;
    const void* GetLinkTarget() const override { return this; }
    void Unlink() override { m_links.Cut(); }

private:
    std::string m_identifiers;
    std::string m_applicativeTypes;
    std::string m_context;
    CModelDragSourceCapture* m_source;
    CSkinUIElementsHandler* m_handler;
    GUI::IWidgetBase* m_widget;
    bool m_resetOnMove;
    const IConstAppObjectsDictionary* m_objects;
    CTransferLinks m_links;
    bool m_made = false;
};

// Connects a drop target to the objects it fills, when the model links; a
// second link hands the same receivers what the identifiers find then.
class CDropTargetsConnect : public ILinkCommand
{
public:
    struct SLists
    {
        std::string identifiers;
        std::string fileTypes;
        std::string applicativeTypes;
        std::string context;
        std::string fileNameStringIds;
        std::string filePathStringIds;
        std::string rootPaths;
    };

    CDropTargetsConnect(SLists lists, CModelDropTargetCapture* target, CSkinUIElementsHandler* handler,
                        GUI::IWidgetBase* widget);
    bool Execute() override;
    const void* GetLinkTarget() const override { return this; }
    void Unlink() override { m_links.Cut(); }

private:
    SLists m_lists;
    CModelDropTargetCapture* m_target;
    CSkinUIElementsHandler* m_handler;
    GUI::IWidgetBase* m_widget;
    const IConstAppObjectsDictionary* m_objects;
    CTransferLinks m_links;
    bool m_made = false;
};

// Loads a dropped file into one model object, and reports its path and name
// in two strings. A file inside one of the root folders is loaded and
// reported relative to that root; the read itself always goes to the file
// under the root, never to a relative path against the working directory.
class CObjectFileDataReceiver : public GUI::IClipboardDataReceiver, public Core::IDisconnect
{
public:
    CObjectFileDataReceiver(const char* applicativeType, const char* context);

    GUI::CTypeNamesIterator* GetDataTypes() override;
    // A file whose extension (with "*" before it) is one item of the file
    // types; every file when they are empty or an item is "*.*".
    bool CanLoadData(System::IClipboard& clipboard) override;
    // False, with the object and the strings untouched, when the file does
    // not load.
    bool LoadData(System::IClipboard& clipboard) override;
    void Disconnect() override;

    GUIActions::CObjectFileLoader& GetLoader() { return m_loader; }
    void SetFileTypes(const char* types) { m_fileTypes = types != nullptr ? types : ""; }
    // Comma-separated folders; pieces are trimmed, empty ones dropped.
    void SetRootPaths(const char* paths);
    const DataModel::Objects::CStringList& GetRootPaths() const { return m_rootPaths; }
    // Not owned; null for none.
    void SetFileNameString(DataModel::ICaptureString* string) { m_fileName = string; }
    void SetFilePathString(DataModel::ICaptureString* string) { m_filePath = string; }

private:
    GUIActions::CObjectFileLoader m_loader;
    std::string m_fileTypes;
    DataModel::Objects::CStringList m_rootPaths;
    Core::CCharString m_dataType;
    DataModel::ICaptureString* m_fileName = nullptr;
    DataModel::ICaptureString* m_filePath = nullptr;
};

// The drag image of a widget with a native view of its own: the widget drawn
// with its native children.
class CRecursiveWidgetGraphics : public Graphics::I2DGraphics
{
public:
    // Not owned.
    explicit CRecursiveWidgetGraphics(GUI::CWidget& widget) : m_widget(widget) {}

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    // With native children the drawer keeps full opacity (the answer is its
    // own); alone the widget's opacity is multiplied in, and the answer is false.
    bool SetOpacity(double opacity) override;
    Core::TArgEventProvider<const Core::C2DRectangle&>& GetInvalidateEventProvider() override { return m_invalidate; }
    bool IsTransparent() override;
    void ExcludeOpaqueArea(Graphics::IDrawSurface& surface, const Core::C2DPoint& position,
                           const Core::C2DRectangle& area) override;
    // The native widget draws at its view's own scale.
    void SetRenderingScale(double) override {}
    Core::C2DSize GetSize() const override;
    Core::IEventProvider& GetSizeChangedEventProvider() override;
    void SetSize(const Core::C2DSize& size) override;

private:
    GUI::CWidget& m_widget;
    Core::TArgEventProvider<const Core::C2DRectangle&> m_invalidate;
};

} // namespace Orrin::AppEngine
