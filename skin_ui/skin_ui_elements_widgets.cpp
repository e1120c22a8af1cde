// Where a widget of the skin lives, the attributes every widget shares, the
// objects through which the skin follows and drives a widget's state, the
// element images with their masks, and the deferred openings of native
// widgets and windows.
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/containers/named_attribute_functions.h"
#include "core/ownership.h"
#include "core/text/char_string.h"
#include "core/text/string_functions.h"
#include "datamodel/values/param_value_to_text.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/skin_model.h"
#include "graphics/bitmap_conversions.h"
#include "graphics/graphic_resources_manager_base.h"
#include "graphics/image_file_loading.h"
#include "graphics/shared_image_resource.h"
#include "gui/cursor.h"
#include "gui/layout/layout_cell.h"
#include "gui/layout/light_widget_layout_cell.h"
#include "gui/layout/widget_layout_cell.h"
#include "gui/light_widget.h"
#include "gui/macos/light_widget_adapter.h"
#include "gui/macos/text_edit_box_base.h"
#include "gui/macos/widget.h"
#include "gui/native_conversions.h"
#include "gui/resources_manager.h"
#include "skin/skin_parser.h"
#include "skin_ui/function_property.h"
#include "skin_ui/model_drag_drop.h"
#include "skin_ui/open_widget_command.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/skin_ui_elements_handler.h"

namespace Orrin::AppEngine {
namespace {

using Containers::IConstNamedAttributes;

// True for an empty value as well. Many places below test for an empty string instead, and the
// difference matters: drop_target_ids="" still makes a drop target, while drag_source_ids=""
// starts no drag source.
bool IsPresent(const IConstNamedAttributes& attributes, const char* name)
{
    return attributes.GetValue(name) != nullptr;
}

// A parser result: a new[] text.
struct SPath
{
    // Takes over the pointer, which must come from new[] or be null. The text member is public and
    // LoadWidgetImage assigns to it directly, so whoever replaces a non-null text has to delete[]
    // the old one first.
    explicit SPath(char* path) : text(path) {}
    ~SPath() { delete[] text; }
    // A copy would share the pointer, and the second destructor would delete the text again.
    SPath(const SPath&) = delete;
    SPath& operator=(const SPath&) = delete;
    bool IsEmpty() const { return text == nullptr || *text == '\0'; }
    char* text;
};

using CValueConverter = DataModel::DefaultGetValueConverter<double, double, double>;
using CPropertyParam = DataModel::TCaptureValueWrapper<CFunctionProperty, DataModel::Objects::IConstParamInfo,
                                                       DataModel::Objects::CParamInfo, double, double, CValueConverter>;
using CConstPropertyParam =
    DataModel::TConstCaptureValueWrapper<CFunctionProperty, DataModel::Objects::IConstParamInfo,
                                         DataModel::Objects::CParamInfo, double, CValueConverter>;

// The position of a name is the number passed to SetBlendMode, so the order is fixed: "src_over"
// is 2 and "multiply" is 14. The null entry at 13 holds the place of a mode without a name;
// removing it would shift all the modes after it.
const char* const kBlendModes[] = {
    "clear",      "src",        "src_over",  "src_in",     "src_out",     "src_atop",   "dst",       "dst_over",
    "dst_in",     "dst_out",    "dst_atop",  "xor",        "plus",        nullptr,      "multiply",  "screen",
    "overlay",    "darken",     "lighten",   "color_dodge", "color_burn", "hard_light", "soft_light", "difference",
    "exclusion",  "hue",        "saturation", "color",     "value",
};

// The position is the kind passed to CreateSystemCursor, and the same table feeds the attribute's
// description in CreateCursor. Names are compared exactly, including case, so "Ibeam" matches and
// "ibeam" does not.
const char* const kSystemCursors[] = {
    "normal", "hand", "cross", "wait", "up", "size", "size_h", "size_v", "size_up_left", "size_up_right",
    "no",     "working", "Ibeam", "open_hand",
};

// The text from the last "." of a path; empty without one.
const char* Extension(const char* path)
{
    // The dot stays in the result: "knob.png" gives ".png". The result points into the path passed
    // in and lives only as long as that does.
    const char* dot = std::strrchr(path, '.');
    return dot != nullptr ? dot : "";
}

} // namespace

// Searches the table and returns the index, skipping the null entry, which strcmp must not see. A
// null or unknown name gives 2, "src_over", so a typing error in a skin draws normally.
int CSkinUIElementsHandler::BlendModeFromName(const char* text)
{
    if (text != nullptr)
        for (int mode = 0; mode < int(std::size(kBlendModes)); ++mode)
            if (kBlendModes[mode] != nullptr && std::strcmp(kBlendModes[mode], text) == 0)
                return mode;
    return 2;
}

// Returns a new cursor that the caller has to delete, or null to keep the default one. An absent
// or empty attribute gives null silently; an unknown system name or a cursor that cannot be loaded
// gives null with a warning, if there is a log.
GUI::CCursor* CSkinUIElementsHandler::CreateCursor(const CAttributes& attributes)
{
    // The skin reference lists the system cursors from their table.
    static const std::string kCursorType = [] {
        std::string type = "a cursor file, or one of";
        for (size_t kind = 0; kind < std::size(kSystemCursors); ++kind)
            type += std::string(kind == 0 ? " `" : ", `") + "system::" + kSystemCursors[kind] + "`";
        return type;
    }();
    // Noted before the empty test, so the attribute is recorded for elements that do not set it as
    // well. The description is built once and kept in a static string.
    Containers::NoteAttributeRead(attributes, "cursor", kCursorType.c_str(), nullptr);
    if (Core::IsEmptyString(attributes.GetValue("cursor")))
        return nullptr;
    // Resolved as a file: a system name arrives behind the skin's folder.
    SPath path(m_parser != nullptr ? m_parser->GetFilePathAttribute(attributes, "cursor")
                                   : Core::DuplicateString(attributes.GetValue("cursor")));
    if (path.IsEmpty())
        return nullptr;
    std::string message;
    // Searched anywhere in the path and not only at its start, because of the folder in front:
    // "/skin/system::hand" leaves the name "hand", which is kind 1.
    if (const char* system = std::strstr(path.text, "system::")) {
        const char* name = system + std::strlen("system::");
        for (int kind = 0; kind < int(std::size(kSystemCursors)); ++kind)
            if (std::strcmp(kSystemCursors[kind], name) == 0)
                return GUI::CCursor::CreateSystemCursor(kind);
        message = std::string("'") + name + "': unknown system cursor. Using default cursor instead.";
    } else {
        // The handler's own resources come first; the global manager is the fallback when none
        // were given.
        GUI::IResourcesManager& resources = m_resources != nullptr ? *m_resources : GUI::GetResourcesManager();
        if (GUI::CCursor* cursor = resources.GetNamedCursor(path.text))
            return cursor;
        message = std::string("'") + path.text + "': could not load cursor. Using default cursor instead.";
    }
    if (m_log != nullptr)
        m_log->LogMessage(Core::IMessageLog::kWarning, message.c_str(), 0);
    return nullptr;
}

// Sets only the dimensions that the skin names. A value of -1, also the default, keeps the
// widget's present size for that dimension without scaling it: at scale 2, width="100" turns 80 x
// 20 into 200 x 20.
void CSkinUIElementsHandler::ApplySizeAttributes(Graphics::I2DSize& widget, const CAttributes& attributes)
{
    // Skin text: "inf", "nan" or "1e300" must not reach an int.
    const int width = Layout::TruncateToPixels(Containers::GetStrictDoubleAttribute(attributes, "width", -1.0));
    const int height = Layout::TruncateToPixels(Containers::GetStrictDoubleAttribute(attributes, "height", -1.0));
    const double scale = GetPixelScaleFactor();
    Core::C2DSize size = widget.GetSize();
    if (width != -1)
        size.width = Graphics::RoundToPixels(width * scale);
    if (height != -1)
        size.height = Graphics::RoundToPixels(height * scale);
    widget.SetSize(size);
}

// Unlike ApplySizeAttributes, this also scales a dimension that is not given, as a native widget
// starts from an unscaled natural size: at scale 2, width="100" turns 80 x 20 into 200 x 40. A
// second call would scale the natural size again, so call it once for each widget.
void CSkinUIElementsHandler::ApplyNativeSizeAttributes(Graphics::I2DSize& widget, const CAttributes& attributes)
{
    const int width = Layout::TruncateToPixels(Containers::GetStrictDoubleAttribute(attributes, "width", -1.0));
    const int height = Layout::TruncateToPixels(Containers::GetStrictDoubleAttribute(attributes, "height", -1.0));
    const double scale = GetPixelScaleFactor();
    const Core::C2DSize natural = widget.GetSize();
    widget.SetSize(Core::C2DSize(Graphics::RoundToPixels((width != -1 ? width : natural.width) * scale),
                                 Graphics::RoundToPixels((height != -1 ? height : natural.height) * scale)));
}

// Places a widget in one of two ways. Under a light parent in light mode it becomes a light child,
// unless system_widget is true; otherwise a native adapter hosts it. Both ways push a container
// level, also when attributes or layout fail, so the following elements land inside this widget.
bool CSkinUIElementsHandler::AddWidget(GUI::ILightWidget& widget, const CAttributes& attributes, bool interactive,
                                       bool fit, bool naturalWidth, bool naturalHeight, bool registerWidget)
{
    const CContainerLevel level = GetContainerLevel();
    if (level.lightParent != nullptr && IsLightMode() && !Containers::IsAttributeTrue(attributes, "system_widget")) {
        // When buffered is present it alone decides, even with the value false; anti_flicker is
        // read only without it.
        const char* buffering = IsPresent(attributes, "buffered") ? "buffered" : "anti_flicker";
        if (Containers::IsAttributeTrue(attributes, buffering))
            widget.SetBuffered(true);
        if (const char* blend = attributes.GetValue("blend_mode"))
            widget.SetBlendMode(BlendModeFromName(blend));
        const bool published = ApplyCommonWidgetAttributes(widget, attributes, interactive,
                                                           widget.GetRecursiveGraphics());
        const bool cell = CreateLightWidgetLayoutCell(widget, attributes, fit, naturalWidth, naturalHeight) != nullptr;
        // The last light widget of this level gives the position among the siblings. It has to be
        // read before PushContainer below starts a new insertion level.
        level.lightParent->AddChild(&widget, 1, GetInsertionLevel().lastLightWidget);
        if (registerWidget && m_skinUI != nullptr)
            m_skinUI->AddLightWidget(&widget);
        CContainerLevel children = level;
        children.lightParent = &widget;
        CInsertionLevel insertion;
        // A light widget is no native parent: the copied level keeps the same one as before.
        // Native widgets inside it are therefore still ordered after the last native sibling,
        // while the light order starts afresh.
        insertion.lastNativeWidget = GetInsertionLevel().lastNativeWidget;
        PushContainer(children, insertion);
        return published && cell;
    }

    auto* host = new GUI::CLightWidgetAdapter(&widget, registerWidget ? 1 : 0);
    if (m_skinUI != nullptr)
        m_skinUI->AddNativeWidget(host);
    // The host is treated as interactive whatever the caller passed. A plain text hosted this way
    // is mouse sensitive unless the skin says false, whereas as a light child it would need an
    // explicit true.
    const bool applied = ApplyNativeWidgetAttributes(*host, attributes, true);
    const bool placed = AddNativeWidgetToLayout(*host, &widget, attributes, fit, naturalWidth, naturalHeight, true, true);
    return applied && placed;
}

// Settings that only native widgets have, followed by the shared ones. The offscreen type is 1 for
// "card", 0 for "none" and 2 for anything else, including an absent attribute.
bool CSkinUIElementsHandler::ApplyNativeWidgetAttributes(GUI::CWidget& widget, const CAttributes& attributes,
                                                         bool interactive)
{
    widget.SetOffscreenType(Containers::AttributeEquals(attributes, "offscreen_type", "card")   ? 1
                            : Containers::AttributeEquals(attributes, "offscreen_type", "none") ? 0
                                                                                               : 2);
    // Runs after the offscreen type and overrides it: offscreen_type="card" with buffered="false"
    // ends at 0. A value of true, or no attribute, leaves the type as it was.
    for (const char* name : {"anti_flicker", "buffered"})
        if (IsPresent(attributes, name) && !Containers::IsAttributeTrue(attributes, name))
            widget.SetOffscreenType(0);
    // The attribute wins over the skin: any value other than "high" turns priority off, even in a
    // skin whose refresh priority is 2 or more. With neither, the widget keeps its own setting.
    if (const char* priority = attributes.GetValue("redraw_priority"))
        widget.SetRedrawPriority(std::strcmp(priority, "high") == 0);
    else if (m_skinUI != nullptr && m_skinUI->GetRefreshPriority() >= 2)
        widget.SetRedrawPriority(true);
    Graphics::I2DGraphics* dragImage =
        IsPresent(attributes, "drag_source_ids") ? CreateNativeDragImage(widget, attributes) : nullptr;
    return ApplyCommonWidgetAttributes(widget, attributes, interactive, dragImage);
}

// Gives the widget a layout cell, queues its opening and makes it the parent of what follows. The
// order matters: QueueOpenWidget reads the current container level, so after PushContainer the
// widget would be queued as its own child. A missing cell makes the result false but does not stop
// the rest.
bool CSkinUIElementsHandler::AddNativeWidget(GUI::CWidget& widget, const CAttributes& attributes, bool fit,
                                             bool naturalWidth, bool naturalHeight, bool create, bool cellFlag)
{
    const CContainerLevel level = GetContainerLevel();
    GUI::CWidgetLayoutCell* cell = CreateWidgetLayoutCell(widget, attributes, fit, naturalWidth, naturalHeight);
    if (cell != nullptr) {
        cell->SetLightParent(level.lightParent);
        cell->SetCellFlag(cellFlag);
    }
    // A widget that already has a native handle exists on the platform, so it is neither queued
    // nor registered again.
    if (create && widget.GetNativeHandle() == nullptr) {
        QueueOpenWidget(widget);
        if (m_skinUI != nullptr)
            m_skinUI->AddNativeWidget(&widget);
    }
    // Starts from a fresh level and not from a copy, and sets no light parent. Widgets added below
    // therefore get native hosts of their own in AddWidget.
    CContainerLevel children;
    children.window = level.window;
    children.nativeParent = &widget;
    PushContainer(children, CInsertionLevel());
    return cell != nullptr;
}

// Variant for a host around a light widget. It does not register the host with the skin, as
// AddWidget has done so, and it makes the light widget the light parent, so that further light
// children can join the same host.
bool CSkinUIElementsHandler::AddNativeWidgetToLayout(GUI::CWidget& host, GUI::ILightWidget* lightWidget,
                                                     const CAttributes& attributes, bool fit, bool naturalWidth,
                                                     bool naturalHeight, bool queueOpen, bool cellFlag)
{
    const CContainerLevel level = GetContainerLevel();
    GUI::CWidgetLayoutCell* cell = CreateWidgetLayoutCell(host, attributes, fit, naturalWidth, naturalHeight);
    if (cell != nullptr) {
        cell->SetLightParent(level.lightParent);
        cell->SetCellFlag(cellFlag);
    }
    if (queueOpen && host.GetNativeHandle() == nullptr)
        QueueOpenWidget(host);
    CContainerLevel children;
    children.window = level.window;
    children.nativeParent = &host;
    children.lightParent = lightWidget;
    PushContainer(children, CInsertionLevel());
    return cell != nullptr;
}

// Records where to create the widget and leaves the creation to the open list. The nearest parent
// wins: light, then native, then window; with none of them nothing is queued. The command holds
// pointers, so widget and parent must still exist when the list runs. In precompile mode nothing
// opens.
void CSkinUIElementsHandler::QueueOpenWidget(GUI::ICreatableWidget& widget)
{
    if (m_modelFactory.IsPreCompileMode())
        return;
    ISkinWidgetOpenList* list = GetOpenList();
    if (list == nullptr)
        return;
    const CContainerLevel& level = GetContainerLevel();
    // Taken now, while it still names the preceding native widget; once the list runs, the
    // insertion level belongs to some other element.
    GUI::IWidget* sibling = GetInsertionLevel().lastNativeWidget;
    if (level.lightParent != nullptr)
        list->AddCommand(new TOpenWidgetCommand<GUI::ILightWidget>(&widget, level.lightParent, sibling));
    else if (level.nativeParent != nullptr)
        list->AddCommand(new TOpenWidgetCommand<GUI::IWidget>(&widget, level.nativeParent, sibling));
    else if (level.window != nullptr)
        list->AddCommand(new TOpenWidgetCommand<GUI::IWindow>(&widget, level.window, sibling));
}

// Same choice of parent as QueueOpenWidget, but without a sibling, as a window has no place in the
// order of the widgets. AddTooltip opens its tips through this.
void CSkinUIElementsHandler::QueueOpenWindow(GUI::IChildCreate& object)
{
    if (m_modelFactory.IsPreCompileMode())
        return;
    ISkinWidgetOpenList* list = GetOpenList();
    if (list == nullptr)
        return;
    const CContainerLevel& level = GetContainerLevel();
    if (level.lightParent != nullptr)
        list->AddCommand(new TOpenWindowCommand<GUI::ILightWidget>(&object, level.lightParent));
    else if (level.nativeParent != nullptr)
        list->AddCommand(new TOpenWindowCommand<GUI::IWidget>(&object, level.nativeParent));
    else if (level.window != nullptr)
        list->AddCommand(new TOpenWindowCommand<GUI::IWindow>(&object, level.window));
}

// Applies the attributes that light and native widgets share and then publishes the widget's
// state. The order is part of the result: opacity is set before PublishWidgetStateObjects, which
// takes the current opacity as the parameter's default.
bool CSkinUIElementsHandler::ApplyCommonWidgetAttributes(GUI::IWidgetBase& widget, const CAttributes& attributes,
                                                         bool interactive, Graphics::I2DGraphics* dragImage)
{
    // CreateCursor returns an owned object. The unique_ptr deletes it when this statement ends,
    // right after SetCursor.
    if (std::unique_ptr<GUI::CCursor> cursor{CreateCursor(attributes)})
        widget.SetCursor(cursor.get());
    widget.SetVisible(!Containers::IsAttributeFalse(attributes, "visible"));
    // Set only when present, so that a widget type keeps its own default for focus. An empty or
    // unknown value does not count as false and turns the setting on.
    if (IsPresent(attributes, "auto_focus"))
        widget.SetAutoFocus(!Containers::IsAttributeFalse(attributes, "auto_focus"));
    if (IsPresent(attributes, "accept_focus"))
        widget.SetAcceptFocus(!Containers::IsAttributeFalse(attributes, "accept_focus"));
    // The default depends on the use: an interactive widget or one with drag sources takes the
    // mouse unless told false, any other only when told true.
    if (interactive || IsPresent(attributes, "drag_source_ids"))
        widget.SetMouseSensitive(!Containers::IsAttributeFalse(attributes, "mouse_sensitive"));
    else
        widget.SetMouseSensitive(Containers::IsAttributeTrue(attributes, "mouse_sensitive"));
    // Its publication does not count towards the element's result.
    m_modelFactory.ExposeEnabledParam(widget, attributes, nullptr);

    const char* opacityText = attributes.GetValue("opacity");
    if (!Core::IsEmptyString(opacityText)) {
        const bool percent = std::strchr(opacityText, '%') != nullptr;
        // "50%" gives 50 * 0.01 = 0.5, the same as "0.5". Values outside the range are clamped:
        // "150%" gives 1 and "-1" gives 0.
        double opacity = percent ? Containers::GetFloatAttribute(attributes, "opacity", 100.0f) * 0.01
                                 : Containers::GetFloatAttribute(attributes, "opacity", 1.0f);
        // "nan" reads as a number: keep the widget opaque rather than pass it on.
        opacity = std::isnan(opacity) ? 1.0 : std::fmin(std::fmax(opacity, 0.0), 1.0);
        widget.SetOpacity(float(opacity));
    }

    bool result = true;
    if (!Core::IsEmptyString(attributes.GetValue("drag_source_ids")))
        result = ApplyDragSourceAttributes(widget, attributes, dragImage);
    // The call stands to the left of &&, so the drop target is set up even after the drag source
    // has failed. The state objects that follow are published only if both succeeded and there is
    // an id.
    if (IsPresent(attributes, "drop_target_ids"))
        result = ApplyDropTargetAttributes(widget, attributes) && result;
    if (result && !Core::IsEmptyString(attributes.GetValue("id")))
        result = PublishWidgetStateObjects(widget, attributes);
    return result;
}

// Makes the widget a source for drags. The skin receives the capture object, and the link command
// resolves the listed ids later. Without an id the source works but publishes no parameters;
// without a skin there is nothing to attach to, which counts as success.
bool CSkinUIElementsHandler::ApplyDragSourceAttributes(GUI::IWidgetBase& widget, const CAttributes& attributes,
                                                       Graphics::I2DGraphics* dragImage)
{
    if (m_skinUI == nullptr)
        return true;
    ISkinModel& model = m_skinUI->GetSkinModel();
    auto* source = new CModelDragSourceCapture();
    // The model takes the source back from the widget before either goes.
    model.AddDisconnect(source, 1);
    // Without the attribute the source keeps its own operations. With it the mask starts at none
    // and each known word adds a bit, whatever its case: "Copy;move" allows both, and a list
    // without a known word allows nothing.
    if (const char* operations = attributes.GetValue("drag_operations")) {
        int32_t mask = GUI::kDragDropNone;
        for (std::string item : SplitItems(operations, ';')) {
            for (char& c : item)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            mask |= item == "copy" ? GUI::kDragDropCopy
                    : item == "move" ? GUI::kDragDropMove
                    : item == "link" ? GUI::kDragDropLink
                                     : GUI::kDragDropNone;
        }
        source->SetAllowedOperations(mask);
    }
    source->SetDragImage(dragImage);
    m_skinUI->AddCaptureObject(source);
    m_modelFactory.AddLinkCommand(new CDragSourcesConnect(
        attributes.GetValue("drag_source_ids"), attributes.GetValue("drag_applicative_types"),
        attributes.GetValue("drag_context"), source, this, &widget,
        !Containers::IsAttributeFalse(attributes, "reset_drag_source_on_move")));

    if (Core::IsEmptyString(attributes.GetValue("id")))
        return true;
    if (!m_modelFactory.ExposeEnabledParam(*source, attributes, "drag_"))
        return false;
    // Two read-only parameters follow the drag: dragging from 0 to 1 and drag_operation from 0 to
    // 4. If the first cannot be published, the second is not attempted.
    return PublishDragDropState(attributes, "dragging", source, &CModelDragSourceCapture::GetDraggingValue,
                                source->GetDraggingChangedEventProvider(), DataModel::Objects::kParamTypeBoolean, 1.0) &&
           PublishDragDropState(attributes, "drag_operation", source, &CModelDragSourceCapture::GetOperationValue,
                                source->GetDragOperationChangedEventProvider(), DataModel::Objects::kParamTypeInteger,
                                4.0);
}

// Counterpart of ApplyDragSourceAttributes for drops, with the same order: register the
// disconnect, hand the target to the skin, queue the link, then publish the state if there is an
// id.
bool CSkinUIElementsHandler::ApplyDropTargetAttributes(GUI::IWidgetBase& widget, const CAttributes& attributes)
{
    if (m_skinUI == nullptr)
        return true;
    ISkinModel& model = m_skinUI->GetSkinModel();
    auto* target = new CModelDropTargetCapture();
    model.AddDisconnect(target, 1);
    m_skinUI->AddCaptureObject(target);
    // Copies each attribute into a string, with an absent one as empty. The lists then own their
    // text and can be moved into the link command, which runs after the attributes of this element
    // have been handled.
    const auto text = [&](const char* name) { return std::string(Core::NonNullString(attributes.GetValue(name))); };
    CDropTargetsConnect::SLists lists;
    lists.identifiers = text("drop_target_ids");
    lists.fileTypes = text("drop_file_types");
    lists.applicativeTypes = text("drop_applicative_types");
    lists.context = text("drop_context");
    lists.fileNameStringIds = text("dropped_file_name_string_ids");
    lists.filePathStringIds = text("dropped_file_path_string_ids");
    lists.rootPaths = text("dropped_file_root_paths");
    m_modelFactory.AddLinkCommand(new CDropTargetsConnect(std::move(lists), target, this, &widget));

    if (Core::IsEmptyString(attributes.GetValue("id")))
        return true;
    if (!m_modelFactory.ExposeEnabledParam(*target, attributes, "drop_"))
        return false;
    if (!PublishDragDropState(attributes, "dropping", target, &CModelDropTargetCapture::GetDroppingValue,
                              target->GetDragOverChangedEventProvider(), DataModel::Objects::kParamTypeBoolean, 1.0) ||
        !PublishDragDropState(attributes, "drop_operation", target, &CModelDropTargetCapture::GetOperationValue,
                              target->GetDropOperationChangedEventProvider(), DataModel::Objects::kParamTypeInteger,
                              4.0))
        return false;
    // A drop is an event and not a value, so its event provider is registered as a dynamic object
    // and not as a parameter. An empty name means there is nothing to publish, which is a success.
    const Core::CCharString dropped = GetSubObjectName(attributes, "dropped");
    return dropped.IsEmpty() ||
           model.AddDynamicObject(dropped.GetString(), &target->GetDropEventProvider(),
                                  m_modelFactory.GetRequiredObjects(), 0);
}

// Wraps a getter of the drag or drop object as a read-only parameter: the getter supplies the
// value and the event reports its changes. The info is filled in before the parameter is
// registered, and an empty name publishes nothing and succeeds.
template <typename Target>
bool CSkinUIElementsHandler::PublishDragDropState(const CAttributes& attributes, const char* property, Target* target,
                                                  double (Target::*getter)() const, Core::IEventProvider& event,
                                                  unsigned type, double max)
{
    const Core::CCharString name = GetSubObjectName(attributes, property);
    if (name.IsEmpty())
        return true;
    auto* param = new DataModel::TConstCaptureValueWrapper<Target, DataModel::Objects::IConstParamInfo,
                                                           DataModel::Objects::CParamInfo, double, CValueConverter>(
        target, getter, &event);
    DataModel::Objects::CParamInfo& info = param->GetWritableInfo();
    info.SetName(name.GetString());
    info.SetType(type);
    info.SetMin(0.0);
    info.SetMax(max);
    info.SetDefault(0.0);
    // Converts the wrapper to the interface that AddConstParam takes.
    ISkinModel::TConstPlain<double, ISkinModel::ParamInfo>* registered = param;
    return m_skinUI->GetSkinModel().AddConstParam(name.GetString(), registered, m_modelFactory.GetRequiredObjects(), 1);
}

// The returned graphics belong to the skin model through the destroy adapter, so the caller must
// not delete them. Without a skin the result is null and the drag source gets no image.
Graphics::I2DGraphics* CSkinUIElementsHandler::CreateNativeDragImage(GUI::CWidget& widget, const CAttributes&)
{
    if (m_skinUI == nullptr)
        return nullptr;
    auto* graphics = new CRecursiveWidgetGraphics(widget);
    m_skinUI->GetSkinModel().AddOwnedObject(new CoreUtilities::TDestroyAdapter<CRecursiveWidgetGraphics>(graphics));
    return graphics;
}

// Publishes mouse_over, the input objects, focus and opacity under names derived from the id, and
// stops at the first failure. What was registered before that stays registered. The functions hold
// a plain pointer to the widget, which has to live as long as the model can call them.
bool CSkinUIElementsHandler::PublishWidgetStateObjects(GUI::IWidgetBase& widget, const CAttributes& attributes)
{
    if (m_skinUI == nullptr)
        return true;
    ISkinModel& model = m_skinUI->GetSkinModel();
    ISkinModelExposure* required = m_modelFactory.GetRequiredObjects();
    GUI::IWidgetBase* w = &widget;
    const auto makeInfo = [](DataModel::Objects::CParamInfo& info, const Core::CCharString& name, unsigned type,
                             double defaultValue) {
        info.SetName(name.GetString());
        info.SetType(type);
        info.SetMin(0.0);
        info.SetMax(1.0);
        info.SetDefault(defaultValue);
    };

    const Core::CCharString mouseOver = GetSubObjectName(attributes, "mouse_over");
    if (!mouseOver.IsEmpty()) {
        // There is no setter: the skin can follow whether the mouse is over the widget but cannot
        // change it. The value is asked of the widget at each read, and the event reports that it
        // may have changed.
        auto* property = AddFunctionProperty(model, [w] { return w->IsMouseOver() ? 1.0 : 0.0; }, nullptr);
        auto* param = new CConstPropertyParam(property, &CFunctionProperty::Get,
                                              &widget.GetMouseOverChangedEventProvider());
        makeInfo(param->GetWritableInfo(), mouseOver, DataModel::Objects::kParamTypeBoolean, 0.0);
        ISkinModel::TConstPlain<double, ISkinModel::ParamInfo>* registered = param;
        if (!model.AddConstParam(mouseOver.GetString(), registered, required, 1))
            return false;
    }

    if (!PublishWidgetInputObjects(widget, attributes))
        return false;

    // The parameters that can also be written. Adding a row is enough to publish another one, as
    // long as its values run from 0 to 1, the range that makeInfo sets.
    const struct
    {
        const char* property;
        unsigned type;
        double defaultValue;
        std::function<double()> get;
        std::function<void(double)> set;
        Core::IEventProvider* event;
    } params[] = {
        {"focus", DataModel::Objects::kParamTypeBoolean, 0.0, [w] { return w->HasFocus() ? 1.0 : 0.0; },
         [w](double v) { w->SetFocus(v != 0.0); }, &widget.GetFocusChangedEventProvider()},
        {"opacity", DataModel::Objects::kParamTypeContinuous, double(widget.GetOpacity()),
         [w] { return double(w->GetOpacity()); },
         [w](double v) {
             // Scripts may write anything; NaN would poison the compositing.
             if (!std::isnan(v))
                 w->SetOpacity(float(std::fmin(std::fmax(v, 0.0), 1.0)));
         },
         &widget.GetOpacityChangedEventProvider()},
    };
    for (const auto& p : params) {
        const Core::CCharString id = GetSubObjectName(attributes, p.property);
        if (id.IsEmpty())
            continue;
        auto* property = AddFunctionProperty(model, p.get, p.set);
        auto* param = new CPropertyParam(property, &CFunctionProperty::Get, &CFunctionProperty::Set, p.event);
        DataModel::Objects::CParamInfo& info = param->GetWritableInfo();
        makeInfo(info, id, p.type, p.defaultValue);
        // Only a continuous parameter gets a formatter, with two decimals: 0.5 reads as "0.50".
        if (p.type == DataModel::Objects::kParamTypeContinuous)
            info.SetValueToText(new DataModel::Objects::CParamValueToText("%.2f", false, "{value}"), true);
        // The metadata is applied before AddParam, so the parameter is registered with it. A
        // failure is kept aside: the parameter is still added, but the method then returns false.
        const bool metadata = m_modelFactory.ApplySubObjectMetadataAttributes(info, attributes, p.property);
        ISkinModel::TPlain<double, ISkinModel::ParamInfo>* registered = param;
        if (!(model.AddParam(id.GetString(), registered, required, 1) && metadata))
            return false;
    }
    return true;
}

// Answers once for each path and remembers it, so later calls neither touch the file nor repeat a
// warning. True means "do not load": no regular file, too many pixels, or an entry that
// RefuseUndecodedImage has set. A missing or unreadable file gives false and is left to the
// loader.
bool CSkinUIElementsHandler::IsImageTooLarge(const char* path)
{
    // The entry starts as false and is changed through this iterator when a check fails. A path
    // that was already known returns its stored answer at once.
    const auto [check, first] = m_imageSizeChecks.try_emplace(path, false);
    if (!first)
        return check->second;
    // A pipe would hold the load until something writes to it, a device may
    // never end: neither is read.
    struct stat status {};
    if (::stat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
        check->second = true;
        if (m_log != nullptr)
            m_log->LogMessage(Core::IMessageLog::kWarning,
                              (std::string("'") + path + "': no regular file; it is not drawn.").c_str(), 0);
        return true;
    }
    // Reads the dimensions and not the pixels, so that a huge image is turned away before memory
    // is spent on decoding it. If the size cannot be read, the image is not held to be too large.
    size_t width = 0;
    size_t height = 0;
    if (!Graphics::ReadImageFileSize(path, width, height) || !Graphics::IsImageFileTooLarge(width, height))
        return false;
    // Drawn nowhere, as a missing file: said once, however many widgets use it.
    check->second = true;
    if (m_log != nullptr) {
        const std::string message = std::string("'") + path + "': an image of " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels is larger than the " +
                                    std::to_string(Graphics::kMaxImageFilePixels) +
                                    " pixels an image may have; it is not drawn.";
        m_log->LogMessage(Core::IMessageLog::kWarning, message.c_str(), 0);
    }
    return true;
}

// Called after a decode has returned nothing. A regular file is marked in the same map that
// IsImageTooLarge consults, so further widgets skip it without a second warning. The size reader
// tells the two messages apart: a known format with bad data, or no known format at all.
void CSkinUIElementsHandler::RefuseUndecodedImage(const char* path)
{
    // A missing file is left as it was: it may still come.
    struct stat status {};
    if (::stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    size_t width = 0;
    size_t height = 0;
    // Any other format (GIF, BMP, ...) has no reader here.
    const bool known = Graphics::ReadImageFileSize(path, width, height);
    // Not decoded again by the other widgets that use it.
    m_imageSizeChecks[path] = true;
    if (m_log != nullptr) {
        const std::string message =
            std::string("'") + path +
            (known ? "': the image's data is damaged or passes a limit of its decoder; it is not drawn."
                   : "': the file is no PNG, JPEG or SVG image, the only formats read; it is not drawn.");
        m_log->LogMessage(Core::IMessageLog::kWarning, message.c_str(), 0);
    }
}

// Finds the image of an element with its two optional companions: a mask that shapes the drawing
// and one that shapes where the mouse hits. Both results are null from the start, so each early
// return leaves a defined state. A missing mouse mask is no error.
void CSkinUIElementsHandler::LoadWidgetImage(const CAttributes& attributes,
                                             const std::vector<const char*>& imageAttributeNames,
                                             Graphics::ISharedImageResource*& image,
                                             Graphics::ISharedImageResource*& mouseMask)
{
    image = nullptr;
    mouseMask = nullptr;
    if (m_parser == nullptr || imageAttributeNames.empty())
        return;
    // ignore_mask_files covers both kinds of mask, while the two narrower attributes switch off
    // one each.
    const bool ignoreAll = Containers::IsAttributeTrue(attributes, "ignore_mask_files");
    const bool ignoreMask = ignoreAll || Containers::IsAttributeTrue(attributes, "ignore_mask_file");
    const bool ignoreMouseMask = ignoreAll || Containers::IsAttributeTrue(attributes, "ignore_mouse_mask_file");
    const bool opaqueMouseMask = Containers::IsAttributeTrue(attributes, "opaque_mouse_mask");
    double imageScaling = Containers::GetFloatAttribute(attributes, "image_scaling", 1.0f);
    // A scale the image cache cannot draw at: the skin's own scale instead.
    if (!std::isfinite(imageScaling) || imageScaling <= 0.0)
        imageScaling = 1.0;
    // Both factors are multiplied: a skin at scale 2 with image_scaling 0.5 decodes at scale 1.
    const double scale = GetPixelScaleFactor() * imageScaling;

    SPath imagePath(m_parser->FindStateFileAttribute(attributes, imageAttributeNames));
    SPath maskPath(nullptr);
    // PNG and SVG images can carry their own transparency, so a "_mask" file is looked for only
    // with other formats, with no image found, or when ignore_mask_file is explicitly false. The
    // extension is compared with case: "a.PNG" is treated as another format and does get the
    // search.
    if (!ignoreMask) {
        const char* extension = imagePath.IsEmpty() ? "" : Extension(imagePath.text);
        if (Containers::IsAttributeFalse(attributes, "ignore_mask_file") || imagePath.IsEmpty() ||
            (std::strcmp(extension, ".png") != 0 && std::strcmp(extension, ".svg") != 0))
            maskPath.text = m_parser->FindCompanionFileAttribute(attributes, imageAttributeNames, {"_mask"});
    }

    // Each file once a load, and its pixels once at each scale it is decoded
    // at: past the load's budget of files or of decoded pixels it is refused
    // with the budget's warning.
    const auto tooLarge = [this, scale](const char* path) {
        // Order of the checks: the file is counted first, as IsImageTooLarge opens it, and the
        // decoded pixels only after the image has passed the size limit. Without a budget only the
        // size limit applies.
        CSkinLoadBudget* budget = m_parser->GetLoadBudget();
        // Each file is one the load reads, as each included document is.
        if (budget != nullptr &&
            !budget->TakeOnce(CSkinLoadBudget::EKind::kFilesOpened, path, 0.0, [] { return uint64_t{1}; }, path))
            return true;
        if (IsImageTooLarge(path))
            return true;
        // Scales below 1 count at full size: 100 x 50 costs 150 * 75 = 11250 pixels at scale 1.5,
        // and 5000 at scale 0.5. An unreadable size costs nothing.
        const auto pixels = [path, scale] {
            size_t width = 0;
            size_t height = 0;
            if (!Graphics::ReadImageFileSize(path, width, height))
                return uint64_t{0};
            const double factor = std::fmax(scale, 1.0);
            const double count = std::ceil(double(width) * factor) * std::ceil(double(height) * factor);
            // Compared as a double first, since converting a value that does not fit into uint64_t
            // is undefined; such a product counts as the maximum.
            return count < double(UINT64_MAX) ? uint64_t(count) : UINT64_MAX;
        };
        return budget != nullptr && !budget->TakeOnce(CSkinLoadBudget::EKind::kDecodedPixels, path, scale, pixels, path);
    };
    GUI::IResourcesManager& resources = m_resources != nullptr ? *m_resources : GUI::GetResourcesManager();
    Graphics::IGraphicResourcesManager* graphics = resources.GetGraphicResourcesManager();
    if (graphics == nullptr || imagePath.IsEmpty() || tooLarge(imagePath.text))
        return;
    // A companion image is decoded as the image is: one too large is left
    // out, and the image is drawn without it.
    // A mask that does not decode is said as the image would be: the image
    // would otherwise draw unmasked without a word. The decoded mask stays in
    // the cache for the masked image; a missing one is left to it, which
    // looks for the file again at each request.
    const auto undecoded = [&](const char* path) {
        // False for a missing mask, so its path is kept and the masked image is still requested
        // with it.
        struct stat status {};
        if (::stat(path, &status) != 0)
            return false;
        const std::unique_ptr<Graphics::ISharedImageResource> probe(graphics->CreateImageResource(path, 1.0));
        if (probe != nullptr)
            return false;
        RefuseUndecodedImage(path);
        return true;
    };
    // The size is tested first, so a mask that is too large is never decoded by the probe.
    if (!maskPath.IsEmpty() && (tooLarge(maskPath.text) || undecoded(maskPath.text))) {
        delete[] maskPath.text;
        // Cleared because the destructor of SPath would delete the same text again; the empty path
        // also selects the unmasked image below.
        maskPath.text = nullptr;
    }
    image = maskPath.IsEmpty() ? graphics->CreateImageResource(imagePath.text, scale)
                               : graphics->CreateMaskedImageResource(imagePath.text, maskPath.text, scale);
    if (image == nullptr)
        RefuseUndecodedImage(imagePath.text);
    // The mouse mask stays null, and no companion file or transparency is consulted.
    if (opaqueMouseMask)
        return;
    SPath mousePath(ignoreMouseMask ? nullptr
                                    : m_parser->FindCompanionFileAttribute(attributes, imageAttributeNames,
                                                                           {"_mouse", "_mask"}));
    // A mouse mask that is refused ends the search here; the image's own transparency does not
    // take its place.
    if (!mousePath.IsEmpty() && tooLarge(mousePath.text))
        return;
    // Without a companion file, or with ignore_mouse_mask_file, the image's transparency supplies
    // the mask. An image without transparency gets none.
    if (mousePath.IsEmpty()) {
        if (image != nullptr && image->HasTransparency())
            mouseMask = graphics->CreateAlphaMaskResource(imagePath.text, scale);
        return;
    }
    mouseMask = graphics->CreateMaskResource(mousePath.text, scale);
    if (mouseMask == nullptr)
        RefuseUndecodedImage(mousePath.text);
}

// Finishes a native edit box for both edit box elements. Style and font come first, then the size,
// then the placement in the layout, which also queues the opening and pushes the box as a
// container. The three results are combined at the end, so no failure skips a later step.
bool CSkinUIElementsHandler::ApplyTextEditBoxAttributes(GUI::Widgets::CTextEditBoxBase& box,
                                                        const CAttributes& attributes)
{
    box.SetTextColor(GetTextColor());
    const auto colorOver = [&](const char* name, uint32_t current) {
        return GUI::RGBFromColor(Containers::GetColorAttribute(attributes, name, GUI::ColorFromRGB(current)));
    };
    // Three levels for the edit area: its own colour, then background_color, then
    // background_edit_color. Each line reads what the line before has set, so the last attribute
    // present wins, and their order must stay.
    box.SetBackgroundColor(colorOver("background_color", box.GetBackgroundColor()));
    box.SetEditBackgroundColor(colorOver("background_color", box.GetEditBackgroundColor()));
    box.SetEditBackgroundColor(colorOver("background_edit_color", box.GetEditBackgroundColor()));
    box.SetBordered(!Containers::IsAttributeFalse(attributes, "show_edges"));
    box.SetFont(GetFont());
    // Off unless the skin says true, the reverse of the border above, which shows unless the skin
    // says false.
    box.SetChangeOnType(Containers::IsAttributeTrue(attributes, "change_on_type"));

    const bool applied = ApplyNativeWidgetAttributes(box, attributes, true);
    // Runs before the cell is created, so that the layout starts from the scaled size, and after
    // SetFont.
    ApplyNativeSizeAttributes(box, attributes);
    const bool placed = AddNativeWidget(box, attributes, false, true, true, true, true);
    const bool published = ExposeFontObjects(box, attributes, GetPixelScaleFactor());
    return applied && placed && published;
}

} // namespace Orrin::AppEngine
