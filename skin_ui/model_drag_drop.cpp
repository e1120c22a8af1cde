/*
 * Connects a skin's model objects to drag and drop on a widget. The first run of a connect command
 * splits its ";" lists, looks up the named objects, gives the drag source a provider or the drop
 * target receivers for each, and adds that source or target to the widget. Each object pointer
 * handed out is also recorded as a link, so that Cut can take it back and a later run of the
 * command can look it up again. During a drag, the source and target classes hold a capture around
 * the base class's work. Dropped files are filtered by extension and loaded into the object.
 */
#include "skin_ui/model_drag_drop.h"

#include <memory>

#include "actions/gui/object_data_provider.h"
#include "actions/gui/object_data_receiver.h"
#include "actions/gui/type_name_iterator.h"
#include "core/files/file_path.h"
#include "core/ownership.h"
#include "core/serialization/value_serializable.h"
#include "datamodel/values/object_metadata.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "graphics/drawing_helpers.h"
#include "gui/macos/clipboard_text.h"
#include "gui/macos/widget.h"
#include "gui/macos/widget_iterator.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/skin_ui_elements_handler.h"

namespace Orrin::AppEngine {
namespace {

// A handler without a log drops the message, so callers also report the failure through their
// return value.
void LogError(CSkinUIElementsHandler& handler, const std::string& text)
{
    if (Core::IMessageLog* log = handler.GetModelFactory().GetLog())
        log->LogMessage(Core::IMessageLog::kError, text.c_str(), 0);
}

// The item at `index`, null past the end of the list.
const char* ItemAt(const std::vector<std::string>& items, size_t index)
{
    // The pointer leads into the list's own string and holds only while the list is unchanged.
    // Null means the list is too short, while a blank item gives "".
    return index < items.size() ? items[index].c_str() : nullptr;
}

bool HasMember(Runtime::IDynamicObject& object, const char* guid)
{
    return object.GetConstMember(guid) != nullptr;
}

// The object named by a drag or drop list, if it offers the interface the
// transfer needs; the refusal is logged with the role it was meant to play.
Runtime::IDynamicObject* FindTransferObject(CSkinUIElementsHandler& handler, CAppObjectsDictionary& objects,
                                            const char* identifier, const char* guid, const char* refusal)
{
    // An unknown name and an object without the interface both come back as null, but only the
    // second is logged here.
    Runtime::IDynamicObject* object = FindTypedObject<Runtime::IDynamicObject>(objects, identifier, true);
    if (object != nullptr && !HasMember(*object, guid)) {
        LogError(handler, std::string(identifier) + refusal);
        return nullptr;
    }
    return object;
}

// Cuts white space at both ends and keeps it inside: in " /a b " the first kept index is 1 and the
// last 4, so four characters, "/a b", remain. Text of nothing but white space gives "".
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// From the last "." of the file name, the dot included; "" without one.
std::string FileExtension(const char* path)
{
    const std::string text(path);
    const size_t slash = text.rfind('/');
    // A dot before the last slash belongs to a directory: "/a.b/file" has its dot at 2 and its
    // last slash at 4, so it has no extension. "x.tar.gz" gives ".gz", and ".profile" is returned
    // whole.
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return text.substr(dot);
}

} // namespace

// Blank items are kept, because the lists are matched by position: "a;;b" gives "a", "" and "b",
// so "b" stays at index 2. Empty text gives no items, not one blank item.
std::vector<std::string> SplitItems(const char* text, char separator)
{
    std::vector<std::string> items;
    if (Core::IsEmptyString(text))
        return items;
    const std::string all(text);
    size_t start = 0;
    for (;;) {
        const size_t end = all.find(separator, start);
        items.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return items;
        // After a trailing separator this equals the text's length, where substr is still valid
        // and yields the last, blank item: "a;" gives "a" and "".
        start = end + 1;
    }
}

// ---------------------------------------------------------------------------

int32_t CModelDragSourceCapture::OnDragStart(const Core::C2DPoint& point, const GUI::IMouseEvent& event)
{
    // The capture is opened before the base class starts the drag. If no operation is allowed it
    // is closed again at once; otherwise it stays open until OnDragEnd.
    BeginCapture();
    const int32_t allowed = CDragDropSourceBase::OnDragStart(point, event);
    if (allowed == GUI::kDragDropNone)
        EndCapture();
    return allowed;
}

void CModelDragSourceCapture::OnDragEnd(int32_t operation)
{
    // The base class finishes the drag while the capture is still open, so its work for the
    // operation belongs to the same capture.
    CDragDropSourceBase::OnDragEnd(operation);
    EndCapture();
}

void CModelDragSourceCapture::Disconnect()
{
    // The widget is set only after it accepted this source, so a source that was never added is
    // not removed. Clearing the pointer makes a second call do nothing.
    if (m_widget != nullptr)
        m_widget->RemoveDragSource(this);
    m_widget = nullptr;
}

int32_t CModelDropTargetCapture::OnDragEnter(System::IClipboard& clipboard, const GUI::IMouseEvent& event,
                                             int32_t allowed)
{
    BeginCapture();
    return CDragDropTargetBase::OnDragEnter(clipboard, event, allowed);
}

int32_t CModelDropTargetCapture::OnDragOver(System::IClipboard& clipboard, const GUI::IMouseEvent& event,
                                            int32_t allowed)
{
    // Runs for every move over the target, so begin and end calls do not pair up one to one. A
    // move that finds no operation closes the capture, and the next one over the target opens it
    // again.
    BeginCapture();
    const int32_t operation = CDragDropTargetBase::OnDragOver(clipboard, event, allowed);
    if (operation == GUI::kDragDropNone)
        EndCapture();
    return operation;
}

void CModelDropTargetCapture::OnDragLeave()
{
    CDragDropTargetBase::OnDragLeave();
    EndCapture();
}

int32_t CModelDropTargetCapture::OnDrop(System::IClipboard& clipboard, const GUI::IMouseEvent& event,
                                        int32_t allowed)
{
    BeginCapture();
    // The drop takes the operation the drag was offered over the target: one
    // the accepting receivers take, not merely one the source allows. A
    // move that only a copy receiver takes would read as a move when
    // "<id>.dropped" fires.
    int32_t accepted = GUI::kDragDropNone;
    // The effects of the receivers that can read this clipboard are combined, then masked by what
    // the source allows. With copy and move allowed but only a file receiver accepting, the base
    // class is offered copy alone.
    for (const auto& [receiver, effects] : m_receivers)
        if (receiver->CanLoadData(clipboard))
            accepted |= effects;
    const int32_t operation = CDragDropTargetBase::OnDrop(clipboard, event, allowed & accepted);
    EndCapture();
    return operation;
}

bool CModelDropTargetCapture::AddModelReceiver(GUI::IClipboardDataReceiver* receiver, int32_t effects)
{
    // OnDrop needs each receiver's effects to work out the operation, so they are kept here as
    // well as passed to the base class.
    if (receiver != nullptr)
        m_receivers.emplace_back(receiver, effects);
    return AddReceiver(receiver, effects);
}

void CModelDropTargetCapture::Disconnect()
{
    if (m_widget != nullptr)
        m_widget->RemoveDropTarget(this);
    m_widget = nullptr;
}

// ---------------------------------------------------------------------------

void CTransferLinks::Cut()
{
    // Each setter gets null, so the providers, receivers and cleanup commands let go of their
    // objects. The identifiers stay in the links for a later Relink.
    for (const auto& [identifier, set] : m_links)
        set(nullptr);
}

void CTransferLinks::Relink(const IConstAppObjectsDictionary& objects)
{
    // Objects are found again by name, as the instance may have changed since the link was made.
    // One identifier can have several links, for example a provider and a cleanup command, and
    // each is set.
    for (const auto& [identifier, set] : m_links)
        set(objects.FindObject(identifier.c_str()));
}

void CDragSourcesConnect::CCleanupCb::Execute()
{
    // Null after the links were cut; the command then has nothing to reset.
    if (m_object == nullptr)
        return;
    // The reset is held in one capture where the object offers that interface; an object without
    // it is reset directly.
    auto* capture = static_cast<Core::ICapture*>(m_object->GetMember(Runtime::GetInterfaceGUID<Core::ICapture>()));
    if (capture != nullptr)
        capture->BeginCapture();
    // The model's timers and triggers must not see the reset.
    const bool enabled = m_model != nullptr && m_model->IsEnabled();
    // Only a model that was enabled is switched off and on again, so one that was already disabled
    // stays disabled.
    if (enabled)
        m_model->Enable(false);
    DataModel::ResetObjectToDefault(*m_object);
    if (enabled)
        m_model->Enable(true);
    if (capture != nullptr)
        capture->EndCapture();
}

CDragSourcesConnect::CDragSourcesConnect(const char* identifiers, const char* applicativeTypes, const char* context,
                                         CModelDragSourceCapture* source, CSkinUIElementsHandler* handler,
                                         GUI::IWidgetBase* widget, bool resetOnMove)
    : m_identifiers(Core::NonNullString(identifiers)), m_applicativeTypes(Core::NonNullString(applicativeTypes)),
      m_context(Core::NonNullString(context)), m_source(source), m_handler(handler), m_widget(widget),
      m_resetOnMove(resetOnMove), m_objects(handler->GetModelFactory().GetLookUpDictionary())
{
}

bool CDragSourcesConnect::Execute()
{
    // A later run makes no new providers and adds nothing to the widget. It uses only the
    // dictionary pointer taken in the constructor, not the handler.
    if (m_made) {
        if (m_objects != nullptr)
            m_links.Relink(*m_objects);
        return true;
    }
    // Set before the work, so a first run that fails is not repeated: the next run only relinks
    // what was linked and returns true.
    m_made = true;
    const std::vector<std::string> identifiers = SplitItems(m_identifiers.c_str(), ';');
    const std::vector<std::string> types = SplitItems(m_applicativeTypes.c_str(), ';');
    bool any = false;
    // A list such as ";" splits into two blank items, so testing for an empty list would not be
    // enough.
    for (const std::string& identifier : identifiers)
        any = any || !identifier.empty();
    if (!any) {
        LogError(*m_handler, "drag_source_ids string is empty");
        return false;
    }
    ISkinModel* model = m_handler->GetSkinUI() != nullptr ? &m_handler->GetSkinUI()->GetSkinModel() : nullptr;
    CAppObjectsDictionary* objects = m_handler->GetModelFactory().GetLookUpDictionary();
    if (model == nullptr || objects == nullptr)
        return false;
    bool result = true;
    for (size_t i = 0; i < identifiers.size(); ++i) {
        const char* identifier = identifiers[i].c_str();
        // A blank item is skipped without closing the gap, so with the types "x;;z" the "b" of
        // "a;;b" still takes "z".
        if (*identifier == '\0')
            continue;
        Runtime::IDynamicObject* object =
            FindTransferObject(*m_handler, *objects, identifier, Runtime::GetInterfaceGUID<Serialization::IValueSerialize>(),
                               ": cannot use as drag source, object is not serializable.");
        // One unusable object makes the result false, but the rest are still connected.
        if (object == nullptr) {
            result = false;
            continue;
        }
        auto* provider = new CObjectDataProvider(ItemAt(types, i), m_context.c_str());
        model->AddDisconnect(provider, 1);
        provider->SetObject(object);
        // The link holds a plain pointer to the provider, which must therefore live as long as the
        // links are used.
        m_links.Add(identifier, [provider](Runtime::IDynamicObject* found) {
            if (found != nullptr)
                provider->SetObject(found);
            else
                provider->ClearObject();
        });
        // Each data type travels once: a second object of the same type would
        // silently not be carried.
        if (!m_source->AddDataProvider(provider)) {
            LogError(*m_handler, std::string(identifier) +
                                     ": cannot use as drag source, its data type is already carried by another object.");
            result = false;
        }
        if (m_resetOnMove) {
            auto* cleanup = new CCleanupCb(object, model);
            m_links.Add(identifier, [cleanup](Runtime::IDynamicObject* found) { cleanup->SetObject(found); });
            model->AddOwnedObject(new CoreUtilities::TDestroyAdapter<Core::ICommand>(cleanup));
            m_source->AddMoveCommand(cleanup);
        }
    }
    // The source is added even if some objects were refused, so the others can still be dragged
    // while the command returns false. The widget is remembered only on success, because
    // Disconnect removes the source from it.
    const bool added = m_widget->AddDragSource(m_source);
    if (added)
        m_source->SetWidget(m_widget);
    return added && result;
}

// ---------------------------------------------------------------------------

CDropTargetsConnect::CDropTargetsConnect(SLists lists, CModelDropTargetCapture* target,
                                         CSkinUIElementsHandler* handler, GUI::IWidgetBase* widget)
    : m_lists(std::move(lists)), m_target(target), m_handler(handler), m_widget(widget),
      m_objects(handler->GetModelFactory().GetLookUpDictionary())
{
}

bool CDropTargetsConnect::Execute()
{
    if (m_made) {
        if (m_objects != nullptr)
            m_links.Relink(*m_objects);
        return true;
    }
    m_made = true;
    // The lists run side by side: item i of each one describes identifier i. A shorter list simply
    // has no value for the later objects.
    const std::vector<std::string> identifiers = SplitItems(m_lists.identifiers.c_str(), ';');
    const std::vector<std::string> types = SplitItems(m_lists.applicativeTypes.c_str(), ';');
    const std::vector<std::string> fileTypes = SplitItems(m_lists.fileTypes.c_str(), ';');
    const std::vector<std::string> nameIds = SplitItems(m_lists.fileNameStringIds.c_str(), ';');
    const std::vector<std::string> pathIds = SplitItems(m_lists.filePathStringIds.c_str(), ';');
    const std::vector<std::string> roots = SplitItems(m_lists.rootPaths.c_str(), ';');
    ISkinModel* model = m_handler->GetSkinUI() != nullptr ? &m_handler->GetSkinUI()->GetSkinModel() : nullptr;
    CAppObjectsDictionary* objects = m_handler->GetModelFactory().GetLookUpDictionary();
    if (model == nullptr || objects == nullptr)
        return false;
    const char* context = m_lists.context.c_str();

    bool result = true;
    for (size_t i = 0; i < identifiers.size(); ++i) {
        const char* identifier = identifiers[i].c_str();
        if (*identifier == '\0')
            continue;
        Runtime::IDynamicObject* object = FindTransferObject(
            *m_handler, *objects, identifier, Runtime::GetInterfaceGUID<Serialization::IValueDeSerialize>(),
            ": cannot use as drop target, object is not deserializable.");
        if (object == nullptr) {
            result = false;
            continue;
        }
        const char* type = ItemAt(types, i);
        // In this mode the object takes the file alone and gets no receiver for object data. With
        // another type it gets the object data receiver, plus a file receiver if its file types
        // are not blank.
        const bool filePathMode = type != nullptr && std::string(type) == GUIActions::kFilePathApplicativeType;
        auto* alive = FindTypedObject<DataModel::ICaptureParam>(*objects, "alive", false);

        if (!filePathMode) {
            auto* receiver = new GUIActions::CObjectDataReceiver(type, context);
            model->AddDisconnect(receiver, 1);
            receiver->SetObject(object);
            receiver->SetAliveParam(alive);
            m_links.Add(identifier, [receiver](Runtime::IDynamicObject* found) {
                if (found != nullptr)
                    receiver->SetObject(found);
                else
                    receiver->ClearObject();
            });
            // The call stands before "&& result" on purpose: the other way round, an earlier
            // failure would keep this receiver from being added.
            result = m_target->AddModelReceiver(receiver, GUI::kDragDropCopy | GUI::kDragDropMove) && result;
        }

        const char* fileType = ItemAt(fileTypes, i);
        if ((fileType != nullptr && *fileType != '\0') || filePathMode) {
            auto* receiver = new CObjectFileDataReceiver(type, context);
            model->AddDisconnect(receiver, 1);
            receiver->GetLoader().SetObject(object);
            receiver->GetLoader().SetAliveParam(alive);
            m_links.Add(identifier,
                        [receiver](Runtime::IDynamicObject* found) { receiver->GetLoader().SetObject(found); });
            receiver->SetFileTypes(fileType);
            // A blank id means that no string is wanted and is not a failure. An id that names no
            // such string makes the result false, but the file receiver is still added and works
            // without it.
            const auto findString = [&](const char* stringId) -> DataModel::ICaptureString* {
                if (stringId == nullptr || *stringId == '\0')
                    return nullptr;
                auto* string = FindTypedObject<DataModel::ICaptureString>(*objects, stringId, true);
                if (string == nullptr)
                    result = false;
                return string;
            };
            receiver->SetFileNameString(findString(ItemAt(nameIds, i)));
            receiver->SetFilePathString(findString(ItemAt(pathIds, i)));
            // A relink delivers a plain dynamic object, so the string interface has to be asked
            // for here. The lambda is copied into the links because they outlive this pass of the
            // loop.
            const auto asString = [](Runtime::IDynamicObject* found) {
                return found != nullptr ? static_cast<DataModel::ICaptureString*>(found->GetMember(
                                              Runtime::GetInterfaceGUID<DataModel::ICaptureString>()))
                                        : nullptr;
            };
            // Linked even when the string was not found above, so a later relink can supply it.
            if (const char* nameId = ItemAt(nameIds, i); nameId != nullptr && *nameId != '\0')
                m_links.Add(nameId, [receiver, asString](Runtime::IDynamicObject* found) {
                    receiver->SetFileNameString(asString(found));
                });
            if (const char* pathId = ItemAt(pathIds, i); pathId != nullptr && *pathId != '\0')
                m_links.Add(pathId, [receiver, asString](Runtime::IDynamicObject* found) {
                    receiver->SetFilePathString(asString(found));
                });
            // Two separators are nested: ";" divides the objects and "," the roots of one object,
            // so "/a,/b;/c" gives the first object two roots and the second one.
            receiver->SetRootPaths(ItemAt(roots, i));
            // Files are offered as copy only, so a drop that only this receiver accepts is never
            // reported as a move.
            result = m_target->AddModelReceiver(receiver, GUI::kDragDropCopy) && result;
        }
    }
    const bool added = m_widget->AddDropTarget(m_target);
    if (added)
        m_target->SetWidget(m_widget);
    return added && result;
}

// ---------------------------------------------------------------------------

CObjectFileDataReceiver::CObjectFileDataReceiver(const char* applicativeType, const char* context)
    : m_loader(applicativeType, context), m_dataType(System::GetFileURLPasteboardType())
{
}

GUI::CTypeNamesIterator* CObjectFileDataReceiver::GetDataTypes()
{
    return new GUIActions::CSingleTypeNameIterator(m_dataType);
}

void CObjectFileDataReceiver::SetRootPaths(const char* paths)
{
    // A new list replaces the old one, and an empty one leaves no roots, so files are then loaded
    // by their full path.
    m_rootPaths.clear();
    for (const std::string& piece : SplitItems(paths, ',')) {
        System::CFilePath root(Trim(piece).c_str());
        root.Normalize();
        // A piece with an empty normalised form is dropped unless it was written as "/", which is
        // stored as that root.
        if (!root.IsEmpty() || Trim(piece) == "/")
            m_rootPaths.emplace_back(root.IsEmpty() ? "/" : root.GetString());
    }
}

bool CObjectFileDataReceiver::CanLoadData(System::IClipboard& clipboard)
{
    if (!System::ClipboardHasFile(clipboard))
        return false;
    // Without patterns every file is accepted, and its path is not even read.
    const std::vector<std::string> patterns = SplitItems(m_fileTypes.c_str(), ',');
    if (patterns.empty())
        return true;
    char* path = nullptr;
    if (!System::ClipboardGetFile(clipboard, path))
        return false;
    // The path comes back as an array that this function must free, on every way out.
    const std::unique_ptr<char[]> owned(path);
    // Patterns are compared as whole strings, case and spaces included: "/a/pic.png" becomes
    // "*.png" and matches only that or "*.*". A file without an extension becomes "*".
    const std::string wanted = "*" + FileExtension(path);
    for (const std::string& pattern : patterns)
        if (pattern == "*.*" || pattern == wanted)
            return true;
    return false;
}

bool CObjectFileDataReceiver::LoadData(System::IClipboard& clipboard)
{
    char* text = nullptr;
    if (!System::ClipboardGetFile(clipboard, text) || text == nullptr)
        return false;
    const std::unique_ptr<char[]> owned(text);
    System::CFilePath full(text);
    full.Normalize();

    Core::CCharString relative(full.GetString());
    // The search also cuts the matching root off its argument: with the root "/data",
    // "/data/img/a.png" leaves "img/a.png" in `relative`. A negative result means that no root
    // matches.
    const int root = DataModel::Objects::FindStringInList(m_rootPaths, relative);
    bool loaded = false;
    if (root >= 0) {
        // Handed on in its relative form, read where it really is.
        System::CFilePath file(relative.GetString());
        file.MakeAbsolute(DataModel::Objects::GetStringListItem(m_rootPaths, root));
        loaded = m_loader.LoadFile(relative.GetString(), file.GetString());
    }
    // Reached when no root matches or when loading by the relative form failed; the full path is
    // then tried.
    if (!loaded)
        loaded = m_loader.LoadFile(full.GetString());
    if (!loaded)
        return false;
    // The strings change only after a successful load, so a failed drop leaves the old path and
    // name in place.
    if (m_filePath != nullptr)
        m_filePath->SetValue(root >= 0 ? relative.GetString() : full.GetString());
    if (m_fileName != nullptr) {
        const std::unique_ptr<char[]> name(full.GetFileNameWithoutExtension());
        m_fileName->SetValue(name ? name.get() : "");
    }
    return true;
}

// Drops the pointers to the model's object and strings, so that none is used after they are gone.
// LoadData skips a null string.
void CObjectFileDataReceiver::Disconnect()
{
    m_loader.ClearObject();
    m_fileName = nullptr;
    m_filePath = nullptr;
}

// ---------------------------------------------------------------------------

void CRecursiveWidgetGraphics::Draw(Graphics::IDrawSurface& surface)
{
    // The drawer is asked for on each call and not kept, since the widget may have none; then
    // nothing is drawn and no point is hit.
    if (Graphics::I2DDrawer* drawer = m_widget.GetRecursiveDrawer())
        drawer->Draw(surface);
}

bool CRecursiveWidgetGraphics::HitTest(const Core::C2DPoint& point)
{
    Graphics::I2DDrawer* drawer = m_widget.GetRecursiveDrawer();
    return drawer != nullptr && drawer->HitTest(point);
}

bool CRecursiveWidgetGraphics::SetOpacity(double opacity)
{
    Graphics::I2DDrawer* drawer = m_widget.GetRecursiveDrawer();
    if (drawer == nullptr)
        return false;
    GUI::CWidgetIterator children(&m_widget, false);
    children.First();
    if (!children.IsEnd())
        return drawer->SetOpacity(1.0);
    // Without children the widget's own opacity is multiplied in: 0.5 asked for on a widget at 0.8
    // gives the drawer 0.4.
    drawer->SetOpacity(opacity * m_widget.GetOpacity());
    return false;
}

bool CRecursiveWidgetGraphics::IsTransparent()
{
    return m_widget.IsTransparent();
}

void CRecursiveWidgetGraphics::ExcludeOpaqueArea(Graphics::IDrawSurface& surface, const Core::C2DPoint& position,
                                                 const Core::C2DRectangle& area)
{
    if (m_widget.IsTransparent())
        return;
    // Only the part of the widget inside the area counts: a 100 by 50 widget at (10, 10) and a 60
    // by 40 area at (0, 0) share 50 by 30. Without an overlap the surface is left alone.
    const Core::C2DRectangle covered = Core::C2DRectangle(position, m_widget.GetSize()).Intersect(area);
    if (covered.size.width > 0 && covered.size.height > 0)
        Graphics::ClipToRectFlipped(surface, covered);
}

Core::C2DSize CRecursiveWidgetGraphics::GetSize() const
{
    return m_widget.GetSize();
}

Core::IEventProvider& CRecursiveWidgetGraphics::GetSizeChangedEventProvider()
{
    return m_widget.GetSizeChangedEventProvider();
}

void CRecursiveWidgetGraphics::SetSize(const Core::C2DSize& size)
{
    // This resizes the real widget, not just its picture, so its size listeners are the ones that
    // hear of it.
    m_widget.SetSize(size);
}

} // namespace Orrin::AppEngine
