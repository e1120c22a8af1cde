// The build state an element inherits from the elements around it: where new
// cells, rows, widgets and 3D objects go, the open list of deferred openings,
// and the inherited font, escapement and text colour. The elements handler
// keeps one as the root of its stacks; collection items and sub-skins save
// one from a handler and restore it into another, so that their content is
// built where the element that holds them stands.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/shared_font.h"

namespace Orrin::GUI {
class ILightWidget;
class IWidget;
class IWindow;
} // namespace Orrin::GUI

namespace Orrin::GUI::Widgets {
class CTooltipBase;
} // namespace Orrin::GUI::Widgets

namespace Orrin::GUI::OpenGL {
class I3DObject;
} // namespace Orrin::GUI::OpenGL

namespace Orrin::Layout {
class IGroupLayoutCell;
class ILayoutCell;
class ITableLayoutRow;
class CTableLayoutCell;
} // namespace Orrin::Layout

namespace Orrin::AppEngine {

class ISkinWidgetOpenList;

// What receives the widgets of one level: the window, the native and the
// light widget they are created in, and the tooltip its light widgets share.
struct CContainerLevel
{
    GUI::IWindow* window = nullptr;
    GUI::IWidget* nativeParent = nullptr;
    GUI::ILightWidget* lightParent = nullptr;
    GUI::Widgets::CTooltipBase* tooltip = nullptr;
};

// The last widgets placed at one level: the next sibling goes after them.
struct CInsertionLevel
{
    GUI::IWidget* lastNativeWidget = nullptr;
    GUI::ILightWidget* lastLightWidget = nullptr;
};

// The font the root of a build inherits: one of the process-wide manager's,
// with the default font's description, weight 400, not underlined.
std::unique_ptr<Graphics::CSharedFont> NewRootFont();

class CElementContext
{
public:
    CElementContext();
    CElementContext(const CElementContext& other);
    CElementContext& operator=(const CElementContext& other);
    ~CElementContext();

    Layout::IGroupLayoutCell* layoutParent = nullptr;
    // The child after which the next cell goes; null: first.
    Layout::ILayoutCell* layoutInsertion = nullptr;
    Layout::CTableLayoutCell* table = nullptr;
    Layout::ITableLayoutRow* tableRow = nullptr;
    Layout::ILayoutCell* tableInsertion = nullptr;
    CContainerLevel containerLevel;
    CInsertionLevel insertionLevel;
    GUI::OpenGL::I3DObject* parent3D = nullptr;
    GUI::OpenGL::I3DObject* object3D = nullptr;
    // Null: the skin's own open list.
    ISkinWidgetOpenList* openList = nullptr;
    std::unique_ptr<Graphics::CSharedFont> font;
    // 1: character sizes.
    int fontSizeMode = 1;
    double fontEscapement = 0.0;
    uint32_t textColor = 0;
    bool lightWidgetsAllowed = true;
};

} // namespace Orrin::AppEngine
