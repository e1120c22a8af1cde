// CANVAS: a light widget whose picture a skin script draws at every draw,
// with the element's inherited font and text colour published so that the
// skin can change them, and an action that redraws it.
#include <string>

#include "core/containers/named_attribute_functions.h"
#include "core/ownership.h"
#include "core/text/string_functions.h"
#include "datamodel/objects/action.h"
#include "datamodel/wrappers/skin_model.h"
#include "graphics/widgets/graphics_light_widget.h"
#include "gui/native_conversions.h"
#include "script/app_script_engine.h"
#include "skin/skin_parser.h"
#include "skin_ui/script_canvas_graphics.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "skin_ui/text_objects.h"

namespace Orrin::AppEngine {

bool CSkinUIElementsHandler::StartCanvas(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    IAppScriptEngine* engine = m_modelFactory.GetOrCreateScriptEngine();
    if (engine == nullptr) {
        if (m_log != nullptr)
            m_log->LogMessage(Core::IMessageLog::kError, "No script engine available, cannot use script canvas.", 0);
        m_canvasStarts.push_back(false);
        return true;
    }
    const char* script = attributes.GetValue("render_script");
    if (Core::IsEmptyString(script)) {
        if (m_log != nullptr)
            m_log->LogMessage(Core::IMessageLog::kError, "render_script attribute is empty", 0);
        m_canvasStarts.push_back(false);
        return false;
    }
    if (ISkinModelExposure* exposed = m_modelFactory.GetExposedPatterns())
        m_modelFactory.RequirePatterns(attributes.GetValue("requires"), exposed);
    engine->RegisterModule("Orn::Graphics");
    const char* id = attributes.GetValue("id");

    // The engine keeps the command until it compiles it with the model's
    // scripts, so only a model that will own it gets one.
    Core::ICommand* command = nullptr;
    if (!m_modelFactory.IsPreCompileMode() && m_skinUI != nullptr) {
        const char* file = m_parser != nullptr ? m_parser->GetCurrentFile() : nullptr;
        int line = m_parser != nullptr ? m_parser->GetCurrentLine() - 1 : 0;
        // The script with its own lines and columns, as the markup writes it,
        // so that its errors point into the markup.
        std::string source;
        int sourceLine = 0;
        if (m_parser != nullptr && m_parser->GetAttributeSource("render_script", script, source, sourceLine)) {
            script = source.c_str();
            line = sourceLine - 1;
        }
        command = engine->CreateScriptCommand(script, id != nullptr ? id : "", file, line);
        if (command != nullptr)
            m_skinUI->GetSkinModel().AddOwnedObject(new CoreUtilities::TDestroyAdapter<Core::ICommand>(command));
    }

    auto* canvas = new CScriptCanvasGraphics(command, Containers::IsAttributeTrue(attributes, "script_handles_opacity"),
                                             !Containers::IsAttributeFalse(attributes, "transparent"),
                                             Containers::IsAttributeTrue(attributes, "mouse_sensitive"));
    const double scale = GetPixelScaleFactor();
    canvas->SetScale(scale);
    canvas->SetFont(GetFont());
    canvas->SetColor(GUI::ColorFromRGB(GetTextColor()));
    if (m_skinUI != nullptr)
        // The command goes with the model; the canvas must not run it after.
        m_skinUI->GetSkinModel().AddDisconnect(canvas, 0);

    auto* widget = new GUI::LightWidgets::CGraphicsLightWidget(canvas, 1);
    ApplySizeAttributes(*canvas, attributes);
    const bool added = AddWidget(*widget, attributes, false, true, true, true, true);
    m_canvasStarts.push_back(true);

    const Core::CCharString invalidate = GetSubObjectName(attributes, "Invalidate");
    if (!invalidate.IsEmpty() && m_skinUI != nullptr) {
        auto* action = new DataModel::Objects::CAction(
            new Core::TCommand<GUI::LightWidgets::CGraphicsLightWidget>(
                &GUI::LightWidgets::CGraphicsLightWidget::Invalidate, widget),
            true);
        action->GetWritableInfo().SetName("Invalidate");
        DataModel::Objects::IConstActionWrapper* registered = action;
        m_skinUI->GetSkinModel().AddAction(invalidate.GetString(), registered, m_modelFactory.GetRequiredObjects(),
                                           1);
    }
    bool result = ExposeFontObjects(*canvas, attributes, scale) && added;
    const Core::CCharString textColor = GetSubObjectName(attributes, "text_color");
    if (!textColor.IsEmpty())
        result = ExposeColorComponents(
                     CColorComponent([canvas] { return canvas->GetColor(); },
                                     [canvas](const Core::CColor& color) { canvas->SetColor(color); }, 0),
                     textColor.GetString(), attributes) &&
                 result;
    return result;
}

bool CSkinUIElementsHandler::EndCanvas()
{
    const bool pushed = !m_canvasStarts.empty() && m_canvasStarts.back();
    if (!m_canvasStarts.empty())
        m_canvasStarts.pop_back();
    if (pushed)
        PopContainer();
    PopInheritedAttributes();
    return true;
}

} // namespace Orrin::AppEngine
