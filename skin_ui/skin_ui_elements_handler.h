// CSkinUIElementsHandler turns the user-interface elements of a skin into
// widgets, layout cells, windows and published model objects. It registers
// its handlers with the skin parser, owns the model factory that builds the
// model elements of the same file, and keeps the build context that each
// element inherits from the elements around it as a set of stacks whose roots
// are one CElementContext.
//
// One handler exists per load, per sub-skin and per collection item; all run
// on the GUI thread.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/command.h"
#include "core/events/notify.h"
#include "core/containers/named_attributes.h"
#include "core/files/message_log.h"
#include "core/ownership.h"
#include "core/geometry.h"
#include "core/text/char_string.h"
#include "skin/skin_model_factory.h"
#include "skin_ui/element_context.h"
#include "skin_ui/sub_skin_load_budget.h"

namespace Orrin::GUI {
class CCursor;
class CWidget;
class IChildCreate;
class ICreatableWidget;
class IWidgetBase;
class CLightWidgetLayoutCell;
class CMenuBase;
class IMenu;
class CWidgetLayoutCell;
class ILightWidget;
class IResourcesManager;
class IWidget;
} // namespace Orrin::GUI

namespace Orrin::GUI {
class CGenericWindow;
class CWindow;
class IWindow;
} // namespace Orrin::GUI

namespace Orrin::GUI::Widgets {
class CButton;
class CDropDownListWidgetBase;
class CTextEditBoxBase;
} // namespace Orrin::GUI::Widgets

namespace Orrin::Graphics {
class CMultiFilmStripDrawer;
class CTextDrawer;
class I2DGraphics;
class I2DSize;
class ISharedImageResource;
} // namespace Orrin::Graphics

namespace Orrin::DataModel::Controls {
class CActionControl;
class CParamControl;
class CParamTextControl;
class CParamTextViewer;
class CParamViewer;
class CStringControl;
class CStringViewer;
class CParamViewerConfig;
class IParamViewerConfig;
class CCurveViewer;
class CSurfaceViewer;
} // namespace Orrin::DataModel::Controls

namespace Orrin::DataModel::GUIWidgets {
class CPushableImageWidgetGraphics;
class CActionButtonUserControl;
class CGUIImageParamButton;
class CButtonUserControl;
class CPushableWidgetState;
class CDropDownListButtonAction;
class CSkinParamDropDownUserControl;
} // namespace Orrin::DataModel::GUIWidgets

namespace Orrin::DataModel::Objects {
class CParamDataToText;
} // namespace Orrin::DataModel::Objects

namespace Orrin::System {
class ITimerProvider;
} // namespace Orrin::System

namespace Orrin::Layout {
class CGroupLayoutCell;
class ILayoutOptions;
} // namespace Orrin::Layout

namespace Orrin::AppEngine {

class CGUISubSkinLightWidget;
class CPopupMenuWidget;
class CColorComponent;
class CSkinParser;
class CWindowController;
class ICustomWidgetFactory;
class ISkinCollectionItemFactory;
class ISkinUI;
class ISkinWidget;
class CSkinUIElementsHandler;
class CScriptCanvasGraphics;

// A widget class an application added under an element name.
struct CCustomWidgetClass
{
    Core::CCharString elementName;
    Core::TOwnership<const ICustomWidgetFactory> factory;
    CSkinUIElementsHandler* handler = nullptr;
};

class CSkinUIElementsHandler
{
public:
    using CAttributes = Containers::IConstNamedAttributes;
    using CBeginMethod = bool (CSkinUIElementsHandler::*)(const CAttributes&);
    using CEndMethod = bool (CSkinUIElementsHandler::*)();
    using CPostOpenCommand = Core::TIReturnCommand<bool>;

    // One element of the full pass; a row without a begin handler is not
    // registered (the element is then an unknown tag).
    struct SElementRow
    {
        const char* name;
        CBeginMethod begin;
        CEndMethod end;
        // One line for the skin reference: what the element draws and how
        // its images are laid out.
        const char* description;
    };
    // One or more elements of the declaration pass.
    struct SDeclarationRow
    {
        const char* const* names;
        // Attributes whose values are required objects, null-terminated.
        const char* const* required;
        enum EKind
        {
            kRequiresThenDragDrop,
            kRequiresOnly,
            kScriptRequirements,
            kScriptRequirementsThenDragDrop,
            kViewpoint3D,
        } kind;
    };

    static const SElementRow kElementRows[];
    static const int kElementRowCount;
    static const SDeclarationRow kDeclarationRows[];
    static const int kDeclarationRowCount;

    // None of the pointers is owned; the parent skin UI may be null. Builds
    // the model factory, resets, registers the built-in action types whose
    // creators are installed, then the full-pass handlers.
    CSkinUIElementsHandler(Core::IMessageLog* log, CSkinParser* parser, ISkinUI* skinUI,
                           GUI::IResourcesManager* resources, ISkinUI* parentSkinUI);
    CSkinUIElementsHandler(const CSkinUIElementsHandler&) = delete;
    CSkinUIElementsHandler& operator=(const CSkinUIElementsHandler&) = delete;
    ~CSkinUIElementsHandler();

    // Empties the stacks, the post-open commands, the top-level cell list and
    // the pop-up menus, and clears the model factory: nothing of a load that
    // stopped half-way is seen by the next.
    void Reset();
    // A fresh root context, then Reset.
    void ResetContexts();
    void RegisterElementHandlers();
    void RegisterPreParseHandlers();
    // A full-pass begin handler that calls `begin` with the element's
    // attributes, sizes checked first (CheckSizeAttributes).
    Core::TIArgReturnCommand<const CAttributes&, bool>* NewBeginHandler(CBeginMethod begin);

    // The largest width, height, margin or spacing, in pixels after the
    // markup's scaling (the user's zoom aside), that markup may give an
    // element: a bigger one would only ask for memory no screen shows.
    static constexpr double kMaxElementSize = 10000.0;
    // The largest scaling an element may have, its cells' included.
    static constexpr double kMaxElementScaling = 100.0;
    // The attributes with sizes, margins, spacings, "scaling" and
    // "images_count" made usable, each read as the layout reads it: a size
    // that is not a finite number or negative (but -1, "not set"), a size
    // above kMaxElementSize after scaling (its natural size instead), a margin
    // or spacing above it (0 instead), a scaling above kMaxElementScaling
    // (that bound instead) and an images_count below 1 are each replaced (in a
    // copy made in `storage`) and reported with a warning that names the
    // element, the attribute and the value used instead. `attributes` itself
    // when all are usable.
    const CAttributes& CheckSizeAttributes(const CAttributes& attributes, Containers::CNamedAttributes& storage);
    // The product of the scalings of the cells around the element, without
    // the zoom; 1 outside any cell.
    double EnclosingMarkupScaling() const;
    void SaveContext(CElementContext& context) const;
    void RestoreContext(const CElementContext& context);
    void SetFinalLayoutFlag(bool final) { m_finalLayout = final; }
    // The load adds to a container its caller updates and lays out once
    // when it is done (a collection's update): the load leaves it alone.
    void SetContainerUpdatedByCaller(bool byCaller) { m_containerUpdatedByCaller = byCaller; }
    bool GetFinalLayoutFlag() const { return m_finalLayout; }

    // The MODEL begin handler on the element's attributes; unless
    // `noDeferredOpening`, the skin's open list goes on the open-list stack.
    bool StartModelPart(const CAttributes& attributes, bool noDeferredOpening);
    // Reads "scaling" (which sets the pixel scale factor and its parser
    // variable) and pushes the element's font, size mode, text colour and
    // escapement for its content. With `resetFont` the element starts from the
    // root font and the system text colour instead of its parent's. False for
    // an invalid "scaling" formula; everything is pushed all the same.
    bool PushInheritedAttributes(const CAttributes& attributes, bool resetFont);
    // The font attributes over `font`; `sizeMode` comes in as the inherited
    // size mode and goes out as the one the element's content inherits.
    void ApplyFontAttributes(const CAttributes& attributes, Graphics::CSharedFont& font, int& sizeMode);
    // How a text drawer of the element draws: font, colours, case, fitting,
    // lines and alignment.
    // Returns false when a published object was refused.
    bool ApplyTextAttributes(Graphics::CTextDrawer& drawer, const CAttributes& attributes);
    // Sizes the drawer from its text unless "width" and "height" fix it;
    // says which of the two were fixed.
    void ApplyTextSizeAttributes(Graphics::CTextDrawer& drawer, const CAttributes& attributes, bool& widthFixed,
                                 bool& heightFixed);
    // Publish "<id>.font_size", "<id>.font_style", "<id>.font_weight" and
    // "<id>.font_face" of the drawer, each only when the skin refers to it;
    // and the three components of a colour under `base`. False when an
    // object or its attributes were refused.
    bool ExposeFontObjects(Graphics::CTextDrawer& drawer, const CAttributes& attributes, double scale);
    bool ExposeFontObjects(GUI::Widgets::CTextEditBoxBase& box, const CAttributes& attributes, double scale);
    bool ExposeFontObjects(GUI::Widgets::CDropDownListWidgetBase& list, const CAttributes& attributes, double scale);
    bool ExposeFontObjects(GUI::Widgets::CButton& button, const CAttributes& attributes, double scale);
    bool ExposeColorComponents(Graphics::CTextDrawer& drawer, bool background, const char* base,
                               const CAttributes& attributes);
    // Any colour, through the getter and setter `color` holds.
    bool ExposeColorComponents(const CColorComponent& color, const char* base, const CAttributes& attributes);
    // The display scale of the window the element will show in.
    double GetContainerBackingScaleFactor() const;
    // The element's scaling times the zoom in force.
    double GetPixelScaleFactor() const { return m_currentScaling * GetZoomInForce(); }
    // One item off each of the font, escapement, text colour and layout
    // parent stacks.
    void PopInheritedAttributes();
    void PushContainer(const CContainerLevel& level, const CInsertionLevel& insertion);
    void PopContainer();

    // The root element.
    bool DeclareSkin(const CAttributes& attributes);
    bool StartSkin(const CAttributes& attributes);
    bool EndSkin();
    bool ExecutePostOpenCommands();
    // The sub-skin budget of the load this handler builds for: the enclosing
    // sub-skin's, else this skin's own (made on first use).
    std::shared_ptr<CSubSkinLoadBudget> GetSubSkinLoadBudget();
    // Builds for a load that another handler runs (a collection's items):
    // its sub-skins share that load's budget.
    void SetSubSkinLoadBudget(std::shared_ptr<CSubSkinLoadBudget> budget) { m_subSkinLoadBudget = std::move(budget); }

    // The layout elements. A group cell's type: 0 row, 1 column, 2 stack.
    bool StartGroupCell(const CAttributes& attributes, int layoutType);
    bool StartColumn(const CAttributes& attributes) { return StartGroupCell(attributes, 1); }
    bool StartRow(const CAttributes& attributes) { return StartGroupCell(attributes, 0); }
    bool StartCell(const CAttributes& attributes);
    bool StartLayerStack(const CAttributes& attributes) { return StartGroupCell(attributes, 2); }
    bool StartTable(const CAttributes& attributes);
    bool StartTableRow(const CAttributes& attributes);
    // Adds the cell (which may be null) to the current layout parent and
    // makes it the layout parent of what follows. A cell with no parent in
    // this skin becomes one of its top-level cells.
    bool AddCellToParent(Layout::ILayoutCell* cell, const CAttributes& attributes);
    bool ApplyGroupCellAttributes(Layout::CGroupLayoutCell& cell, const CAttributes& attributes);
    bool ApplyLayoutCellAttributes(Layout::IGroupLayoutCell& cell, const CAttributes& attributes);
    // The cell of a native widget or of a light widget: sized by the
    // widget's own size along the natural dimensions, fitted to the content
    // along the others when `fit`. Null when a step failed (the cell stays
    // in the layout).
    GUI::CWidgetLayoutCell* CreateWidgetLayoutCell(GUI::IWidget& widget, const CAttributes& attributes, bool fit,
                                                   bool naturalWidth, bool naturalHeight);
    GUI::CLightWidgetLayoutCell* CreateLightWidgetLayoutCell(GUI::ILightWidget& widget, const CAttributes& attributes,
                                                             bool fit, bool naturalWidth, bool naturalHeight);
    // The objects "<id>.<property>" of a group cell, of any layout cell and of
    // the options its parent keeps, each only when the skin refers to it.
    // False at the first refused object; the later ones are not published.
    bool PublishGroupCellObjects(Layout::CGroupLayoutCell& cell, const CAttributes& attributes);
    bool PublishLayoutCellObjects(Layout::IGroupLayoutCell& cell, const CAttributes& attributes);
    bool PublishLayoutOptionsObjects(Layout::ILayoutOptions& options, const CAttributes& attributes);
    // "<id>.visible" of a widget cell.
    bool PublishCellVisibility(std::function<bool()> get, std::function<void(bool)> set, const CAttributes& attributes);
    // True at once for null options.
    bool ApplyLayoutOptionsAttributes(Layout::ILayoutOptions* options, const CAttributes& attributes);

    // Where a widget lives and the attributes every widget shares. A light
    // widget goes into the light parent of the current level when the skin
    // is in light mode and the element is no system widget; otherwise it
    // gets a native host of its own. Each pushes the container level of the
    // element's children, popped by the element's end handler. False when
    // the layout cell could not be made or a published object was refused;
    // the widget stays placed either way.
    bool AddWidget(GUI::ILightWidget& widget, const CAttributes& attributes, bool interactive, bool fit,
                   bool naturalWidth, bool naturalHeight, bool registerWidget);
    // "width" and "height" in unscaled pixels; the native form scales the
    // natural size of a dimension not given.
    void ApplySizeAttributes(Graphics::I2DSize& widget, const CAttributes& attributes);
    void ApplyNativeSizeAttributes(Graphics::I2DSize& widget, const CAttributes& attributes);
    bool ApplyNativeWidgetAttributes(GUI::CWidget& widget, const CAttributes& attributes, bool interactive);
    // A native widget no light widget stands for; `create` queues its
    // opening unless it has a view already.
    bool AddNativeWidget(GUI::CWidget& widget, const CAttributes& attributes, bool fit, bool naturalWidth,
                         bool naturalHeight, bool create, bool cellFlag);
    bool ApplyCommonWidgetAttributes(GUI::IWidgetBase& widget, const CAttributes& attributes, bool interactive,
                                     Graphics::I2DGraphics* dragImage);
    // The cursor "cursor" names, owned by the caller; null for none or one
    // that cannot be made (a warning says why).
    GUI::CCursor* CreateCursor(const CAttributes& attributes);
    // The compositing operator of a "blend_mode" name; 2 (source over) for
    // any other text.
    static int BlendModeFromName(const char* text);
    // The element's image, with its mask file applied, and its mouse mask;
    // each null when there is none, owned by the caller.
    void LoadWidgetImage(const CAttributes& attributes, const std::vector<const char*>& imageAttributeNames,
                         Graphics::ISharedImageResource*& image, Graphics::ISharedImageResource*& mouseMask);
    // Colours, border, typing behaviour, font, placement and font objects of a
    // native edit box.
    bool ApplyTextEditBoxAttributes(GUI::Widgets::CTextEditBoxBase& box, const CAttributes& attributes);
    // Deferred openings into the current open list, in the innermost
    // container of the element; nothing without a container or while the
    // model is built without deferred opening.
    void QueueOpenWidget(GUI::ICreatableWidget& widget);
    void QueueOpenWindow(GUI::IChildCreate& object);
    // Makes the host's layout cell, queues its opening when asked and it has
    // no view yet, and pushes the level of the element's children.
    bool AddNativeWidgetToLayout(GUI::CWidget& host, GUI::ILightWidget* lightWidget, const CAttributes& attributes,
                                 bool fit, bool naturalWidth, bool naturalHeight, bool queueOpen, bool cellFlag);
    // False when the skin's "light_mode" turned light widgets off.
    bool IsLightMode() const { return m_root.lightWidgetsAllowed; }

    // The parameter groups. Every attribute name is `prefix` (null: none)
    // followed by the base name. The bindings append a link command that
    // connects the control, viewer or axis to the object the attribute names
    // (a missing or wrongly typed one is reported then and fails the link),
    // and hand the skin a command that disconnects it again.
    void BindParam(const char* name, DataModel::Controls::CParamControl& control, const CAttributes& attributes,
                   const char* prefix);
    void BindViewerParam(const char* name, DataModel::Controls::CParamViewer& viewer, const CAttributes& attributes,
                         const char* prefix);
    // "param_info_id".
    void BindParamInfo(DataModel::Controls::CParamViewerConfig& configuration, const CAttributes& attributes,
                       const char* prefix);
    // The axis attributes, in order; a count is set when "positions_count"
    // is present and not -1, or when `minimumCount` is above 0 (the larger
    // of the two). The result is that of publishing "<id>.reverse".
    bool ApplyConfigAttributes(DataModel::Controls::IParamViewerConfig& configuration, const CAttributes& attributes,
                               const char* prefix, int minimumCount);
    // The axis attributes, then "<id>.positions_count", "<id>.zoom" and
    // "<id>.offset" when the skin refers to them.
    bool PublishConfigObjects(DataModel::Controls::IParamViewerConfig& configuration, const CAttributes& attributes,
                              const char* prefix, int minimumCount);
    // The axis and its objects, "fine_ratio", the control's gestures counted
    // by the skin, "<id>.value" and "<id>.capturing".
    bool ApplyControlAttributes(DataModel::Controls::CParamControl& control, const CAttributes& attributes,
                                const char* prefix, int minimumCount);
    bool PublishControlObjects(DataModel::Controls::CParamControl& control, const CAttributes& attributes,
                               const char* prefix);
    // The axis and its objects, and a read-only "<id>.value".
    bool ApplyViewerAttributes(DataModel::Controls::CParamViewer& viewer, const CAttributes& attributes);
    // The curve and surface groups of the graph and 3D elements. The
    // bindings connect the viewer to the read-only curve (surface) that
    // `prefix` + `name` names, at link time, as BindParam does. The viewer
    // groups publish each axis with the prefix `text` + "x_" (then "y_",
    // "z_"); the curve group also reads "orientation" and publishes
    // "<id>.<text>orientation". Null `text`: none.
    void BindCurve(const char* name, DataModel::Controls::CCurveViewer& viewer, const CAttributes& attributes,
                   const char* prefix);
    void BindSurface(const char* name, DataModel::Controls::CSurfaceViewer& viewer, const CAttributes& attributes,
                     const char* prefix);
    bool ApplyCurveViewerAttributes(DataModel::Controls::CCurveViewer& viewer, const CAttributes& attributes,
                                    const char* text);
    bool ApplySurfaceViewerAttributes(DataModel::Controls::CSurfaceViewer& viewer, const CAttributes& attributes,
                                      const char* text);
    // The graph elements, closed by EndWidgetElement.
    bool StartRuler(const CAttributes& attributes);
    bool StartColorScale(const CAttributes& attributes);
    bool StartGrid(const CAttributes& attributes);
    bool StartCurveGraph(const CAttributes& attributes);
    bool StartXyCurvesGraph(const CAttributes& attributes);
    bool StartCurveGrid(const CAttributes& attributes);
    bool StartCurveXscale(const CAttributes& attributes) { return StartCurveScale(attributes, false); }
    bool StartCurveYscale(const CAttributes& attributes) { return StartCurveScale(attributes, true); }
    bool StartCurveScale(const CAttributes& attributes, bool vertical);
    bool StartCurveOverTimeColorMap(const CAttributes& attributes);
    bool StartSurfaceColormap2DPlot(const CAttributes& attributes);
    // The five state images ("image" with "", "_disabled", "_hover", "_focus"
    // and "_pushed") into slots 1, 0, 3, 2 and 4, then the graphics' size.
    bool LoadStateImages(DataModel::GUIWidgets::CPushableImageWidgetGraphics& graphics, const CAttributes& attributes);
    void LoadStateImagesInto(
        const CAttributes& attributes,
        const std::function<void(int, Graphics::ISharedImageResource*, Graphics::ISharedImageResource*)>& setImage);
    // Warns, once for the element, of a state image whose length along the
    // strip does not divide by its frames, naming the first.
    void CheckStripFrames(const Graphics::CMultiFilmStripDrawer& drawer, const CAttributes& attributes);
    // "<id>.pushed", read-only, when the skin refers to it.
    bool ExposePushedState(DataModel::GUIWidgets::CPushableWidgetState& state, const CAttributes& attributes);

    // The knob elements.
    bool StartImageParamKnob(const CAttributes& attributes);
    bool StartInvisibleParamKnob(const CAttributes& attributes);
    // The skin model's, which ends wheel gestures; null without a skin.
    System::ITimerProvider* GetModelTimerProvider() const;

    // The parameter button element and its "<id>.loop".
    bool StartImageParamButton(const CAttributes& attributes);
    bool ExposeLoopParam(DataModel::GUIWidgets::CButtonUserControl& button, const CAttributes& attributes);

    // The sliders, switches, meters and menu buttons bound to one parameter.
    bool StartImageParamSlider(const CAttributes& attributes);
    bool StartInvisibleParamSlider(const CAttributes& attributes);
    bool StartImageParamToggleSwitch(const CAttributes& attributes);
    bool StartInvisibleParamToggleSwitch(const CAttributes& attributes);
    bool StartImageParamMeter(const CAttributes& attributes);
    bool StartImageParamLinearMeter(const CAttributes& attributes);
    bool StartImageParamMenuButton(const CAttributes& attributes);
    bool StartInvisibleParamMenuButton(const CAttributes& attributes);
    // What both menu buttons share, up to their images or size.
    bool ApplyMenuButtonAttributes(DataModel::GUIWidgets::CDropDownListButtonAction& action,
                                   DataModel::GUIWidgets::CSkinParamDropDownUserControl& control,
                                   DataModel::GUIWidgets::CActionButtonUserControl& buttonControl,
                                   const CAttributes& attributes);

    // The pads and the joystick, over two or three parameters.
    bool StartXyzParamScratchPad(const CAttributes& attributes);
    bool StartXyzImageParamJoystick(const CAttributes& attributes);
    bool StartXyzParamClickPad(const CAttributes& attributes);
    bool StartXyParamPad(const CAttributes& attributes);
    bool StartXyZoomSelectPad(const CAttributes& attributes);
    // The element's name followed by `text`, as a warning.
    void WarnUnconnected(const char* text);

    // The text elements, closed by EndWidgetElement, and the tooltips.
    bool StartText(const CAttributes& attributes);
    bool StartTextField(const CAttributes& attributes);
    bool StartTextEditBox(const CAttributes& attributes);
    bool StartParamText(const CAttributes& attributes);
    bool StartParamTextEditBox(const CAttributes& attributes);
    bool StartParamTextControl(const CAttributes& attributes);
    bool StartInvisibleParamButton(const CAttributes& attributes);
    bool StartTooltip(const CAttributes& attributes);
    bool EndTooltip() { return true; }
    bool StartParamTooltip(const CAttributes& attributes);
    bool EndParamTooltip() { return true; }

    // The collection elements: the model factory's collection, given a
    // factory that builds the recorded content once per item.
    bool StartCollection(const CAttributes& attributes);
    bool EndCollection();
    bool StartForeach(const CAttributes& attributes);
    bool EndForeach();
    // The current build state (stack tops, not the root), with the layout
    // parent's and the table's insertion points.
    void SnapshotContext(CElementContext& context) const;

    // The native controls bound to a parameter.
    bool StartSystemParamCheckbox(const CAttributes& attributes);
    bool StartSystemParamDropdownList(const CAttributes& attributes);
    // The native push button bound to an action, and its window's default
    // button when asked.
    bool StartSystemActionButton(const CAttributes& attributes);
    // Link commands binding a viewer or control to the object the attribute
    // `name` names (an absent attribute names the empty identifier), and
    // their disconnection with the skin.
    void LinkStringViewer(DataModel::Controls::CStringViewer& viewer, const CAttributes& attributes,
                          const char* name);
    void LinkStringControl(DataModel::Controls::CStringControl& control, const CAttributes& attributes,
                           const char* name);
    void LinkParamTextViewer(DataModel::Controls::CParamTextViewer& viewer, const CAttributes& attributes,
                             const char* name);
    void LinkParamTextControl(DataModel::Controls::CParamTextControl& control, const CAttributes& attributes,
                              const char* name);

    // The action button elements.
    bool StartImageActionButton(const CAttributes& attributes);
    bool StartInvisibleActionButton(const CAttributes& attributes);
    // A link command connecting the control to the action the attribute
    // names, when present, and its disconnection with the skin.
    void BindAction(const char* key, DataModel::Controls::CActionControl& control, const CAttributes& attributes);
    void BindActionButton(DataModel::Controls::CActionControl& left, DataModel::Controls::CActionControl& right,
                          const CAttributes& attributes);
    // From execute_on_mouse_down to the skin data's capture registration.
    bool FinishActionButton(GUI::ILightWidget& button, DataModel::GUIWidgets::CActionButtonUserControl& control,
                            DataModel::Controls::CActionControl& left, bool fit, const CAttributes& attributes);

    // The menu elements. An entry is added to its menu at link time, by a
    // link command of its own.
    class CMenuItemConnect;
    bool StartPopupMenu(const CAttributes& attributes);
    bool EndPopupMenu();
    bool StartMenuItem(const CAttributes& attributes);
    // Also the end of FILE_SELECT_MENU.
    bool EndMenuItem();
    bool StartMenuSeparator(const CAttributes& attributes);
    bool StartFileSelectMenu(const CAttributes& attributes);
    // Owned by the model, queued for opening, its gesture counted by the
    // skin, and "<id>.Popup" when the skin refers to it; null without a
    // skin.
    CPopupMenuWidget* CreatePopupMenuWidget(const CAttributes& attributes);
    // "<id>.item_selected", when the skin refers to it.
    void PublishItemSelectedEvent(GUI::IMenu& menu, const CAttributes& attributes);
    // The entry's link command, in the menu or item open now; null, with a
    // message, outside any.
    CMenuItemConnect* AddMenuItem(const CAttributes& attributes, bool separator);

    // The containers: a plain widget (a colour or nothing) and a nine-piece
    // image frame, whose content goes inside them.
    bool StartWidget(const CAttributes& attributes);
    bool StartImageGroupBox(const CAttributes& attributes);
    // WINDOW: a window of its own whose content is a WIDGET, built now and
    // opened when the window is first shown.
    bool StartWindow(const CAttributes& attributes);
    bool EndWindow();
    // The style flags of the native window; true.
    bool ApplyWindowStyleAttributes(GUI::CGenericWindow& window, const CAttributes& attributes);
    // The window's attributes and objects, its place in the skin and its
    // deferred opening, and the container level of its content; true.
    bool StartWindowLevel(GUI::CWindow& window, const CAttributes& attributes);
    // The content element's attributes from the window's; the buffering
    // defaults are a WINDOW's, not a sub-skin window's.
    static void MakeWindowContentAttributes(Containers::CNamedAttributes& content, const CAttributes& window,
                                            bool bufferingDefaults);
    // The window's controller, state and published objects; pushes the
    // controller's open list. False when an object was refused.
    bool ApplyWindowAttributes(GUI::IWindow& window, const CAttributes& attributes);
    // The controller made by the last ApplyWindowAttributes (for tests).
    CWindowController* GetLastWindowController() const { return m_lastWindowController; }

    // OUIML_WIDGET: a sub-skin in a WIDGET container, loaded when the skin's
    // model is built; OUIML_WINDOW: the same as a window's content. The
    // declaration pass declares what the sub-skin requires of this skin.
    bool StartOuimlWidget(const CAttributes& attributes);
    bool DeclareOuimlWidget(const CAttributes& attributes);
    bool StartOuimlWindow(const CAttributes& attributes);
    bool DeclareOuimlWindow(const CAttributes& attributes);
    // The build context at this point of the skin, for content built by
    // another handler: the escapement is not carried over.
    CElementContext CaptureCurrentContext() const;
    // The sub-skin made by the last StartOuimlWidget (for tests).
    CGUISubSkinLightWidget* GetLastSubSkin() const { return m_lastSubSkin; }
    // The skin that owns the last sub-skin and window controller is cleared:
    // both accessors answer null until the next load makes new ones.
    void ForgetLastBuiltObjects()
    {
        m_lastSubSkin = nullptr;
        m_lastWindowController = nullptr;
    }

    // IMAGE, LOAD_FONT and svg.
    bool StartImage(const CAttributes& attributes);
    bool StartLoadFont(const CAttributes& attributes);
    bool StartSvg(const CAttributes& attributes);
    bool EndSvg();

    // VIEW_3D and the 3D objects inside it. A VIEW_3D refused inside
    // another, and an object element that made no object, leave the stacks
    // to their end handlers as they found them.
    bool StartView3D(const CAttributes& attributes);
    bool EndView3D();
    bool StartXyCurves3D(const CAttributes& attributes);
    bool StartColorSurface3D(const CAttributes& attributes);
    bool StartGrid3D(const CAttributes& attributes);
    bool StartGlObject3D(const CAttributes& attributes);
    bool End3DObject();
    // CANVAS: a widget drawn by a skin script. One that makes no widget
    // pushes no container level, and its end pops none.
    bool StartCanvas(const CAttributes& attributes);
    bool EndCanvas();
    bool ExposeFontObjects(CScriptCanvasGraphics& canvas, const CAttributes& attributes, double scale);

    // End handlers that many elements share.
    bool EndWidgetElement();
    bool EndGroupCell();
    bool EndTable();
    bool EndTableRow();

    // The name under which an element publishes one of its properties
    // ("<id>.<property>"); empty when the element has no id or nothing in
    // the skin refers to that name.
    Core::CCharString GetSubObjectName(const CAttributes& attributes, const char* property) const;

    // Takes over the factory when `owned`. Registered with the element
    // handlers that follow.
    void AddCustomWidgetClass(const char* elementName, const ICustomWidgetFactory* factory, bool owned);
    // The two passes of an element of a custom widget class.
    bool StartCustomWidget(const CCustomWidgetClass& entry, const CAttributes& attributes);
    bool DeclareCustomWidget(const CCustomWidgetClass& entry, const CAttributes& attributes);
    size_t GetCustomWidgetClassCount() const { return m_customWidgetClasses.size(); }

    void SetSkinWidget(ISkinWidget* widget) { m_skinWidget = widget; }
    ISkinWidget* GetSkinWidget() const { return m_skinWidget; }
    void SetTopLevel(bool topLevel) { m_topLevel = topLevel; }
    bool IsTopLevel() const { return m_topLevel; }
    GUI::IWidget* GetSkinHostWidget() const { return m_skinHostWidget; }
    double GetCurrentScaling() const { return m_currentScaling; }
    void SetCurrentScaling(double scaling) { m_currentScaling = scaling; }
    // The scaling of the current layout cell, else the skin's zoom.
    double GetZoomInForce() const;
    void AddPostOpenCommand(CPostOpenCommand* command);
    void AddTopLevelCell(Layout::ILayoutCell* cell);

    CSkinModelFactory& GetModelFactory() { return m_modelFactory; }
    CSkinParser* GetParser() const { return m_parser; }
    Core::IMessageLog* GetLog() const { return m_log; }
    ISkinUI* GetSkinUI() const { return m_skinUI; }
    ISkinUI* GetParentSkinUI() const { return m_parentSkinUI; }
    GUI::IResourcesManager* GetResources() const { return m_resources; }
    const CElementContext& GetRootContext() const { return m_root; }

    // The stacks, for the element handlers; each reads its root when empty.
    Layout::IGroupLayoutCell* GetLayoutParent() const;
    void PushLayoutParent(Layout::IGroupLayoutCell* cell) { m_layoutParents.push_back(cell); }
    Layout::CTableLayoutCell* GetTable() const;
    void PushTable(Layout::CTableLayoutCell* table) { m_tables.push_back(table); }
    const CContainerLevel& GetContainerLevel() const;
    const CInsertionLevel& GetInsertionLevel() const;
    ISkinWidgetOpenList* GetOpenList() const;
    void PushOpenList(ISkinWidgetOpenList* list) { m_openLists.push_back(list); }
    void PopOpenList();
    void PushFont(const Graphics::CSharedFont& font, int sizeMode);
    const Graphics::CSharedFont& GetFont() const;
    int GetFontSizeMode() const;
    void PushFontEscapement(double escapement) { m_fontEscapements.push_back(escapement); }
    double GetFontEscapement() const;
    void PushTextColor(uint32_t color) { m_textColors.push_back(color); }
    uint32_t GetTextColor() const;
    GUI::OpenGL::I3DObject* Get3DParent() const;
    void Push3DParent(GUI::OpenGL::I3DObject* object) { m_parents3D.push_back(object); }
    void Pop3DParent();
    size_t GetStackDepth() const;
    size_t GetPostOpenCommandCount() const { return m_postOpenCommands.size(); }
    size_t GetTopLevelCellCount() const { return m_topLevelCells.size(); }

private:
    struct SFontItem
    {
        std::unique_ptr<Graphics::CSharedFont> font;
        int sizeMode;
    };

    template <typename Cell, typename Widget>
    Cell* CreateWidgetCell(Widget& widget, const CAttributes& attributes, bool fit, bool naturalWidth,
                           bool naturalHeight);
    bool Declare(const SDeclarationRow& row, const CAttributes& attributes);
    // The common start of the 3D object elements: the parent, the object
    // (made by `create` once the parent is known), the common attributes and
    // objects. Null when the element made no object; `result` is the
    // element's result so far.
    template <typename Object, typename Create>
    Object* Start3DObject(const CAttributes& attributes, Create create, bool& result);
    // "<id>.<property>", named by its identifier, when the skin refers to it:
    // a parameter over `get` and `set` (null: read-only) whose default is the
    // current value. `rangeAttributes` also lets the property's ".min",
    // ".max" and ".default" replace its range. Without an `event`, only
    // writes through the object announce a change.
    bool Publish3DParam(const CAttributes& attributes, const char* property, unsigned type, double min, double max,
                        std::function<double()> get, std::function<void(double)> set, Core::IEventProvider* event,
                        Core::ICapture* capture, bool rangeAttributes, const char* valueTexts = nullptr);
    void DeclareDragDropReferences(const CAttributes& attributes);
    void RegisterBuiltInGUIActionTypes();
    // Text attributes, content when asked, text size and AddWidget of a
    // widget that draws text.
    bool FinishTextWidget(GUI::ILightWidget& widget, Graphics::CTextDrawer& drawer, const CAttributes& attributes,
                          bool interactive, bool content, DataModel::Objects::CParamDataToText* dataToText);
    // Null when nothing was recorded.
    ISkinCollectionItemFactory* NewUIItemFactory(const char* construct);
    // Joins the tip to the level's shared tooltip or makes one; owns `text`.
    bool AddTooltip(Core::TIConstValue<const char*>* text, const CAttributes& attributes);
    void ResetMenus();
    // StartSkin's steps.
    void ApplySkinInformation(const CAttributes& attributes);
    void ApplyRightClickAttribute(const CAttributes& attributes);
    void ApplyBackground(const CAttributes& attributes);
    Core::C2DSize ComputeSkinSize(const CAttributes& attributes) const;
    bool PublishSkinObjects(const CAttributes& attributes, double windowOpacity);
    bool PlaceSkinRoot(const CAttributes& attributes, const Core::C2DSize& size);
    // "<id>.mouse_over", "<id>.focus" and "<id>.opacity", in that order,
    // stopping at the first refusal.
    bool PublishWidgetStateObjects(GUI::IWidgetBase& widget, const CAttributes& attributes);
    // Make the widget a drag source or a drop target of model objects (the
    // objects are connected when the model links) and publish their state;
    // false at the first refused object.
    bool ApplyDragSourceAttributes(GUI::IWidgetBase& widget, const CAttributes& attributes,
                                   Graphics::I2DGraphics* dragImage);
    bool ApplyDropTargetAttributes(GUI::IWidgetBase& widget, const CAttributes& attributes);
    template <typename Target>
    bool PublishDragDropState(const CAttributes& attributes, const char* property, Target* target,
                              double (Target::*getter)() const, Core::IEventProvider& event, unsigned type,
                              double max);
    // The mouse, wheel, double-click and key objects of "<id>", each kind
    // of source made only when the skin refers to one of its objects.
    bool PublishWidgetInputObjects(GUI::IWidgetBase& widget, const CAttributes& attributes);
    // A sub-skin widget over the current context, the exported parser
    // context and the element's import options; null without a skin.
    // True, with one warning per file and load, for an image file whose
    // header states more pixels than its reader decodes; each header is read
    // once a load.
    bool IsImageTooLarge(const char* path);
    // After an existing image file gave no image: one warning, and the file
    // is treated as too large for the rest of the load.
    void RefuseUndecodedImage(const char* path);
    CGUISubSkinLightWidget* NewSubSkinWidget(const CAttributes& attributes);
    bool PublishSubSkinObjects(CGUISubSkinLightWidget& widget, const CAttributes& attributes);
    // The widget drawn with its native children, owned by the skin model.
    Graphics::I2DGraphics* CreateNativeDragImage(GUI::CWidget& widget, const CAttributes& attributes);

    Core::IMessageLog* m_log;
    CSkinParser* m_parser;
    ISkinUI* m_skinUI;
    GUI::IResourcesManager* m_resources;
    ISkinUI* m_parentSkinUI;
    CSkinModelFactory m_modelFactory;
    bool m_finalLayout = true;
    bool m_containerUpdatedByCaller = false;
    CElementContext m_root;
    std::vector<std::unique_ptr<CCustomWidgetClass>> m_customWidgetClasses;
    std::vector<std::unique_ptr<CPostOpenCommand>> m_postOpenCommands;
    std::vector<Layout::ILayoutCell*> m_topLevelCells;
    Containers::CNamedAttributes m_savedAttributes;
    bool m_topLevel = false;
    GUI::IWidget* m_skinHostWidget = nullptr;
    ISkinWidget* m_skinWidget = nullptr;
    double m_currentScaling = 1.0;
    // What StartSkin found for the placement of the root widget: whether the
    // skin answers right clicks, and whether its background follows its size.
    bool m_skinInteractive = false;
    bool m_backgroundAdapts = false;

    std::vector<Layout::IGroupLayoutCell*> m_layoutParents;
    std::vector<Layout::CTableLayoutCell*> m_tables;
    std::vector<GUI::OpenGL::I3DObject*> m_parents3D;
    std::vector<CContainerLevel> m_containerLevels;
    std::vector<CInsertionLevel> m_insertionLevels;
    std::vector<SFontItem> m_fonts;
    std::vector<double> m_fontEscapements;
    std::vector<uint32_t> m_textColors;
    GUI::IMenu* m_currentPopupMenu = nullptr;
    // The open MENU_ITEM and FILE_SELECT_MENU elements, innermost last.
    std::deque<CMenuItemConnect*> m_menuItems;
    // POPUP_MENU elements refused inside the open one, whose end tags are
    // still to come.
    int m_refusedPopupMenus = 0;
    std::vector<ISkinWidgetOpenList*> m_openLists;
    GUI::OpenGL::I3DObject* m_current3DObject = nullptr;
    // Per open VIEW_3D, 3D object and CANVAS element: whether its start
    // pushed what its end pops (a root and a container level, a 3D parent,
    // a container level).
    std::vector<bool> m_view3DStarts;
    std::vector<bool> m_object3DStarts;
    std::vector<bool> m_canvasStarts;
    CWindowController* m_lastWindowController = nullptr;
    // Windows and controllers of a handler that builds for no skin.
    std::vector<std::unique_ptr<Core::ICommand>> m_unownedWindows;
    std::vector<std::unique_ptr<CWindowController>> m_unownedControllers;
    std::vector<std::unique_ptr<CGUISubSkinLightWidget>> m_unownedSubSkins;
    CGUISubSkinLightWidget* m_lastSubSkin = nullptr;
    // The sub-skins of a top-level skin share it; nested ones take their
    // enclosing sub-skin's.
    std::shared_ptr<CSubSkinLoadBudget> m_subSkinLoadBudget;
    // Image files whose header a load has read: whether each is too large,
    // or gave no image.
    std::map<std::string, bool> m_imageSizeChecks;
};

} // namespace Orrin::AppEngine
