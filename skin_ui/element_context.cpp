/*
 * Makes, copies and assigns the state an element inherits. The layout, widget and 3D pointers are
 * copied as they stand, so a copy points at the same cells and widgets, while the font is cloned:
 * a change to the font of one context does not reach another.
 */
#include "skin_ui/element_context.h"

#include "graphics/default_fonts.h"
#include "gui/native_conversions.h"
#include "gui/resources_manager.h"

namespace Orrin::AppEngine {

std::unique_ptr<Graphics::CSharedFont> NewRootFont()
{
    auto font = std::make_unique<Graphics::CSharedFont>(&GUI::GetFontManager(), Graphics::GetDefaultFontDescription());
    font->GetDescription().SetWeight(400);
    font->GetDescription().SetUnderline(false);
    return font;
}

CElementContext::CElementContext() : font(NewRootFont()), textColor(GUI::GetSystemColor(0))
{
}

// The members start from their header defaults with a null font, so no root font is made just to
// be replaced.
CElementContext::CElementContext(const CElementContext& other)
{
    *this = other;
}

CElementContext::~CElementContext() = default;

CElementContext& CElementContext::operator=(const CElementContext& other)
{
    if (this == &other)
        return *this;
    layoutParent = other.layoutParent;
    layoutInsertion = other.layoutInsertion;
    table = other.table;
    tableRow = other.tableRow;
    tableInsertion = other.tableInsertion;
    containerLevel = other.containerLevel;
    insertionLevel = other.insertionLevel;
    parent3D = other.parent3D;
    object3D = other.object3D;
    openList = other.openList;
    // The clone is made before reset deletes the old font; a null source font leaves this one
    // null.
    font.reset(other.font ? new Graphics::CSharedFont(*other.font) : nullptr);
    fontSizeMode = other.fontSizeMode;
    fontEscapement = other.fontEscapement;
    textColor = other.textColor;
    lightWidgetsAllowed = other.lightWidgetsAllowed;
    return *this;
}

} // namespace Orrin::AppEngine
