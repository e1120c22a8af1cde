// VIEW_3D and the 3D object elements inside it (XY_CURVES_3D,
// COLOR_SURFACE_3D, GRID_3D, GL_OBJECT_3D): an OpenGL view in the layout and
// the tree of objects it draws, each publishing its settings as model
// objects so that controls, scripts and the skin's state can drive them.
#include <cfloat>
#include <cmath>
#include <string>

#include "core/containers/named_attribute_functions.h"
#include "core/ownership.h"
#include "core/text/string_functions.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/values/param_info.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/default_get_value_converter.h"
#include "datamodel/wrappers/skin_model.h"
#include "gui/native_conversions.h"
#include "script/app_script_engine.h"
#include "skin/skin_parser.h"
#include "skin_ui/function_property.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "widgets/opengl/3d_color_surface.h"
#include "widgets/opengl/3d_composite_object.h"
#include "widgets/opengl/3d_gl_script_object.h"
#include "widgets/opengl/3d_grid.h"
#include "widgets/opengl/3d_sample_counts.h"
#include "widgets/opengl/3d_xyz_curves.h"
#include "widgets/opengl/gui_3d_object_viewer.h"

namespace Orrin::AppEngine {

namespace {

using DataModel::GUIWidgets::C3DColorSurface;
using DataModel::GUIWidgets::C3DGLScriptObject;
using DataModel::GUIWidgets::C3DGrid;
using DataModel::GUIWidgets::C3DXYZCurves;
using DataModel::Objects::kParamTypeBoolean;
using DataModel::Objects::kParamTypeContinuous;
using DataModel::Objects::kParamTypeInteger;
using GUI::OpenGL::C3DCompositeObject;
using GUI::OpenGL::C3DObjectBase;
using GUI::OpenGL::CGUI3DObjectViewer;
using GUI::OpenGL::COpenGLWidget;

using NumberConverter = DataModel::DefaultGetValueConverter<double, double, double>;
using TextConverter = DataModel::DefaultGetValueConverter<const char*, const char*, const char*>;
using CPropertyParam = DataModel::TCaptureValueWrapper<CFunctionProperty, DataModel::Objects::IConstParamInfo,
                                                       DataModel::Objects::CParamInfo, double, double, NumberConverter>;
using CViewText = DataModel::TConstCaptureValueWrapper<GUI::OpenGL::COpenGLWidgetBase,
                                                       DataModel::Objects::IConstStringInfo,
                                                       DataModel::Objects::CStringInfo, const char*, TextConverter>;

// A float attribute that is a finite float, else the default.
float FiniteFloatAttribute(const Containers::IConstNamedAttributes& attributes, const char* name, float defaultValue)
{
    // The range is tested on the double, before the cast. 1e39 is a finite double but lies above
    // FLT_MAX (about 3.4e38), and converting it to float would be undefined, so the default comes
    // back. NaN and the infinities already fail isfinite.
    const double value = Containers::GetStrictDoubleAttribute(attributes, name, defaultValue);
    return std::isfinite(value) && std::fabs(value) <= FLT_MAX ? float(value) : defaultValue;
}

// The setters of positions_count and draw_style receive a double from the model and come through
// here instead of casting, since a plain cast of an out-of-range double to int is undefined.
int ToCount(double value)
{
    return DataModel::ConverterDetail::TruncateSaturating<int>(value);
}

// The objects cap their counts when they draw, silently: the log of a load
// does not outlive it. What the skin itself asks for beyond the cap is
// reported once, at load.
void WarnIfCapped(Core::IMessageLog* log, bool capped, const char* text)
{
    // A null log is accepted and the cap then goes unreported. The load result is not affected
    // either way: a capped count is a warning, not a failure.
    if (capped && log != nullptr)
        log->LogMessage(Core::IMessageLog::kWarning, text, 0);
}

// Takes an object out of a tree that belongs to an enclosing skin and
// deletes it (with its children), when the skin that made it disconnects:
// else the object would stay in the view, drawn without data.
class CRemove3DObjectCommand : public Core::ICommand
{
public:
    // Both objects are held by reference, so the parent must still exist when the command runs.
    // End3DObject creates it for an object that hangs directly in the enclosing skin's tree.
    CRemove3DObjectCommand(GUI::OpenGL::I3DObject& parent, GUI::OpenGL::I3DObject& object)
        : m_parent(parent), m_object(object)
    {
    }
    void Execute() override
    {
        // The result of RemoveChild decides whether to delete. Only an object that the parent
        // reports as removed is destroyed; deleting it while it was still listed would leave the
        // parent with a dangling pointer.
        if (m_parent.RemoveChild(&m_object))
            delete &m_object;
    }

private:
    GUI::OpenGL::I3DObject& m_parent;
    GUI::OpenGL::I3DObject& m_object;
};

} // namespace

// Publishes one setting of a view or 3D object as a model parameter. The getter and setter are
// wrapped in a function property, and the parameter built on it is registered under the sub-object
// name. The getter is called once during this call, so callers apply the element's attributes to
// the object first. The closures stay in use after the return and must not refer to the caller's
// locals.
bool CSkinUIElementsHandler::Publish3DParam(const CAttributes& attributes, const char* property, unsigned type,
                                            double min, double max, std::function<double()> get,
                                            std::function<void(double)> set, Core::IEventProvider* event,
                                            Core::ICapture* capture, bool rangeAttributes, const char* valueTexts)
{
    const Core::CCharString id = GetSubObjectName(attributes, property);
    // An element without a name for this property, or a load without a skin, publishes nothing.
    // That counts as success, so anonymous elements do not fail the load.
    if (id.IsEmpty() || m_skinUI == nullptr)
        return true;
    ISkinModel& model = m_skinUI->GetSkinModel();
    // Read before the move on the next line, which leaves `get` unusable. The value becomes the
    // parameter's default.
    const double current = get();
    auto* target = AddFunctionProperty(model, std::move(get), std::move(set));
    auto* param = new CPropertyParam(target, &CFunctionProperty::Get, &CFunctionProperty::Set, event, capture);
    DataModel::Objects::CParamInfo& info = param->GetWritableInfo();
    info.SetName(id.GetString());
    info.SetType(type);
    info.SetMin(min);
    info.SetMax(max);
    info.SetDefault(current);
    // The texts are numbered from `min`. draw_style passes min 1 with "wireframe;solid", so 1
    // reads "wireframe" and 2 reads "solid", while visible passes min 0 with "false;true".
    if (valueTexts != nullptr)
        info.SetValueToText(new DataModel::Objects::CEnumToText(valueTexts, int(min)), true);
    // Runs after the built-in type, limits and default are set, so that what the skin writes can
    // replace them. The translations and positions_count pass rangeAttributes as true and take the
    // parameter attributes; the other callers take the metadata attributes only.
    const bool applied = rangeAttributes ? m_modelFactory.ApplySubParamAttributes(info, attributes, property)
                                         : m_modelFactory.ApplySubObjectMetadataAttributes(info, attributes, property);
    ISkinModel::TPlain<double, ISkinModel::ParamInfo>* registered = param;
    // AddParam stands on the left of && so that the parameter is registered even when its
    // attributes could not be applied. The failure still reaches the caller through the result.
    return model.AddParam(id.GetString(), registered, m_modelFactory.GetRequiredObjects(), 1) && applied;
}

// --- VIEW_3D -------------------------------------------------------------------------

bool CSkinUIElementsHandler::StartView3D(const CAttributes& attributes)
{
    // Pushed before any check, because EndView3D pops the inherited attributes whether or not a
    // view was started.
    PushInheritedAttributes(attributes, false);
    if (Get3DParent() != nullptr) {
        if (m_log != nullptr)
            m_log->LogMessage(Core::IMessageLog::kError, "Cannot instantiate a 3D viewer within another", 0);
        // Its end pops what was pushed here and nothing of the outer view.
        m_view3DStarts.push_back(false);
        return false;
    }
    auto* root = new C3DCompositeObject();
    // The composite is the root of the tree the view draws. As the current 3D parent it receives
    // the object elements written inside the VIEW_3D, and clearing m_current3DObject next gives
    // the first of them no earlier sibling.
    Push3DParent(root);
    m_current3DObject = nullptr;
    auto* view = new CGUI3DObjectViewer(root);
    // Set to true only on the path that pushed a 3D parent. EndView3D reads this entry to know
    // whether there is a parent and a container to take back.
    m_view3DStarts.push_back(true);

    // The attribute values go into the view before the parameters are published, since
    // Publish3DParam takes the current value as the default. With x_ratio="0.5" the published
    // default is 0.5, not 1.
    view->SetXRatio(FiniteFloatAttribute(attributes, "x_ratio", 1));
    view->SetYRatio(FiniteFloatAttribute(attributes, "y_ratio", 1));
    view->SetZRatio(FiniteFloatAttribute(attributes, "z_ratio", 1));
    // The view takes and gives degrees: no conversion here.
    view->SetDefaultTranslationX(FiniteFloatAttribute(attributes, "transform.tx", 0));
    view->SetDefaultTranslationY(FiniteFloatAttribute(attributes, "transform.ty", 0));
    view->SetDefaultTranslationZ(FiniteFloatAttribute(attributes, "transform.tz", -2));
    view->SetDefaultRotationX(FiniteFloatAttribute(attributes, "transform.rx", 0));
    view->SetDefaultRotationY(FiniteFloatAttribute(attributes, "transform.ry", 0));
    view->SetDefaultRotationZ(FiniteFloatAttribute(attributes, "transform.rz", 0));
    // Has to follow the default setters above, as it takes the view to that viewpoint, and precede
    // the publishing below, which reads the current rotation and translation as parameter
    // defaults.
    view->ResetViewpoint();
    ApplyNativeSizeAttributes(*view, attributes);
    const bool persistent = Containers::IsAttributeTrue(attributes, "persistent_viewpoint");

    // The publishing steps are written as "call && result" with the call first. One failed
    // parameter therefore makes the element report failure but does not keep the remaining ones
    // from being published.
    bool result = true;
    const char* id = attributes.GetValue("id");
    // Without an id the whole block is skipped: no parameters, no texts and no persistent
    // patterns, and the view's capture is not added to the skin either.
    if (!Core::IsEmptyString(id)) {
        COpenGLWidget* v = view;
        const struct
        {
            const char* property;
            float (COpenGLWidget::*get)() const;
            void (COpenGLWidget::*set)(float);
        } ratios[] = {{"x_ratio", &COpenGLWidget::GetXRatio, &COpenGLWidget::SetXRatio},
                      {"y_ratio", &COpenGLWidget::GetYRatio, &COpenGLWidget::SetYRatio},
                      {"z_ratio", &COpenGLWidget::GetZRatio, &COpenGLWidget::SetZRatio}};
        // The closures copy the member pointers out of the table. The table is a local that ends
        // with this block, while the model goes on calling the getter and setter afterwards.
        for (const auto& r : ratios)
            result = Publish3DParam(attributes, r.property, kParamTypeContinuous, 0, 1,
                                    [v, get = r.get] { return double((v->*get)()); },
                                    [v, set = r.set](double value) { (v->*set)(float(value)); }, nullptr, nullptr,
                                    false) &&
                     result;

        // The mouse gestures of the view are gestures of the whole skin.
        if (m_skinUI != nullptr)
            m_skinUI->AddCaptureObject(&view->GetCapture());
        // Rotations are in degrees from -180 to 180 and translations have limits of their own.
        // `range` is true for the translations alone and is handed on as rangeAttributes. The
        // default tz of -2 lies inside its range of -20 to 0.
        const struct
        {
            const char* property;
            double min, max;
            bool range;
            float (COpenGLWidget::*get)() const;
            void (COpenGLWidget::*set)(float);
            Core::IEventProvider& event;
        } transforms[] = {
            {"transform.rx", -180, 180, false, &COpenGLWidget::GetRotationX, &COpenGLWidget::SetRotationX,
             view->GetRotationXChangedEventProvider()},
            {"transform.ry", -180, 180, false, &COpenGLWidget::GetRotationY, &COpenGLWidget::SetRotationY,
             view->GetRotationYChangedEventProvider()},
            {"transform.rz", -180, 180, false, &COpenGLWidget::GetRotationZ, &COpenGLWidget::SetRotationZ,
             view->GetRotationZChangedEventProvider()},
            {"transform.tx", -10, 10, true, &COpenGLWidget::GetTranslationX, &COpenGLWidget::SetTranslationX,
             view->GetTranslationXChangedEventProvider()},
            {"transform.ty", -10, 10, true, &COpenGLWidget::GetTranslationY, &COpenGLWidget::SetTranslationY,
             view->GetTranslationYChangedEventProvider()},
            {"transform.tz", -20, 0, true, &COpenGLWidget::GetTranslationZ, &COpenGLWidget::SetTranslationZ,
             view->GetTranslationZChangedEventProvider()},
        };
        // Mouse gestures move the view without going through the parameter's setter, so each
        // transform also passes its change event and the view's capture. `event` is a reference,
        // so &t.event is the address of the view's own provider and stays valid after the table is
        // gone.
        for (const auto& t : transforms) {
            result = Publish3DParam(attributes, t.property, kParamTypeContinuous, t.min, t.max,
                                    [v, get = t.get] { return double((v->*get)()); },
                                    [v, set = t.set](double value) { (v->*set)(float(value)); }, &t.event,
                                    &view->GetCapture(), t.range) &&
                     result;
            // For an id "view" the first pattern is "view.transform.rx". The six transforms are
            // the only settings of the view that persistent_viewpoint covers; the ratios are left
            // out.
            if (persistent) {
                Core::CCharString name(id);
                name.Append(".");
                name.Append(t.property);
                m_modelFactory.AddPersistentPattern(name.GetString());
            }
        }

        const struct
        {
            const char* property;
            const char* (GUI::OpenGL::COpenGLWidgetBase::*get)() const;
        } texts[] = {{"vendor", &GUI::OpenGL::COpenGLWidgetBase::GetVendor},
                     {"renderer", &GUI::OpenGL::COpenGLWidgetBase::GetRenderer},
                     {"version", &GUI::OpenGL::COpenGLWidgetBase::GetVersion}};
        for (const auto& t : texts) {
            const Core::CCharString name = GetSubObjectName(attributes, t.property);
            if (name.IsEmpty() || m_skinUI == nullptr)
                continue;
            // The wrapper is given the getter and not a text, so nothing is asked of the OpenGL
            // view at this point of the load.
            auto* text = new CViewText(view, t.get);
            text->GetWritableInfo().SetName(name.GetString());
            ISkinModel::TConstPlain<const char*, ISkinModel::StringInfo>* registered = text;
            result = m_skinUI->GetSkinModel().AddConstString(name.GetString(), registered,
                                                              m_modelFactory.GetRequiredObjects(), 1) &&
                     result;
        }
    }

    // Both results are kept in variables so that the view is still placed in the layout when a
    // parameter or a widget attribute has failed.
    const bool applied = ApplyNativeWidgetAttributes(*view, attributes, true);
    const bool placed = AddNativeWidget(*view, attributes, true, true, true, true, true);
    return result && applied && placed;
}

bool CSkinUIElementsHandler::EndView3D()
{
    // The flag is read before its entry is popped. An empty stack counts as not started, which
    // leaves the 3D parents and the containers alone.
    const bool started = !m_view3DStarts.empty() && m_view3DStarts.back();
    if (!m_view3DStarts.empty())
        m_view3DStarts.pop_back();
    if (started) {
        // The entry on top is the root pushed by StartView3D, since each object started inside has
        // popped its own by now. The root stays behind as m_current3DObject until the next view
        // clears it.
        if (!m_parents3D.empty()) {
            m_current3DObject = m_parents3D.back();
            m_parents3D.pop_back();
        }
        // Done for a started view only. A refused one returned before AddNativeWidget, so popping
        // here would take the container of an enclosing element.
        PopContainer();
    }
    // Outside the test above, to match the push that StartView3D makes for refused views too.
    PopInheritedAttributes();
    return true;
}

// --- 3D objects ----------------------------------------------------------------------

template <typename Object, typename Create>
Object* CSkinUIElementsHandler::Start3DObject(const CAttributes& attributes, Create create, bool& result)
{
    // Common start of the 3D object elements. `create` makes the object, which is added under the
    // current 3D parent and then becomes the parent of the elements nested in it until
    // End3DObject. A null return tells the caller to stop, and `result` tells whether that is a
    // failure.
    GUI::OpenGL::I3DObject* parent = Get3DParent();
    if (parent == nullptr) {
        if (m_log != nullptr)
            m_log->LogMessage(Core::IMessageLog::kError, "Cannot create 3D Object outside of a 3D Viewer", 0);
        // Each way out of this method pushes exactly one entry, because End3DObject pops one per
        // element whether or not an object was made.
        m_object3DStarts.push_back(false);
        result = false;
        return nullptr;
    }
    Object* object = create();
    // `result` is left as `create` set it. For GL_OBJECT_3D a missing script engine keeps it true,
    // so the element is merely skipped, while an empty render_script has made it false.
    if (object == nullptr) {
        m_object3DStarts.push_back(false);
        return nullptr;
    }
    // m_current3DObject is the sibling that ended last, or null for a first child, and gives the
    // new object its place. For A followed by B, A is added with null, End3DObject makes A
    // current, and B is added with A. It has to be read before it is cleared below for the
    // object's own children.
    parent->AddChild(object, m_current3DObject);
    Push3DParent(object);
    m_current3DObject = nullptr;
    m_object3DStarts.push_back(true);

    object->SetOpacity(FiniteFloatAttribute(attributes, "opacity", 1));
    // Objects are visible unless the attribute says false; a missing attribute shows them.
    object->SetVisible(!Containers::IsAttributeFalse(attributes, "visible"));
    object->SetPosition(GUI::OpenGL::S3DPoint{FiniteFloatAttribute(attributes, "x_position", 0),
                                              FiniteFloatAttribute(attributes, "y_position", 0),
                                              FiniteFloatAttribute(attributes, "z_position", 0)});
    C3DObjectBase* o = object;
    result = Publish3DParam(attributes, "opacity", kParamTypeContinuous, 0, 1,
                            [o] { return double(o->GetOpacity()); },
                            [o](double value) { o->SetOpacity(float(value)); }, nullptr, nullptr, false) &&
             result;
    // NaN differs from 0.0, so without the isnan test it would show the object. As written NaN
    // hides it, and any other nonzero value shows it.
    result = Publish3DParam(
                 attributes, "visible", kParamTypeBoolean, 0, 1, [o] { return o->IsVisible() ? 1.0 : 0.0; },
                 [o](double value) { o->SetVisible(value != 0.0 && !std::isnan(value)); }, nullptr, nullptr, false,
                 "false;true") &&
             result;
    return object;
}

// Undoes Start3DObject. The object that ends becomes m_current3DObject, the one after which the
// next sibling is added. A refused element pushed false, so only its entry goes and the parent
// stack keeps the enclosing object.
bool CSkinUIElementsHandler::End3DObject()
{
    const bool started = !m_object3DStarts.empty() && m_object3DStarts.back();
    if (!m_object3DStarts.empty())
        m_object3DStarts.pop_back();
    if (started && !m_parents3D.empty()) {
        // If the stack is empty after the pop, the object hangs directly in the enclosing skin's
        // tree and needs the remove command. Objects nested in it get none, as they are deleted
        // along with it. An object inside a VIEW_3D of this skin gets none either, because the
        // view's root is still on the stack.
        m_current3DObject = m_parents3D.back();
        m_parents3D.pop_back();
        // Registered at the end, after the disconnections of the object's
        // own bindings and of its children's, which still reach into it.
        if (m_parents3D.empty() && m_root.parent3D != nullptr && m_current3DObject != nullptr && m_skinUI != nullptr)
            m_skinUI->AddDisconnectCommand(new CRemove3DObjectCommand(*m_root.parent3D, *m_current3DObject));
    }
    return true;
}

bool CSkinUIElementsHandler::StartGrid3D(const CAttributes& attributes)
{
    bool result = true;
    C3DGrid* grid = Start3DObject<C3DGrid>(attributes, [] { return new C3DGrid(); }, result);
    // The creation itself cannot give null here, so null means there was no 3D parent.
    // Start3DObject has then already set `result` to false.
    if (grid == nullptr)
        return result;
    static const char* const kPrefixes[] = {"x_", "y_", "z_"};
    bool capped = false;
    // The axis index and the prefix go together: axis 0 reads the attributes starting with "x_", 1
    // those with "y_" and 2 those with "z_". The order of kPrefixes must therefore match that of
    // GetAxisConfig.
    for (int axis = 0; axis < 3; ++axis) {
        result = PublishConfigObjects(grid->GetAxisConfig(axis), attributes, kPrefixes[axis], 0) && result;
        // Checked after PublishConfigObjects has been given the axis attributes. The finding of an
        // earlier axis is kept, so a grid with three oversized axes still gives one warning.
        capped = capped || grid->GetAxisConfig(axis).GetPositionsCount() > DataModel::GUIWidgets::k3DMaxPositions;
        // An axis without a parameter keeps no range of its own; nothing to
        // report at link time.
        const std::string link = std::string(kPrefixes[axis]) + "param_info_id";
        if (attributes.GetValue(link.c_str()) != nullptr)
            BindParamInfo(grid->GetAxisConfig(axis), attributes, kPrefixes[axis]);
    }
    WarnIfCapped(m_log, capped, "GRID_3D: positions count limited to 65536 per axis.");
    return result;
}

bool CSkinUIElementsHandler::StartGlObject3D(const CAttributes& attributes)
{
    bool result = true;
    Core::ICommand* command = nullptr;
    // Runs inside Start3DObject after the test for a 3D parent, so an element outside a view
    // creates neither an engine nor a command. It captures by reference the same `result` that
    // Start3DObject receives, which is how its refusal reaches the caller.
    const auto create = [&]() -> C3DGLScriptObject* {
        IAppScriptEngine* engine = m_modelFactory.GetOrCreateScriptEngine();
        if (engine == nullptr) {
            // Skipped, not failed: the elements after it still build.
            if (m_log != nullptr)
                m_log->LogMessage(Core::IMessageLog::kError, "no script engine available, cannot use script.", 0);
            return nullptr;
        }
        const char* script = attributes.GetValue("render_script");
        if (Core::IsEmptyString(script)) {
            if (m_log != nullptr)
                m_log->LogMessage(Core::IMessageLog::kError, "render_script attribute is empty", 0);
            result = false;
            return nullptr;
        }
        m_modelFactory.RequirePatterns(attributes.GetValue("requires"));
        engine->RegisterModule("OpenGL");
        // The engine keeps the command until it compiles it with the model's
        // scripts, so only a model that will own it gets one.
        if (!m_modelFactory.IsPreCompileMode() && m_skinUI != nullptr) {
            const char* id = attributes.GetValue("id");
            const char* file = m_parser != nullptr ? m_parser->GetCurrentFile() : nullptr;
            const int line = m_parser != nullptr ? m_parser->GetCurrentLine() - 1 : 0;
            command = engine->CreateScriptCommand(script, id != nullptr ? id : "", file, line);
            // The model becomes the owner through the adapter, and the script object made below
            // gets a plain pointer. It must not delete the command.
            if (command != nullptr)
                m_skinUI->GetSkinModel().AddOwnedObject(new CoreUtilities::TDestroyAdapter<Core::ICommand>(command));
        }
        // `command` is null in pre-compile mode, without a skin, or when the engine returned none.
        // The object is created all the same, so that elements nested in this one find a 3D
        // parent.
        return new C3DGLScriptObject(command);
    };
    C3DGLScriptObject* object = Start3DObject<C3DGLScriptObject>(attributes, create, result);
    if (object == nullptr || m_skinUI == nullptr)
        return result;
    // The command goes with the model; the object must not run it after.
    m_skinUI->GetSkinModel().AddDisconnect(object, 0);
    // With an id the object also offers an action, so that a control or a script of the skin can
    // call its Invalidate. The command keeps a plain pointer to the object.
    const Core::CCharString invalidate = GetSubObjectName(attributes, "Invalidate");
    if (!invalidate.IsEmpty()) {
        auto* action = new DataModel::Objects::CAction(
            new Core::TCommand<C3DGLScriptObject>(&C3DGLScriptObject::Invalidate, object), true);
        // The info carries the short name, while the model registers the action under the full
        // sub-object name, which includes the element's id.
        action->GetWritableInfo().SetName("Invalidate");
        DataModel::Objects::IConstActionWrapper* registered = action;
        result = m_skinUI->GetSkinModel().AddAction(invalidate.GetString(), registered,
                                                    m_modelFactory.GetRequiredObjects(), 1) &&
                 result;
    }
    return result;
}

// XY_CURVES_3D and COLOR_SURFACE_3D: the curve and surface groups bind and
// publish their viewers.

bool CSkinUIElementsHandler::StartXyCurves3D(const CAttributes& attributes)
{
    bool result = true;
    C3DXYZCurves* curves = Start3DObject<C3DXYZCurves>(attributes, [] { return new C3DXYZCurves(); }, result);
    if (curves == nullptr)
        return result;
    // The two viewers share the key curve_id and are told apart by the prefix. The prefixes for
    // binding ("x_") and for the viewer attributes ("x_curve.") differ, so they cannot be swapped
    // for one another.
    BindCurve("curve_id", curves->GetXCurveViewer(), attributes, "x_");
    BindCurve("curve_id", curves->GetYCurveViewer(), attributes, "y_");
    result = ApplyCurveViewerAttributes(curves->GetXCurveViewer(), attributes, "x_curve.") && result;
    result = ApplyCurveViewerAttributes(curves->GetYCurveViewer(), attributes, "y_curve.") && result;
    // Without a color attribute the curve takes the text color in force at this element.
    curves->SetColor(Containers::GetColorAttribute(attributes, "color", GUI::ColorFromRGB(GetTextColor())));
    // Stored before the two steps that read it back: the cap warning, and the published parameter,
    // whose default is the current count. A count equal to the limit is not reported, only one
    // above it.
    curves->SetPositionsCount(Containers::GetIntAttribute(attributes, "positions_count", C3DXYZCurves::kDefaultPositions));
    WarnIfCapped(m_log, curves->GetPositionsCount() > DataModel::GUIWidgets::k3DMaxPositions,
                 "XY_CURVES_3D: positions count limited to 65536.");
    // The upper limit is the largest 32-bit int, which a double holds exactly, and not the drawing
    // cap. A count set through the parameter later gives no warning, as the check above runs at
    // load only.
    result = Publish3DParam(attributes, "positions_count", kParamTypeInteger, 0, 2147483647.0,
                            [curves] { return double(curves->GetPositionsCount()); },
                            [curves](double value) { curves->SetPositionsCount(ToCount(value)); }, nullptr, nullptr,
                            true) &&
             result;
    return result;
}

bool CSkinUIElementsHandler::StartColorSurface3D(const CAttributes& attributes)
{
    bool result = true;
    C3DColorSurface* surface =
        Start3DObject<C3DColorSurface>(attributes, [] { return new C3DColorSurface(); }, result);
    if (surface == nullptr)
        return result;
    BindSurface("surface_id", surface->GetSurfaceViewer(), attributes, nullptr);
    // The viewer's attributes are applied before the check below reads the position counts of the
    // two axes. One axis above the limit is enough for the warning.
    result = ApplySurfaceViewerAttributes(surface->GetSurfaceViewer(), attributes, nullptr) && result;
    WarnIfCapped(m_log,
                 surface->GetSurfaceViewer().GetXAxisConfig().GetPositionsCount() >
                         DataModel::GUIWidgets::k3DMaxSurfacePositions ||
                     surface->GetSurfaceViewer().GetYAxisConfig().GetPositionsCount() >
                         DataModel::GUIWidgets::k3DMaxSurfacePositions,
                 "COLOR_SURFACE_3D: positions count limited to 1024 per axis.");
    surface->SetLowColor(Containers::GetColorAttribute(attributes, "low_color", Core::CColor(0, 0, 0)));
    surface->SetHighColor(Containers::GetColorAttribute(attributes, "high_color", Core::CColor(255, 255, 255)));
    // A missing or unknown draw_style ends in the last branch and gives solid; no message is
    // logged for it.
    const int style = Containers::AttributeEquals(attributes, "draw_style", "points")      ? C3DColorSurface::kPoints
                      : Containers::AttributeEquals(attributes, "draw_style", "wireframe") ? C3DColorSurface::kWireframe
                                                                                            : C3DColorSurface::kSolid;
    surface->SetDrawStyle(style);
    // The parameter reaches wireframe and solid only; the points style is
    // the attribute's alone.
    result = Publish3DParam(attributes, "draw_style", kParamTypeInteger, 1, 2,
                            [surface] { return double(surface->GetDrawStyle()); },
                            [surface](double value) { surface->SetDrawStyle(ToCount(value)); }, nullptr, nullptr,
                            false, "wireframe;solid") &&
             result;
    return result;
}

} // namespace Orrin::AppEngine
