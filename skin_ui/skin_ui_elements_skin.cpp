// The root element "SKIN": it starts and ends the skin's model, hands the
// skin's description, message options, background and size to the skin
// widget, and publishes "window.opacity" and "window.loaded".
#include <string>
#include <cmath>
#include <cstring>

#include "core/containers/named_attribute_functions.h"
#include "core/text/string_functions.h"
#include "core/runtime/dynamic_object.h"
#include "core/text/format_double_c.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/values/param_value_to_text.h"
#include "datamodel/wrappers/app_objects_dictionary.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/connect_command.h"
#include "datamodel/wrappers/skin_model.h"
#include "graphics/2d_empty_graphics.h"
#include "graphics/bitmap_conversions.h"
#include "graphics/color_drawer.h"
#include "graphics/image_graphics.h"
#include "graphics/shared_image_resource.h"
#include "gui/macos/widget.h"
#include "gui/layout/layout_cell.h"
#include "gui/light_widget.h"
#include "gui/widget.h"
#include "skin/skin_parser.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "skin_ui/skin_widget.h"

namespace Orrin::AppEngine {

namespace {

using Containers::IConstNamedAttributes;

constexpr const char* kEngineVersion = "2.7.4";

// Withdraws the right-click action when the skin disconnects, before the
// action goes with the model.
class CClearRightClickCommand : public Core::ICommand
{
public:
    explicit CClearRightClickCommand(ISkinWidget& widget) : m_widget(widget) {}
    // Drops only the widget's link; nothing is deleted here.
    void Execute() override { m_widget.SetRightClickAction(nullptr); }

private:
    // Held by reference, so the widget must outlive the disconnect that runs this command.
    ISkinWidget& m_widget;
};

// Links the right-click action by identifier; cut, the widget has none. Not
// the widget's Disconnect: a sub-skin's would end far more than the link.
class CLinkRightClickCommand : public ILinkCommand
{
public:
    CLinkRightClickCommand(const IConstAppObjectsDictionary* objects, ISkinWidget& widget, const char* identifier)
        : m_objects(objects), m_widget(widget), m_identifier(identifier)
    {
    }
    // Looks the action up only when run, so the skin may declare it after the SKIN tag that names
    // it. Without a dictionary or a matching action it returns false and leaves the widget as it
    // was.
    bool Execute() override
    {
        auto* action = m_objects != nullptr ? FindTypedObject<DataModel::Objects::IConstAction>(
                                                  *m_objects, m_identifier.c_str(), true)
                                            : nullptr;
        if (action != nullptr)
            m_widget.SetRightClickAction(action);
        return action != nullptr;
    }
    const void* GetLinkTarget() const override { return &m_widget; }
    void Unlink() override { m_widget.SetRightClickAction(nullptr); }

private:
    const IConstAppObjectsDictionary* m_objects;
    ISkinWidget& m_widget;
    // A copy, so the command can still run once the attribute's text is gone.
    std::string m_identifier;
};

using CWindowOpacityParam =
    DataModel::TCaptureValueWrapper<ISkinWidget, DataModel::Objects::IConstParamInfo, DataModel::Objects::CParamInfo,
                                    double, double, DataModel::DefaultGetValueConverter<double, double, double>>;
using CWindowLoadedParam =
    DataModel::TConstCaptureValueWrapper<ISkinWidget, DataModel::Objects::IConstParamInfo,
                                         DataModel::Objects::CParamInfo, bool,
                                         DataModel::DefaultGetValueConverter<bool, double, bool>>;

} // namespace

// Gives the parser the scale and the model its name. Either step is skipped when its object is
// absent, and the method still returns true. DeclareOuimlWidget reads the name back when it passes
// on what a sub-skin requires.
bool CSkinUIElementsHandler::DeclareSkin(const CAttributes& attributes)
{
    Core::CCharString scale;
    // A scaling of 2 at a zoom of 1.5 defines the variable as 3. ComputeSkinSize multiplies by the
    // same product, so markup that uses the variable agrees with the size the skin is given.
    Core::FormatDoubleC(m_currentScaling * GetZoomInForce(), scale);
    if (m_parser != nullptr)
        m_parser->DefineVariable("PIXEL_SCALE_FACTOR", scale.GetString());
    if (m_skinUI != nullptr) {
        const char* id = attributes.GetValue("id");
        // A skin without an id gets an empty name, so a name set earlier does not stay.
        m_skinUI->GetSkinModel().SetName(id != nullptr ? id : "");
    }
    // The root widget takes the common widget attributes, drag and drop too.
    DeclareDragDropReferences(attributes);
    return true;
}

// The order matters: the right-click action and the background come before PlaceSkinRoot, which
// reads m_skinInteractive and m_backgroundAdapts, and the opacity before PublishSkinObjects, which
// takes it as a default. Each step's call stands left of the old result, so a failed step does not
// stop the later ones; only a missing skin widget ends the method early.
bool CSkinUIElementsHandler::StartSkin(const CAttributes& attributes)
{
    // A skin shown inside another one's layout has a layout parent here. ApplyBackground later
    // uses the flag to choose between a filled and an empty background.
    m_topLevel = m_root.layoutParent == nullptr;

    // Cleared before the lookup, so a model without an "orrinUI.widget" object cannot leave the
    // pointer of an earlier build. ExecutePostOpenCommands clears it again, so it holds only while
    // the skin is being built.
    m_skinHostWidget = nullptr;
    if (m_skinUI != nullptr)
        if (Runtime::IDynamicObject* object = m_skinUI->GetSkinModel().GetAllObjects()->Find("orrinUI.widget"))
            m_skinHostWidget = static_cast<GUI::IWidget*>(object->GetMember(Runtime::GetInterfaceGUID<GUI::IWidget>()));

    bool result = StartModelPart(attributes, false);
    if (m_skinUI != nullptr)
        m_skinUI->GetWidgetOpenList()->SetEnabled(false);
    // EndSkin takes this level off again.
    PushInheritedAttributes(attributes, m_topLevel);

    if (m_skinWidget == nullptr)
        return false;
    // Without the attribute the permission that came with the context stays. With it, light
    // widgets are allowed unless the value is a false one.
    if (attributes.GetValue("light_mode") != nullptr)
        m_root.lightWidgetsAllowed = !Containers::IsAttributeFalse(attributes, "light_mode");
    ApplySkinInformation(attributes);
    // "normal" gives 1, "high" gives 2, and any other text, an empty one included, gives 0.
    // Without the attribute the widget keeps its priority.
    if (const char* priority = attributes.GetValue("refresh_priority"))
        m_skinWidget->SetRefreshPriority(std::strcmp(priority, "normal") == 0 ? 1
                                         : std::strcmp(priority, "high") == 0 ? 2
                                                                               : 0);
    ApplyRightClickAttribute(attributes);
    ApplyBackground(attributes);

    // Worked out before PlaceSkinRoot resizes the root, because the current size stands in for
    // missing attributes.
    const Core::C2DSize size = ComputeSkinSize(attributes);
    // Layout stays off while elements are added. ExecutePostOpenCommands switches it on again for
    // this cell, unless the caller updates the container itself.
    if (m_root.layoutParent != nullptr)
        m_root.layoutParent->EnableLayout(false, false);
    result = PlaceSkinRoot(attributes, size) && result;

    // A top-level skin's content is laid out in the root's cell, which waits
    // until the skin is built.
    if (m_root.layoutParent == nullptr && !m_layoutParents.empty()) {
        Layout::IGroupLayoutCell* cell = m_layoutParents.back();
        cell->EnableLayout(false, false);
        // The content starts from a blank context, so whatever must carry over is copied by hand.
        // Without the second copy, a permission set by light_mode above would be lost.
        CElementContext context;
        context.layoutParent = cell;
        context.lightWidgetsAllowed = m_root.lightWidgetsAllowed;
        RestoreContext(context);
        // The root's placement pushed the level its content starts from; the
        // fresh context's copy of it would outlive EndSkin.
        m_insertionLevels.pop_back();
    }

    double opacity = 1.0;
    const char* opacityText = attributes.GetValue("window.opacity");
    if (!Core::IsEmptyString(opacityText)) {
        // With a percent sign the number counts in hundredths: "50%" gives 50 * 0.01 = 0.5. A
        // plain "0.5" gives the same, while a plain "50" is cut to 1 by the clamp below. Both
        // fallbacks, 100 and 1, mean fully opaque.
        if (std::strchr(opacityText, '%') != nullptr)
            opacity = Containers::GetFloatAttribute(attributes, "window.opacity", 100.0f) * 0.01;
        else
            opacity = Containers::GetFloatAttribute(attributes, "window.opacity", 1.0f);
        // NaN is tested first because fmax ignores a NaN operand: fmax(NaN, 0) is 0, which would
        // turn an unusable number into an invisible window instead of an opaque one.
        opacity = std::isnan(opacity) ? 1.0 : std::fmin(std::fmax(opacity, 0.0), 1.0);
        m_skinWidget->SetWindowOpacity(opacity);
    }

    result = PublishSkinObjects(attributes, opacity) && result;
    return result;
}

// The three switches and the log path touch the widget only when their attribute is present.
// Information has to be asked for with a true value, while warnings and messages go off only on a
// false one. The descriptive texts are written in every case.
void CSkinUIElementsHandler::ApplySkinInformation(const CAttributes& attributes)
{
    ISkinWidget& widget = *m_skinWidget;
    if (attributes.GetValue("show_info") != nullptr)
        widget.SetShowInfo(Containers::IsAttributeTrue(attributes, "show_info"));
    if (attributes.GetValue("show_warnings") != nullptr)
        widget.SetShowWarnings(!Containers::IsAttributeFalse(attributes, "show_warnings"));
    if (attributes.GetValue("show_messages") != nullptr)
        widget.SetShowMessages(!Containers::IsAttributeFalse(attributes, "show_messages"));
    if (const char* path = attributes.GetValue("log_file_path"))
        widget.SetLogFilePath(path);
    // A missing attribute becomes an empty string, so the widget does not keep the name, author or
    // comment of a skin it showed before.
    const auto text = [&](const char* name) {
        const char* value = attributes.GetValue(name);
        return value != nullptr ? value : "";
    };
    widget.SetName(text("name"));
    widget.SetAuthor(text("author"));
    widget.SetComment(text("comment"));
    widget.SetEngineVersion(kEngineVersion);
    widget.SetLanguageVersion(text("language_version"));
}

// Tells three cases apart: no attribute, an empty one, and the identifier of an action. It must
// run before PlaceSkinRoot, which passes m_skinInteractive on to the root.
void CSkinUIElementsHandler::ApplyRightClickAttribute(const CAttributes& attributes)
{
    ISkinWidget& widget = *m_skinWidget;
    m_skinInteractive = widget.GetRightClickCommand() != nullptr;
    const char* action = attributes.GetValue("right_click_action");
    if (action == nullptr) {
        // No action is set in this case, so no command to withdraw one is queued either.
        widget.SetRightClickCommand(nullptr, false);
        return;
    }
    if (*action == '\0') {
        // An action without a command: right clicks do nothing, the fallback
        // included.
        widget.SetRightClickCommand(new DataModel::Objects::CAction, true);
    } else {
        // The named action need not exist yet, so only a link is queued. The skin counts as
        // interactive at once, whether or not the link later finds its action.
        m_modelFactory.AddLinkCommand(
            new CLinkRightClickCommand(m_modelFactory.GetLookUpDictionary(), widget, action));
        m_skinInteractive = true;
    }
    // Serves both the empty and the linked action.
    if (m_skinUI != nullptr)
        m_skinUI->AddDisconnectCommand(new CClearRightClickCommand(widget));
}

// Prefers the native widget and uses the light root by itself only when there is none; with
// neither it fails. The flags it passes on come from ApplyRightClickAttribute and ApplyBackground.
bool CSkinUIElementsHandler::PlaceSkinRoot(const CAttributes& attributes, const Core::C2DSize& size)
{
    GUI::ILightWidget* root = m_skinWidget->GetRootLightWidget();
    if (GUI::IWidget* native = m_skinWidget->GetWidget()) {
        native->SetSize(size);
        // The calls below need the concrete class, not the interface. A widget of another class
        // has its size set but is not placed, and the result is false.
        auto* widget = dynamic_cast<GUI::CWidget*>(native);
        if (widget == nullptr)
            return false;
        // Stored rather than joined with the next call, so the widget is placed even when applying
        // an attribute failed.
        const bool applied = ApplyNativeWidgetAttributes(*widget, attributes, m_skinInteractive);
        // The skin widget is open or opens with its host: nothing to queue.
        const bool placed =
            AddNativeWidgetToLayout(*widget, root, attributes, m_backgroundAdapts, true, true, false, true);
        return applied && placed;
    }
    if (root == nullptr)
        return false;
    root->SetSize(size);
    // A sub-skin's root belongs to the widget that shows it, not to its data.
    return AddWidget(*root, attributes, m_skinInteractive, m_backgroundAdapts, true, true, false);
}

// Tries an image first, then a colour, then an empty graphics. Each path also sets
// m_backgroundAdapts, which tells the layout whether the background can follow a new size: an
// image that is neither repeated nor stretched cannot.
void CSkinUIElementsHandler::ApplyBackground(const CAttributes& attributes)
{
    Graphics::ISharedImageResource* image = nullptr;
    Graphics::ISharedImageResource* mouseMask = nullptr;
    LoadWidgetImage(attributes, {"background_image"}, image, mouseMask);
    if (image != nullptr) {
        auto* graphics = new Graphics::CImageGraphics;
        graphics->SetImage(image, mouseMask);
        const bool repeat = Containers::IsAttributeTrue(attributes, "repeat");
        const bool stretch = Containers::IsAttributeTrue(attributes, "stretch");
        if (repeat)
            graphics->SetDrawMode(Graphics::CImageGraphics::kDrawRepeat);
        // Set second, so stretching wins when both attributes are true.
        if (stretch)
            graphics->SetDrawMode(Graphics::CImageGraphics::kDrawStretch);
        m_backgroundAdapts = repeat || stretch;
        m_skinWidget->SetBackgroundGraphics(graphics);
        return;
    }
    // Without an image no graphics takes the mask over, so it is freed here; deleting null does
    // nothing.
    delete mouseMask;

    const char* colorText = attributes.GetValue("background_color");
    Graphics::I2DGraphics* background;
    // A given colour wins, even over a true "transparent" and in a sub-skin. Without one, only a
    // top-level skin not marked transparent is filled, with black.
    if (!Core::IsEmptyString(colorText) || (!Containers::IsAttributeTrue(attributes, "transparent") && m_topLevel))
        background = new Graphics::CColorDrawer(
            Containers::GetColorAttribute(attributes, "background_color", Core::CColor(0, 0, 0)), true);
    else
        background = new Graphics::C2DEmptyGraphics(true, true);
    m_backgroundAdapts = true;
    m_skinWidget->SetBackgroundGraphics(background);
}

// A value of -1 stands for a missing width or height. If both are missing, the current size is
// scaled: 300 by 200 at a scale of 2 becomes 600 by 400. A given value is scaled too: a width of
// 400 at a zoom of 1.5 and a scaling of 2 becomes 1200.
Core::C2DSize CSkinUIElementsHandler::ComputeSkinSize(const CAttributes& attributes) const
{
    Core::C2DSize current;
    if (GUI::ILightWidget* root = m_skinWidget->GetRootLightWidget())
        current = root->GetSize();
    else if (GUI::IWidget* widget = m_skinWidget->GetWidget())
        current = widget->GetSize();
    // A skin is outside input: "inf" or "1e300" must not reach an int.
    const int width = Layout::TruncateToPixels(Containers::GetStrictDoubleAttribute(attributes, "width", -1.0));
    const int height = Layout::TruncateToPixels(Containers::GetStrictDoubleAttribute(attributes, "height", -1.0));
    const double scale = GetZoomInForce() * m_currentScaling;
    if (width == -1 && height == -1)
        return Core::C2DSize(Graphics::RoundToPixels(current.width * scale),
                             Graphics::RoundToPixels(current.height * scale));
    Core::C2DSize size = current;
    if (width != -1)
        size.width = Graphics::RoundToPixels(width * scale);
    if (height != -1)
        size.height = Graphics::RoundToPixels(height * scale);
    return size;
}

// Applies only to a skin that has a skin UI and no parent. Each object is made only if the skin
// requires it, so the early returns mean that there is nothing to publish, not that something
// failed.
bool CSkinUIElementsHandler::PublishSkinObjects(const CAttributes& attributes, double windowOpacity)
{
    if (m_parentSkinUI != nullptr || m_skinUI == nullptr)
        return true;
    ISkinModel& model = m_skinUI->GetSkinModel();
    ISkinModelExposure* required = m_modelFactory.GetRequiredObjects();
    if (required == nullptr)
        return true;
    bool result = true;
    // An object already in the model under this name is kept, and no second one is made.
    if (required->Matches("window.opacity") && model.GetAllObjects()->Find("window.opacity") == nullptr) {
        auto* param = new CWindowOpacityParam(m_skinWidget, &ISkinWidget::GetWindowOpacity,
                                              &ISkinWidget::SetWindowOpacity,
                                              &m_skinWidget->GetWindowOpacityEvents());
        DataModel::Objects::CParamInfo& info = param->GetWritableInfo();
        info.SetName("Window Opacity");
        info.SetType(DataModel::Objects::kParamTypeContinuous);
        info.SetMin(0.0);
        info.SetMax(1.0);
        // The opacity that StartSkin worked out, so a skin that opens at 0.5 also has 0.5 as its
        // default.
        info.SetDefault(windowOpacity);
        info.SetValueToText(new DataModel::Objects::CParamValueToText("%.2f", false, "{value}"), true);
        // Comes after the values above, so that the element's attributes can replace them.
        result = m_modelFactory.ApplySubObjectMetadataAttributes(info, attributes, "window.opacity") && result;
        ISkinModel::TPlain<double, ISkinModel::ParamInfo>* registered = param;
        result = model.AddParam("window.opacity", registered, required, 1) && result;
    }
    if (required->Matches("window.loaded")) {
        // No setter is passed: the skin can follow this state but not change it.
        auto* param = new CWindowLoadedParam(m_skinWidget, &ISkinWidget::IsOpen, &m_skinWidget->GetOpenEvents());
        DataModel::Objects::CParamInfo& info = param->GetWritableInfo();
        info.SetName("Window Loaded");
        info.SetType(DataModel::Objects::kParamTypeBoolean);
        info.SetMin(0.0);
        info.SetMax(1.0);
        info.SetDefault(0.0);
        info.SetValueToText(new DataModel::Objects::CEnumToText("Not loaded;Loaded"), true);
        ISkinModel::TConstPlain<double, ISkinModel::ParamInfo>* registered = param;
        result = model.AddConstParam("window.loaded", registered, required, 1) && result;
    }
    return result;
}

// Undoes StartSkin in reverse, the container first and then the inherited attributes, before the
// queued work runs.
bool CSkinUIElementsHandler::EndSkin()
{
    PopContainer();
    PopInheritedAttributes();
    return ExecutePostOpenCommands();
}

// Completes the model, refreshes visibility, runs the queued commands and only then switches the
// layout on. A command may load a sub-skin that adds content, so an earlier layout would work on
// an unfinished skin. Failures are collected instead of returned at once, as the layout must come
// back on even then.
bool CSkinUIElementsHandler::ExecutePostOpenCommands()
{
    m_skinHostWidget = nullptr;
    bool result = m_modelFactory.EndModel();
    // In pre-compile mode the visibility, layout and open list steps are left out, but the
    // commands still run.
    const bool nested = m_modelFactory.IsPreCompileMode();

    // Null when the caller looks after the container, which turns off both root steps below.
    Layout::IGroupLayoutCell* const root = m_containerUpdatedByCaller ? nullptr : m_root.layoutParent;
    if (!nested) {
        if (root != nullptr)
            root->UpdateVisibility();
        for (Layout::ILayoutCell* cell : m_topLevelCells)
            cell->UpdateVisibility();
    }

    if (m_log != nullptr)
        m_log->LogMessage(Core::IMessageLog::kInfo, "Executing Post Open Commands", 0);
    // Taken first: a command may add others, which wait for the next build.
    std::vector<std::unique_ptr<CPostOpenCommand>> commands;
    commands.swap(m_postOpenCommands);
    {
        // The first loads of every sub-skin of this skin share one budget.
        const CSubSkinLoadBudget::CRun run(m_subSkinLoadBudget.get());
        // Execute stands left of the old result, so one failed command does not keep the others
        // from running.
        for (auto& command : commands)
            result = command->Execute() && result;
    }
    commands.clear();

    if (!nested) {
        if (root != nullptr)
            root->EnableLayout(m_finalLayout, true);
        // Compared with the member, not with the local root: a container that the caller updates
        // is skipped too, and one enabled just above is not enabled twice.
        for (Layout::ILayoutCell* cell : m_topLevelCells)
            if (cell != m_root.layoutParent)
                cell->EnableLayout(true, true);
        // Forgotten once enabled, so a later build does not touch the cells of this one.
        m_topLevelCells.clear();
        PopOpenList();
    }

    if (m_log != nullptr)
        m_log->LogMessage(Core::IMessageLog::kInfo, "Building widgets...", 0);

    // CaptureCurrentContext hands out no open list in pre-compile mode, and none is connected here
    // then either.
    if (!nested && m_skinUI != nullptr)
        m_skinUI->SetParentOpenList(m_root.openList);
    return result;
}

} // namespace Orrin::AppEngine
