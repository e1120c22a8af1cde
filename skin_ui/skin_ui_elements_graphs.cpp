// The graph elements: rulers and scales that label an axis, a colour scale,
// grids, curve graphs, a graph of two curves against each other and the two
// colour maps; and the curve and surface groups they share with the 3D
// elements. None is interactive; every axis publishes its objects.
#include <cmath>
#include <functional>
#include <string>

#include "core/color.h"
#include "core/containers/named_attribute_functions.h"
#include "core/text/char_string.h"
#include "core/text/string_functions.h"
#include "datamodel/objects/curve_viewer.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/values/param_value_to_text.h"
#include "datamodel/values/surface_viewer.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/skin_model.h"
#include "gui/layout/layout_cell.h"
#include "gui/native_conversions.h"
#include "skin_ui/attribute_choices.h"
#include "skin_ui/function_property.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "skin_ui/skin_ui_graph_objects.h"
#include "skin/skin_parser.h"
#include "graphics/bitmap_conversions.h"
#include "graphics/text_drawer.h"
#include "widgets/gui_color_scale_viewer.h"
#include "widgets/gui_curve_over_time_color_map.h"
#include "widgets/gui_curve_rulers.h"
#include "widgets/gui_curve_viewer.h"
#include "widgets/gui_grid.h"
#include "widgets/gui_ruler.h"
#include "widgets/gui_surface_color_map.h"
#include "widgets/xy_curves_viewer.h"

namespace Orrin::AppEngine {
namespace {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstParamInfo;

// One published property of a graph. Scripts and links may write NaN: the
// widget keeps its state.
class CGraphProperty : public CFunctionProperty
{
public:
    using CFunctionProperty::CFunctionProperty;
    // Infinities do pass through; the count setters below turn them into 0 by way of ToCount.
    void Set(double value)
    {
        if (!std::isnan(value))
            CFunctionProperty::Set(value);
    }
};

using CConverter = DataModel::DefaultGetValueConverter<double, double, double>;
using CGraphParam =
    DataModel::TCaptureValueWrapper<CGraphProperty, IConstParamInfo, CParamInfo, double, double, CConverter>;
using CConstGraphParam = DataModel::TConstCaptureValueWrapper<CGraphProperty, IConstParamInfo, CParamInfo, double,
                                                              CConverter>;

// "pen_style" and its kin: only the exact lower-case names select a pattern.
int PenStyleFromName(const IConstNamedAttributes& attributes, const char* name)
{
    // The position in this table plus one is the pen style, so the order matters: "dash" gives 1
    // and "dash_dot_dot" gives 4. A missing attribute or another spelling, such as "Dash", gives
    // 0.
    static const char* const kNames[] = {"dash", "dot", "dash_dot", "dash_dot_dot"};
    for (int i = 0; i < 4; ++i)
        if (Containers::AttributeEquals(attributes, name, kNames[i]))
            return i + 1;
    return 0;
}

// The drawing layer's anti-alias values: 4 fast, 6 best.
int AntiAliasModeFromName(const IConstNamedAttributes& attributes)
{
    // A missing or unknown mode gives 6, so the skin has to ask for the fast one.
    return Containers::AttributeEquals(attributes, "anti_alias_mode", "fast") ? 4 : 6;
}

bool AntiAliasFromAttributes(const IConstNamedAttributes& attributes)
{
    // On unless the skin turns it off.
    return !Containers::IsAttributeFalse(attributes, "anti_alias");
}

Core::CColor ColorOver(const IConstNamedAttributes& attributes, const char* name, const Core::CColor& current)
{
    return Containers::GetColorAttribute(attributes, name, current);
}

// A width in pixels of the skin; NaN and infinities keep the default.
double ScaledWidth(const IConstNamedAttributes& attributes, const char* name, double unscaledDefault, double scale)
{
    // The default is unscaled too, so that it grows with the zoom like a written width. At scale
    // 1.5, a width of 2 gives 3, and NaN with a default of 1 gives 1.5.
    double width = Containers::GetDoubleAttribute(attributes, name, unscaledDefault);
    if (!std::isfinite(width))
        width = unscaledDefault;
    return width * scale;
}

// A count written by a link or a script: toward zero, 0 beyond the int
// range.
int ToCount(double value)
{
    // For example 3.9 becomes 3, and 1e12 becomes 0.
    return Layout::TruncateToPixels(value);
}

// A count of the grid's subdivisions: read-write, 0 to 2147483647, with the
// range and metadata attributes of `property`.
SGraphObject SubdivCount(const char* property, std::function<int()> get, std::function<void(int)> set)
{
    SGraphObject object;
    object.property = property;
    object.type = DataModel::Objects::kParamTypeInteger;
    object.min = 0.0;
    object.max = 2147483647.0;
    // Selects ApplySubParamAttributes in PublishGraphObject, which looks the attributes up by the
    // key, here the property name itself.
    object.attributes = SGraphObject::kSubParam;
    object.key = property;
    object.get = [get] { return double(get()); };
    object.set = [set](double value) { set(ToCount(value)); };
    return object;
}

// The styles of the three line families of a grid; widths in pixels.
void ApplyGridStyles(DataModel::GUIWidgets::CGridGraphics& grid, const IConstNamedAttributes& attributes,
                     const Core::CColor& textColor, const Core::CColor& originDefault)
{
    // The subdivision lines fall back to this resolved colour, while the origin line falls back to
    // what the caller passes. StartGrid passes the resolved "color" and StartCurveGrid the text
    // colour, so with just color="red" the origin line is red in the first and text-coloured in
    // the second.
    const Core::CColor color = ColorOver(attributes, "color", textColor);
    grid.SetColor(color);
    grid.SetPenStyle(PenStyleFromName(attributes, "pen_style"));
    grid.SetOriginColor(ColorOver(attributes, "origin_color", originDefault));
    grid.SetOriginPenStyle(PenStyleFromName(attributes, "origin_pen_style"));
    grid.SetSubdivColor(ColorOver(attributes, "subdiv_color", color));
    grid.SetSubdivPenStyle(PenStyleFromName(attributes, "subdiv_pen_style"));
    grid.SetXSubdivCount(Containers::GetIntAttribute(attributes, "x_subdiv_count", 0));
    grid.SetYSubdivCount(Containers::GetIntAttribute(attributes, "y_subdiv_count", 0));
}

} // namespace

// Publishes one value of a widget as a model object: a property made from the get and set
// functions, wrapped in a parameter that carries name, range, default and texts. Returns true
// without publishing when there is no skin UI or no name to publish under. False means that the
// metadata attributes or the registration were refused.
bool PublishGraphObject(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                        const SGraphObject& object)
{
    ISkinUI* skinUI = handler.GetSkinUI();
    if (skinUI == nullptr)
        return true;
    const Core::CCharString name = handler.GetSubObjectName(attributes, object.property.c_str());
    if (name.IsEmpty())
        return true;
    ISkinModel& model = skinUI->GetSkinModel();
    CSkinModelFactory& factory = handler.GetModelFactory();
    auto* property = new CGraphProperty(object.get, object.set);
    // The model owns the property, and the parameter made below works through it. The get and set
    // functions of the callers in turn hold plain pointers into the widget, so they must not be
    // called once the widget is gone.
    model.AddOwnedObject(property);

    CParamInfo* info = nullptr;
    CGraphParam* param = nullptr;
    CConstGraphParam* constParam = nullptr;
    // An empty set function makes the object read-only: it is wrapped as a constant parameter and
    // registered with AddConstParam. One of param and constParam stays null, and that decides the
    // branch at the end.
    if (object.set) {
        param = new CGraphParam(property, &CGraphProperty::Get, &CGraphProperty::Set, object.event);
        info = &param->GetWritableInfo();
    } else {
        constParam = new CConstGraphParam(property, &CGraphProperty::Get, object.event);
        info = &constParam->GetWritableInfo();
    }
    info->SetName(name.GetString());
    info->SetType(object.type);
    info->SetMin(object.min);
    info->SetMax(object.max);
    // The default is whatever the widget holds at this moment. Callers therefore apply the skin's
    // attributes first and publish afterwards; in the other order the default would be the
    // widget's built-in value.
    info->SetDefault(property->Get());
    // With texts, the value is shown as one of the names in the list, as in "Off;On" for 0 and 1.
    // Without them it is printed as a whole number.
    if (object.texts != nullptr)
        info->SetValueToText(new DataModel::Objects::CEnumToText(object.texts), true);
    else
        info->SetValueToText(new DataModel::Objects::CParamValueToText("%.0f", false, "{value}"), true);
    // Stays true for an object that takes no attributes, so the final result then depends on the
    // registration alone.
    bool metadata = true;
    if (object.attributes == SGraphObject::kMetadata)
        metadata = factory.ApplySubObjectMetadataAttributes(*info, attributes, object.key.c_str());
    else if (object.attributes == SGraphObject::kSubParam)
        metadata = factory.ApplySubParamAttributes(*info, attributes, object.key.c_str());
    // Set a second time so that the type stays the object's own, whatever the attributes applied
    // above did to the info.
    info->SetType(object.type);

    ISkinModelExposure* required = factory.GetRequiredObjects();
    if (param != nullptr) {
        ISkinModel::TPlain<double, ISkinModel::ParamInfo>* registered = param;
        // The registration stands first in the expression, so an object whose metadata was refused
        // is still registered and links to it can resolve; just the result turns false.
        return model.AddParam(name.GetString(), registered, required, 1) && metadata;
    }
    ISkinModel::TConstPlain<double, ISkinModel::ParamInfo>* registered = constParam;
    return model.AddConstParam(name.GetString(), registered, required, 1) && metadata;
}

// Carries a bool as a number from 0 to 1, with `texts` naming the two states, off first. `event`
// may be null, as it is for "anti_alias" and "paused"; the orientation switch passes the viewer's
// config event.
SGraphObject GraphSwitch(const std::string& property, const char* texts, const std::string& key,
                         std::function<bool()> get, std::function<void(bool)> set, Core::IEventProvider* event)
{
    SGraphObject object;
    object.property = property;
    object.type = DataModel::Objects::kParamTypeBoolean;
    object.min = 0.0;
    object.max = 1.0;
    object.texts = texts;
    object.attributes = SGraphObject::kMetadata;
    object.key = key;
    object.get = [get] { return get() ? 1.0 : 0.0; };
    // Any value but 0 switches on, so 0.3 counts as true. This differs from "graph_style" of the
    // two-curve graph, which splits at 0.5.
    object.set = [set](double value) { set(value != 0.0); };
    object.event = event;
    return object;
}

// Leaves `set` empty, which makes PublishGraphObject register it as read-only. The value is worked
// out by the widget, so the event is required here: it tells watchers that the value has changed.
SGraphObject GraphExtraPixels(const char* property, std::function<double()> get, Core::IEventProvider& event)
{
    SGraphObject object;
    object.property = property;
    object.type = DataModel::Objects::kParamTypeInteger;
    object.min = 0.0;
    object.max = 2147483647.0;
    object.get = std::move(get);
    object.event = &event;
    return object;
}

// Both objects are published before the results are combined, so a refusal of x does not keep y
// from being published.
bool PublishExtraPixels(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                        std::function<double()> x, std::function<double()> y, Core::IEventProvider& event)
{
    const bool xObject = PublishGraphObject(handler, attributes, GraphExtraPixels("x_extra_pixels", x, event));
    const bool yObject = PublishGraphObject(handler, attributes, GraphExtraPixels("y_extra_pixels", y, event));
    return xObject && yObject;
}

// `text` is put before each property name, so that several viewers in one element can publish
// without clashing: "x_curve." leads to names such as "x_curve.orientation". It may be null, as it
// is for elements with a single curve.
bool CSkinUIElementsHandler::ApplyCurveViewerAttributes(DataModel::Controls::CCurveViewer& viewer,
                                                        const CAttributes& attributes, const char* text)
{
    const bool x = PublishConfigObjects(viewer.GetXAxisConfig(), attributes, Prefixed(text, "x_").c_str(), 0);
    const bool y = PublishConfigObjects(viewer.GetYAxisConfig(), attributes, Prefixed(text, "y_").c_str(), 0);
    // Has to come before the orientation switch is published, since that takes the present
    // orientation as its default.
    viewer.SetVertical(IsVerticalAttribute(attributes));
    bool orientation = true;
    if (!Core::IsEmptyString(attributes.GetValue("id"))) {
        // The functions capture this plain pointer rather than the local reference; the viewer
        // belongs to the widget and outlives this call.
        DataModel::Controls::CCurveViewer* v = &viewer;
        const std::string property = Prefixed(text, "orientation");
        // Raised with the viewer's config event, so a change of orientation made elsewhere also
        // reaches whoever watches the object.
        orientation = PublishGraphObject(
            *this, attributes,
            GraphSwitch(property, "horizontal;vertical", property, [v] { return v->IsVertical(); },
                        [v](bool vertical) { v->SetVertical(vertical); }, &viewer.GetConfigChangedEvent()));
    }
    return x && y && orientation;
}

// Handles the three axes alone. Orientation is left to the element: the 2D colour map reads it
// itself and hands it to its drawer as transposition.
bool CSkinUIElementsHandler::ApplySurfaceViewerAttributes(DataModel::Controls::CSurfaceViewer& viewer,
                                                          const CAttributes& attributes, const char* text)
{
    const bool x = PublishConfigObjects(viewer.GetXAxisConfig(), attributes, Prefixed(text, "x_").c_str(), 0);
    const bool y = PublishConfigObjects(viewer.GetYAxisConfig(), attributes, Prefixed(text, "y_").c_str(), 0);
    const bool z = PublishConfigObjects(viewer.GetZAxisConfig(), attributes, Prefixed(text, "z_").c_str(), 0);
    return x && y && z;
}

// Binds two curves, configures both viewers, styles the drawing, publishes the objects and adds
// the widget last. Each step runs whatever the earlier ones returned, so one refused object costs
// the skin that object and not the graph; the result is false if any step failed.
bool CSkinUIElementsHandler::StartXyCurvesGraph(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* graph = new DataModel::GUIWidgets::CXYCurvesViewer(nullptr, nullptr);
    // Both curves use the same attribute name, and the prefix tells them apart.
    BindCurve("curve_id", graph->GetXCurveViewer(), attributes, "x_");
    BindCurve("curve_id", graph->GetYCurveViewer(), attributes, "y_");
    // The prefixes are longer than the "x_" and "y_" used for binding because each curve has an x
    // and a y axis of its own; with the short ones the four axes would be hard to tell apart by
    // name.
    const bool r1 = ApplyCurveViewerAttributes(graph->GetXCurveViewer(), attributes, "x_curve.");
    const bool r2 = ApplyCurveViewerAttributes(graph->GetYCurveViewer(), attributes, "y_curve.");

    DataModel::GUIWidgets::CXYCurvesGraphics& graphics = graph->GetCurvesGraphics();
    graphics.SetColor(ColorOver(attributes, "color", GUI::ColorFromRGB(GetTextColor())));
    graphics.SetPenStyle(PenStyleFromName(attributes, "pen_style"));
    // Anything but "curve", a missing attribute included, draws dots. The numbers match the order
    // of "Dots;Curve" below.
    graphics.SetGraphStyle(Containers::AttributeEquals(attributes, "graph_style", "curve") ? 1 : 0);
    graphics.SetAntiAlias(AntiAliasFromAttributes(attributes));
    graphics.SetAntiAliasMode(AntiAliasModeFromName(attributes));
    graphics.SetLineWidth(ScaledWidth(attributes, "line_width", 1.0, GetPixelScaleFactor()));
    graphics.SetPositionsCount(Containers::GetIntAttribute(attributes, "positions_count", 1024));
    ApplySizeAttributes(graphics, attributes);

    using DataModel::Objects::kParamTypeInteger;
    // Points into the widget, not at the local reference, so the published functions can go on
    // using it after this method returns.
    DataModel::GUIWidgets::CXYCurvesGraphics* g = &graphics;
    bool objects = PublishExtraPixels(
        *this, attributes, [g] { return g->GetXExtraPixels(); }, [g] { return g->GetYExtraPixels(); },
        graphics.GetExtraPixelsChangedEvent());
    // The new call stands before `&& objects` on purpose: the other way round, an earlier failure
    // would skip this object and those after it.
    objects = PublishGraphObject(*this, attributes,
                                 GraphSwitch("anti_alias", "Off;On", "anti_alias", [g] { return g->GetAntiAlias(); },
                                             [g](bool on) { g->SetAntiAlias(on); }, nullptr)) &&
              objects;
    // Built by hand because GraphSwitch would publish it as a boolean, while this is an integer
    // choice with two names.
    SGraphObject style;
    style.property = "graph_style";
    style.type = kParamTypeInteger;
    style.min = 0.0;
    style.max = 1.0;
    style.texts = "Dots;Curve";
    style.attributes = SGraphObject::kMetadata;
    style.key = "graph_style";
    style.get = [g] { return double(g->GetGraphStyle()); };
    // Splits at the middle, so any number gives a valid style: 0.49 gives 0, while 0.5 and 7 give
    // 1.
    style.set = [g](double value) { g->SetGraphStyle(value >= 0.5 ? 1 : 0); };
    objects = PublishGraphObject(*this, attributes, style) && objects;
    SGraphObject count;
    count.property = "positions_count";
    count.type = kParamTypeInteger;
    count.min = 0.0;
    count.max = 2147483647.0;
    count.attributes = SGraphObject::kSubParam;
    count.key = "positions_count";
    count.get = [g] { return double(g->GetPositionsCount()); };
    // Written values go through ToCount, so 99.7 sets 99 positions.
    count.set = [g](double value) { g->SetPositionsCount(ToCount(value)); };
    objects = PublishGraphObject(*this, attributes, count) && objects;

    // Done after the styles and sizes are set, so the layout receives a widget that is already
    // configured.
    const bool added = AddWidget(*graph, attributes, false, true, true, true, true);
    return r1 && r2 && objects && added;
}

// Binds a surface and draws its values as colours from low to high, black to white unless the skin
// says otherwise. The prefix is an empty string because the element holds a single surface.
bool CSkinUIElementsHandler::StartSurfaceColormap2DPlot(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* map = new DataModel::GUIWidgets::CGUISurfaceColorMap(nullptr);
    BindSurface("surface_id", map->GetViewer(), attributes, "");
    const bool r1 = ApplySurfaceViewerAttributes(map->GetViewer(), attributes, "");

    DataModel::GUIWidgets::CGUISurfaceColorMapDrawer& drawer = map->GetDrawer();
    drawer.SetLowColor(ColorOver(attributes, "low_color", Core::CColor(0, 0, 0)));
    drawer.SetHighColor(ColorOver(attributes, "high_color", Core::CColor(255, 255, 255)));
    drawer.SetAntiAlias(AntiAliasFromAttributes(attributes));
    // A vertical map is the same drawing with its axes exchanged, not a different widget.
    drawer.SetTransposed(IsVerticalAttribute(attributes) ? 1 : 0);
    drawer.SetSampleRate(Containers::GetFloatAttribute(attributes, "sample_rate", 1.0f));
    ApplySizeAttributes(drawer, attributes);

    DataModel::GUIWidgets::CGUISurfaceColorMapDrawer* d = &drawer;
    const bool objects = PublishExtraPixels(
        *this, attributes, [d] { return d->GetXExtraPixels(); }, [d] { return d->GetYExtraPixels(); },
        drawer.GetExtraPixelsChangedEvent());
    const bool added = AddWidget(*map, attributes, false, true, true, true, true);
    return r1 && objects && added;
}

// Labels the axis of one parameter. The order counts: text attributes before the alignment
// defaults, the font before the height is fitted, and the fitted height before the size
// attributes.
bool CSkinUIElementsHandler::StartRuler(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* ruler = new DataModel::GUIWidgets::CGUIRuler(nullptr);
    DataModel::GUIWidgets::CGUIRulerGraphics& graphics = ruler->GetRulerGraphics();
    // The axis is bound before its objects are published, so that they describe the bound
    // parameter.
    BindParamInfo(ruler->GetConfig(), attributes, nullptr);
    const bool r1 = PublishConfigObjects(ruler->GetConfig(), attributes, nullptr, 0);
    m_modelFactory.ApplyContentAttribute(graphics.GetLabelFormatter().GetDataToText(), attributes, nullptr);
    Graphics::CTextDrawer& drawer = graphics.GetLabelDrawer();
    const bool r2 = ApplyTextAttributes(drawer, attributes);

    graphics.SetColor(ColorOver(attributes, "color", GUI::ColorFromRGB(GetTextColor())));
    const bool vertical = IsVerticalAttribute(attributes);
    graphics.SetVertical(vertical ? 1 : 0);
    // Read back after ApplyTextAttributes, so that just the alignment the skin left out is
    // replaced and the other text options stay as applied.
    Graphics::STextOptions options = drawer.GetTextOptions();
    if (vertical && attributes.GetValue("text_h_align") == nullptr)
        options.horizontalAlignment = 2;
    if (!vertical && attributes.GetValue("text_v_align") == nullptr)
        options.verticalAlignment = 0;
    drawer.SetTextOptions(options);
    // The margin of the ruler's own direction wins over "margin", and 0 is the last resort. On a
    // horizontal ruler at scale 1.5, margin="4" alone gives 6 pixels; with h_margin="10" as well
    // it gives 15. "v_margin" has no effect there.
    const double margin = Containers::GetDoubleAttribute(
        attributes, vertical ? "v_margin" : "h_margin", Containers::GetDoubleAttribute(attributes, "margin", 0.0));
    graphics.SetMargin(Graphics::RoundToPixels(margin * GetPixelScaleFactor()));
    // Looks at the alignment along the axis: vertical for a vertical ruler, horizontal for a
    // horizontal one. The alignment across it is what the defaults above fill in.
    graphics.SetTextCentered(Containers::AttributeEquals(attributes, vertical ? "text_v_align" : "text_h_align",
                                                         "center"));
    // Must precede FitHeightToText, which measures with this font.
    graphics.SetFont(GetFont());
    // Labels run across a horizontal ruler: it is as high as a line of
    // them. A vertical one takes its width from the skin.
    if (!vertical)
        graphics.FitHeightToText();
    // Comes after the fitting, so a height written in the skin replaces the fitted one.
    ApplySizeAttributes(graphics, attributes);
    const bool r3 = AddWidget(*ruler, attributes, false, false, true, true, true);
    return r1 && r2 && r3;
}

// Shows the range of one parameter as a run of colours. The defaults, black to white, are those of
// the two colour maps, so a scale beside a map agrees with it when neither sets its colours.
bool CSkinUIElementsHandler::StartColorScale(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* scale = new DataModel::GUIWidgets::CGUIColorScaleViewer();
    BindParamInfo(scale->GetAxisConfig(), attributes, nullptr);
    const bool r1 = PublishConfigObjects(scale->GetAxisConfig(), attributes, nullptr, 0);
    DataModel::GUIWidgets::CColorScaleGraphics& graphics = scale->GetScaleGraphics();
    graphics.SetLowColor(ColorOver(attributes, "low_color", Core::CColor(0, 0, 0)));
    graphics.SetHighColor(ColorOver(attributes, "high_color", Core::CColor(255, 255, 255)));
    graphics.SetVertical(IsVerticalAttribute(attributes) ? 1 : 0);
    ApplySizeAttributes(graphics, attributes);
    const bool r2 = AddWidget(*scale, attributes, false, true, true, true, true);
    return r1 && r2;
}

// Draws the lines of up to two parameter axes. An axis without its "param_info_id" attribute has
// its lines hidden and publishes no axis objects, so a skin may use just one direction.
bool CSkinUIElementsHandler::StartGrid(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* grid = new DataModel::GUIWidgets::CGUIGrid();
    DataModel::GUIWidgets::CGridGraphics& graphics = grid->GetGridGraphics();
    bool axes = true;
    // Presence decides, not content: an empty "x_param_info_id" still counts as connected here.
    const bool hasX = attributes.GetValue("x_param_info_id") != nullptr;
    const bool hasY = attributes.GetValue("y_param_info_id") != nullptr;
    if (hasX) {
        BindParamInfo(grid->GetXAxisConfig(), attributes, "x_");
        axes = PublishConfigObjects(grid->GetXAxisConfig(), attributes, "x_", 0) && axes;
    } else {
        graphics.SetShowXLines(false);
    }
    if (hasY) {
        BindParamInfo(grid->GetYAxisConfig(), attributes, "y_");
        axes = PublishConfigObjects(grid->GetYAxisConfig(), attributes, "y_", 0) && axes;
    } else {
        graphics.SetShowYLines(false);
    }
    // A grid with neither axis is allowed: the warning goes to the log and the result is not
    // affected.
    if (!hasX && !hasY && m_log != nullptr) {
        std::string message(m_parser != nullptr ? m_parser->GetCurrentElementName() : "GRID");
        message += ", not connected to any parameter information (x or y)";
        m_log->LogMessage(Core::IMessageLog::kWarning, message.c_str(), 0);
    }

    const Core::CColor textColor = GUI::ColorFromRGB(GetTextColor());
    // Resolved here as well as in ApplyGridStyles because it serves as the default of the origin
    // line.
    const Core::CColor color = ColorOver(attributes, "color", textColor);
    ApplyGridStyles(graphics, attributes, textColor, color);
    // The origin and subdivision widths default to the unscaled main width,
    // scaled once.
    const double scale = GetPixelScaleFactor();
    // Kept unscaled because it is also the default for the two widths below, which ScaledWidth
    // multiplies itself. With line_width="2" at scale 1.5 all three become 3; passing on the
    // scaled width would make the other two 4.5.
    double width = Containers::GetDoubleAttribute(attributes, "line_width", 1.0);
    if (!std::isfinite(width))
        width = 1.0;
    graphics.SetLineWidth(width * scale);
    graphics.SetOriginLineWidth(ScaledWidth(attributes, "origin_line_width", width, scale));
    graphics.SetSubdivLineWidth(ScaledWidth(attributes, "subdiv_line_width", width, scale));
    ApplySizeAttributes(graphics, attributes);

    DataModel::GUIWidgets::CGridGraphics* g = &graphics;
    bool objects = PublishExtraPixels(
        *this, attributes, [g] { return g->GetXExtraPixels(); }, [g] { return g->GetYExtraPixels(); },
        graphics.GetExtraPixelsChangedEvent());
    // The counts were already read from the skin in ApplyGridStyles, so the published default is
    // the written count, or 0 when there is none.
    objects = PublishGraphObject(*this, attributes,
                                 SubdivCount("x_subdiv_count", [g] { return g->GetXSubdivCount(); },
                                             [g](int count) { g->SetXSubdivCount(count); })) &&
              objects;
    objects = PublishGraphObject(*this, attributes,
                                 SubdivCount("y_subdiv_count", [g] { return g->GetYSubdivCount(); },
                                             [g](int count) { g->SetYSubdivCount(count); })) &&
              objects;
    const bool added = AddWidget(*grid, attributes, false, true, true, true, true);
    return axes && objects && added;
}

// Draws one curve. The binding and the axis names take a null prefix, since there is no second
// curve to tell it from.
bool CSkinUIElementsHandler::StartCurveGraph(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* graph = new DataModel::GUIWidgets::CGUICurveViewer();
    BindCurve("curve_id", graph->GetViewer(), attributes, nullptr);
    const bool r1 = ApplyCurveViewerAttributes(graph->GetViewer(), attributes, nullptr);

    DataModel::GUIWidgets::CCurveGraphics& graphics = graph->GetCurveGraphics();
    graphics.SetColor(ColorOver(attributes, "color", GUI::ColorFromRGB(GetTextColor())));
    graphics.SetPenStyle(PenStyleFromName(attributes, "pen_style"));
    // "bargraph" gives 1 and "filled" gives 2; a missing or unknown name gives 0.
    graphics.SetGraphStyle(Containers::AttributeEquals(attributes, "graph_style", "bargraph") ? 1
                           : Containers::AttributeEquals(attributes, "graph_style", "filled") ? 2
                                                                                                : 0);
    graphics.SetAntiAlias(AntiAliasFromAttributes(attributes));
    graphics.SetAntiAliasMode(AntiAliasModeFromName(attributes));
    graphics.SetSampleRate(Containers::GetFloatAttribute(attributes, "sample_rate", 1.0f));
    graphics.SetLineWidth(ScaledWidth(attributes, "line_width", 1.0, GetPixelScaleFactor()));
    ApplySizeAttributes(graphics, attributes);

    DataModel::GUIWidgets::CCurveGraphics* g = &graphics;
    bool objects = PublishExtraPixels(
        *this, attributes, [g] { return g->GetXExtraPixels(); }, [g] { return g->GetYExtraPixels(); },
        graphics.GetExtraPixelsChangedEvent());
    // Has no change event, so a switch made directly on the graphics is not announced through this
    // object.
    objects = PublishGraphObject(*this, attributes,
                                 GraphSwitch("anti_alias", "Off;On", "anti_alias", [g] { return g->IsAntiAlias(); },
                                             [g](bool on) { g->SetAntiAlias(on); }, nullptr)) &&
              objects;
    const bool added = AddWidget(*graph, attributes, false, true, true, true, true);
    return r1 && objects && added;
}

// A grid whose axes come from a curve, not from two separate parameters, so it needs neither the
// test for missing axes nor the hiding of lines that StartGrid has.
bool CSkinUIElementsHandler::StartCurveGrid(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* grid = new DataModel::GUIWidgets::CGUICurveGridViewer();
    BindCurve("curve_id", grid->GetViewer(), attributes, nullptr);
    const bool r1 = ApplyCurveViewerAttributes(grid->GetViewer(), attributes, nullptr);
    DataModel::GUIWidgets::CGridGraphics& graphics = grid->GetGridGraphics();
    const Core::CColor textColor = GUI::ColorFromRGB(GetTextColor());
    // The origin line falls back to the text colour even when "color" is set; a skin that wants
    // them alike has to write "origin_color" too.
    ApplyGridStyles(graphics, attributes, textColor, textColor);
    ApplySizeAttributes(graphics, attributes);
    DataModel::GUIWidgets::CGridGraphics* g = &graphics;
    const bool objects = PublishExtraPixels(
        *this, attributes, [g] { return g->GetXExtraPixels(); }, [g] { return g->GetYExtraPixels(); },
        graphics.GetExtraPixelsChangedEvent());
    const bool added = AddWidget(*grid, attributes, false, true, true, true, true);
    return r1 && objects && added;
}

// `vertical` comes from the caller and picks the ruler class and the names of the margin and
// alignment attributes. The orientation of the curve viewer is a separate matter:
// ApplyCurveViewerAttributes reads it from the attributes.
bool CSkinUIElementsHandler::StartCurveScale(const CAttributes& attributes, bool vertical)
{
    PushInheritedAttributes(attributes, false);
    // Both rulers share this base, so everything after the choice of class is written once.
    DataModel::GUIWidgets::CGUICurveRulerBase* scale = nullptr;
    if (vertical)
        scale = new DataModel::GUIWidgets::CGUIYCurveRuler();
    else
        scale = new DataModel::GUIWidgets::CGUIXCurveRuler();
    BindCurve("curve_id", scale->GetViewer(), attributes, nullptr);
    const bool r1 = ApplyCurveViewerAttributes(scale->GetViewer(), attributes, nullptr);
    DataModel::GUIWidgets::CGUIRulerGraphics& graphics = scale->GetRulerGraphics();
    // Lets the skin's content attribute decide how the label values are turned into text, as
    // StartRuler does.
    m_modelFactory.ApplyContentAttribute(graphics.GetLabelFormatter().GetDataToText(), attributes, nullptr);
    graphics.SetColor(ColorOver(attributes, "color", GUI::ColorFromRGB(GetTextColor())));
    // In pixels at any zoom.
    graphics.SetMargin(Containers::GetIntAttribute(attributes, vertical ? "v_margin" : "h_margin", 0));
    graphics.SetTextCentered(
        Containers::AttributeEquals(attributes, vertical ? "text_v_align" : "text_h_align", "center"));
    graphics.SetFont(GetFont());
    ApplySizeAttributes(graphics, attributes);
    const bool r2 = AddWidget(*scale, attributes, false, true, true, true, true);
    return r1 && r2;
}

// Draws a curve's values as colours while time passes, which is why the widget is given the
// model's timer provider. ApplyCurveViewerAttributes is not used, because it would publish the
// axes under "x_" and "y_" and not under the map's own directions.
bool CSkinUIElementsHandler::StartCurveOverTimeColorMap(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* map = new DataModel::GUIWidgets::CGUICurveOverTimeColorMap(GetModelTimerProvider(), nullptr);
    BindCurve("curve_id", map->GetViewer(), attributes, nullptr);
    // The curve's x axis runs along the map's y axis; its values are the
    // colours.
    const bool r1 = PublishConfigObjects(map->GetViewer().GetXAxisConfig(), attributes, "y_", 0);
    // With time along the map's x axis, "x_" names nothing in the curve, and its value axis takes
    // "z_" as in a surface.
    const bool r2 = PublishConfigObjects(map->GetViewer().GetYAxisConfig(), attributes, "z_", 0);

    DataModel::GUIWidgets::CGUICurveOverTimeColorMapDrawer& drawer = map->GetDrawer();
    drawer.SetLowColor(ColorOver(attributes, "low_color", Core::CColor(0, 0, 0)));
    drawer.SetHighColor(ColorOver(attributes, "high_color", Core::CColor(255, 255, 255)));
    drawer.SetAntiAlias(AntiAliasFromAttributes(attributes));
    drawer.SetOrientation(IsVerticalAttribute(attributes) ? 1 : 0);
    drawer.SetDuration(Containers::GetIntAttribute(attributes, "duration_ms", 5000));
    // Set before the "paused" object is published, so that a map which starts paused also has that
    // as its default.
    drawer.SetPaused(Containers::IsAttributeTrue(attributes, "paused"));
    drawer.SetSampleRate(Containers::GetFloatAttribute(attributes, "sample_rate", 1.0f));
    ApplySizeAttributes(drawer, attributes);

    DataModel::GUIWidgets::CGUICurveOverTimeColorMapDrawer* d = &drawer;
    bool objects = PublishExtraPixels(
        *this, attributes, [d] { return d->GetXExtraPixels(); }, [d] { return d->GetYExtraPixels(); },
        drawer.GetExtraPixelsChangedEvent());
    // The first text stands for false, so 0 reads "running" and 1 reads "paused".
    objects = PublishGraphObject(*this, attributes,
                                 GraphSwitch("paused", "running;paused", "paused", [d] { return d->IsPaused(); },
                                             [d](bool paused) { d->SetPaused(paused); }, nullptr)) &&
              objects;
    // The map is added even if an axis or object was refused; the refusal shows in the result
    // alone.
    const bool added = AddWidget(*map, attributes, false, true, true, true, true);
    return r1 && r2 && objects && added;
}

} // namespace Orrin::AppEngine
