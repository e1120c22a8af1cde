// WIDGET and IMAGE_GROUP_BOX: light widgets that hold the widgets written
// between their tags, drawn as a colour, as nothing, or as a nine-piece image
// frame.
#include <memory>
#include <string>

#include "core/containers/named_attribute_functions.h"
#include "core/text/string_functions.h"
#include "graphics/2d_empty_graphics.h"
#include "graphics/color_drawer.h"
#include "graphics/shared_image_resource.h"
#include "graphics/widgets/graphics_light_widget.h"
#include "skin/skin_parser.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "skin_ui/text_objects.h"
#include "widgets/gui_image_group_box.h"

namespace Orrin::AppEngine {

bool CSkinUIElementsHandler::StartWidget(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    bool published = true;
    Graphics::I2DGraphics* graphics = nullptr;
    if (Core::IsEmptyString(attributes.GetValue("background_color"))) {
        // Draws nothing, yet the whole area answers the mouse.
        graphics = new Graphics::C2DEmptyGraphics(true, true);
    } else {
        auto* drawer = new Graphics::CColorDrawer(
            Containers::GetColorAttribute(attributes, "background_color", Core::CColor(0, 0, 0)), true);
        graphics = drawer;
        if (!Core::IsEmptyString(attributes.GetValue("id"))) {
            Core::CCharString name(attributes.GetValue("id"));
            name.Append(".background_color");
            published = ExposeColorComponents(
                CColorComponent([drawer] { return drawer->GetColor(); },
                                [drawer](const Core::CColor& color) { drawer->SetColor(color); }, 0),
                name.GetString(), attributes);
        }
    }
    auto* widget = new GUI::LightWidgets::CGraphicsLightWidget(graphics, 1);
    ApplySizeAttributes(*graphics, attributes);
    const bool added = AddWidget(*widget, attributes, false, true, true, true, true);
    return published && added;
}

bool CSkinUIElementsHandler::StartImageGroupBox(const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    auto* box = new DataModel::GUIWidgets::CGUIImageGroupBox();
    DataModel::GUIWidgets::CImageGroupBoxGraphics& graphics = box->GetGroupBoxGraphics();
    static const char* const kSuffixes[] = {"_top_left",    "_top",    "_top_right", "_left",        "_center",
                                            "_right",       "_bottom_left", "_bottom", "_bottom_right"};
    for (int index = 0; index < 9; ++index) {
        const char* suffix = kSuffixes[index];
        // A piece comes from its own attribute, or from the file of "image"
        // with the suffix inserted when that file exists; never from the
        // bare image, which would fill every piece with the whole picture.
        const std::string own = std::string("image") + suffix;
        bool found = !Core::IsEmptyString(attributes.GetValue(own.c_str()));
        if (!found && m_parser != nullptr && !Core::IsEmptyString(attributes.GetValue("image"))) {
            std::unique_ptr<char[]> path(m_parser->GetFilePathAttribute(attributes, "image", suffix, suffix));
            found = path != nullptr && m_parser->IsExistingFile(path.get());
        }
        if (!found)
            continue;
        Graphics::ISharedImageResource* image = nullptr;
        Graphics::ISharedImageResource* mouseMask = nullptr;
        LoadWidgetImage(attributes, {"image", suffix}, image, mouseMask);
        if (image != nullptr)
            graphics.SetPieceImage(index, image, mouseMask);
        else
            delete mouseMask;
    }
    if (Containers::IsAttributeTrue(attributes, "stretch"))
        graphics.SetEdgesDrawMode(2);
    ApplySizeAttributes(graphics, attributes);
    return AddWidget(*box, attributes, false, true, true, true, true);
}

} // namespace Orrin::AppEngine
