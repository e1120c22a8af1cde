// IMAGE, LOAD_FONT and svg: a picture from a file, a font file the skin's
// texts use, and a picture written as SVG markup inside the skin.
#include <memory>
#include <string>

#include "core/containers/named_attribute_functions.h"
#include "core/files/mem_message_log.h"
#include "core/text/string_functions.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/skin_model.h"
#include "graphics/default_fonts.h"
#include "graphics/shared_image_resource.h"
#include "graphics/svg_graphics.h"
#include "graphics/widgets/bitmap_light_widget.h"
#include "graphics/widgets/graphics_light_widget.h"
#include "gui/native_conversions.h"
#include "skin/parsed_template.h"
#include "skin/skin_parser.h"
#include "skin/skin_parser_context.h"
#include "skin/skin_parser_to_xml_string.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "skin_ui/text_objects.h"

namespace Orrin::AppEngine {
namespace {

// "<id>.innerSVG": the markup of an svg element; the model owns it.
class CInnerSVG : public Core::IDestroy
{
public:
    // Holds a plain pointer and does not delete it, so the graphics has to be alive whenever Get
    // or Set is called.
    explicit CInnerSVG(Graphics::CSVGSourceGraphics* graphics) : m_graphics(graphics) {}
    const char* Get() const { return m_graphics->GetInnerSVG(); }
    void Set(const char* text) { m_graphics->SetInnerSVG(text); }

private:
    Graphics::CSVGSourceGraphics* m_graphics;
};

using CTextConverter = DataModel::DefaultGetValueConverter<const char*, const char*, const char*>;
using CInnerSVGString = DataModel::TCaptureValueWrapper<CInnerSVG, DataModel::Objects::IConstStringInfo,
                                                        DataModel::Objects::CStringInfo, const char*, const char*,
                                                        CTextConverter>;

} // namespace

// The picture is set first, the size second, and the widget joins the layout last. An image that
// did not load does not stop the element: the widget is added without one, and the result is that
// of AddWidget alone.
bool CSkinUIElementsHandler::StartImage(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* widget = new GUI::LightWidgets::CBitmapLightWidget();
    Graphics::CImageGraphics& graphics = widget->GetImageGraphics();
    Graphics::ISharedImageResource* image = nullptr;
    Graphics::ISharedImageResource* mouseMask = nullptr;
    LoadWidgetImage(attributes, {"image"}, image, mouseMask);
    // The mask is handed over only together with an image. Without one nothing else takes it, so
    // it is deleted here; deleting a null mask does nothing.
    if (image != nullptr)
        graphics.SetImage(image, mouseMask);
    else
        delete mouseMask;
    const bool repeat = Containers::IsAttributeTrue(attributes, "repeat");
    if (repeat)
        graphics.SetDrawMode(Graphics::CImageGraphics::kDrawRepeat);
    // Tested after repeat, so when both attributes are true the stretch mode replaces the repeat
    // mode.
    if (Containers::IsAttributeTrue(attributes, "stretch"))
        graphics.SetDrawMode(Graphics::CImageGraphics::kDrawStretch);
    // The image gives the size first and the attributes come second, so that a size written in the
    // skin has the last word.
    graphics.FitSizeToImage();
    ApplySizeAttributes(graphics, attributes);
    return AddWidget(*widget, attributes, false, repeat, true, true, true);
}

bool CSkinUIElementsHandler::StartLoadFont(const CAttributes& attributes)
{
    // Both branches yield a char array that belongs to this function, and the unique_ptr frees it
    // on each way out. Without a parser the attribute text is copied as it stands.
    std::unique_ptr<char[]> path(m_parser != nullptr ? m_parser->GetFilePathAttribute(attributes, "file")
                                                     : Core::DuplicateString(attributes.GetValue("file")));
    // Null is tested before the first character is read. A missing attribute and an empty one are
    // treated alike, and ignore_missing does not excuse either.
    if (path == nullptr || path[0] == '\0') {
        if (m_log != nullptr)
            m_log->LogMessage(Core::IMessageLog::kError, "Cannot load font. \"file\" attribute missing.", 0);
        return false;
    }
    // Counted across the process: the skin data releases the path when it is
    // cleared, whether or not the registration succeeded.
    bool registered = false;
    // Without a skin UI nothing is registered and the flag stays false, so the element fails below
    // unless ignore_missing is "true".
    if (m_skinUI != nullptr) {
        registered = Graphics::AcquireFontFile(path.get());
        m_skinUI->AddFontFile(path.get());
    }
    if (!registered && !Containers::AttributeEquals(attributes, "ignore_missing", "true")) {
        if (m_log != nullptr)
            m_log->LogMessage(Core::IMessageLog::kError, (std::string("Could not load font ") + path.get()).c_str(),
                              0);
        return false;
    }
    return true;
}

// Nothing is drawn yet. The parser records the element's content, and EndSvg turns the recording
// into a picture once the whole of it is known.
bool CSkinUIElementsHandler::StartSvg(const CAttributes& attributes)
{
    if (m_parser != nullptr)
        m_parser->StartRecordingContent(this);
    // EndSvg gets no attributes of its own, so a copy has to outlast this call.
    m_savedAttributes.Clear();
    m_savedAttributes.CopyFrom(attributes);
    return true;
}

bool CSkinUIElementsHandler::EndSvg()
{
    void* owner = nullptr;
    const std::unique_ptr<IParsedTemplate> recorded(m_parser != nullptr ? m_parser->StopRecordingContent(&owner)
                                                                        : nullptr);
    // A null parser gives a null recording, so past this test m_parser is known to be set; the
    // context export below relies on that.
    if (recorded == nullptr)
        return false;

    // Written out through the preprocessor, with the skin's variables,
    // defines and templates. The writer reports every SVG element as an
    // unknown tag; only its warnings and errors concern the skin.
    CoreUtilities::CMemMessageLog writerLog;
    // Declared after the log it writes to, and therefore destroyed before it.
    CSkinParserToXmlString writer(&writerLog);
    {
        const std::unique_ptr<CSkinParserContext> context(m_parser->ExportContext(
            CSkinParserContext::kContextFileLocation | CSkinParserContext::kContextVariables |
            CSkinParserContext::kContextTemplates | CSkinParserContext::kContextDefines));
        if (context != nullptr)
            writer.ImportContext(*context);
        const Containers::CNamedAttributes none;
        // The recording is instantiated with no attributes of its own and played into the writer,
        // which builds up the markup. The instance and the context end with this block; the text
        // stays in the writer until SetSource reads it.
        const std::unique_ptr<IParsedTemplateInstance> instance(recorded->Instantiate(none, writer));
        if (instance != nullptr)
            instance->Play();
    }
    if (m_log != nullptr)
        for (uint32_t i = 0; i < writerLog.GetCount(); ++i) {
            const auto& message = writerLog.GetMessage(int(i));
            if (message.type == Core::IMessageLog::kError || message.type == Core::IMessageLog::kWarning)
                m_log->LogMessage(message.type, message.text.GetString(), 0);
        }

    // Copied before the member is cleared, so the rest of the function works on a local set and
    // the member is empty for the next svg element.
    const Containers::CNamedAttributes saved(m_savedAttributes);
    m_savedAttributes.Clear();
    Containers::CNamedAttributes root(saved);
    // Width and height are taken out of the root's attributes only. They stay in saved, where
    // ApplySizeAttributes uses them for the place in the layout.
    root.RemoveValue("width");
    root.RemoveValue("height");
    // Start and end of the element are both handled in this function, so this push is undone by
    // PopInheritedAttributes below. StartImage leaves its own push open when it returns.
    PushInheritedAttributes(saved, false);

    auto* graphics = new Graphics::CSVGSourceGraphics();
    // The element's scaling times the scale of its layout parent (or the zoom).
    const double pixelScale = GetPixelScaleFactor();
    graphics->SetSource(writer.GetXmlString(), root);
    graphics->SetScale(pixelScale);
    // Without a currentcolor attribute the text colour is used. It is converted to a colour object
    // to serve as the default, and the result is converted back to the RGB integer that the
    // graphics takes.
    graphics->SetCurrentColor(
        int(GUI::RGBFromColor(Containers::GetColorAttribute(saved, "currentcolor", GUI::ColorFromRGB(GetTextColor())))));
    // The margins are set before the graphics sizes itself, so that its
    // natural size includes them.
    const double margin = Containers::GetDoubleAttribute(saved, "margin", 0.0);
    // The common margin is the default for both directions, and each is scaled to pixels. With
    // margin 4, h_margin 10 and a scale of 2, the horizontal margin is 20 and the vertical one 8.
    graphics->SetHMargin(Containers::GetDoubleAttribute(saved, "h_margin", margin) * pixelScale);
    graphics->SetVMargin(Containers::GetDoubleAttribute(saved, "v_margin", margin) * pixelScale);
    graphics->FitToContent();
    // Markup that does not parse or passes a limit of the SVG reader draws
    // nothing: said once, as an image file would be.
    if (graphics->GetInnerGraphics().GetImage() == nullptr && m_log != nullptr) {
        const char* id = saved.GetValue("id");
        // An id of "logo" gives "svg 'logo': the picture is damaged...", and without an id the
        // quoted part is left out. This is a warning only: the widget is still created and
        // published.
        const std::string message =
            std::string("svg") + (Core::IsEmptyString(id) ? std::string() : std::string(" '") + id + "'") +
            ": the picture is damaged or passes a limit of its reader; it is not drawn.";
        m_log->LogMessage(Core::IMessageLog::kWarning, message.c_str(), 0);
    }
    auto* widget = new GUI::LightWidgets::CGraphicsLightWidget(graphics, 1);
    // Applied after FitToContent, so a size given in the skin replaces the natural one.
    ApplySizeAttributes(*graphics, saved);
    const bool added = AddWidget(*widget, saved, false, false, true, true, true);
    // Closes the container and the inherited attributes opened for this element, whether or not
    // AddWidget succeeded, so that the elements that follow find the stacks as they were.
    PopContainer();
    PopInheritedAttributes();

    bool published = true;
    const Core::CCharString innerId = GetSubObjectName(saved, "innerSVG");
    if (!innerId.IsEmpty() && m_skinUI != nullptr) {
        ISkinModel& model = m_skinUI->GetSkinModel();
        auto* inner = new CInnerSVG(graphics);
        // The accessor goes to the model before the string wrapper that calls it is made. It is a
        // separate object because the wrapper needs a target with a matching getter and setter.
        model.AddOwnedObject(inner);
        auto* string = new CInnerSVGString(inner, &CInnerSVG::Get, &CInnerSVG::Set);
        DataModel::Objects::CStringInfo& info = string->GetWritableInfo();
        info.SetName(innerId.GetString());
        // Read after SetSource, so the default is the markup the skin was written with.
        info.SetDefaultValue(graphics->GetInnerSVG());
        ISkinModel::TPlain<const char*, ISkinModel::StringInfo>* registered = string;
        published = model.AddString(innerId.GetString(), registered, m_modelFactory.GetRequiredObjects(), 1);
    }
    if (!Core::IsEmptyString(saved.GetValue("id"))) {
        Core::CCharString base(saved.GetValue("id"));
        base.Append(".currentcolor");
        // The call stands before "&& published", so the colour components are exposed even if the
        // innerSVG string was refused. For the id "logo" the base name is "logo.currentcolor".
        // Both lambdas keep the graphics by pointer and reach it later, when the colour is read or
        // set.
        published = ExposeColorComponents(CColorComponent(
                                              [graphics] { return GUI::ColorFromRGB(uint32_t(graphics->GetCurrentColor())); },
                                              [graphics](const Core::CColor& color) {
                                                  graphics->SetCurrentColor(int(GUI::RGBFromColor(color)));
                                              },
                                              0),
                                          base.GetString(), saved) &&
                    published;
    }
    return added && published;
}

} // namespace Orrin::AppEngine
