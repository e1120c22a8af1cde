// The element tables of the handler: which begin and end handler each
// user-interface element gets in the full pass, and what each declares in the
// declaration pass.
#include "skin_ui/skin_ui_elements_handler.h"

namespace Orrin::AppEngine {

namespace {

using H = CSkinUIElementsHandler;

} // namespace

// In registration order; a later row of the same name would replace an
// earlier one.
const H::SElementRow H::kElementRows[] = {
    {"LOAD_FONT", &H::StartLoadFont, nullptr},
    {"COLUMN", &H::StartColumn, &H::EndGroupCell},
    {"ROW", &H::StartRow, &H::EndGroupCell},
    {"CELL", &H::StartCell, &H::EndGroupCell},
    {"LAYER_STACK", &H::StartLayerStack, &H::EndGroupCell},
    {"TABLE", &H::StartTable, &H::EndTable},
    {"TABLE_ROW", &H::StartTableRow, &H::EndTableRow},
    {"IMAGE_GROUP_BOX", &H::StartImageGroupBox, &H::EndWidgetElement},
    {"WINDOW", &H::StartWindow, &H::EndWindow},
    {"WIDGET", &H::StartWidget, &H::EndWidgetElement},
    {"CANVAS", &H::StartCanvas, &H::EndCanvas},
    {"OUIML_WINDOW", &H::StartOuimlWindow, &H::EndWindow},
    {"OUIML_WIDGET", &H::StartOuimlWidget, &H::EndWidgetElement},
    {"svg", &H::StartSvg, &H::EndSvg},
    {"TEXT", &H::StartText, &H::EndWidgetElement},
    {"TEXT_FIELD", &H::StartTextField, &H::EndWidgetElement},
    {"TEXT_EDIT_BOX", &H::StartTextEditBox, &H::EndWidgetElement},
    {"IMAGE", &H::StartImage, &H::EndWidgetElement},
    {"IMAGE_PARAM_BUTTON", &H::StartImageParamButton, &H::EndWidgetElement},
    {"IMAGE_PARAM_TOGGLE_SWITCH", &H::StartImageParamToggleSwitch, &H::EndWidgetElement},
    {"INVISIBLE_PARAM_TOGGLE_SWITCH", &H::StartInvisibleParamToggleSwitch, &H::EndWidgetElement},
    {"IMAGE_PARAM_SLIDER", &H::StartImageParamSlider, &H::EndWidgetElement},
    {"INVISIBLE_PARAM_SLIDER", &H::StartInvisibleParamSlider, &H::EndWidgetElement},
    {"IMAGE_PARAM_METER", &H::StartImageParamMeter, &H::EndWidgetElement},
    {"IMAGE_PARAM_LINEAR_METER", &H::StartImageParamLinearMeter, &H::EndWidgetElement},
    {"IMAGE_PARAM_KNOB", &H::StartImageParamKnob, &H::EndWidgetElement},
    {"INVISIBLE_PARAM_KNOB", &H::StartInvisibleParamKnob, &H::EndWidgetElement},
    {"IMAGE_PARAM_MENU_BUTTON", &H::StartImageParamMenuButton, &H::EndWidgetElement},
    {"INVISIBLE_PARAM_MENU_BUTTON", &H::StartInvisibleParamMenuButton, &H::EndWidgetElement},
    {"XYZ_PARAM_SCRATCH_PAD", &H::StartXyzParamScratchPad, &H::EndWidgetElement},
    {"XYZ_IMAGE_PARAM_JOYSTICK", &H::StartXyzImageParamJoystick, &H::EndWidgetElement},
    {"XYZ_PARAM_CLICK_PAD", &H::StartXyzParamClickPad, &H::EndWidgetElement},
    {"XY_PARAM_PAD", &H::StartXyParamPad, &H::EndWidgetElement},
    {"XY_ZOOM_SELECT_PAD", &H::StartXyZoomSelectPad, &H::EndWidgetElement},
    {"PARAM_TEXT", &H::StartParamText, &H::EndWidgetElement},
    {"PARAM_TEXT_EDIT_BOX", &H::StartParamTextEditBox, &H::EndWidgetElement},
    {"INVISIBLE_PARAM_BUTTON", &H::StartInvisibleParamButton, &H::EndWidgetElement},
    {"PARAM_TEXT_CONTROL", &H::StartParamTextControl, &H::EndWidgetElement},
    {"PARAM_TOOLTIP", &H::StartParamTooltip, &H::EndParamTooltip},
    {"TOOLTIP", &H::StartTooltip, &H::EndTooltip},
    {"RULER", &H::StartRuler, &H::EndWidgetElement},
    {"COLOR_SCALE", &H::StartColorScale, &H::EndWidgetElement},
    {"GRID", &H::StartGrid, &H::EndWidgetElement},
    {"CURVE_GRAPH", &H::StartCurveGraph, &H::EndWidgetElement},
    {"XY_CURVES_GRAPH", &H::StartXyCurvesGraph, &H::EndWidgetElement},
    {"CURVE_GRID", &H::StartCurveGrid, &H::EndWidgetElement},
    {"CURVE_XSCALE", &H::StartCurveXscale, &H::EndWidgetElement},
    {"CURVE_YSCALE", &H::StartCurveYscale, &H::EndWidgetElement},
    {"CURVE_OVER_TIME_COLOR_MAP", &H::StartCurveOverTimeColorMap, &H::EndWidgetElement},
    {"SURFACE_COLORMAP_2DPLOT", &H::StartSurfaceColormap2DPlot, &H::EndWidgetElement},
    {"IMAGE_ACTION_BUTTON", &H::StartImageActionButton, &H::EndWidgetElement},
    {"INVISIBLE_ACTION_BUTTON", &H::StartInvisibleActionButton, &H::EndWidgetElement},
    {"POPUP_MENU", &H::StartPopupMenu, &H::EndPopupMenu},
    {"MENU_ITEM", &H::StartMenuItem, &H::EndMenuItem},
    {"MENU_SEPARATOR", &H::StartMenuSeparator, nullptr},
    {"FILE_SELECT_MENU", &H::StartFileSelectMenu, &H::EndMenuItem},
    {"VIEW_3D", &H::StartView3D, &H::EndView3D},
    {"XY_CURVES_3D", &H::StartXyCurves3D, &H::End3DObject},
    {"COLOR_SURFACE_3D", &H::StartColorSurface3D, &H::End3DObject},
    {"GRID_3D", &H::StartGrid3D, &H::End3DObject},
    {"GL_OBJECT_3D", &H::StartGlObject3D, &H::End3DObject},
    {"COLLECTION", &H::StartCollection, &H::EndCollection},
    {"FOREACH", &H::StartForeach, &H::EndForeach},
    {"SYSTEM_PARAM_CHECKBOX", &H::StartSystemParamCheckbox, &H::EndWidgetElement},
    {"SYSTEM_PARAM_DROPDOWN_LIST", &H::StartSystemParamDropdownList, &H::EndWidgetElement},
    {"SYSTEM_ACTION_BUTTON", &H::StartSystemActionButton, &H::EndWidgetElement},
};
const int H::kElementRowCount = sizeof(kElementRows) / sizeof(kElementRows[0]);

namespace {

constexpr const char* kNone[] = {nullptr};

constexpr const char* kPlainWidgets[] = {"IMAGE_GROUP_BOX", "WINDOW", "WIDGET", "svg", "IMAGE", nullptr};
constexpr const char* kCanvas[] = {"CANVAS", nullptr};
constexpr const char* kTexts[] = {"TEXT", "TEXT_FIELD", "TEXT_EDIT_BOX", "TOOLTIP", nullptr};
constexpr const char* kString[] = {"string_id", nullptr};
constexpr const char* kParamWidgets[] = {"IMAGE_PARAM_BUTTON",
                                         "IMAGE_PARAM_TOGGLE_SWITCH",
                                         "INVISIBLE_PARAM_TOGGLE_SWITCH",
                                         "IMAGE_PARAM_SLIDER",
                                         "INVISIBLE_PARAM_SLIDER",
                                         "IMAGE_PARAM_METER",
                                         "IMAGE_PARAM_LINEAR_METER",
                                         "IMAGE_PARAM_KNOB",
                                         "INVISIBLE_PARAM_KNOB",
                                         "PARAM_TEXT",
                                         "PARAM_TEXT_EDIT_BOX",
                                         "INVISIBLE_PARAM_BUTTON",
                                         "PARAM_TEXT_CONTROL",
                                         "PARAM_TOOLTIP",
                                         "SYSTEM_PARAM_CHECKBOX",
                                         "SYSTEM_PARAM_DROPDOWN_LIST",
                                         nullptr};
constexpr const char* kParam[] = {"param_id", nullptr};
constexpr const char* kMenuButtons[] = {"IMAGE_PARAM_MENU_BUTTON", "INVISIBLE_PARAM_MENU_BUTTON", nullptr};
constexpr const char* kMenuButtonParams[] = {"param_id", "display_param_info_id", nullptr};
constexpr const char* kPads[] = {"XYZ_PARAM_SCRATCH_PAD", "XYZ_IMAGE_PARAM_JOYSTICK", "XYZ_PARAM_CLICK_PAD",
                                 "XY_PARAM_PAD", nullptr};
constexpr const char* kPadParams[] = {"x_param_id", "y_param_id", "z_param_id", nullptr};
constexpr const char* kZoomPad[] = {"XY_ZOOM_SELECT_PAD", nullptr};
constexpr const char* kZoomPadParams[] = {"x_param_id",       "y_param_id",        "x_zoom_param_id",
                                          "y_zoom_param_id",  "x_offset_param_id", "y_offset_param_id",
                                          nullptr};
constexpr const char* kScales[] = {"COLOR_SCALE", "RULER", nullptr};
constexpr const char* kParamInfo[] = {"param_info_id", nullptr};
constexpr const char* kGrids[] = {"GRID", "GRID_3D", nullptr};
constexpr const char* kGridInfos[] = {"x_param_info_id", "y_param_info_id", "z_param_info_id", nullptr};
constexpr const char* kCurves[] = {"CURVE_GRAPH", "CURVE_GRID", "CURVE_XSCALE", "CURVE_YSCALE",
                                   "CURVE_OVER_TIME_COLOR_MAP", nullptr};
constexpr const char* kCurve[] = {"curve_id", nullptr};
constexpr const char* kXYCurves[] = {"XY_CURVES_GRAPH", "XY_CURVES_3D", nullptr};
constexpr const char* kXYCurve[] = {"x_curve_id", "y_curve_id", nullptr};
constexpr const char* kSurfaces[] = {"SURFACE_COLORMAP_2DPLOT", "COLOR_SURFACE_3D", nullptr};
constexpr const char* kSurface[] = {"surface_id", nullptr};
constexpr const char* kActionButtons[] = {"IMAGE_ACTION_BUTTON", "INVISIBLE_ACTION_BUTTON", "SYSTEM_ACTION_BUTTON",
                                          nullptr};
constexpr const char* kActions[] = {"action_id", "action", "right_click_action_id", nullptr};
constexpr const char* kMenuItem[] = {"MENU_ITEM", nullptr};
constexpr const char* kMenuItemActions[] = {"action_id", "action", "right_click_action_id", "checked_param_id",
                                            nullptr};
constexpr const char* kFileSelectMenu[] = {"FILE_SELECT_MENU", nullptr};
// Every object a file menu names: a parameter named only by its check mark
// or its root path index would otherwise never be built.
constexpr const char* kFileSelectObjects[] = {"file_path_string_id", "file_name_string_id", "checked_param_id",
                                              "root_path_index_param_id", nullptr};
constexpr const char* kView3D[] = {"VIEW_3D", nullptr};
constexpr const char* kGLObject[] = {"GL_OBJECT_3D", nullptr};

} // namespace

// The sub-skin elements declare through their own Parts' handlers; custom
// widget classes get theirs when they are registered.
const H::SDeclarationRow H::kDeclarationRows[] = {
    {kPlainWidgets, kNone, SDeclarationRow::kRequiresThenDragDrop},
    {kCanvas, kNone, SDeclarationRow::kScriptRequirementsThenDragDrop},
    {kTexts, kString, SDeclarationRow::kRequiresThenDragDrop},
    {kParamWidgets, kParam, SDeclarationRow::kRequiresThenDragDrop},
    {kMenuButtons, kMenuButtonParams, SDeclarationRow::kRequiresThenDragDrop},
    {kPads, kPadParams, SDeclarationRow::kRequiresThenDragDrop},
    {kZoomPad, kZoomPadParams, SDeclarationRow::kRequiresThenDragDrop},
    {kScales, kParamInfo, SDeclarationRow::kRequiresThenDragDrop},
    {kGrids, kGridInfos, SDeclarationRow::kRequiresThenDragDrop},
    {kCurves, kCurve, SDeclarationRow::kRequiresThenDragDrop},
    {kXYCurves, kXYCurve, SDeclarationRow::kRequiresThenDragDrop},
    {kSurfaces, kSurface, SDeclarationRow::kRequiresThenDragDrop},
    {kActionButtons, kActions, SDeclarationRow::kRequiresThenDragDrop},
    {kMenuItem, kMenuItemActions, SDeclarationRow::kRequiresThenDragDrop},
    {kFileSelectMenu, kFileSelectObjects, SDeclarationRow::kRequiresOnly},
    {kView3D, kNone, SDeclarationRow::kViewpoint3D},
    {kGLObject, kNone, SDeclarationRow::kScriptRequirements},
};
const int H::kDeclarationRowCount = sizeof(kDeclarationRows) / sizeof(kDeclarationRows[0]);

} // namespace Orrin::AppEngine
