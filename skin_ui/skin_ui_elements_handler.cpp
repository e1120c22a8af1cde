/*
 * Turns the elements of a skin's markup into widgets and layout cells by registering begin and end
 * handlers with the parser and keeping the state that nested elements inherit. A pre-parse pass
 * uses declaration handlers to record which model objects the skin refers to; the full pass runs
 * begin handlers, whose size attributes are checked first, and end handlers that undo what begin
 * handlers pushed. The open elements live on parallel stacks (layout parents, tables, containers,
 * fonts and so on), and a getter that finds its stack empty falls back to the root context m_root.
 * Pushes and pops must therefore balance for each element. SaveContext and RestoreContext carry a
 * position in the tree over to a later load, and Reset empties the stacks but leaves m_root as it
 * is.
 */
#include "skin_ui/skin_ui_elements_handler.h"
#include "skin_ui/window_controller.h"
#include "skin_ui/gui_sub_skin_light_widget.h"

#include "actions/gui/custom_widget_factory.h"
#include <cmath>
#include <cstring>
#include <iomanip>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/containers/named_attribute_functions.h"
#include "core/containers/named_attributes.h"
#include "core/text/format_double_c.h"
#include "core/text/string_functions.h"
#include "gui/layout/layout_cell.h"
#include "gui/layout/table_layout_cell.h"
#include "math/formula/formula_builder.h"
#include "skin/built_in_gui_action_creators.h"
#include "skin/skin_parser.h"
#include "skin_ui/custom_widget_elements.h"
#include "skin_ui/skin_ui.h"

namespace Orrin::AppEngine {

namespace {

using CBeginHandler = Core::TArgReturnCommand<CSkinUIElementsHandler, const Containers::IConstNamedAttributes&, bool>;
using CEndHandler = Core::TReturnCommand<CSkinUIElementsHandler, bool>;

// The declaration handler of one row of the declaration table.
class CDeclarationCommand : public CSkinParser::CElementHandler
{
public:
    CDeclarationCommand(CSkinUIElementsHandler& handler, const CSkinUIElementsHandler::SDeclarationRow& row,
                        bool (CSkinUIElementsHandler::*declare)(const CSkinUIElementsHandler::SDeclarationRow&,
                                                                const Containers::IConstNamedAttributes&))
        : m_handler(handler), m_row(row), m_declare(declare)
    {
    }
    bool Execute(const Containers::IConstNamedAttributes& attributes) override
    {
        return (m_handler.*m_declare)(m_row, attributes);
    }

private:
    CSkinUIElementsHandler& m_handler;
    // Held by reference, not copied: the row must live as long as this command.
    // RegisterPreParseHandlers passes rows of the kDeclarationRows table.
    const CSkinUIElementsHandler::SDeclarationRow& m_row;
    bool (CSkinUIElementsHandler::*m_declare)(const CSkinUIElementsHandler::SDeclarationRow&,
                                              const Containers::IConstNamedAttributes&);
};

// A full-pass begin handler whose element sizes are checked first.
class CCheckedBeginHandler : public CSkinParser::CElementHandler
{
public:
    CCheckedBeginHandler(CSkinUIElementsHandler& handler, CSkinUIElementsHandler::CBeginMethod begin)
        : m_handler(handler), m_begin(begin)
    {
    }
    bool Execute(const Containers::IConstNamedAttributes& attributes) override
    {
        // Lives until the begin method returns, because the checked attributes may be a reference
        // to it. A begin method that needs an attribute later has to copy it.
        Containers::CNamedAttributes storage;
        return (m_handler.*m_begin)(m_handler.CheckSizeAttributes(attributes, storage));
    }

private:
    CSkinUIElementsHandler& m_handler;
    CSkinUIElementsHandler::CBeginMethod m_begin;
};

// The images_count every element that reads one starts from.
constexpr int kDefaultImagesCount = 2;

// A factor as the warnings show it: six significant digits and a "." in any
// locale.
std::string ShortNumber(double value)
{
    std::ostringstream text;
    // A new stream starts with the global locale, which may write a decimal comma or group digits,
    // so the classic one is set before the number is written.
    text.imbue(std::locale::classic());
    // In the default notation 1.0/3 gives "0.333333" and 1234567 gives "1.23457e+06". Too coarse
    // to store as an attribute, so callers keep the exact value apart.
    text << std::setprecision(6) << value;
    return text.str();
}

} // namespace

// The scaling that the markup around the current element applies, with the user's zoom divided
// out: a parent cell at 3.0 under a zoom of 1.5 gives 2.0. The result is finite and above zero,
// which CheckSizeAttributes relies on when it divides by it.
double CSkinUIElementsHandler::EnclosingMarkupScaling() const
{
    const Layout::IGroupLayoutCell* parent = GetLayoutParent();
    const double zoom = m_skinUI != nullptr ? m_skinUI->GetZoom() : 1.0;
    // Written as a negated comparison so that a NaN zoom also ends here, which "zoom <= 0.0" would
    // let through.
    if (parent == nullptr || !(zoom > 0.0))
        return 1.0;
    // Top-level cells carry the zoom in their scaling.
    const double scaling = parent->GetGlobalScaling() / zoom;
    return std::isfinite(scaling) && scaling > 0.0 ? scaling : 1.0;
}

Core::TIArgReturnCommand<const Containers::IConstNamedAttributes&, bool>* CSkinUIElementsHandler::NewBeginHandler(
    CBeginMethod begin)
{
    return new CCheckedBeginHandler(*this, begin);
}

// Returns either the attributes it was given or the corrected copy in storage, so both must
// outlive the use of the result. The scaling is settled first, because the pixel bounds further
// down apply to sizes multiplied by it. Each bad value is noted in two lists, one for the log and
// one for the replacements, and nothing is changed until all checks are done.
const Containers::IConstNamedAttributes& CSkinUIElementsHandler::CheckSizeAttributes(
    const CAttributes& attributes, Containers::CNamedAttributes& storage)
{
    // The usual element has nothing to replace: no copy then.
    std::vector<std::pair<const char*, std::string>> replaced; // name, value used ("" removes)
    std::vector<std::string> warnings;
    const auto where = [this] {
        const std::string location = m_modelFactory.DescribeCurrentElement();
        return location.empty() ? std::string("element") : location;
    };
    // Here "used" is the wording for the warning and "value" is what goes into the attributes.
    // They differ on purpose: the warning shows a rounded factor while the attribute gets the
    // exact one, and an empty value takes the attribute out.
    const auto report = [&](const char* name, const char* text, const std::string& why, const std::string& used,
                            std::string value) {
        warnings.push_back(where() + ": " + name + "=\"" + text + "\" " + why + "; " + used + " is used instead.");
        replaced.emplace_back(name, std::move(value));
    };

    // The cells around multiply every size below them, and so does the
    // element's own scaling; the zoom is the user's and is not bounded here.
    double scaling = EnclosingMarkupScaling();
    if (const char* text = attributes.GetValue("scaling")) {
        double own = 1.0;
        // Read as the element reads it ("1e3", "0x3E8", "2*3"); the element
        // reports a formula that does not build, here it is only read.
        if (CSkinParser::ReadFormula(text, own) && std::isfinite(own)) {
            // The product is tested, not the factor alone: nested elements that each stay under
            // the limit can exceed it together.
            if (std::fabs(own * scaling) > kMaxElementScaling) {
                // Leaves just what the surrounding cells have not used up, and copysign keeps a
                // negative factor negative. With cells around at 2, the factor becomes half of
                // kMaxElementScaling, so the product lands on the limit.
                own = std::copysign(kMaxElementScaling / scaling, own);
                Core::CCharString exact;
                Core::FormatDoubleC(own, exact);
                report("scaling", text, "scales the element more than " + ShortNumber(kMaxElementScaling) + " times",
                       ShortNumber(own), exact.GetString());
            }
            // Uses the factor after any correction, so the checks below see the scaling that will
            // apply. A factor of 0 makes the scaling 0, and then no finite size or image factor
            // can exceed its bound.
            scaling *= std::fabs(own);
        }
    }
    // The image of the element is decoded at its own scaling too.
    if (const char* text = attributes.GetValue("image_scaling")) {
        const double own = Containers::GetFloatAttribute(attributes, "image_scaling", 1.0f);
        if (std::isfinite(own) && std::fabs(own * scaling) > kMaxElementScaling) {
            // The division is by a nonzero number: with a scaling of 0 the product tested above
            // would be 0 and this branch would not be reached.
            const double used = kMaxElementScaling / scaling;
            Core::CCharString exact;
            Core::FormatDoubleC(used, exact);
            report("image_scaling", text, "scales the image more than " + ShortNumber(kMaxElementScaling) + " times",
                   ShortNumber(used), exact.GetString());
        }
    }
    // Size in pixels before the user's zoom. The sign is dropped, so a large negative margin is
    // caught like a large positive one.
    const auto scaled = [&](double value) { return std::fabs(value) * scaling; };
    const std::string bound = "is above the largest element size of " + std::to_string(int(kMaxElementSize)) +
                              " pixels" + (scaling != 1.0 ? " at a scaling of " + ShortNumber(scaling) : "");

    // Sizes are read as the widgets read them: the number a text starts with.
    for (const char* name : {"width", "height", "min_width", "min_height"}) {
        const char* text = attributes.GetValue(name);
        double value = 0.0;
        // The count of characters read doubles as the index of the character after the number:
        // "50%" gives 2, and text[2] is the percent sign. For "120px" the value is 120 and the
        // rest is ignored.
        const int consumed = Core::ParseDouble(text, value);
        // A share of the parent ("50%") is no size in pixels.
        if (consumed <= 0 || text[consumed] == '%')
            continue;
        // -1 is let through as a special value, while -2, an infinity or NaN is refused. The empty
        // replacement removes the attribute, so the element is built as if it had not been given.
        if (!std::isfinite(value) || (value < 0.0 && value != -1.0))
            report(name, text, "is not a size", "the natural size", std::string());
        else if (scaled(value) > kMaxElementSize)
            // A widget held at the bound would still widen its row, and rows
            // centred beside it would leave the window.
            report(name, text, bound, "the natural size", std::string());
    }
    // Margins and spacings are read as whole numbers.
    for (const char* name : {"margin", "h_margin", "v_margin", "spacing", "h_spacing", "v_spacing"}) {
        const char* text = attributes.GetValue(name);
        int value = 0;
        // Replaced by "0" instead of being removed, so the margin or spacing is explicitly none
        // and not whatever the element takes when the attribute is absent.
        if (Core::ParseInt(text, value, 10) > 0 && scaled(value) > kMaxElementSize)
            report(name, text, bound, "0", "0");
    }
    if (const char* text = Containers::GetUnnotedValue(attributes, "images_count")) {
        int count = 0;
        // The whole text has to be a number: "3" reads one character of one, but "3x" reads one of
        // two and is left alone here.
        const bool number = !Core::IsEmptyString(text) && Core::ParseInt(text, count, 10) == int(std::strlen(text));
        // 0 and -2 are replaced by the default count, while -1 passes as a special value.
        if (number && count < 1 && count != -1) {
            // The warning is worded differently from the others, so report is bypassed and both
            // lists are filled by hand.
            warnings.push_back(where() + ": images_count=\"" + text + "\" is not a number of images; " +
                               std::to_string(kDefaultImagesCount) + " is used instead.");
            replaced.emplace_back("images_count", std::to_string(kDefaultImagesCount));
        }
    }
    // Each warning comes with a replacement, so returning here loses no message.
    if (replaced.empty())
        return attributes;
    // The log is optional; the replacements below are made with or without one.
    if (m_log != nullptr)
        for (const std::string& warning : warnings)
            m_log->LogMessage(Core::IMessageLog::kWarning, warning.c_str(), 0);
    // The copy comes first, since the replacements are laid over it and the attributes not named
    // there must stay as written.
    storage.CopyFrom(attributes);
    for (const auto& [name, value] : replaced) {
        if (value.empty())
            storage.RemoveValue(name);
        else
            storage.SetValue(name, value.c_str());
    }
    return storage;
}

// Handlers registered here hold a pointer or reference to this object, so it must not move and
// must outlive their use by the parser. The parser and the skin UI may be null: without a parser
// no handlers are registered, and without a skin UI the model factory starts with no model.
CSkinUIElementsHandler::CSkinUIElementsHandler(Core::IMessageLog* log, CSkinParser* parser, ISkinUI* skinUI,
                                               GUI::IResourcesManager* resources, ISkinUI* parentSkinUI)
    : m_log(log), m_parser(parser), m_skinUI(skinUI), m_resources(resources), m_parentSkinUI(parentSkinUI),
      m_modelFactory(log, parser, skinUI != nullptr ? &skinUI->GetSkinModel() : nullptr, nullptr)
{
    // With a parent skin UI, the model factory works on the parent's model in place of the one
    // passed to its constructor.
    if (m_parentSkinUI != nullptr)
        m_modelFactory.SetModel(&m_parentSkinUI->GetSkinModel());
    // The skin's gestures are what the model's "gui." capture objects report.
    m_modelFactory.SetCaptureObject(skinUI);
    Reset();
    RegisterBuiltInGUIActionTypes();
    RegisterElementHandlers();
}

CSkinUIElementsHandler::~CSkinUIElementsHandler()
{
    Reset();
}

void CSkinUIElementsHandler::RegisterBuiltInGUIActionTypes()
{
    // A type name without a creator is passed over; otherwise the creator is called once and its
    // result becomes the factory for that name.
    for (const char* typeName : kBuiltInGUIActionTypes)
        if (const BuiltInGUIActionCreator creator = GetBuiltInGUIActionCreator(typeName))
            m_modelFactory.AddBuiltInActionFactory(typeName, creator(), true);
}

// Brings the handler back to the state before any element was read. m_root survives, so a restored
// context has to be put in place after this call: its insertion level sits on a stack that is
// emptied here.
void CSkinUIElementsHandler::Reset()
{
    m_layoutParents.clear();
    m_tables.clear();
    m_containerLevels.clear();
    m_insertionLevels.clear();
    m_fonts.clear();
    m_fontEscapements.clear();
    m_textColors.clear();
    ResetMenus();
    m_postOpenCommands.clear();
    m_imageSizeChecks.clear();
    // A load that stopped before its end handlers (an XML error) leaves these
    // pointing into what the failed load's clearing deleted.
    m_openLists.clear();
    m_parents3D.clear();
    m_view3DStarts.clear();
    m_object3DStarts.clear();
    m_canvasStarts.clear();
    m_topLevelCells.clear();
    m_current3DObject = m_root.object3D;
    m_skinHostWidget = nullptr;
    m_modelFactory.Reset();
}

void CSkinUIElementsHandler::ResetContexts()
{
    // The root has to be cleared before Reset, which copies m_root.object3D into the current 3D
    // object. In the other order the old pointer would stay in use.
    m_root = CElementContext();
    Reset();
}

void CSkinUIElementsHandler::RegisterElementHandlers()
{
    if (m_parser == nullptr)
        return;
    m_modelFactory.RegisterModelElementHandlers();
    for (int i = 0; i < kElementRowCount; ++i) {
        const SElementRow& row = kElementRows[i];
        // A row without a begin method registers nothing, not even its end method, as there would
        // be no push for the end to undo.
        if (row.begin == nullptr)
            continue;
        m_parser->RegisterElementHandler(row.name, NewBeginHandler(row.begin));
        if (row.end != nullptr)
            m_parser->RegisterElementEndHandler(row.name, new CEndHandler(row.end, this));
    }
    RegisterCustomWidgetHandlers(*m_parser, *this, m_customWidgetClasses, false);
}

// Sets up the declaration pass, which collects the model objects the skin needs. GetSubObjectName
// later consults that collection in the full pass.
void CSkinUIElementsHandler::RegisterPreParseHandlers()
{
    if (m_parser == nullptr)
        return;
    m_modelFactory.RegisterModelPreParseHandlers();
    for (int i = 0; i < kDeclarationRowCount; ++i) {
        const SDeclarationRow& row = kDeclarationRows[i];
        // One row can serve several element names; the list ends with a null pointer.
        for (const char* const* name = row.names; *name != nullptr; ++name)
            m_parser->RegisterElementHandler(*name, new CDeclarationCommand(*this, row, &CSkinUIElementsHandler::Declare));
    }
    // These two are registered without the size check that NewBeginHandler adds, as they declare
    // and do not build.
    m_parser->RegisterElementHandler("OUIML_WIDGET", new CBeginHandler(&CSkinUIElementsHandler::DeclareOuimlWidget, this));
    m_parser->RegisterElementHandler("OUIML_WINDOW", new CBeginHandler(&CSkinUIElementsHandler::DeclareOuimlWindow, this));
    RegisterCustomWidgetHandlers(*m_parser, *this, m_customWidgetClasses, true);
}

// Records the model objects one element refers to, by the kind of its row. The kinds that also
// take part in drag and drop add those references last.
bool CSkinUIElementsHandler::Declare(const SDeclarationRow& row, const CAttributes& attributes)
{
    switch (row.kind) {
    case SDeclarationRow::kScriptRequirements:
        return m_modelFactory.DeclareRequirements(attributes);
    case SDeclarationRow::kScriptRequirementsThenDragDrop:
        // The result is not passed on, so the drag and drop references are declared and parsing
        // continues whatever it is.
        m_modelFactory.DeclareRequirements(attributes);
        DeclareDragDropReferences(attributes);
        return true;
    case SDeclarationRow::kViewpoint3D: {
        const char* id = attributes.GetValue("id");
        // Without an id there is no name to build. With id "cam" the loop requires
        // "cam.transform.tx" through "cam.transform.rz", six names in all.
        if (!Core::IsEmptyString(id) && Containers::IsAttributeTrue(attributes, "persistent_viewpoint")) {
            for (const char* axis : {"tx", "ty", "tz", "rx", "ry", "rz"}) {
                Core::CCharString name(id);
                name.Append(".transform.");
                name.Append(axis);
                if (ISkinModelExposure* required = m_modelFactory.GetRequiredObjects())
                    required->AddPattern(name.GetString());
            }
        }
        DeclareDragDropReferences(attributes);
        return true;
    }
    case SDeclarationRow::kRequiresOnly:
    case SDeclarationRow::kRequiresThenDragDrop:
        for (const char* const* name = row.required; *name != nullptr; ++name)
            m_modelFactory.RequireReferencedObject(attributes, *name);
        if (row.kind == SDeclarationRow::kRequiresThenDragDrop)
            DeclareDragDropReferences(attributes);
        return true;
    }
    return true;
}

void CSkinUIElementsHandler::DeclareDragDropReferences(const CAttributes& attributes)
{
    m_modelFactory.RequirePatterns(attributes.GetValue("drag_source_ids"));
    const char* dropTargets = attributes.GetValue("drop_target_ids");
    m_modelFactory.RequirePatterns(dropTargets);
    // Tests for an absent attribute, not an empty one: drop_target_ids="" still goes on to require
    // "alive" and the dropped file strings.
    if (dropTargets == nullptr)
        return;
    if (ISkinModelExposure* required = m_modelFactory.GetRequiredObjects())
        required->AddPattern("alive");
    m_modelFactory.RequirePatterns(attributes.GetValue("dropped_file_name_string_ids"));
    m_modelFactory.RequirePatterns(attributes.GetValue("dropped_file_path_string_ids"));
}

// Starts from m_root and replaces what has moved since: the innermost insertion level, the current
// 3D object and the insertion points. The layout parent and table remain those of the root, not
// the tops of their stacks, and the insertion points are read from these same two objects.
void CSkinUIElementsHandler::SaveContext(CElementContext& context) const
{
    context = m_root;
    context.insertionLevel = GetInsertionLevel();
    context.object3D = m_current3DObject;
    if (context.layoutParent != nullptr)
        context.layoutInsertion = context.layoutParent->GetInsertionPoint();
    if (context.table != nullptr) {
        context.tableRow = context.table->GetCurrentRow();
        context.tableInsertion = context.table->GetInsertionPoint();
    }
}

void CSkinUIElementsHandler::RestoreContext(const CElementContext& context)
{
    m_root = context;
    if (m_root.layoutParent != nullptr)
        m_root.layoutParent->SetInsertionPoint(m_root.layoutInsertion);
    if (m_root.table != nullptr) {
        // A context saved without a current row leaves the table's row as it is.
        if (m_root.tableRow != nullptr)
            m_root.table->SetCurrentRow(m_root.tableRow);
        m_root.table->SetInsertionPoint(m_root.tableInsertion);
    }
    // Pushed as a working copy, so that PopContainer updates this level and m_root keeps the
    // restored one. It also puts one insertion level beneath the outermost container, which
    // PopContainer needs in order to hand its last widgets on.
    m_insertionLevels.push_back(m_root.insertionLevel);
    m_current3DObject = m_root.object3D;
}

bool CSkinUIElementsHandler::StartModelPart(const CAttributes& attributes, bool noDeferredOpening)
{
    const bool result = m_modelFactory.StartModel(attributes, noDeferredOpening);
    // Each model part started with deferred opening adds an open list, even if starting the model
    // failed, and needs one PopOpenList to match it.
    if (!noDeferredOpening && m_skinUI != nullptr)
        m_openLists.push_back(m_skinUI->GetWidgetOpenList());
    if (m_parentSkinUI != nullptr && m_skinUI != nullptr)
        m_skinUI->SetRefreshPriority(m_parentSkinUI->GetRefreshPriority());
    return result;
}

// Ends an element that pushed a font, an escapement, a text colour and a layout parent. An element
// calling this without having pushed all four would take an entry from the element around it.
void CSkinUIElementsHandler::PopInheritedAttributes()
{
    if (!m_fonts.empty())
        m_fonts.pop_back();
    if (!m_fontEscapements.empty())
        m_fontEscapements.pop_back();
    if (!m_textColors.empty())
        m_textColors.pop_back();
    if (!m_layoutParents.empty())
        m_layoutParents.pop_back();
}

// The two stacks grow together, and PopContainer takes one entry from each.
void CSkinUIElementsHandler::PushContainer(const CContainerLevel& level, const CInsertionLevel& insertion)
{
    m_containerLevels.push_back(level);
    m_insertionLevels.push_back(insertion);
}

// Closes a container and tells the level around it which widget was made last, so that the next
// sibling can follow it. Nothing is passed on if no insertion level remains beneath the closed
// one.
void CSkinUIElementsHandler::PopContainer()
{
    if (m_containerLevels.empty())
        return;
    // Copied because pop_back destroys the entry, and its widgets are still compared with the
    // parent level below.
    const CContainerLevel child = m_containerLevels.back();
    m_containerLevels.pop_back();
    if (m_insertionLevels.empty())
        return;
    const CInsertionLevel childInsertion = m_insertionLevels.back();
    m_insertionLevels.pop_back();
    if (m_insertionLevels.empty())
        return;
    const CContainerLevel& parent = GetContainerLevel();
    CInsertionLevel& parentInsertion = m_insertionLevels.back();
    if (child.nativeParent == nullptr)
        return;
    // A different native parent means the closed element made its own native widget, which is now
    // the last one outside. With the same native parent, the element only hosted others, so the
    // last native widget made inside it counts, if there was one.
    if (child.nativeParent != parent.nativeParent)
        parentInsertion.lastNativeWidget = child.nativeParent;
    else if (childInsertion.lastNativeWidget != nullptr)
        parentInsertion.lastNativeWidget = childInsertion.lastNativeWidget;
    if (child.lightParent == nullptr)
        return;
    // A light parent that differs from the outer one is the closed element itself, and it becomes
    // the last light widget of that level.
    if (child.lightParent != parent.lightParent)
        parentInsertion.lastLightWidget = child.lightParent;
    // A tooltip made inside a light widget serves its native host's level.
    if (child.nativeParent == parent.nativeParent && child.tooltip != nullptr && !m_containerLevels.empty())
        m_containerLevels.back().tooltip = child.tooltip;
}

bool CSkinUIElementsHandler::EndWidgetElement()
{
    PopContainer();
    PopInheritedAttributes();
    return true;
}

// Unlike EndWidgetElement this pops no container level: widgets inside a group cell belong to the
// container around the cell.
bool CSkinUIElementsHandler::EndGroupCell()
{
    PopInheritedAttributes();
    return true;
}

bool CSkinUIElementsHandler::EndTable()
{
    if (!m_tables.empty())
        m_tables.pop_back();
    PopInheritedAttributes();
    return true;
}

bool CSkinUIElementsHandler::EndTableRow()
{
    // A row pushes no layout parent.
    if (!m_fonts.empty())
        m_fonts.pop_back();
    if (!m_fontEscapements.empty())
        m_fontEscapements.pop_back();
    if (!m_textColors.empty())
        m_textColors.pop_back();
    return true;
}

// Gives the name under which part of an element is exposed to the model, such as "vol.value" for
// id "vol" and property "value". The result is empty if either part is missing or no required
// pattern matches, so callers can take an empty name as "do not expose".
Core::CCharString CSkinUIElementsHandler::GetSubObjectName(const CAttributes& attributes, const char* property) const
{
    const char* id = attributes.GetValue("id");
    if (Core::IsEmptyString(id) || Core::IsEmptyString(property))
        return Core::CCharString();
    Core::CCharString name(id);
    name.Append(".");
    name.Append(property);
    const ISkinModelExposure* required = m_modelFactory.GetRequiredObjects();
    if (required == nullptr || !required->Matches(name.GetString()))
        return Core::CCharString();
    return name;
}

void CSkinUIElementsHandler::AddCustomWidgetClass(const char* elementName, const ICustomWidgetFactory* factory,
                                                  bool owned)
{
    // Each entry is allocated on its own, so its address stays the same when more classes are
    // added.
    auto entry = std::make_unique<CCustomWidgetClass>();
    entry->elementName.Set(elementName);
    entry->factory.Set(factory, owned);
    entry->handler = this;
    m_customWidgetClasses.push_back(std::move(entry));
}

// Unlike EnclosingMarkupScaling, this keeps the user's zoom in: a zoom of 1.5 inside markup scaled
// by 2 gives 3.0. With no layout parent only the zoom is left.
double CSkinUIElementsHandler::GetZoomInForce() const
{
    if (const Layout::IGroupLayoutCell* cell = GetLayoutParent())
        return cell->GetGlobalScaling();
    return m_skinUI != nullptr ? m_skinUI->GetZoom() : 1.0;
}

void CSkinUIElementsHandler::AddPostOpenCommand(CPostOpenCommand* command)
{
    if (command != nullptr)
        m_postOpenCommands.emplace_back(command);
}

void CSkinUIElementsHandler::AddTopLevelCell(Layout::ILayoutCell* cell)
{
    if (cell != nullptr)
        m_topLevelCells.push_back(cell);
}

// The innermost open layout parent, or the one of the root context while no element has pushed its
// own. The last case lets a load start inside an existing layout.
Layout::IGroupLayoutCell* CSkinUIElementsHandler::GetLayoutParent() const
{
    return m_layoutParents.empty() ? m_root.layoutParent : m_layoutParents.back();
}

Layout::CTableLayoutCell* CSkinUIElementsHandler::GetTable() const
{
    return m_tables.empty() ? m_root.table : m_tables.back();
}

const CContainerLevel& CSkinUIElementsHandler::GetContainerLevel() const
{
    return m_containerLevels.empty() ? m_root.containerLevel : m_containerLevels.back();
}

const CInsertionLevel& CSkinUIElementsHandler::GetInsertionLevel() const
{
    return m_insertionLevels.empty() ? m_root.insertionLevel : m_insertionLevels.back();
}

// Looks in three places, from the nearest outwards: the model part being read, the root context,
// then the skin UI's own list. The result is null if none of them has one.
ISkinWidgetOpenList* CSkinUIElementsHandler::GetOpenList() const
{
    if (!m_openLists.empty())
        return m_openLists.back();
    if (m_root.openList != nullptr)
        return m_root.openList;
    return m_skinUI != nullptr ? m_skinUI->GetWidgetOpenList() : nullptr;
}

void CSkinUIElementsHandler::PopOpenList()
{
    if (!m_openLists.empty())
        m_openLists.pop_back();
}

void CSkinUIElementsHandler::PushFont(const Graphics::CSharedFont& font, int sizeMode)
{
    // The font is copied into its own allocation, so a reference from GetFont survives further
    // pushes and ends when its entry is popped.
    m_fonts.push_back({std::make_unique<Graphics::CSharedFont>(font), sizeMode});
}

const Graphics::CSharedFont& CSkinUIElementsHandler::GetFont() const
{
    // With no font pushed, m_root.font is dereferenced, so the root context must have a font
    // before this is called.
    return m_fonts.empty() ? *m_root.font : *m_fonts.back().font;
}

int CSkinUIElementsHandler::GetFontSizeMode() const
{
    return m_fonts.empty() ? m_root.fontSizeMode : m_fonts.back().sizeMode;
}

double CSkinUIElementsHandler::GetFontEscapement() const
{
    return m_fontEscapements.empty() ? m_root.fontEscapement : m_fontEscapements.back();
}

uint32_t CSkinUIElementsHandler::GetTextColor() const
{
    return m_textColors.empty() ? m_root.textColor : m_textColors.back();
}

GUI::OpenGL::I3DObject* CSkinUIElementsHandler::Get3DParent() const
{
    return m_parents3D.empty() ? m_root.parent3D : m_parents3D.back();
}

void CSkinUIElementsHandler::Pop3DParent()
{
    if (!m_parents3D.empty())
        m_parents3D.pop_back();
}

// Total number of entries on the stacks, for comparing before and after an element or a load:
// equal totals are expected when pushes and pops balance. RestoreContext leaves one entry of its
// own, so the total after it is 1 higher.
size_t CSkinUIElementsHandler::GetStackDepth() const
{
    return m_layoutParents.size() + m_tables.size() + m_parents3D.size() + m_containerLevels.size() +
           m_insertionLevels.size() + m_fonts.size() + m_fontEscapements.size() + m_textColors.size() +
           m_menuItems.size() + m_openLists.size();
}

} // namespace Orrin::AppEngine
