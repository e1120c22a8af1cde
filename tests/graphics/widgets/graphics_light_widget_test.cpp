// Light widgets that show a graphics object: who owns it, and that the
// widget follows its size.
#include "graphics/widgets/graphics_light_widget.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/color_drawer.h"
#include "graphics/widgets/bitmap_light_widget.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI::LightWidgets {
namespace {

// Reports its deletion through a flag the test keeps.
class CWatchedDrawer : public Graphics::CColorDrawer
{
public:
    explicit CWatchedDrawer(bool& deleted) : CColorDrawer(Core::CColor(1, 2, 3), true), m_deleted(deleted) {}
    ~CWatchedDrawer() override { m_deleted = true; }

private:
    bool& m_deleted;
};

class GraphicsLightWidgetTest : public StandIn::Cocoa::Testing::AppKitTest
{
};

TEST_F(GraphicsLightWidgetTest, OwnsItsGraphicsOnlyWithOwnershipOne)
{
    bool deleted = false;
    auto drawer = std::make_unique<CWatchedDrawer>(deleted);
    {
        CGraphicsLightWidget widget(drawer.get(), 0);
        EXPECT_EQ(widget.GetGraphics(), drawer.get());
    }
    EXPECT_FALSE(deleted);
    // The widget stopped listening: the graphics changes on its own.
    drawer->SetSize(Core::C2DSize(4, 4));
    drawer->SetColor(Core::CColor(9, 9, 9));
    {
        CGraphicsLightWidget widget(drawer.release(), 1);
    }
    EXPECT_TRUE(deleted);
}

TEST_F(GraphicsLightWidgetTest, TheWidgetFollowsItsGraphicsSize)
{
    auto* drawer = new Graphics::CColorDrawer(Core::CColor(1, 2, 3), true);
    CGraphicsLightWidget widget(drawer, 1);
    drawer->SetSize(Core::C2DSize(12, 7));
    EXPECT_EQ(widget.GetSize(), Core::C2DSize(12, 7));
}

TEST_F(GraphicsLightWidgetTest, ABitmapWidgetShowsItsOwnImageGraphics)
{
    CBitmapLightWidget widget;
    EXPECT_EQ(widget.GetGraphics(), &widget.GetImageGraphics());
    widget.GetImageGraphics().SetSize(Core::C2DSize(3, 5));
    EXPECT_EQ(widget.GetSize(), Core::C2DSize(3, 5));
}

} // namespace
} // namespace Orrin::GUI::LightWidgets
