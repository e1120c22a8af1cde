// The objects a layout cell publishes: its layout, margins, alignment,
// display, scaling, sizes, position and offset, and the options its parent
// keeps for it.
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "core/containers/named_attribute_functions.h"
#include "core/text/char_string.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/values/param_value_to_text.h"
#include "datamodel/wrappers/action_wrapper.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/skin_model.h"
#include "graphics/bitmap_conversions.h"
#include "gui/layout/group_layout_cell.h"
#include "gui/layout/layout_options.h"
#include "skin/collection_update_budget.h"
#include "skin/skin_parser.h"
#include "skin_ui/function_property.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/skin_ui_elements_handler.h"

namespace Orrin::AppEngine {
namespace {

using CPropertyParam =
    DataModel::TCaptureValueWrapper<CFunctionProperty, DataModel::Objects::IConstParamInfo, DataModel::Objects::CParamInfo,
                                    double, double, DataModel::DefaultGetValueConverter<double, double, double>>;

// The cell with the layouts a change holds until its end done first: a
// script reading where a cell went, inside the change, reads where it is now.
// Only readers pay: a change told to many listeners lays out once.
Layout::IGroupLayoutCell* LaidOut(Layout::IGroupLayoutCell* cell)
{
    // Outside a change this simply passes the cell through. Inside one, the held end calls run
    // before the pointer is returned, so in LaidOut(c)->GetSize() the layout is brought up to date
    // before the size is read. The setters don't go through here, so writing a value doesn't force
    // a layout by itself.
    if (CCollectionUpdateBudget::InChange())
        CCollectionUpdateBudget::CallChangeEndCallsNow();
    return cell;
}

// Written values come from scripts and skins: a checked conversion.
int ToInt(double value)
{
    return Graphics::RoundToPixels(value);
}

// One row of a publishing table: which attribute asks for the property, how its param is
// described, and the functions that read and write it. The rows live only as long as the
// PublishProperties call, but the functions are handed on to the model's property, so whatever
// they capture must stay valid for as long as the param can be used.
struct SProperty
{
    // The sub-object name looked up in the markup. It is also the prefix under which the skin's
    // own param attributes are applied.
    const char* property;
    const char* name;
    unsigned type;
    double min;
    double max;
    // Null: the current value.
    const double* fixedDefault;
    // Names separated by semicolons, one for each whole value from min to max: "Off;On" goes with
    // 0 to 1, "left;center;right" with 0 to 2. Adding a name means raising max as well.
    const char* enumeration; // else "%.0f" unless `continuous`
    std::function<double()> get;
    // Empty for values that can be read but have no setter, such as h_position and v_position,
    // which come out of the layout.
    std::function<void(double)> set;
    // Tells listeners that the value changed by some route other than the param, for instance a
    // size set by the layout. Null where the row names no such event.
    Core::IEventProvider* event = nullptr;
};

} // namespace

// Publishes the properties the skin refers to, in order, stopping at the
// first refusal.
static bool PublishProperties(CSkinUIElementsHandler& handler, const Containers::IConstNamedAttributes& attributes,
                              std::initializer_list<SProperty> properties)
{
    // Without a skin there is no model to publish into. That counts as success, so the cell itself
    // can still be built.
    ISkinUI* skinUI = handler.GetSkinUI();
    if (skinUI == nullptr)
        return true;
    ISkinModel& model = skinUI->GetSkinModel();
    ISkinModelExposure* required = handler.GetModelFactory().GetRequiredObjects();
    for (const SProperty& p : properties) {
        // A property costs nothing unless the skin gave it an id: rows without one create no
        // property and no param.
        const Core::CCharString id = handler.GetSubObjectName(attributes, p.property);
        if (id.IsEmpty())
            continue;
        // The property holds the two functions and the param wraps the property, so a script's
        // read goes from the param through CFunctionProperty::Get to the cell.
        auto* property = AddFunctionProperty(model, p.get, p.set);
        auto* param = new CPropertyParam(property, &CFunctionProperty::Get, &CFunctionProperty::Set, p.event);
        DataModel::Objects::CParamInfo& info = param->GetWritableInfo();
        info.SetName(p.name);
        bool ok = true;
        const bool enumerated = p.enumeration != nullptr;
        // Skin attributes are applied at one of two moments. For an enumeration only metadata is
        // read, and before the type, range and text below are set, so those stay as the table has
        // them. For other values the attributes are applied at the end, on top of the table's
        // values.
        if (enumerated)
            ok = handler.GetModelFactory().ApplySubObjectMetadataAttributes(info, attributes, p.property);
        info.SetType(p.type);
        info.SetMin(p.min);
        info.SetMax(p.max);
        // With no fixed default the getter runs here, once, so the default is the value the cell
        // has at this moment. Callers therefore set the cell's attributes first and publish
        // afterwards.
        info.SetDefault(p.fixedDefault != nullptr ? *p.fixedDefault : property->Get());
        // Flex is continuous but is still shown without decimals, so 1.7 reads as "2". Scaling,
        // the other continuous value, gets no text conversion here and keeps what the param info
        // has.
        if (enumerated)
            info.SetValueToText(new DataModel::Objects::CEnumToText(p.enumeration), true);
        else if (p.type != DataModel::Objects::kParamTypeContinuous || std::string(p.property) == "flex")
            info.SetValueToText(new DataModel::Objects::CParamValueToText("%.0f", false, "{value}"), true);
        if (!enumerated)
            ok = handler.GetModelFactory().ApplySubParamAttributes(info, attributes, p.property);
        ISkinModel::TPlain<double, ISkinModel::ParamInfo>* registered = param;
        // AddParam stands before ok in the condition so that the param reaches the model even if
        // its attributes were refused. A failure ends the loop, but the params of earlier rows
        // stay registered.
        if (!(model.AddParam(id.GetString(), registered, required, 1) && ok))
            return false;
    }
    return true;
}

// Adds what only group cells have: layout type, spacing and reflow. ApplyGroupCellAttributes calls
// it after the general cell objects are published and reflow is set, so the defaults taken here
// match the markup. The spacing range comes from min_spacing and max_spacing, or -100 to 100
// without them.
bool CSkinUIElementsHandler::PublishGroupCellObjects(Layout::CGroupLayoutCell& cell, const CAttributes& attributes)
{
    using namespace DataModel::Objects;
    Layout::CGroupLayoutCell* c = &cell;
    return PublishProperties(
        *this, attributes,
        {
            {"layout_type", "Layout", kParamTypeInteger, 0, 2, nullptr, "horizontal;vertical;stack",
             [c] { return double(c->GetLayoutType()); }, [c](double v) { c->SetLayoutType(ToInt(v)); }},
            {"spacing", "Spacing", kParamTypeInteger, Containers::GetDoubleAttribute(attributes, "min_spacing", -100),
             Containers::GetDoubleAttribute(attributes, "max_spacing", 100), nullptr, nullptr,
             [c] { return double(c->GetSpacing()); }, [c](double v) { c->SetSpacing(ToInt(v)); }},
            {"reflow", "Reflow", kParamTypeBoolean, 0, 1, nullptr, "Off;On", [c] { return c->GetReflow() ? 1.0 : 0.0; },
             [c](double v) { c->SetReflow(v != 0.0); }},
        });
}

bool CSkinUIElementsHandler::PublishLayoutCellObjects(Layout::IGroupLayoutCell& cell, const CAttributes& attributes)
{
    using namespace DataModel::Objects;
    // The functions below capture this plain pointer and don't keep the cell alive, so the cell
    // must outlive any call made through the published params and actions.
    Layout::IGroupLayoutCell* c = &cell;
    // Static so that its address can be put in the table. The offsets use it to have a default of
    // 0 even when the markup starts the cell at, say, h_offset 20.
    static const double kZero = 0.0;
    const double kMaxInt = double(INT_MAX);
    // The limits are read once, for the ranges of width and height. A negative minimum becomes 0
    // and a negative maximum becomes INT_MAX: min_width -1 with max_width 300 gives a range of 0
    // to 300. Changing min_width or max_width later doesn't move these ranges.
    const Core::C2DSize minSize = cell.GetMinSize();
    const Core::C2DSize maxSize = cell.GetMaxSize();
    // Sizes, limits and offsets are pairs in the cell but separate params for the skin, so a
    // setter reads the pair, replaces one half and writes it back. Width, height and position are
    // read through LaidOut, because the layout may still have to settle them. The scaling range
    // ends at 100, or at the cell's present scaling if that is larger: a cell scaled 150 gets 0 to
    // 150.
    const bool published = PublishProperties(
        *this, attributes,
        {
            {"h_margin", "H Margin", kParamTypeInteger, Containers::GetDoubleAttribute(attributes, "min_h_margin", -100),
             Containers::GetDoubleAttribute(attributes, "max_h_margin", 100), nullptr, nullptr,
             [c] { return double(c->GetHMargin()); }, [c](double v) { c->SetHMargin(ToInt(v)); }},
            {"v_margin", "V Margin", kParamTypeInteger, Containers::GetDoubleAttribute(attributes, "min_v_margin", -100),
             Containers::GetDoubleAttribute(attributes, "max_v_margin", 100), nullptr, nullptr,
             [c] { return double(c->GetVMargin()); }, [c](double v) { c->SetVMargin(ToInt(v)); }},
            {"internal_h_align", "Internal H-Align", kParamTypeInteger, 0, 2, nullptr, "left;center;right",
             [c] { return double(c->GetInternalHAlign()); }, [c](double v) { c->SetInternalHAlign(ToInt(v)); }},
            {"internal_v_align", "Internal V-Align", kParamTypeInteger, 0, 2, nullptr, "top;center;bottom",
             [c] { return double(c->GetInternalVAlign()); }, [c](double v) { c->SetInternalVAlign(ToInt(v)); }},
            {"display", "Display", kParamTypeBoolean, 0, 1, nullptr, "false;true",
             [c] { return c->IsDisplayed() ? 1.0 : 0.0; }, [c](double v) { c->SetDisplay(v != 0.0); }},
            {"scaling", "Scaling", kParamTypeContinuous, 0, std::fmax(cell.GetScaling(), 100.0), nullptr, nullptr,
             [c] { return c->GetScaling(); },
             [c](double v) {
                 // A NaN or infinite scaling from a script is dropped and the old value stays,
                 // because scaling is passed on as a double and doesn't go through ToInt.
                 if (std::isfinite(v))
                     c->SetScaling(v);
             }},
            {"width", "Width", kParamTypeInteger, double(std::max(minSize.width, 0)),
             maxSize.width >= 0 ? double(maxSize.width) : kMaxInt, nullptr, nullptr,
             [c] { return double(LaidOut(c)->GetSize().width); },
             [c](double v) { c->SetSize(Core::C2DSize(ToInt(v), c->GetSize().height)); },
             &cell.GetSizeChangedEventProvider()},
            {"height", "Height", kParamTypeInteger, double(std::max(minSize.height, 0)),
             maxSize.height >= 0 ? double(maxSize.height) : kMaxInt, nullptr, nullptr,
             [c] { return double(LaidOut(c)->GetSize().height); },
             [c](double v) { c->SetSize(Core::C2DSize(c->GetSize().width, ToInt(v))); },
             &cell.GetSizeChangedEventProvider()},
            {"min_width", "Min Width", kParamTypeInteger, -1, kMaxInt, nullptr, nullptr,
             [c] { return double(c->GetMinSize().width); },
             [c](double v) { c->SetMinSize(Core::C2DSize(ToInt(v), c->GetMinSize().height)); }},
            {"min_height", "Min Height", kParamTypeInteger, -1, kMaxInt, nullptr, nullptr,
             [c] { return double(c->GetMinSize().height); },
             [c](double v) { c->SetMinSize(Core::C2DSize(c->GetMinSize().width, ToInt(v))); }},
            {"max_width", "Max Width", kParamTypeInteger, -1, kMaxInt, nullptr, nullptr,
             [c] { return double(c->GetMaxSize().width); },
             [c](double v) { c->SetMaxSize(Core::C2DSize(ToInt(v), c->GetMaxSize().height)); }},
            {"max_height", "Max Height", kParamTypeInteger, -1, kMaxInt, nullptr, nullptr,
             [c] { return double(c->GetMaxSize().height); },
             [c](double v) { c->SetMaxSize(Core::C2DSize(c->GetMaxSize().width, ToInt(v))); }},
            {"h_position", "H Position", kParamTypeInteger, 0, kMaxInt, nullptr, nullptr,
             [c] { return double(LaidOut(c)->GetPosition().x); }, nullptr, &cell.GetPositionChangedEventProvider()},
            {"v_position", "V Position", kParamTypeInteger, 0, kMaxInt, nullptr, nullptr,
             [c] { return double(LaidOut(c)->GetPosition().y); }, nullptr, &cell.GetPositionChangedEventProvider()},
            {"h_offset", "Horizontal Offset", kParamTypeInteger, 0, kMaxInt, &kZero, nullptr,
             [c] { return double(c->GetOffset().x); },
             [c](double v) { c->SetOffset(Core::C2DVector(ToInt(v), c->GetOffset().y)); }},
            {"v_offset", "Vertical Offset", kParamTypeInteger, 0, kMaxInt, &kZero, nullptr,
             [c] { return double(c->GetOffset().y); },
             [c](double v) { c->SetOffset(Core::C2DVector(c->GetOffset().x, ToInt(v))); }},
        });
    // Returning published covers both cases: false after a refusal, and true when there is no
    // skin, since PublishProperties succeeds without one.
    if (!published || m_skinUI == nullptr)
        return published;
    // A script batches a burst of changes to the cell between these two.
    using CCellAction = TActionWrapper<Layout::ILayoutCell>;
    // Pairs an id attribute with the cell method its action runs, so another action without
    // arguments needs just one more row.
    const struct
    {
        const char* property;
        CCellAction::ExecuteMethod method;
    } actions[] = {
        {"BeginLayoutChange", &Layout::ILayoutCell::BeginLayoutChange},
        {"EndLayoutChange", &Layout::ILayoutCell::EndLayoutChange},
    };
    for (const auto& a : actions) {
        const Core::CCharString id = GetSubObjectName(attributes, a.property);
        if (id.IsEmpty())
            continue;
        // The action calls the method on the captured cell. Like the params, it is made only for
        // ids the skin asked for, and a refusal leaves earlier ones registered.
        IConstAction* action = new CCellAction(c, a.method);
        if (!m_skinUI->GetSkinModel().AddAction(id.GetString(), action, m_modelFactory.GetRequiredObjects(), 1))
            return false;
    }
    return true;
}

// Publishes the values that belong to the cell's place in its parent, not to the cell. All three
// rows carry the options' changed event, so listeners also hear of changes made elsewhere.
bool CSkinUIElementsHandler::PublishLayoutOptionsObjects(Layout::ILayoutOptions& options,
                                                         const CAttributes& attributes)
{
    using namespace DataModel::Objects;
    Layout::ILayoutOptions* o = &options;
    return PublishProperties(
        *this, attributes,
        {
            {"h_align", "H Align", kParamTypeInteger, 0, 2, nullptr, "left;center;right",
             [o] { return double(o->GetHAlign()); }, [o](double v) { o->SetHAlign(ToInt(v)); },
             &options.GetChangedEventProvider()},
            {"v_align", "V Align", kParamTypeInteger, 0, 2, nullptr, "top;center;bottom",
             [o] { return double(o->GetVAlign()); }, [o](double v) { o->SetVAlign(ToInt(v)); },
             &options.GetChangedEventProvider()},
            {"flex", "Flex", kParamTypeContinuous, 0, 100, nullptr, nullptr, [o] { return double(o->GetFlex()); },
             [o](double v) {
                 // Flex gets the same check as scaling: a value that isn't finite leaves the old
                 // one in place.
                 if (std::isfinite(v))
                     o->SetFlex(float(v));
             },
             &options.GetChangedEventProvider()},
        });
}

// The caller passes functions instead of a cell, because visibility belongs to the widget inside,
// and the widget cell types share no interface here that offers it.
bool CSkinUIElementsHandler::PublishCellVisibility(std::function<bool()> get, std::function<void(bool)> set,
                                                   const CAttributes& attributes)
{
    // The id also serves as the param's name, and the table row keeps only a pointer to its text,
    // so this string has to live until PublishProperties returns.
    const Core::CCharString id = GetSubObjectName(attributes, "visible");
    if (id.IsEmpty())
        return true;
    return PublishProperties(*this, attributes,
                             {
                                 {"visible", id.GetString(), DataModel::Objects::kParamTypeBoolean, 0, 1, nullptr,
                                  "Hide;Show", [get] { return get() ? 1.0 : 0.0; },
                                  [set](double v) { set(v != 0.0); }},
                             });
}

} // namespace Orrin::AppEngine
