/*
 * Checks who deletes the icon held by an action info. The icon class here counts its living
 * instances through a counter owned by the test, so a delete shows as a drop in that number. The
 * test walks through replacing an owned icon, replacing a borrowed one, setting the same icon
 * again and destroying the info.
 */
#include "datamodel/objects/action_info.h"

#include <string>

#include <gtest/gtest.h>

#include "core/events/event_provider.h"

namespace Orrin::DataModel::Objects {
namespace {

class CCountedIcon : public Graphics::I2DGraphics
{
public:
    explicit CCountedIcon(int* alive) : m_alive(alive) { ++*m_alive; }
    ~CCountedIcon() override { --*m_alive; }

    // Never drawn: the info only holds the icon.
    void Draw(Graphics::IDrawSurface&) override {}
    bool HitTest(const Core::C2DPoint&) override { return false; }
    bool SetOpacity(double) override { return false; }
    Core::TArgEventProvider<const Core::C2DRectangle&>& GetInvalidateEventProvider() override { return m_invalidate; }
    bool IsTransparent() override { return true; }
    void ExcludeOpaqueArea(Graphics::IDrawSurface&, const Core::C2DPoint&, const Core::C2DRectangle&) override {}
    void SetRenderingScale(double) override {}
    Core::C2DSize GetSize() const override { return {}; }
    Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeChanged; }
    void SetSize(const Core::C2DSize&) override {}

private:
    // Points at the test's counter, which must outlive the icons because the destructor writes to
    // it.
    int* m_alive;
    Core::TArgEventProvider<const Core::C2DRectangle&> m_invalidate;
    Core::CEventProvider m_sizeChanged;
};

TEST(CActionInfo, DeletesAnOwnedIconWhenItGoesOrIsReplacedAndABorrowedOneNever)
{
    int alive = 0;
    // Lives on the stack, so the info must not delete it. It keeps the count at 1 as the baseline
    // for the checks below.
    const CCountedIcon borrowed(&alive);
    {
        CActionInfo info("Open", "Opens a file", new CCountedIcon(&alive), true);
        EXPECT_EQ(std::string(info.GetName()), "Open");
        EXPECT_EQ(std::string(info.GetDescription()), "Opens a file");
        EXPECT_EQ(alive, 2);

        info.SetIcon(&borrowed, false);
        EXPECT_EQ(alive, 1) << "the owned icon went when replaced";
        EXPECT_EQ(info.GetIcon(), &borrowed);

        info.SetIcon(new CCountedIcon(&alive), true);
        EXPECT_EQ(alive, 2) << "the borrowed icon stays";
        const Graphics::I2DGraphics* owned = info.GetIcon();
        // Deleting the old icon before comparing the pointers would leave the info holding a
        // dangling one.
        info.SetIcon(owned, true);
        EXPECT_EQ(alive, 2) << "setting the same icon again keeps it";
    }
    EXPECT_EQ(alive, 1) << "the owned icon went with the info";
    {
        CActionInfo info(nullptr, nullptr, &borrowed, false);
    }
    EXPECT_EQ(alive, 1);

    // The name must come back as an empty string, since a std::string cannot be built from null.
    const CActionInfo empty;
    EXPECT_EQ(std::string(empty.GetName()), "");
    EXPECT_EQ(empty.GetIcon(), nullptr);
}

} // namespace
} // namespace Orrin::DataModel::Objects
