// OUIML_WIDGET and OUIML_WINDOW: a skin shown inside this one, in a WIDGET
// container or in a window of its own, with the objects that replace it, hold
// its loading back and tell whether it is loaded.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/named_attribute_functions.h"
#include "core/files/file_path.h"
#include "core/text/char_string.h"
#include "core/text/string_functions.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/skin_model.h"
#include "gui/layout/layout_cell.h"
#include "gui/layout/table_layout_cell.h"
#include "gui/macos/generic_window.h"
#include "skin/skin_parser.h"
#include "skin/skin_parser_context.h"
#include "skin_ui/gui_sub_skin_light_widget.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "skin_ui/sub_skin_persistent_data.h"

namespace Orrin::AppEngine {
namespace {

using W = CGUISubSkinLightWidget;
using CSourceString =
    DataModel::TCaptureValueWrapper<W, DataModel::Objects::IConstStringInfo, DataModel::Objects::CStringInfo,
                                    const char*, const char*,
                                    DataModel::DefaultGetValueConverter<const char*, const char*, const char*>>;
using CLoadEnabledParam =
    DataModel::TCaptureValueWrapper<W, DataModel::Objects::IConstParamInfo, DataModel::Objects::CParamInfo, double,
                                    double, DataModel::DefaultGetValueConverter<double, double, double>>;
using CLoadedParam =
    DataModel::TConstCaptureValueWrapper<W, DataModel::Objects::IConstParamInfo, DataModel::Objects::CParamInfo,
                                         double, DataModel::DefaultGetValueConverter<double, double, double>>;

// Runs inside the host's load: what the sub-skin reports goes into the
// host's report.
class CInitialLoadCommand : public Core::TIReturnCommand<bool>
{
public:
    CInitialLoadCommand(W& widget, Core::IMessageLog* hostLog) : m_widget(widget), m_hostLog(hostLog) {}
    // The host's log is lent for this one load and taken back afterwards, so a later load does not
    // write into a report that is finished. A false result reaches ExecutePostOpenCommands, which
    // passes it on after running the other commands.
    bool Execute() override
    {
        m_widget.SetHostLoadLog(m_hostLog);
        const bool loaded = m_widget.InitialLoad();
        m_widget.SetHostLoadLog(nullptr);
        return loaded;
    }

private:
    // Must still exist when the queued commands run, as the command does not own it.
    W& m_widget;
    Core::IMessageLog* m_hostLog;
};

// For switches that are off unless the skin asks for them with a true value.
bool IsOn(const Containers::IConstNamedAttributes& attributes, const char* name)
{
    return Containers::IsAttributeTrue(attributes, name);
}

// Used negated, for switches that stay on unless the skin gives a false value.
bool IsOff(const Containers::IConstNamedAttributes& attributes, const char* name)
{
    return Containers::IsAttributeFalse(attributes, name);
}

// Never returns null, so callers can test the first character directly. A missing attribute and an
// empty one look the same to them.
const char* Text(const Containers::IConstNamedAttributes& attributes, const char* name)
{
    const char* value = attributes.GetValue(name);
    return value != nullptr ? value : "";
}

} // namespace

// Records the sub-skin's place, meaning the layout cell and table with their insertion points, and
// the style in force there. The load runs later from a queued command, when this handler has moved
// on to other elements, so the place has to be stored now.
CElementContext CSkinUIElementsHandler::CaptureCurrentContext() const
{
    CElementContext context;
    context.layoutParent = GetLayoutParent();
    if (context.layoutParent != nullptr)
        context.layoutInsertion = context.layoutParent->GetInsertionPoint();
    context.table = GetTable();
    // Outside a table the row and insertion point keep their initial values, as the layout
    // insertion does above without a layout parent.
    if (context.table != nullptr) {
        context.tableRow = context.table->GetCurrentRow();
        context.tableInsertion = context.table->GetInsertionPoint();
    }
    context.containerLevel = GetContainerLevel();
    // Cleared so that the sub-skin's content does not take over the tooltip of the container
    // around it.
    context.containerLevel.tooltip = nullptr;
    context.insertionLevel = GetInsertionLevel();
    context.parent3D = Get3DParent();
    context.object3D = m_current3DObject;
    // Null in pre-compile mode, so nothing can be queued for opening through this context.
    context.openList = m_modelFactory.IsPreCompileMode() ? nullptr : GetOpenList();
    context.textColor = GetTextColor();
    // The context gets a font object of its own, since it is used after the current element has
    // ended.
    context.font = std::make_unique<Graphics::CSharedFont>(GetFont());
    context.fontSizeMode = GetFontSizeMode();
    // The escapement stays 0: a sub-skin's texts start upright.
    context.lightWidgetsAllowed = m_root.lightWidgetsAllowed;
    return context;
}

// Lets nested sub-skins share one budget. The enclosing sub-skin's is taken if it has one;
// otherwise this handler makes its own on first use and returns the same one afterwards. When the
// enclosing one is taken, m_subSkinLoadBudget is not filled in, so ExecutePostOpenCommands may
// start its run with null.
std::shared_ptr<CSubSkinLoadBudget> CSkinUIElementsHandler::GetSubSkinLoadBudget()
{
    if (auto* enclosing = dynamic_cast<CGUISubSkinLightWidget*>(m_skinWidget))
        if (enclosing->GetLoadBudget() != nullptr)
            return enclosing->GetLoadBudget();
    if (m_subSkinLoadBudget == nullptr)
        m_subSkinLoadBudget = std::make_shared<CSubSkinLoadBudget>(m_log);
    return m_subSkinLoadBudget;
}

// Makes the widget but loads nothing. The caller must give it an owner: StartOuimlWidget passes it
// on, while DeclareOuimlWidget keeps it in a unique_ptr. Null means that there is no host or no
// parser.
CGUISubSkinLightWidget* CSkinUIElementsHandler::NewSubSkinWidget(const CAttributes& attributes)
{
    // The parent comes first; this skin's own UI is the host only when there is no parent.
    ISkinUI* host = m_parentSkinUI != nullptr ? m_parentSkinUI : m_skinUI;
    if (host == nullptr || m_parser == nullptr)
        return nullptr;
    // The file location is passed on whatever the attributes say. Variables, templates and defines
    // are passed on too, unless their import attribute is false.
    int flags = CSkinParserContext::kContextFileLocation;
    if (!IsOff(attributes, "import_variables"))
        flags |= CSkinParserContext::kContextVariables;
    if (!IsOff(attributes, "import_templates"))
        flags |= CSkinParserContext::kContextTemplates;
    if (!IsOff(attributes, "import_defines"))
        flags |= CSkinParserContext::kContextDefines;

    // The chain of files the enclosing skins are read from: a sub-skin that
    // shows one of them would read itself without end.
    std::vector<std::string> hostFiles;
    // A sub-skin of the outermost skin has depth 1, and one inside it has depth 2. The file list
    // grows the same way: each level starts from the enclosing widget's list and adds its own
    // files.
    size_t depth = 1;
    const std::shared_ptr<CSubSkinLoadBudget> budget = GetSubSkinLoadBudget();
    if (auto* enclosing = dynamic_cast<CGUISubSkinLightWidget*>(m_skinWidget)) {
        hostFiles = enclosing->GetHostFiles();
        depth = enclosing->GetDepth() + 1;
    }
    // Inside an INCLUDE the current file is the fragment: the document and
    // every file that includes the fragment count too.
    const auto addFile = [&hostFiles](const char* path) {
        // A skin read from markup text may have no path, and there is nothing to compare then.
        if (Core::IsEmptyString(path))
            return;
        // Normalized before the search, so that two spellings of one path, such as "a/../b.xml"
        // and "b.xml", are listed once.
        System::CFilePath file(path);
        file.Normalize();
        if (std::find(hostFiles.begin(), hostFiles.end(), file.GetString()) == hostFiles.end())
            hostFiles.emplace_back(file.GetString());
    };
    for (const std::string& file : m_parser->GetOpenFiles())
        addFile(file.c_str());
    addFile(m_parser->GetCurrentFile());
    auto* widget = new CGUISubSkinLightWidget(host, m_resources, CaptureCurrentContext(),
                                              m_parser->ExportContext(flags), std::move(hostFiles), depth,
                                              std::move(budget));
    widget->InheritActionTypes(m_modelFactory);
    widget->SetElementName(m_modelFactory.DescribeCurrentElement());
    if (const char* root = attributes.GetValue("root_path"))
        widget->SetRootPath(root);
    return widget;
}

// StartWidget has to come first: the container it opens is part of the context that
// NewSubSkinWidget captures, and so the sub-skin lands inside it. The source is only noted here
// and loaded by the queued command, once the model is complete. With neither src nor innerOUIML
// the widget is still made, but no load is queued.
bool CSkinUIElementsHandler::StartOuimlWidget(const CAttributes& attributes)
{
    if (!StartWidget(attributes))
        return false;
    CGUISubSkinLightWidget* widget = NewSubSkinWidget(attributes);
    if (widget == nullptr)
        return false;
    m_lastSubSkin = widget;
    widget->SetShowInfo(IsOn(attributes, "show_info"));
    widget->SetShowWarnings(!IsOff(attributes, "show_warnings"));
    widget->SetShowMessages(!IsOff(attributes, "show_messages"));
    widget->SetLogFilePath(attributes.GetValue("log_file_path"));
    widget->SetFallbackToDefault(IsOn(attributes, "fallback_to_default"));

    const char* src = Text(attributes, "src");
    const char* markup = Text(attributes, "innerOUIML");
    if (*src != '\0' || *markup != '\0') {
        // A file wins over markup when the skin gives both.
        if (*src != '\0') {
            widget->SetInitialSource(src);
            widget->SetStartSource(src, CGUISubSkinLightWidget::kSourceFile);
        } else {
            widget->SetStartSource(markup, CGUISubSkinLightWidget::kSourceMarkup);
        }
        // Set before the command is queued, so the flag is in place when InitialLoad runs.
        widget->SetLoadEnabled(!IsOff(attributes, "load_enabled"));
        AddPostOpenCommand(new CInitialLoadCommand(*widget, m_log));
    }

    bool result = true;
    if (m_skinUI != nullptr) {
        ISkinModel& model = m_skinUI->GetSkinModel();
        model.AddDisconnect(widget, 0);
        // The objects are named after the element, so without an id none are published. The widget
        // itself works either way.
        if (!Core::IsEmptyString(attributes.GetValue("id")))
            result = PublishSubSkinObjects(*widget, attributes);
        m_skinUI->AddLightWidget(widget);
    } else {
        // With no skin UI to take the widget, the handler keeps it.
        m_unownedSubSkins.emplace_back(widget);
    }
    return result;
}

// Each object wraps member functions of the widget, so a skin that writes to one acts on the
// widget directly. A property for which GetSubObjectName gives no name is left out. A failed
// registration makes the result false, but the remaining objects are still tried. The caller must
// have checked m_skinUI.
bool CSkinUIElementsHandler::PublishSubSkinObjects(CGUISubSkinLightWidget& widget, const CAttributes& attributes)
{
    ISkinModel& model = m_skinUI->GetSkinModel();
    ISkinModelExposure* required = m_modelFactory.GetRequiredObjects();
    bool result = true;

    // The two sources differ only in their accessors and change events, so one loop can publish
    // both.
    const struct
    {
        const char* property;
        const char* (W::*get)() const;
        void (W::*set)(const char*);
        Core::IEventProvider* event;
    } strings[] = {
        {"src", &W::GetFileSourceObject, &W::SetFileSourceObject, &widget.GetSourceChangedEvents()},
        {"innerOUIML", &W::GetMarkupSourceObject, &W::SetMarkupSourceObject, &widget.GetMarkupChangedEvents()},
    };
    for (const auto& s : strings) {
        const Core::CCharString id = GetSubObjectName(attributes, s.property);
        if (id.IsEmpty())
            continue;
        auto* string = new CSourceString(&widget, s.get, s.set, s.event);
        DataModel::Objects::CStringInfo& info = string->GetWritableInfo();
        info.SetName(id.GetString());
        // The text from the markup, or null when the attribute is missing, which happens for at
        // least one of the two if the skin gives a single source.
        info.SetDefaultValue(attributes.GetValue(s.property));
        ISkinModel::TPlain<const char*, ISkinModel::StringInfo>* registered = string;
        result = model.AddString(id.GetString(), registered, required, 1) && result;
    }

    const Core::CCharString enabledId = GetSubObjectName(attributes, "load_enabled");
    if (!enabledId.IsEmpty()) {
        auto* param = new CLoadEnabledParam(&widget, &W::GetLoadEnabledValue, &W::SetLoadEnabledValue, nullptr);
        DataModel::Objects::CParamInfo& info = param->GetWritableInfo();
        info.SetName("Load Enabled");
        info.SetType(DataModel::Objects::kParamTypeBoolean);
        info.SetMin(0.0);
        info.SetMax(1.0);
        // The info's default, not the flag's.
        info.SetDefault(0.0);
        info.SetValueToText(new DataModel::Objects::CEnumToText("Disabled;Enabled"), true);
        ISkinModel::TPlain<double, ISkinModel::ParamInfo>* registered = param;
        result = model.AddParam(enabledId.GetString(), registered, required, 1) && result;
    }

    const Core::CCharString loadedId = GetSubObjectName(attributes, "loaded");
    if (!loadedId.IsEmpty()) {
        // Wrapped without a setter, so a skin can watch the state but not force it. The widget's
        // open events signal its changes.
        auto* param = new CLoadedParam(&widget, &W::GetLoadedValue, &widget.GetOpenEvents());
        DataModel::Objects::CParamInfo& info = param->GetWritableInfo();
        info.SetName("Loaded");
        info.SetType(DataModel::Objects::kParamTypeBoolean);
        info.SetMin(0.0);
        info.SetMax(1.0);
        info.SetDefault(0.0);
        info.SetValueToText(new DataModel::Objects::CEnumToText("Not loaded;Loaded"), true);
        ISkinModel::TConstPlain<double, ISkinModel::ParamInfo>* registered = param;
        result = model.AddConstParam(loadedId.GetString(), registered, required, 1) && result;
    }

    // Reached only for an element with an id, so "persistent" has no effect without one.
    if (IsOn(attributes, "persistent"))
        result = PublishSubSkinPersistentData(widget, attributes, m_modelFactory, model) && result;
    return result;
}

// Parses the sub-skin ahead of its real load, only to learn which objects it requires, and adds
// those to this skin's requirements. An element without a source has nothing to declare and
// succeeds.
bool CSkinUIElementsHandler::DeclareOuimlWidget(const CAttributes& attributes)
{
    DeclareDragDropReferences(attributes);
    const char* src = Text(attributes, "src");
    const char* markup = Text(attributes, "innerOUIML");
    if (*src == '\0' && *markup == '\0')
        return true;
    // Lives only until this method returns; StartOuimlWidget makes a widget of its own for
    // display.
    std::unique_ptr<CGUISubSkinLightWidget> widget(NewSubSkinWidget(attributes));
    if (widget == nullptr)
        return false;
    // The same precedence as in StartOuimlWidget. If they differed, the requirements would be
    // taken from a source that is not the one shown.
    const bool file = *src != '\0';
    if (!widget->PreParseSource(file ? src : markup,
                                file ? CGUISubSkinLightWidget::kSourceFile : CGUISubSkinLightWidget::kSourceMarkup,
                                m_log))
        return false;
    // Objects are made only on demand: PublishSkinObjects, for example, creates "window.opacity"
    // only when a requirement matches it. Without this step, one that only the sub-skin uses would
    // be missed. It has to happen here, while the temporary widget still holds the inner data.
    if (ISkinModelExposure* required = m_modelFactory.GetRequiredObjects()) {
        const ISkinModelExposure* inner = widget->GetSkinData().GetSkinModel().GetRequiredObjects();
        // The name that DeclareSkin took from the skin's id. A skin without an id passes null
        // instead of an empty name.
        const char* name = m_skinUI != nullptr ? m_skinUI->GetSkinModel().GetName() : nullptr;
        if (inner != nullptr)
            inner->ForEachPattern(required, Core::IsEmptyString(name) ? nullptr : name, nullptr);
    }
    return true;
}

// Opens the window's level first and then treats the content as an ordinary OUIML_WIDGET, so
// loading and publishing work the same in both. The inherited attributes are pushed before the
// window is set up, as its content starts from that level.
bool CSkinUIElementsHandler::StartOuimlWindow(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, true);
    auto* window = new GUI::CGenericWindow();
    window->SetHideOnClose(true);
    ApplyWindowStyleAttributes(*window, attributes);
    StartWindowLevel(*window, attributes);
    // The content gets a list derived from the window's attributes, not that list itself.
    Containers::CNamedAttributes content;
    MakeWindowContentAttributes(content, attributes, false);
    return StartOuimlWidget(content);
}

// Builds the content list with the same arguments as StartOuimlWindow, so both work from the same
// source and import settings.
bool CSkinUIElementsHandler::DeclareOuimlWindow(const CAttributes& attributes)
{
    Containers::CNamedAttributes content;
    MakeWindowContentAttributes(content, attributes, false);
    return DeclareOuimlWidget(content);
}

} // namespace Orrin::AppEngine
