// The layout elements and the attributes every layout cell reads.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "core/containers/named_attribute_functions.h"
#include "core/text/c_locale.h"
#include "gui/layout/group_layout_cell.h"
#include "gui/layout/layout_options.h"
#include "gui/layout/light_widget_layout_cell.h"
#include "gui/layout/widget_layout_cell.h"
#include "gui/light_widget.h"
#include "gui/widget.h"
#include "graphics/bitmap_conversions.h"
#include "gui/layout/table_layout_cell.h"
#include "skin/skin_parser.h"
#include "skin_ui/attribute_choices.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/skin_ui_elements_handler.h"

namespace Orrin::AppEngine {
namespace {

// A missing attribute and an empty one count as the same, so id="" publishes nothing and width=""
// still fits the content.
bool IsEmptyAttribute(const Containers::IConstNamedAttributes& attributes, const char* name)
{
    const char* value = attributes.GetValue(name);
    return value == nullptr || *value == '\0';
}

// Turns the markup's word into the number the cells use: "row" is 0, "layer_stack" is 2, and
// anything else, including no attribute, is 1. The numbers must keep step with the
// "horizontal;vertical;stack" list published for layout_type.
int CellLayoutType(const Containers::IConstNamedAttributes& attributes)
{
    if (Containers::AttributeEquals(attributes, "layout_type", "row"))
        return 0;
    if (Containers::AttributeEquals(attributes, "layout_type", "layer_stack"))
        return 2;
    return 1;
}

// The leading integer of a text, saturated; false without one.
bool ParseLeadingInt(const char* text, int& value)
{
    // One sign may come before the digits. The check is stricter than strtoll, which would skip
    // leading blanks: " 12" and "+-5" are refused, while "12px" gives 12.
    const char* digits = text;
    if (*digits == '+' || *digits == '-')
        ++digits;
    if (*digits < '0' || *digits > '9')
        return false;
    // Parsed in a wider type so that too large a number is clamped and doesn't wrap: "99999999999"
    // gives INT_MAX. Beyond the range of long long, strtoll itself returns the nearest limit,
    // which is clamped here in turn.
    const long long parsed = std::strtoll(text, nullptr, 10);
    value = parsed > INT_MAX ? INT_MAX : parsed < INT_MIN ? INT_MIN : int(parsed);
    return true;
}

// The number at the start of a text, with "." whatever the locale; `end`
// is the text itself when there is none.
double ParseDoubleC(const char* text, const char** end)
{
    char* stop = nullptr;
    double value;
    {
        // The inner block keeps the C locale in force just for strtod. Under a locale with a
        // decimal comma, "12.5" could otherwise stop at 12.
        const Core::CCLocale cLocale;
        value = std::strtod(text, &stop);
    }
    if (end != nullptr)
        *end = stop;
    // strtod also accepts "inf" and "nan", so callers check the result with std::isfinite as well
    // as comparing `end` with the text.
    return stop == text ? 0.0 : value;
}

// A table row is not counted itself; the skin that added it to another
// skin's table holds this, and the last release takes the row out again.
class CSharedTableRow : public ISharedSkinObject
{
public:
    explicit CSharedTableRow(Layout::ITableLayoutRow* row) : m_row(row) {}
    void AddRef() override { ++m_count; }
    void Release() override
    {
        // The count starts at 0, so a holder must call AddRef before its Release can bring it back
        // to 0. The row is taken out first, and no member may be touched after the delete.
        if (--m_count == 0) {
            m_row->Remove();
            delete this;
        }
    }
    int GetRefCount() const override { return m_count; }
    // The pointer is handed out untyped, so a receiver must cast it back to ITableLayoutRow and to
    // no other type.
    void* GetValue() const override { return m_row; }
    void* GetValue() override { return m_row; }

private:
    Layout::ITableLayoutRow* m_row;
    int m_count = 0;
};

} // namespace

bool CSkinUIElementsHandler::StartCell(const CAttributes& attributes)
{
    // The layout type is a separate argument so that StartGroupCell can also build a cell whose
    // type is fixed by its element and not by the attribute.
    return StartGroupCell(attributes, CellLayoutType(attributes));
}

bool CSkinUIElementsHandler::StartGroupCell(const CAttributes& attributes, int layoutType)
{
    // The results are collected and combined only at the end. A failure part way must not skip the
    // later steps, because AddCellToParent also pushes the layout parent that the element's
    // content relies on.
    bool result = PushInheritedAttributes(attributes, false);
    // Strict numbers may read "inf" or "1e300": a checked conversion.
    const int width = Layout::TruncateToPixels(Containers::GetStrictDoubleAttribute(attributes, "width", 0.0));
    const int height = Layout::TruncateToPixels(Containers::GetStrictDoubleAttribute(attributes, "height", 0.0));
    // The general margin is the fallback for both directions: margin 4 with h_margin 10 gives 10
    // across and 4 down.
    const int margin = Containers::GetIntAttribute(attributes, "margin", 0);
    const int hMargin = Containers::GetIntAttribute(attributes, "h_margin", margin);
    const int vMargin = Containers::GetIntAttribute(attributes, "v_margin", margin);
    const int spacing = Containers::GetIntAttribute(attributes, "spacing", 0);
    auto* cell = new Layout::CGroupLayoutCell(width, height, hMargin, vMargin, spacing, layoutType);
    const bool applied = ApplyGroupCellAttributes(*cell, attributes);
    // A cell without a width or height takes that size from its content. The test is on the text
    // and not on the number, so an explicit width="0" stays a fixed size of 0.
    cell->SetFitWidth(IsEmptyAttribute(attributes, "width"));
    cell->SetFitHeight(IsEmptyAttribute(attributes, "height"));
    const bool added = AddCellToParent(cell, attributes);
    return result && applied && added;
}

bool CSkinUIElementsHandler::StartTable(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    const int margin = Containers::GetIntAttribute(attributes, "margin", 0);
    const int hMargin = Containers::GetIntAttribute(attributes, "h_margin", margin);
    const int vMargin = Containers::GetIntAttribute(attributes, "v_margin", margin);
    const int spacing = Containers::GetIntAttribute(attributes, "spacing", 0);
    int hSpacing = Containers::GetIntAttribute(attributes, "h_spacing", -1);
    int vSpacing = Containers::GetIntAttribute(attributes, "v_spacing", -1);
    // -1 marks a missing value, so the general spacing fills in: spacing 6 with h_spacing 2 gives
    // 2 across and 6 down. Writing -1 in the markup has the same effect as leaving the attribute
    // out.
    if (hSpacing == -1)
        hSpacing = spacing;
    if (vSpacing == -1)
        vSpacing = spacing;
    auto* table = new Layout::CTableLayoutCell(0, 0, hMargin, vMargin, hSpacing, vSpacing);
    // Rows find their table through GetTable, so it is pushed here, before any TABLE_ROW inside
    // the element starts.
    PushTable(table);
    ApplyLayoutCellAttributes(*table, attributes);
    // The table fits its content in both directions until a size is given. With width 300 and no
    // height, the width is fixed at 300 and the height still follows the rows.
    table->SetFitWidth(true);
    table->SetFitHeight(true);
    const int width = Containers::GetIntAttribute(attributes, "width", -1);
    const int height = Containers::GetIntAttribute(attributes, "height", -1);
    if (width != -1)
        table->SetFitWidth(false);
    if (height != -1)
        table->SetFitHeight(false);
    table->SetOwnSize(Core::C2DSize(width, height));
    return AddCellToParent(table, attributes);
}

bool CSkinUIElementsHandler::StartTableRow(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    // The table is either one opened in this markup or the one the handler was started with,
    // m_root.table. The inherited attributes are already pushed at this point, also for a row that
    // is then refused.
    Layout::CTableLayoutCell* table = GetTable();
    if (table == nullptr) {
        if (m_log != nullptr)
            m_log->LogMessage(Core::IMessageLog::kError, "Cannot TABLE_ROW element outside a TABLE element.", 0);
        return false;
    }
    Layout::CTableLayoutCell::CRowOptions options;
    const char* height = attributes.GetValue("height");
    if (height != nullptr && *height != '\0') {
        const size_t length = std::strlen(height);
        bool done = false;
        // A percentage sets the row's share of the height: "25%" gives 0.25. A plain "40" gives 40
        // pixels through the integer branch below. A lone "%" has no number for either branch and
        // leaves the options' defaults. Reading the last character relies on the check above that
        // the text isn't empty.
        if (height[length - 1] == '%') {
            const char* end = height;
            const double value = ParseDoubleC(height, &end);
            if (end != height && std::isfinite(value)) {
                options.relativeHeight = double(float(value * 0.01));
                done = true;
            }
        }
        int pixels = 0;
        if (!done && ParseLeadingInt(height, pixels))
            options.height = pixels;
    }
    options.flex = Containers::GetFloatAttribute(attributes, "flex", 0.0f);
    Layout::ITableLayoutRow* row = table->AddRow(options);
    // Only a row added to the root table needs the shared holder: that table belongs to another
    // skin and may outlive this one, so the row must go when this skin lets go of it. Rows of the
    // skin's own tables need no such tie.
    if (table == m_root.table && m_skinUI != nullptr && row != nullptr)
        m_skinUI->AddSharedObject(new CSharedTableRow(row));
    return true;
}

// Places a finished cell in one of three ways: inside a cell of this markup, inside the root
// parent given from outside, or on its own at the top. The cell's attributes must be applied
// before this call, since the zoom step multiplies the scaling they set. The cell is pushed as
// layout parent on each path, even when the options are refused.
bool CSkinUIElementsHandler::AddCellToParent(Layout::ILayoutCell* cell, const CAttributes& attributes)
{
    Layout::IGroupLayoutCell* parent = GetLayoutParent();
    bool result = true;
    if (parent != nullptr) {
        Layout::CLayoutOptions defaults;
        // The returned options describe the cell's place in this parent, which is why alignment,
        // flex and relative sizes are applied here and not with the cell's own attributes. Null
        // means the parent refused the cell, and ApplyLayoutOptionsAttributes accepts that.
        Layout::ILayoutOptions* options = parent->AddCell(cell, defaults, true);
        // Refused (a table before its first row): the skin keeps it instead,
        // unless it keeps it as one of its top-level cells already.
        if (options == nullptr && cell != nullptr && m_skinUI != nullptr && parent != m_root.layoutParent)
            m_skinUI->GetSkinModel().AddOwnedObject(new CoreUtilities::TDestroyAdapter<Layout::ILayoutCell>(cell));
        result = ApplyLayoutOptionsAttributes(options, attributes);
    }
    // Cells directly under the root parent count as top-level for the skin too, although they have
    // a parent.
    if (cell != nullptr && (parent == nullptr || parent == m_root.layoutParent)) {
        if (m_skinUI != nullptr)
            m_skinUI->AddTopLevelCell(cell);
        if (parent == nullptr) {
            // The zoom is applied just at the top, because scaling carries down to the cells
            // below. A cell with scaling 1.5 in a skin at zoom 2 ends up at 3. Cells under a root
            // parent are left alone here.
            if (m_skinUI != nullptr)
                cell->SetScaling(cell->GetScaling() * m_skinUI->GetZoom());
            AddTopLevelCell(cell);
        }
    }
    // Only group cells take children; a null one starts content with no
    // layout parent.
    PushLayoutParent(dynamic_cast<Layout::IGroupLayoutCell*>(cell));
    return result;
}

bool CSkinUIElementsHandler::ApplyGroupCellAttributes(Layout::CGroupLayoutCell& cell, const CAttributes& attributes)
{
    // The general attributes go first, and their failure stops the group objects from being
    // published, but reflow, flip and spacing flex are still set so that the cell is laid out as
    // written.
    const bool result = ApplyLayoutCellAttributes(cell, attributes);
    cell.SetReflow(Containers::IsAttributeTrue(attributes, "reflow"));
    cell.SetFlip(Containers::IsAttributeTrue(attributes, "flip"));
    const double spacingFlex = Containers::GetDoubleAttribute(attributes, "spacing_flex", 0.0);
    cell.SetSpacingFlex(std::isfinite(spacingFlex) ? spacingFlex : 0.0);
    if (result && !IsEmptyAttribute(attributes, "id"))
        return PublishGroupCellObjects(cell, attributes);
    return result;
}

bool CSkinUIElementsHandler::ApplyLayoutCellAttributes(Layout::IGroupLayoutCell& cell, const CAttributes& attributes)
{
    // Content is centred in both directions unless the markup says otherwise.
    const int hAlign =
        Containers::GetChoiceAttribute(attributes, "internal_h_align", kHAlignChoices, Core::Align::kHCenter);
    const int vAlign =
        Containers::GetChoiceAttribute(attributes, "internal_v_align", kVAlignChoices, Core::Align::kVCenter);
    cell.SetInternalAlignment({hAlign, vAlign});
    cell.SetDisplay(!Containers::IsAttributeFalse(attributes, "display"));
    cell.SetOffset(Core::C2DVector(Containers::GetIntAttribute(attributes, "h_offset", 0),
                                   Containers::GetIntAttribute(attributes, "v_offset", 0)));
    double scaling = 1.0;
    bool result = true;
    // Scaling may be a formula. If it can't be evaluated, the value is put back to 1, as it may
    // have been written to, and the failure is remembered. The size limits below are still set,
    // but nothing is published. Without a parser the scaling stays 1 and that is no failure.
    if (m_parser != nullptr && !m_parser->GetFormulaAttribute(attributes, "scaling", scaling)) {
        scaling = 1.0;
        result = false;
    }
    // A cell's scaling multiplies every size below it.
    if (!std::isfinite(scaling))
        scaling = 1.0;
    cell.SetScaling(scaling);
    // -1 means no limit, which PublishLayoutCellObjects turns into a range from 0 or up to
    // INT_MAX.
    cell.SetMinSize(Core::C2DSize(Containers::GetIntAttribute(attributes, "min_width", -1),
                                  Containers::GetIntAttribute(attributes, "min_height", -1)));
    cell.SetMaxSize(Core::C2DSize(Containers::GetIntAttribute(attributes, "max_width", -1),
                                  Containers::GetIntAttribute(attributes, "max_height", -1)));
    // Publishing comes last because the params take their defaults and ranges from the cell as it
    // is now. An attribute set after this point would not show up in them.
    if (result && !IsEmptyAttribute(attributes, "id"))
        return PublishLayoutCellObjects(cell, attributes);
    return result;
}

bool CSkinUIElementsHandler::ApplyLayoutOptionsAttributes(Layout::ILayoutOptions* options, const CAttributes& attributes)
{
    // A refused cell has no place in a parent to describe, so there is nothing to apply and
    // nothing has failed.
    if (options == nullptr)
        return true;
    // A missing alignment keeps the options' own.
    options->SetHAlign(Containers::GetChoiceAttribute(attributes, "h_align", kHAlignChoices, options->GetHAlign()));
    options->SetVAlign(Containers::GetChoiceAttribute(attributes, "v_align", kVAlignChoices, options->GetVAlign()));
    int position = 0;
    // A missing position leaves the options as they are, while one that is present but has no
    // leading number sets 0.
    if (const char* text = attributes.GetValue("h_position"))
        options->SetHPosition(ParseLeadingInt(text, position) ? position : 0);
    if (const char* text = attributes.GetValue("v_position"))
        options->SetVPosition(ParseLeadingInt(text, position) ? position : 0);
    // Handles only percentages: "50%" sets 0.5. A plain "50" is passed over here, since pixel
    // sizes belong to the cell and are read where it is created.
    const auto fraction = [&](const char* name, void (Layout::ILayoutOptions::*set)(float)) {
        const char* text = attributes.GetValue(name);
        if (text == nullptr || *text == '\0' || text[std::strlen(text) - 1] != '%')
            return;
        const char* end = text;
        const double value = ParseDoubleC(text, &end);
        if (end != text && std::isfinite(value))
            (options->*set)(float(value * 0.01));
    };
    fraction("width", &Layout::ILayoutOptions::SetRelativeWidth);
    fraction("height", &Layout::ILayoutOptions::SetRelativeHeight);
    const float flex = Containers::GetFloatAttribute(attributes, "flex", 0.0f);
    // Unlike the alignments, a missing flex is written as 0, and so is one that isn't finite.
    options->SetFlex(std::isfinite(flex) ? flex : 0.0f);
    if (!IsEmptyAttribute(attributes, "id"))
        return PublishLayoutOptionsObjects(*options, attributes);
    return true;
}

// Shared by both kinds of widget cell. It builds the cell around the widget, sizes it, applies the
// attributes, hands it to the parent and then publishes the visibility. The body is in this source
// file, so code elsewhere goes through the two plain functions below.
template <typename Cell, typename Widget>
Cell* CSkinUIElementsHandler::CreateWidgetCell(Widget& widget, const CAttributes& attributes, bool fit,
                                               bool naturalWidth, bool naturalHeight)
{
    const int margin = Containers::GetIntAttribute(attributes, "margin", 0);
    auto* cell = new Cell(widget, Containers::GetIntAttribute(attributes, "h_margin", margin),
                          Containers::GetIntAttribute(attributes, "v_margin", margin),
                          Containers::GetIntAttribute(attributes, "spacing", 0), CellLayoutType(attributes));
    const double width = Containers::GetDoubleAttribute(attributes, "width", -1.0);
    const double height = Containers::GetDoubleAttribute(attributes, "height", -1.0);
    // With `fit`, a direction without a size of its own follows the content. Otherwise the flags
    // stay as the cell's constructor left them.
    if (fit) {
        cell->SetFitWidth(width == -1.0);
        cell->SetFitHeight(height == -1.0);
    }
    // The widget is already at its pixel size; its cell wants it unscaled.
    const double scale = GetPixelScaleFactor();
    // Dividing undoes the pixel scale, which would otherwise count twice: a widget 150 pixels wide
    // at scale 1.5 gives a cell width of 100. A scale of 0 or less gives 0 and avoids the
    // division. This comes before the attributes are applied, so that a published width starts
    // from the right value.
    const Core::C2DSize size = widget.GetSize();
    if (naturalWidth)
        cell->SetOwnWidth(scale > 0.0 ? Graphics::RoundToPixels(size.width / scale) : 0);
    if (naturalHeight)
        cell->SetOwnHeight(scale > 0.0 ? Graphics::RoundToPixels(size.height / scale) : 0);
    // Decided when the template is compiled, so the other cell type doesn't need to have
    // SetResizeEnabled.
    if constexpr (std::is_same_v<Cell, GUI::CLightWidgetLayoutCell>)
        cell->SetResizeEnabled(Containers::IsAttributeTrue(attributes, "enable_resize"));
    const bool applied = ApplyGroupCellAttributes(*cell, attributes);
    const bool added = AddCellToParent(cell, attributes);
    // Null reports a failure but doesn't mean there is no cell: it has been passed to
    // AddCellToParent and pushed by then, so the caller has nothing to delete.
    if (!(applied && added))
        return nullptr;
    // The functions capture the cell and ask it about its widget, so hiding the widget through
    // "visible" is separate from the cell's own "display".
    if (!IsEmptyAttribute(attributes, "id") &&
        !PublishCellVisibility([cell] { return cell->IsWidgetVisible(); },
                               [cell](bool visible) { cell->SetWidgetVisible(visible); }, attributes))
        return nullptr;
    return cell;
}

// For widgets of type IWidget. As with the light version below, null means that some step failed.
GUI::CWidgetLayoutCell* CSkinUIElementsHandler::CreateWidgetLayoutCell(GUI::IWidget& widget,
                                                                       const CAttributes& attributes, bool fit,
                                                                       bool naturalWidth, bool naturalHeight)
{
    return CreateWidgetCell<GUI::CWidgetLayoutCell>(widget, attributes, fit, naturalWidth, naturalHeight);
}

GUI::CLightWidgetLayoutCell* CSkinUIElementsHandler::CreateLightWidgetLayoutCell(GUI::ILightWidget& widget,
                                                                                 const CAttributes& attributes,
                                                                                 bool fit, bool naturalWidth,
                                                                                 bool naturalHeight)
{
    return CreateWidgetCell<GUI::CLightWidgetLayoutCell>(widget, attributes, fit, naturalWidth, naturalHeight);
}

} // namespace Orrin::AppEngine
