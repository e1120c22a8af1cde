#include "datamodel/objects/action_info.h"

#include <string>

#include <gtest/gtest.h>

namespace Orrin::DataModel::Objects {
namespace {

class CCountedIcon : public Graphics::I2DGraphics
{
public:
    explicit CCountedIcon(int* alive) : m_alive(alive) { ++*m_alive; }
    ~CCountedIcon() override { --*m_alive; }

private:
    int* m_alive;
};

TEST(CActionInfo, DeletesAnOwnedIconWhenItGoesOrIsReplacedAndABorrowedOneNever)
{
    int alive = 0;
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
        info.SetIcon(owned, true);
        EXPECT_EQ(alive, 2) << "setting the same icon again keeps it";
    }
    EXPECT_EQ(alive, 1) << "the owned icon went with the info";
    {
        CActionInfo info(nullptr, nullptr, &borrowed, false);
    }
    EXPECT_EQ(alive, 1);

    const CActionInfo empty;
    EXPECT_EQ(std::string(empty.GetName()), "");
    EXPECT_EQ(empty.GetIcon(), nullptr);
}

} // namespace
} // namespace Orrin::DataModel::Objects
