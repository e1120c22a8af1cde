// The text context an element inherits: scaling and its parser variable, the
// font size forms and modes, text colour and escapement.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "core/containers/named_attributes.h"
#include "core/files/mem_message_log.h"
#include "graphics/default_fonts.h"
#include "gui/native_conversions.h"
#include "skin/skin_parser.h"
#include "skin_ui/gui_skin_data.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "skin_ui/text_objects.h"

namespace Orrin::AppEngine {
namespace {

// Pushes text attributes onto the handler and reads back the font, colour, size mode and
// escapement now in force. A push starts from the level below it, or from the defaults when it
// resets, and a pop undoes one push. Later tests apply the current context to a text drawer or an
// edit box and publish its font and colours as objects of the skin model, which read and write the
// target directly. The target's font holds the zoomed size, while its size object shows the size
// without the zoom, so tests check both sides.
Containers::CNamedAttributes Attributes(std::initializer_list<std::pair<const char*, const char*>> values)
{
    Containers::CNamedAttributes attributes;
    for (const auto& [name, value] : values)
        attributes.SetValue(name, value);
    return attributes;
}

class InheritedTextTest : public ::testing::Test
{
protected:
    // An element of a 12-pixel character-size font under the root.
    void PushParentOf(int size, int sizeMode)
    {
        // The font starts from the handler's current one, so only the size and the size mode are
        // set anew. This is a push of its own and needs its own pop.
        Graphics::CSharedFont font(handler.GetFont());
        font.GetDescription().SetSize(size, sizeMode);
        handler.PushFont(font, sizeMode);
    }
    int Size() const { return handler.GetFont().GetDescription().GetSize(); }
    std::string Variable(const char* name) const
    {
        const char* value = parser.GetVariables().GetValue(name);
        // A missing variable reads as an empty string, because a std::string cannot be built from
        // a null pointer; it then differs from each expected value.
        return value != nullptr ? value : "";
    }

    // The handler gets pointers to the three members above it, so it is declared last, built after
    // them and destroyed before them.
    CoreUtilities::CMemMessageLog log;
    CSkinParser parser{&log};
    CGUISkinData data{nullptr, nullptr, nullptr, nullptr, &log};
    CSkinUIElementsHandler handler{&log, &parser, &data, nullptr, nullptr};
};

TEST_F(InheritedTextTest, ThePixelScaleFactorIsTheScalingTimesTheZoomAndABadFormulaLeavesOne)
{
    // The variable is the evaluated scaling times the zoom: 3*0.5 at a zoom of 2 gives 1.5 * 2 =
    // 3. It is written with enough digits to show that 1.1 is stored as the nearest double. The
    // broken formula 2+* makes the push fail with one error and leaves the factor at 1.
    const struct
    {
        double zoom;
        const char* scaling;
        const char* variable;
        bool ok;
    } cases[] = {
        {1.0, nullptr, "1", true},
        {2.0, nullptr, "2", true},
        {1.0, "1.1", "1.1000000000000000888", true},
        {2.0, "3*0.5", "3", true},
        {1.0, "2+*", "1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        data.SetZoom(c.zoom);
        // Emptied for each case, so that the error count and message 0 belong to this case alone.
        log.Clear();
        const auto attributes = c.scaling ? Attributes({{"scaling", c.scaling}}) : Attributes({});
        EXPECT_EQ(handler.PushInheritedAttributes(attributes, false), c.ok);
        EXPECT_EQ(Variable("PIXEL_SCALE_FACTOR"), c.variable);
        EXPECT_EQ(log.GetCountOfType(Core::IMessageLog::kError), c.ok ? 0u : 1u);
        if (!c.ok) {
            EXPECT_NE(std::string(log.GetMessage(0).text.GetString()).find("is an invalid formula."), std::string::npos);
        }
        // Needed after the failed push too, as that one also leaves a level behind.
        handler.PopInheritedAttributes();
    }
}

TEST_F(InheritedTextTest, TheScalingSizesTheElementsFontButIsNotInherited)
{
    PushParentOf(12, 1);
    // 12 * 2 = 24.
    ASSERT_TRUE(handler.PushInheritedAttributes(Attributes({{"scaling", "2"}}), false));
    EXPECT_EQ(Size(), 24);
    // The inner level inherits the size 24, which is already scaled, but not the scaling. Were
    // that inherited too, the size would become 48 and the variable would stay at 2.
    ASSERT_TRUE(handler.PushInheritedAttributes(Attributes({}), false));
    EXPECT_EQ(Size(), 24);
    EXPECT_EQ(Variable("PIXEL_SCALE_FACTOR"), "1");

    // A reset starts from the default size already scaled, then scales again.
    ASSERT_TRUE(handler.PushInheritedAttributes(Attributes({{"scaling", "2"}, {"text_color", "#102030"}}), true));
    // The default size is multiplied by 2 twice, once as the starting font and once as the
    // element's own scaling, hence the factor 4.
    EXPECT_EQ(Size(), Graphics::GetDefaultFontDescription().GetSize() * 4);
    // Red in the lowest byte, as the platform packs its system colours.
    EXPECT_EQ(handler.GetTextColor(), 0x302010u);
    // Without the leading # the text is not taken as a colour. As this push resets, the result is
    // the system colour, not the 0x302010 of the level below.
    ASSERT_TRUE(handler.PushInheritedAttributes(Attributes({{"text_color", "102030"}}), true));
    EXPECT_EQ(handler.GetTextColor(), GUI::GetSystemColor(0));
    EXPECT_EQ(handler.GetFont().GetDescription().GetWeight(), 400);
}

TEST_F(InheritedTextTest, FontSizeFormsAndModes)
{
    // 150% of 13 is 19.5, cut to 19, and 13 - 30 is held at 0. Text that is not a number keeps the
    // parent's size. For the huge inputs n stops at 2147483647: 13 * n / 100 is 279172874, and the
    // plain size keeps n itself. A result beyond the int range, as from 13 + n or 200% of INT_MAX,
    // becomes 0.
    const struct
    {
        int parentSize;
        const char* mode;
        const char* size;
        int expected;
        int expectedMode;
        bool warns;
    } cases[] = {
        {13, nullptr, "150%", 19, 1, false},
        {13, nullptr, "-3", 10, 1, false},
        {13, nullptr, "-30", 0, 1, false},
        {13, nullptr, "+2", 15, 1, false},
        {13, nullptr, "14", 14, 1, false},
        {13, "cell", "+2", 15, 0, true},
        {13, "cell", "14", 14, 0, false},
        {13, "cell", nullptr, 13, 0, false},
        {13, nullptr, "abc", 13, 1, false},
        // Saturated n: no int overflow, no undefined conversion.
        {13, nullptr, "99999999999999999999%", 279172874, 1, false},
        {13, nullptr, "99999999999999999999", INT_MAX, 1, false},
        {13, nullptr, "+99999999999999999999", 0, 1, false},
        {INT_MAX, nullptr, "200%", 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size ? c.size : "(none)");
        // The parent always has mode 1, and cell selects mode 0. A relative size such as +2 then
        // mixes the two modes and warns; the absolute 14, or no size at all, does not depend on
        // the parent's mode and stays silent.
        PushParentOf(c.parentSize, 1);
        log.Clear();
        Containers::CNamedAttributes attributes;
        if (c.mode)
            attributes.SetValue("font_size_mode", c.mode);
        if (c.size)
            attributes.SetValue("font_size", c.size);
        ASSERT_TRUE(handler.PushInheritedAttributes(attributes, false));
        EXPECT_EQ(Size(), c.expected);
        EXPECT_EQ(handler.GetFontSizeMode(), c.expectedMode);
        EXPECT_EQ(log.GetCountOfType(Core::IMessageLog::kWarning), c.warns ? 1u : 0u);
        if (c.warns) {
            EXPECT_NE(std::string(log.GetMessage(0).text.GetString())
                          .find("font_size=+2: mixing font size modes may result in unexpected font size"),
                      std::string::npos);
        }
        // Two pops, because the case made two pushes: the parent's font and the element's
        // attributes.
        handler.PopInheritedAttributes();
        handler.PopInheritedAttributes();
    }
}

TEST_F(InheritedTextTest, FontHeightStandsInForAMissingSizeAndStyleAttributesApply)
{
    PushParentOf(12, 1);
    // The font_size of big is not a number, so font_height supplies the 20.
    ASSERT_TRUE(handler.PushInheritedAttributes(
        Attributes({{"font_size", "big"}, {"font_height", "20"}, {"font_weight", "bold"}, {"font_style", "italic"},
                    {"text_decoration", "underline"}, {"font_quality", "no_anti_alias"}, {"font_face", "DejaVu Serif"},
                    {"font_escapement", "45"}}),
        false));
    const Graphics::IFontDescription& description = handler.GetFont().GetDescription();
    EXPECT_EQ(description.GetSize(), 20);
    EXPECT_EQ(description.GetWeight(), 700);
    EXPECT_TRUE(description.IsItalic());
    EXPECT_TRUE(description.IsUnderline());
    EXPECT_EQ(description.GetQuality(), 3);
    EXPECT_STREQ(description.GetFaceName(), "DejaVu Serif");
    EXPECT_DOUBLE_EQ(handler.GetFontEscapement(), 45.0);

    // Unknown values and an empty face keep what the parent had.
    ASSERT_TRUE(handler.PushInheritedAttributes(Attributes({{"font_weight", "heavy"}, {"font_face", ""},
                                                            {"font_quality", "fuzzy"}, {"font_escapement", "nan"}}),
                                                false));
    EXPECT_EQ(handler.GetFont().GetDescription().GetWeight(), 700);
    EXPECT_EQ(handler.GetFont().GetDescription().GetQuality(), 3);
    EXPECT_STREQ(handler.GetFont().GetDescription().GetFaceName(), "DejaVu Serif");
    EXPECT_DOUBLE_EQ(handler.GetFontEscapement(), 45.0);
}

} // namespace
} // namespace Orrin::AppEngine

#include "graphics/text_drawer.h"

namespace Orrin::AppEngine {
namespace {

TEST_F(InheritedTextTest, TheDrawerWrapsOnlyWithAWidthAndFillsOnlyWithABackground)
{
    // Wrapping needs word_break and a width that is not empty: an empty width counts as none,
    // while wide is enough to wrap although it is not a number. An empty background counts as none
    // too, but 00ff00 without the # still makes the drawer opaque.
    const struct
    {
        const char* wordBreak;
        const char* width;
        const char* background;
        bool wraps;
        bool transparent;
    } cases[] = {
        {"true", "80", nullptr, true, true},   {"true", nullptr, nullptr, false, true},
        {"1", "", "#ff0000", false, false},    {"false", "80", "", false, true},
        {"true", "wide", "00ff00", true, false},
    };
    // Set to something other than 1, so that the check at the end can tell the skin data's scale
    // from a plain default.
    data.SetBackingScaleFactor(2.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.wordBreak) + " " + (c.width ? c.width : "-"));
        Containers::CNamedAttributes attributes = Attributes({{"word_break", c.wordBreak}, {"multiline", "1"}});
        if (c.width)
            attributes.SetValue("width", c.width);
        if (c.background)
            attributes.SetValue("background_color", c.background);
        Graphics::CTextDrawer drawer(nullptr, true);
        handler.ApplyTextAttributes(drawer, attributes);
        // The height flag starts as true to show that the call clears it when no height is given,
        // and does not just leave it alone.
        bool widthFixed = false, heightFixed = true;
        handler.ApplyTextSizeAttributes(drawer, attributes, widthFixed, heightFixed);
        const Graphics::STextOptions options = drawer.GetTextOptions();
        EXPECT_EQ((options.flags & Graphics::STextOptions::kWordBreak) != 0, c.wraps);
        EXPECT_EQ(options.flags & Graphics::STextOptions::kSingleLine, 0);
        EXPECT_EQ(drawer.IsTransparent(), c.transparent);
        EXPECT_FALSE(heightFixed);
        // Only a number fixes the width. With wide the text wraps, but the flag stays false and no
        // size is checked.
        const bool numericWidth = c.width != nullptr && std::string(c.width) == "80";
        EXPECT_EQ(widthFixed, numericWidth);
        if (numericWidth) {
            EXPECT_EQ(drawer.GetSize().width, 80);
        }
    }
    // With no window and no native view, the skin data's scale holds.
    EXPECT_DOUBLE_EQ(handler.GetContainerBackingScaleFactor(), 2.0);
}

} // namespace
} // namespace Orrin::AppEngine

#include "datamodel/objects/capture_object.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"

namespace Orrin::AppEngine {
namespace {

TEST_F(InheritedTextTest, FontAndColourObjectsArePublishedWhenReferredToAndSeeUnscaledSizes)
{
    ISkinModel& model = data.GetSkinModel();
    // Of the font properties only the size is required, and of each colour only the red part; the
    // null checks below depend on that.
    model.GetRequiredObjects()->AddPattern("t.font_size");
    model.GetRequiredObjects()->AddPattern("t.text_color.r");
    model.GetRequiredObjects()->AddPattern("t.background_color.r");
    data.SetZoom(2.0);
    PushParentOf(25, 1);
    Graphics::CTextDrawer drawer(nullptr, true);
    ASSERT_TRUE(handler.ApplyTextAttributes(drawer, Attributes({{"id", "t"}})));
    // Returns null when nothing is published under the name, which several checks below expect.
    const auto find = [&](const char* id) { return FindTypedObject<DataModel::ICaptureParam>(*model.GetAllObjects(), id, false); };

    DataModel::ICaptureParam* size = find("t.font_size");
    ASSERT_NE(size, nullptr);
    // The font holds 25 at a zoom of 2, and 25 / 2 = 12.5 is shown rounded as 13.
    EXPECT_DOUBLE_EQ(size->GetValue(), 13.0);
    EXPECT_DOUBLE_EQ(size->GetInfo().GetMax(), 1638.0);
    // Written without the zoom, 10 reaches the drawer's font as 10 * 2 = 20.
    size->SetValue(10.0);
    EXPECT_EQ(drawer.GetFont()->GetDescription().GetSize(), 20);
    EXPECT_EQ(find("t.font_weight"), nullptr);
    // No background given, none published.
    EXPECT_EQ(find("t.background_color.r"), nullptr);

    DataModel::ICaptureParam* red = find("t.text_color.r");
    ASSERT_NE(red, nullptr);
    // Colour parts are published one by one, so requiring red does not bring green along.
    EXPECT_EQ(find("t.text_color.g"), nullptr);
    const struct
    {
        // A part is held as one byte: 0.5 * 255 = 127.5 is rounded up to 128, and values outside 0
        // to 1 are held at 0 or 255.
        double written;
        uint32_t stored;
    } cases[] = {{0.5, 128}, {2.0, 255}, {-1.0, 0}, {1.0, 255}};
    for (const auto& c : cases) {
        red->SetValue(c.written);
        // Red is the lowest byte of the packed colour, so the mask leaves out green and blue.
        EXPECT_EQ(drawer.GetTextColor() & 0xff, c.stored) << c.written;
    }
    // NaN compares false with both limits, so its result is checked apart from the range cases.
    EXPECT_EQ(CColorComponent::ToByte(std::nan("")), 0);
    red->SetValue(0.5);
    // Reading gives back the stored byte, 128 / 255 or about 0.502, and not the 0.5 that was
    // written.
    EXPECT_FLOAT_EQ(float(red->GetValue()), 128.0f / 255.0f);
}

} // namespace
} // namespace Orrin::AppEngine

#include "datamodel/objects/capture_text.h"
#include "datamodel/values/string_info.h"
#include "gui/macos/text_edit_box_base.h"

namespace Orrin::AppEngine {
namespace {

// The style, weight and face of a drawer's and of an edit box's font, read
// and written through the same objects.
template <typename Target>
void CheckStyleWeightAndFace(ISkinModel& model, const char* id, Target& target)
{
    // The id in front of the property keeps the two callers apart: t.font_style belongs to the
    // drawer and e.font_style to the edit box.
    const std::string prefix(id);
    const auto param = [&](const char* property) {
        return FindTypedObject<DataModel::ICaptureParam>(*model.GetAllObjects(), (prefix + property).c_str(), false);
    };
    DataModel::ICaptureParam* style = param(".font_style");
    DataModel::ICaptureParam* weight = param(".font_weight");
    auto* face =
        FindTypedObject<DataModel::ICaptureString>(*model.GetAllObjects(), (prefix + ".font_face").c_str(), false);
    ASSERT_NE(style, nullptr);
    ASSERT_NE(weight, nullptr);
    ASSERT_NE(face, nullptr);
    // The caller must already have given the target an italic, bold DejaVu Serif font; these
    // checks read that starting state through the objects.
    EXPECT_DOUBLE_EQ(style->GetValue(), 1.0);
    EXPECT_DOUBLE_EQ(weight->GetValue(), 1.0);
    EXPECT_STREQ(face->GetValue(), "DejaVu Serif");
    EXPECT_STREQ(face->GetInfo().GetName(), "Font Name");

    style->SetValue(0.0);
    weight->SetValue(0.0);
    face->SetValue("DejaVu Sans Mono");
    // Taken after the three writes, so it describes the font they left behind. A weight of 0 means
    // 400 and a weight of 1 means 700.
    const Graphics::IFontDescription& description = target.GetFont()->GetDescription();
    EXPECT_FALSE(description.IsItalic());
    EXPECT_EQ(description.GetWeight(), 400);
    EXPECT_STREQ(description.GetFaceName(), "DejaVu Sans Mono");
    weight->SetValue(1.0);
    // The font is fetched again after this write, so the check does not rely on the description
    // taken above still being the current one.
    EXPECT_EQ(target.GetFont()->GetDescription().GetWeight(), 700);
}

TEST_F(InheritedTextTest, FontStyleWeightAndFaceObjectsOfADrawerAndOfAnEditBox)
{
    ISkinModel& model = data.GetSkinModel();
    for (const char* pattern : {"t.font_style", "t.font_weight", "t.font_face", "e.font_style", "e.font_weight",
                                "e.font_face", "e.font_size"})
        model.GetRequiredObjects()->AddPattern(pattern);
    const auto styled = Attributes({{"font_style", "italic"}, {"font_weight", "bold"}, {"font_face", "DejaVu Serif"},
                                    {"font_size", "14"}});
    // The drawer takes its font from this level through ApplyTextAttributes, while the edit box is
    // given it explicitly with SetFont.
    ASSERT_TRUE(handler.PushInheritedAttributes(styled, false));

    Graphics::CTextDrawer drawer(nullptr, true);
    ASSERT_TRUE(handler.ApplyTextAttributes(drawer, Attributes({{"id", "t"}})));
    CheckStyleWeightAndFace(model, "t", drawer);

    // The edit box is given a pointer to the text, so the text is declared first and outlives it.
    DataModel::CCaptureText text;
    GUI::Widgets::CTextEditBoxBase box(&text);
    box.SetFont(handler.GetFont());
    // The zoom is passed in here instead of coming from the skin data, so the font of 14 reads as
    // 14 / 2 = 7, and 9 written becomes 18.
    ASSERT_TRUE(handler.ExposeFontObjects(box, Attributes({{"id", "e"}}), 2.0));
    CheckStyleWeightAndFace(model, "e", box);
    auto* size = FindTypedObject<DataModel::ICaptureParam>(*model.GetAllObjects(), "e.font_size", false);
    ASSERT_NE(size, nullptr);
    EXPECT_DOUBLE_EQ(size->GetValue(), 7.0);
    size->SetValue(9.0);
    EXPECT_EQ(box.GetFont()->GetDescription().GetSize(), 18);
    handler.PopInheritedAttributes();
    // The published objects write to the drawer and the edit box, so the skin drops them while
    // both locals still exist.
    data.Clear();
}

} // namespace
} // namespace Orrin::AppEngine
