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
    {"LOAD_FONT", &H::StartLoadFont, nullptr,
     "Loads a font file for the skin's texts; draws nothing."},
    {"COLUMN", &H::StartColumn, &H::EndGroupCell,
     "A group whose children are placed top to bottom; draws nothing of its own."},
    {"ROW", &H::StartRow, &H::EndGroupCell,
     "A group whose children are placed left to right; draws nothing of its own."},
    {"CELL", &H::StartCell, &H::EndGroupCell,
     "A group whose children are stacked in one place; draws nothing of its own."},
    {"LAYER_STACK", &H::StartLayerStack, &H::EndGroupCell,
     "A group whose children are drawn on top of each other, the last on top (an image under a text, say)."},
    {"TABLE", &H::StartTable, &H::EndTable,
     "A grid of TABLE_ROW elements whose cells line up in columns."},
    {"TABLE_ROW", &H::StartTableRow, &H::EndTableRow,
     "One row of a TABLE."},
    {"IMAGE_GROUP_BOX", &H::StartImageGroupBox, &H::EndWidgetElement,
     "A group drawn over a background image stretched to the group's size."},
    {"WINDOW", &H::StartWindow, &H::EndWindow,
     "A window of its own holding the elements inside it."},
    {"WIDGET", &H::StartWidget, &H::EndWidgetElement,
     "A group that draws its `background_color` behind its children."},
    {"CANVAS", &H::StartCanvas, &H::EndCanvas,
     "A surface the skin's script draws on (`render_script`)."},
    {"OUIML_WINDOW", &H::StartOuimlWindow, &H::EndWindow,
     "A window whose content is read from another skin file."},
    {"OUIML_WIDGET", &H::StartOuimlWidget, &H::EndWidgetElement,
     "A group whose content is read from another skin file."},
    {"svg", &H::StartSvg, &H::EndSvg,
     "Draws an inline vector drawing."},
    {"TEXT", &H::StartText, &H::EndWidgetElement,
     "Draws one line of text: `value`, or the string named by `string_id` (the script's output strings among them)."},
    {"TEXT_FIELD", &H::StartTextField, &H::EndWidgetElement,
     "Draws a string's text in a box, on several lines when it is long."},
    {"TEXT_EDIT_BOX", &H::StartTextEditBox, &H::EndWidgetElement,
     "A native text box in which the user edits a string."},
    {"IMAGE", &H::StartImage, &H::EndWidgetElement,
     "Draws `image`, stretched or repeated to the element's size when told (`stretch`, `repeat`)."},
    {"IMAGE_PARAM_BUTTON", &H::StartImageParamButton, &H::EndWidgetElement,
     "Steps a parameter on each click; `image` is a strip of `images_count` frames, one per position (the first for the minimum), stacked top to bottom or side by side (`image_orientation`). With images_count=2 it is an on/off switch."},
    {"IMAGE_PARAM_TOGGLE_SWITCH", &H::StartImageParamToggleSwitch, &H::EndWidgetElement,
     "A momentary switch: the parameter is at its maximum only while the switch is held. Draws `image` whole while up and `image_pushed` while held; no strip is cut (for an on/off switch drawn from a two-frame strip, use IMAGE_PARAM_BUTTON with images_count=2)."},
    {"INVISIBLE_PARAM_TOGGLE_SWITCH", &H::StartInvisibleParamToggleSwitch, &H::EndWidgetElement,
     "The momentary switch of IMAGE_PARAM_TOGGLE_SWITCH over `width` by `height`, drawing nothing."},
    {"IMAGE_PARAM_SLIDER", &H::StartImageParamSlider, &H::EndWidgetElement,
     "A slider along `orientation` (vertical unless told): draws the track `image`, the part on the value's side `image_selected` and `thumb_image` at the value."},
    {"INVISIBLE_PARAM_SLIDER", &H::StartInvisibleParamSlider, &H::EndWidgetElement,
     "The drag of IMAGE_PARAM_SLIDER over `width` by `height`, drawing nothing."},
    {"IMAGE_PARAM_METER", &H::StartImageParamMeter, &H::EndWidgetElement,
     "Shows a parameter's value: `image` is a strip of `images_count` frames, one per position, stacked top to bottom or side by side (`image_orientation`)."},
    {"IMAGE_PARAM_LINEAR_METER", &H::StartImageParamLinearMeter, &H::EndWidgetElement,
     "Shows a parameter's value as a track along `orientation`: `image`, the part up to the value `image_selected`, and `thumb_image` at the value."},
    {"IMAGE_PARAM_KNOB", &H::StartImageParamKnob, &H::EndWidgetElement,
     "A knob dragged along `orientation`: `image` is a strip of `images_count` frames, one per position (the first for the minimum), stacked top to bottom or side by side (`image_orientation`)."},
    {"INVISIBLE_PARAM_KNOB", &H::StartInvisibleParamKnob, &H::EndWidgetElement,
     "The drag of IMAGE_PARAM_KNOB over `width` by `height`, drawing nothing."},
    {"IMAGE_PARAM_MENU_BUTTON", &H::StartImageParamMenuButton, &H::EndWidgetElement,
     "An image button that opens a menu of a parameter's values. Draws `image` whole (one image per state) and no text: `content` shapes the texts of the menu's entries; to show the value on the button, put a PARAM_TEXT over it in a LAYER_STACK."},
    {"INVISIBLE_PARAM_MENU_BUTTON", &H::StartInvisibleParamMenuButton, &H::EndWidgetElement,
     "The menu of IMAGE_PARAM_MENU_BUTTON over `width` by `height`, drawing nothing."},
    {"XYZ_PARAM_SCRATCH_PAD", &H::StartXyzParamScratchPad, &H::EndWidgetElement,
     "A pad that sets two or three parameters from where it is dragged."},
    {"XYZ_IMAGE_PARAM_JOYSTICK", &H::StartXyzImageParamJoystick, &H::EndWidgetElement,
     "A joystick whose handle image is drawn at the two parameters' values."},
    {"XYZ_PARAM_CLICK_PAD", &H::StartXyzParamClickPad, &H::EndWidgetElement,
     "A pad that sets two or three parameters from where it is clicked."},
    {"XY_PARAM_PAD", &H::StartXyParamPad, &H::EndWidgetElement,
     "A pad that sets two parameters from the point dragged, drawing a cursor there."},
    {"XY_ZOOM_SELECT_PAD", &H::StartXyZoomSelectPad, &H::EndWidgetElement,
     "A pad on which a rectangle is dragged out to set zoom and offset parameters."},
    {"PARAM_TEXT", &H::StartParamText, &H::EndWidgetElement,
     "Draws a parameter's value as text, shaped by `content` (`{value}`, `{unit}`... see its type)."},
    {"PARAM_TEXT_EDIT_BOX", &H::StartParamTextEditBox, &H::EndWidgetElement,
     "A native text box in which the user types a parameter's value."},
    {"INVISIBLE_PARAM_BUTTON", &H::StartInvisibleParamButton, &H::EndWidgetElement,
     "The clicks of IMAGE_PARAM_BUTTON over `width` by `height`, drawing nothing."},
    {"PARAM_TEXT_CONTROL", &H::StartParamTextControl, &H::EndWidgetElement,
     "Draws a parameter's value as text that the user drags to change."},
    {"PARAM_TOOLTIP", &H::StartParamTooltip, &H::EndParamTooltip,
     "A tooltip showing a parameter's value over the element before it."},
    {"TOOLTIP", &H::StartTooltip, &H::EndTooltip,
     "A tooltip showing a text over the element before it."},
    {"RULER", &H::StartRuler, &H::EndWidgetElement,
     "Draws a scale with ticks and labels for a parameter's range."},
    {"COLOR_SCALE", &H::StartColorScale, &H::EndWidgetElement,
     "Draws a colour gradient for a parameter's range."},
    {"GRID", &H::StartGrid, &H::EndWidgetElement,
     "Draws grid lines for a parameter's range."},
    {"CURVE_GRAPH", &H::StartCurveGraph, &H::EndWidgetElement,
     "Draws a curve the script or the model computes."},
    {"XY_CURVES_GRAPH", &H::StartXyCurvesGraph, &H::EndWidgetElement,
     "Draws a curve from two curves, one for x and one for y."},
    {"CURVE_GRID", &H::StartCurveGrid, &H::EndWidgetElement,
     "Draws the grid of a curve's range."},
    {"CURVE_XSCALE", &H::StartCurveXscale, &H::EndWidgetElement,
     "Draws the horizontal scale of a curve."},
    {"CURVE_YSCALE", &H::StartCurveYscale, &H::EndWidgetElement,
     "Draws the vertical scale of a curve."},
    {"CURVE_OVER_TIME_COLOR_MAP", &H::StartCurveOverTimeColorMap, &H::EndWidgetElement,
     "Draws a curve's values over time as colours."},
    {"SURFACE_COLORMAP_2DPLOT", &H::StartSurfaceColormap2DPlot, &H::EndWidgetElement,
     "Draws a surface as a colour map."},
    {"IMAGE_ACTION_BUTTON", &H::StartImageActionButton, &H::EndWidgetElement,
     "An image button that runs an action; `image` whole, one image per state."},
    {"INVISIBLE_ACTION_BUTTON", &H::StartInvisibleActionButton, &H::EndWidgetElement,
     "The click of IMAGE_ACTION_BUTTON over `width` by `height`, drawing nothing."},
    {"POPUP_MENU", &H::StartPopupMenu, &H::EndPopupMenu,
     "A menu of MENU_ITEM elements, opened by an action."},
    {"MENU_ITEM", &H::StartMenuItem, &H::EndMenuItem,
     "One entry of a menu, running an action or setting a parameter."},
    {"MENU_SEPARATOR", &H::StartMenuSeparator, nullptr,
     "A line between entries of a menu."},
    {"FILE_SELECT_MENU", &H::StartFileSelectMenu, &H::EndMenuItem,
     "Menu entries listing the files of a folder."},
    {"VIEW_3D", &H::StartView3D, &H::EndView3D,
     "A 3D view holding the 3D elements inside it."},
    {"XY_CURVES_3D", &H::StartXyCurves3D, &H::End3DObject,
     "Draws a curve in a VIEW_3D."},
    {"COLOR_SURFACE_3D", &H::StartColorSurface3D, &H::End3DObject,
     "Draws a coloured surface in a VIEW_3D."},
    {"GRID_3D", &H::StartGrid3D, &H::End3DObject,
     "Draws a grid in a VIEW_3D."},
    {"GL_OBJECT_3D", &H::StartGlObject3D, &H::End3DObject,
     "Draws what its script draws in a VIEW_3D."},
    {"COLLECTION", &H::StartCollection, &H::EndCollection,
     "Repeats its content once per item of a collection."},
    {"FOREACH", &H::StartForeach, &H::EndForeach,
     "Repeats its content once per item of an existing collection."},
    {"SYSTEM_PARAM_CHECKBOX", &H::StartSystemParamCheckbox, &H::EndWidgetElement,
     "A native check box for a two-state parameter, with its title `text` beside the box (`button_style` draws an on/off push button instead). The platform draws the title in its own dark text colour whatever `text_color` says: on a dark skin, put the box on a light WIDGET, or leave `text` empty and put a TEXT beside it."},
    {"SYSTEM_PARAM_DROPDOWN_LIST", &H::StartSystemParamDropdownList, &H::EndWidgetElement,
     "A native drop-down list of a parameter's values, in the text style's font (`font_size`...), greyed while disabled."},
    {"SYSTEM_ACTION_BUTTON", &H::StartSystemActionButton, &H::EndWidgetElement,
     "A native push button that runs an action."},
};
// The array takes its bound from its initializer, so the count is worked out here, after the last
// row. Dividing the bytes of the whole array by those of one row lets a new row count itself;
// there is no number to edit beside it.
const int H::kElementRowCount = sizeof(kElementRows) / sizeof(kElementRows[0]);

namespace {

// An empty list, made of the terminator alone. Rows with no attribute to look up use it, since the
// attribute column still needs a list to point at. The rows store no lengths, so every list here
// has to end in nullptr: without it, a walk over the list would run past the array.
constexpr const char* kNone[] = {nullptr};

// Names repeat the spelling used in kElementRows, lower-case `svg` included. An element name
// stands in one list, and each element list is used by one row, so a name gets one kind of
// declaration. Grouping elements such as COLUMN, ROW and TABLE are in no list and therefore have
// no row.
constexpr const char* kPlainWidgets[] = {"IMAGE_GROUP_BOX", "WINDOW", "WIDGET", "svg", "IMAGE", nullptr};
// CANVAS has the same empty attribute list as the plain widgets but a different kind: its row
// takes requirements from a script. The kind belongs to the row and not to a name, so an element
// that needs another kind needs a list of its own, even when that list holds one name.
constexpr const char* kCanvas[] = {"CANVAS", nullptr};
// Elements that can show or edit a string object. TOOLTIP belongs here, while PARAM_TOOLTIP is
// with the parameter widgets, because the lists are split by the attribute that names the object
// and not by how the element looks.
constexpr const char* kTexts[] = {"TEXT", "TEXT_FIELD", "TEXT_EDIT_BOX", "TOOLTIP", nullptr};
// A TEXT may give its text directly in `value` and have no `string_id`, so a name in an attribute
// list is one that may be present, not one that must be.
constexpr const char* kString[] = {"string_id", nullptr};
// Sixteen names that share one attribute, so a single row covers sixteen pairs of element and
// attribute. A new widget bound through `param_id` alone belongs here as well as in kElementRows:
// the first table gives it handlers, this list its declaration. Left out here, a parameter that
// nothing else names would not be declared by the widget.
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
// The same attribute name that StartSystemParamCheckbox and StartSystemParamDropdownList pass to
// BindParam. The two places have to agree: if a handler bound through another name, the
// declaration pass would still look at this one.
constexpr const char* kParam[] = {"param_id", nullptr};
// Kept apart from kParamWidgets because these two can name a second object. Joining them would
// mean adding that attribute to the list of all sixteen widgets there.
constexpr const char* kMenuButtons[] = {"IMAGE_PARAM_MENU_BUTTON", "INVISIBLE_PARAM_MENU_BUTTON", nullptr};
// `param_id` comes first as in kParam, followed by the extra object. Both are declared, so one
// that is named by the menu button and nowhere else is still covered.
constexpr const char* kMenuButtonParams[] = {"param_id", "display_param_info_id", nullptr};
// The visible and the invisible work of a pad does not matter here: what these four share is
// naming one parameter per axis. XY_ZOOM_SELECT_PAD also names parameters per axis, but more of
// them, and so has its own list.
constexpr const char* kPads[] = {"XYZ_PARAM_SCRATCH_PAD", "XYZ_IMAGE_PARAM_JOYSTICK", "XYZ_PARAM_CLICK_PAD",
                                 "XY_PARAM_PAD", nullptr};
// The union of what the pads may name. XY_PARAM_PAD sets two parameters and the XYZ pads two or
// three, so `z_param_id` will often be absent, and a reader of this list has to accept that.
constexpr const char* kPadParams[] = {"x_param_id", "y_param_id", "z_param_id", nullptr};
// Alone in its list because of its six attributes. It cannot also stand in kPads: it would then be
// matched by two rows, with `x_param_id` and `y_param_id` in both.
constexpr const char* kZoomPad[] = {"XY_ZOOM_SELECT_PAD", nullptr};
// Three pairs, each with an x and a y: position, zoom and offset. Zoom and offset are the ones the
// dragged rectangle sets; a name dropped from here would leave that parameter undeclared by the
// pad, even if the other five were still found.
constexpr const char* kZoomPadParams[] = {"x_param_id",       "y_param_id",        "x_zoom_param_id",
                                          "y_zoom_param_id",  "x_offset_param_id", "y_offset_param_id",
                                          nullptr};
// Both draw the range of a parameter and do not change its value, which is why they are separate
// from kParamWidgets although each names a single object.
constexpr const char* kScales[] = {"COLOR_SCALE", "RULER", nullptr};
// A different attribute from `param_id`: moving RULER or COLOR_SCALE into kParamWidgets would make
// the declaration pass look for a name these elements are not listed with.
constexpr const char* kParamInfo[] = {"param_info_id", nullptr};
// The flat grid and the one inside a VIEW_3D share a row, since they name their ranges in the same
// way. Being a 3D element does not by itself call for a special kind; GL_OBJECT_3D has one because
// of its script.
constexpr const char* kGrids[] = {"GRID", "GRID_3D", nullptr};
// One range per axis. The list serves both grids, so it carries the z name for GRID_3D even though
// GRID stands in the same row; the names that an element leaves out are simply not there to
// declare.
constexpr const char* kGridInfos[] = {"x_param_info_id", "y_param_info_id", "z_param_info_id", nullptr};
// The graph, its grid, its two scales and the colour map each name the curve for themselves.
// Several of them may name the same curve in one skin, so the same object can be declared more
// than once.
constexpr const char* kCurves[] = {"CURVE_GRAPH", "CURVE_GRID", "CURVE_XSCALE", "CURVE_YSCALE",
                                   "CURVE_OVER_TIME_COLOR_MAP", nullptr};
// Singular on purpose beside kCurves: that list holds element names, this one the attribute. Both
// are arrays of the same element type, so swapping the two columns of a row would still compile.
constexpr const char* kCurve[] = {"curve_id", nullptr};
// These draw one line from two curves and so cannot use kCurve, which has a single name. The 2D
// graph and the 3D object are declared alike.
constexpr const char* kXYCurves[] = {"XY_CURVES_GRAPH", "XY_CURVES_3D", nullptr};
// Both names are needed for a complete declaration: with `x_curve_id` alone, a curve used just for
// the y values would be missed.
constexpr const char* kXYCurve[] = {"x_curve_id", "y_curve_id", nullptr};
// As with the grids, the flat plot and the 3D surface name their data through one attribute and
// can share a row.
constexpr const char* kSurfaces[] = {"SURFACE_COLORMAP_2DPLOT", "COLOR_SURFACE_3D", nullptr};
// The object is the surface itself. Further attributes that name objects would have to be added
// here, before the terminator.
constexpr const char* kSurface[] = {"surface_id", nullptr};
// SYSTEM_ACTION_BUTTON is grouped with the image and the invisible button because the lists go by
// the objects named, not by whether the platform or the skin draws the control.
constexpr const char* kActionButtons[] = {"IMAGE_ACTION_BUTTON", "INVISIBLE_ACTION_BUTTON", "SYSTEM_ACTION_BUTTON",
                                          nullptr};
// Both ways of naming the main action are listed. StartSystemActionButton binds `action` when it
// is present and `action_id` otherwise, but that choice is made in the full pass; here the two are
// separate entries, next to the action for a right click.
constexpr const char* kActions[] = {"action_id", "action", "right_click_action_id", nullptr};
// A menu entry can do what a button does and also show a check mark, so it needs one attribute
// more than kActionButtons and cannot share its row.
constexpr const char* kMenuItem[] = {"MENU_ITEM", nullptr};
// Repeats the three names of kActions and adds the parameter behind the check mark. The lists are
// not linked: an action attribute added to kActions has to be added here too if menu entries are
// to have it.
constexpr const char* kMenuItemActions[] = {"action_id", "action", "right_click_action_id", "checked_param_id",
                                            nullptr};
// Has its own row for two reasons: the attributes differ from those of MENU_ITEM, and so does the
// kind, which is kRequiresOnly, the one row in the table to use it.
constexpr const char* kFileSelectMenu[] = {"FILE_SELECT_MENU", nullptr};
// Every object a file menu names: a parameter named only by its check mark
// or its root path index would otherwise never be built.
constexpr const char* kFileSelectObjects[] = {"file_path_string_id", "file_name_string_id", "checked_param_id",
                                              "root_path_index_param_id", nullptr};
// Names no object through an attribute list. Its row has the kind kViewpoint3D, used by no other
// row, so the work for a view depends on the kind alone.
constexpr const char* kView3D[] = {"VIEW_3D", nullptr};
// Like CANVAS it depends on a script, but its kind is kScriptRequirements, without the drag and
// drop part that the row of CANVAS has. That difference keeps the two in separate lists.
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
// Counts the rows, 17 at present, and not the element names: kParamWidgets adds one to it, not
// sixteen. Like the count of the first table it must follow the array's definition.
const int H::kDeclarationRowCount = sizeof(kDeclarationRows) / sizeof(kDeclarationRows[0]);

} // namespace Orrin::AppEngine
