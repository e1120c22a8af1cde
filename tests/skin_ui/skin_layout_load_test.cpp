// Layout elements in a loaded skin: they are registered for the full pass,
// and a misplaced one fails the load but not the rest of the build.
#include <gtest/gtest.h>

#include "datamodel/wrappers/skin_model.h"
#include "tests/skin_ui/skin_ui_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Testing::Contains;

class SkinLayoutLoadTest : public Testing::SkinWidgetTest
{
};

TEST_F(SkinLayoutLoadTest, LayoutElementsBuildAndATableRowOutsideATableFailsAlone)
{
    const std::string path = Write("skin.xml", "<SKIN scaling=\"2\" width=\"10\" height=\"10\">"
                                               "<ROW width=\"50%\"><COLUMN/><CELL layout_type=\"row\"/></ROW>"
                                               "<TABLE spacing=\"4\"><TABLE_ROW height=\"25%\"><LAYER_STACK/>"
                                               "</TABLE_ROW></TABLE>"
                                               "<TABLE_ROW/><PARAM id=\"after\"/></SKIN>");
    EXPECT_FALSE(FactoryLoad(path));
    const auto messages = Messages();
    EXPECT_TRUE(Contains(messages, "Cannot TABLE_ROW element outside a TABLE element.")) << ::testing::PrintToString(messages);
    for (const std::string& m : messages)
        EXPECT_EQ(m.find("unknown"), std::string::npos) << m;
    // The rest of the skin is still parsed and built.
    EXPECT_GT(Testing::IndexOf(messages, "Building widgets..."),
              Testing::IndexOf(messages, "Cannot TABLE_ROW element outside a TABLE element."));
}

} // namespace
} // namespace Orrin::AppEngine
