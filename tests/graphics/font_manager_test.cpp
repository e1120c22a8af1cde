/*
 * Checks how font descriptions, shared fonts and their manager cooperate so that equal
 * descriptions end up on one platform font. A description goes in, the manager finds or creates an
 * entry for it, and the entry lasts until its last user releases it or asks again with a changed
 * description. CSharedFont borrows from a manager in this way, while CFont keeps a platform font
 * of its own. The remaining tests cover the process-wide default font and the registering of font
 * files. Sizes read back from Core Text are in points, which is why pixel sizes are checked
 * against point values.
 */
#include "graphics/font_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/command.h"
#include "graphics/default_fonts.h"
#include "graphics/font.h"
#include "graphics/shared_font.h"
#include "tests/core/scoped_temp_directory.h"

namespace Orrin::Graphics {
namespace {

CFontDescription Description(const char* face, int size, int unit)
{
    CFontDescription description;
    description.SetFaceName(face);
    description.SetSize(size, unit);
    return description;
}

// Stands in for an object that reacts to changes: the listener calls Count on it through a member
// pointer, so count tells how many notifications were sent.
struct SCounter
{
    void Count() { ++count; }
    int count = 0;
};

// Equality is not transitive here. 15 px equals 12 pt and 12 pt equals 16 px, yet 15 px and 16 px
// differ, because two sizes in the same unit are compared unconverted. Code that looks up entries
// by equality must therefore not assume that everything matching one description also matches the
// others.
TEST(FontDescriptionTest, EqualityConvertsOnlyMixedUnits)
{
    const CFontDescription px15 = Description("DejaVu Sans", 15, kFontSizeCellPixels);
    const CFontDescription pt12 = Description("DejaVu Sans", 12, kFontSizePoints);
    const CFontDescription px16 = Description("DejaVu Sans", 16, kFontSizeCellPixels);
    EXPECT_TRUE(FontDescriptionsEqual(px15, pt12));
    EXPECT_TRUE(FontDescriptionsEqual(pt12, px16));
    EXPECT_FALSE(FontDescriptionsEqual(px15, px16));
    EXPECT_FALSE(FontDescriptionsEqual(pt12, Description("DejaVu Serif", 12, kFontSizePoints)));
}

TEST(FontDescriptionTest, AssignKeepsEqualDescriptionsWhileSettersNotify)
{
    CFontDescription target = Description("DejaVu Sans", 12, kFontSizePoints);
    SCounter counter;
    Core::TCommandListener<Core::TCommand<SCounter>> listener(&SCounter::Count, &counter);
    target.GetChangeEventProvider().AddListener(&listener);

    CFontDescription other = Description("DejaVu Sans", 12, kFontSizePoints);
    // Quality takes no part in equality. Assign sees two equal descriptions and returns without
    // copying anything, so the target keeps its anti-aliasing and its listener hears nothing.
    other.SetQuality(kFontQualityNoAntiAlias);
    target.Assign(other);
    EXPECT_EQ(target.GetQuality(), kFontQualityAntiAlias);
    EXPECT_EQ(counter.count, 0);

    target.SetQuality(kFontQualityNoAntiAlias);
    // Setting the value already present sends no second notification, so the count stays at 1.
    target.SetQuality(kFontQualityNoAntiAlias);
    EXPECT_EQ(target.GetQuality(), kFontQualityNoAntiAlias);
    EXPECT_EQ(counter.count, 1);

    // Weight is part of the comparison, so this time Assign copies. Two attributes change but the
    // listener is called once, taking the count from 1 to 2.
    other.SetWeight(700);
    other.SetUnderline(true);
    target.Assign(other);
    EXPECT_EQ(target.GetWeight(), 700);
    EXPECT_TRUE(target.IsUnderline());
    EXPECT_EQ(counter.count, 2);
    // The listener and the counter are declared after the target and are destroyed before it, so
    // the provider must let go of the listener's address first.
    target.GetChangeEventProvider().RemoveListener(&listener);
}

TEST(FontManagerTest, PointsAndCellPixelsOfOneSizeShareOneFont)
{
    CFontManager manager;
    CSharedFont points(&manager, Description("DejaVu Sans", 12, kFontSizePoints));
    // 16 pixels at 96 to the inch are 16 * 72 / 96 = 12 points, the size of the other font.
    CSharedFont pixels(&manager, Description("DejaVu Sans", 16, kFontSizeCellPixels));
    ASSERT_TRUE(points.GetNativeFont());
    EXPECT_EQ(points.GetNativeFont(), pixels.GetNativeFont());
    EXPECT_EQ(manager.GetEntryCount(), 1u);
    EXPECT_EQ(points.GetFontSize(nullptr), 12);
}

// 15 px, 12 pt and 16 px all draw at 12 points: in every order of acquiring
// and releasing them, the font stays alive while any of them holds it. The
// font is used after each release so that the address checker sees a font
// freed too early.
TEST(FontManagerTest, EveryOrderOfMixedUnitsKeepsTheFontWhileHeld)
{
    const std::array<CFontDescription, 3> descriptions = {Description("DejaVu Sans", 15, kFontSizeCellPixels),
                                                          Description("DejaVu Sans", 12, kFontSizePoints),
                                                          Description("DejaVu Sans", 16, kFontSizeCellPixels)};
    // next_permutation stops after the last permutation in sorted order, so both arrays must start
    // sorted for all 6 orders to be visited. Nested, the loops try 6 * 6 = 36 combinations.
    std::array<int, 3> acquire = {0, 1, 2};
    do
    {
        std::array<int, 3> release = {0, 1, 2};
        do
        {
            // A new manager for each combination starts without entries, so the counts below
            // belong to this order alone.
            CFontManager manager;
            CTFontRef fonts[3] = {};
            for (int i : acquire)
                fonts[i] = manager.AcquireFont(descriptions[i]);
            ASSERT_TRUE(fonts[0]);
            EXPECT_EQ(fonts[0], fonts[1]);
            EXPECT_EQ(fonts[1], fonts[2]);
            EXPECT_EQ(manager.GetEntryCount(), 1u);
            bool held[3] = {true, true, true};
            for (int i : release)
            {
                // A release names the description and not the font, so the manager has to find the
                // entry that the matching acquire used. With sizes that equal 12 pt but not each
                // other, a wrong match would drop the font while another description still holds
                // it.
                manager.ReleaseFont(descriptions[i]);
                held[i] = false;
                for (int j = 0; j < 3; ++j)
                {
                    if (held[j])
                    {
                        EXPECT_EQ(CTFontGetSize(fonts[j]), 12);
                    }
                }
            }
            EXPECT_EQ(manager.GetEntryCount(), 0u);
        } while (std::next_permutation(release.begin(), release.end()));
    } while (std::next_permutation(acquire.begin(), acquire.end()));
}

TEST(FontManagerTest, ChangedDescriptionsHandTheOldFontBack)
{
    CFontManager manager;
    CSharedFont font(&manager, Description("DejaVu Sans", 12, kFontSizePoints));
    CTFontRef first = font.GetNativeFont();
    ASSERT_TRUE(first);
    EXPECT_EQ(manager.GetEntryCount(), 1u);

    EXPECT_EQ(CTFontGetSize(first), 12);

    // Nothing is borrowed at the change itself, only when next asked for.
    // The old font is gone by then, so the new one may sit at its address:
    // what the font is tells them apart.
    font.GetDescription().SetSize(20, kFontSizePoints);
    EXPECT_EQ(manager.GetEntryCount(), 1u);
    // Asking again gives the 12 point font back and borrows one for 20 points. The old entry had
    // no other user, so the count is still 1 afterwards.
    CTFontRef second = font.GetNativeFont();
    ASSERT_TRUE(second);
    EXPECT_EQ(CTFontGetSize(second), 20);
    // A Core Foundation function with Copy in its name returns a reference the caller owns, hence
    // the release below.
    const CFStringRef family = CTFontCopyFamilyName(second);
    EXPECT_STREQ(CFStringGetCStringPtr(family, kCFStringEncodingUTF8), "DejaVu Sans");
    CFRelease(family);
    EXPECT_EQ(manager.GetEntryCount(), 1u);

    // With another user the old entry stays.
    CSharedFont other(&manager, Description("DejaVu Sans", 20, kFontSizePoints));
    EXPECT_EQ(other.GetNativeFont(), second);
    // The change moves only this font to a new entry. The other one still holds the regular 20
    // point font, which makes two entries.
    font.GetDescription().SetWeight(700);
    font.GetNativeFont();
    EXPECT_EQ(manager.GetEntryCount(), 2u);

    // Releasing a description never acquired does nothing.
    manager.ReleaseFont(Description("Nothing", 9, kFontSizePoints));
    EXPECT_EQ(manager.GetEntryCount(), 2u);
}

TEST(FontManagerTest, TheLastOfThreeSharedFontsReleasesThePlatformFont)
{
    CFontManager manager;
    // Plain pointers let the test choose the moment of each deletion. The clone and the copy are
    // made before any font has been requested, so each must borrow for itself later.
    auto* first = new CSharedFont(&manager, Description("DejaVu Serif", 11, kFontSizePoints));
    auto* second = static_cast<CSharedFont*>(first->Clone());
    auto* third = new CSharedFont(*first);
    CTFontRef font = first->GetNativeFont();
    EXPECT_EQ(second->GetNativeFont(), font);
    EXPECT_EQ(third->GetNativeFont(), font);
    delete first;
    delete second;
    EXPECT_EQ(manager.GetEntryCount(), 1u);
    // Two of the three users are gone, and reading the size shows that the third still keeps the
    // platform font alive.
    EXPECT_EQ(CTFontGetSize(font), 11);
    delete third;
    EXPECT_EQ(manager.GetEntryCount(), 0u);
}

TEST(FontTest, OwnedFontsFollowTheirDescription)
{
    CFont font(Description("DejaVu Sans Mono", 10, kFontSizePoints));
    CTFontRef first = font.GetNativeFont();
    ASSERT_TRUE(first);
    EXPECT_EQ(font.GetFontSize(nullptr), 10);
    font.GetDescription().SetSize(16, kFontSizeCellPixels);
    EXPECT_EQ(font.GetFontSize(nullptr), 12);

    // Detaching passes the platform font to the caller, who has to release it.
    CTFontRef detached = font.DetachNativeFont();
    EXPECT_EQ(CTFontGetSize(detached), 12);
    CFRelease(detached);

    // Size 0 asks Core Text for the default size of the system font. The description is then
    // filled from the font itself, giving the 13 points expected below.
    CFont wrapped(CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, 0, nullptr));
    EXPECT_STREQ(wrapped.GetDescription().GetFaceName(), "DejaVu Sans");
    EXPECT_EQ(wrapped.GetDescription().GetSize(), 13);
    std::unique_ptr<IFont> clone(wrapped.Clone());
    EXPECT_EQ(clone->GetFontSize(nullptr), 13);
}

TEST(DefaultFontTest, IsTheSystemFontSharedForTheProcess)
{
    IFont* font = GetDefaultFont();
    ASSERT_TRUE(font);
    EXPECT_EQ(font, GetDefaultFont());
    EXPECT_STREQ(GetDefaultFontDescription().GetFaceName(), "DejaVu Sans");
    EXPECT_EQ(GetDefaultFontDescription().GetSize(), 13);
    EXPECT_TRUE(font->GetNativeFont());

    CTFontRef ui = GetUIFont();
    ASSERT_TRUE(ui);
    // Both calls return the same font, but each adds a reference for its caller, so two releases
    // follow.
    EXPECT_EQ(ui, GetUIFont());
    CFRelease(ui);
    CFRelease(ui);
}

TEST(FontFilesTest, RegistersFontsOnly)
{
    Orrin::Testing::CScopedTempDirectory folder;
    const std::string text = folder.Path() + "/not_a_font.ttf";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the file is registered. The name ends in .ttf, so only the content can get it refused.
    std::ofstream(text) << "no font here";
    EXPECT_FALSE(RegisterFontFile(text.c_str()));
    EXPECT_FALSE(RegisterFontFile(nullptr));
    EXPECT_FALSE(RegisterFontFile("/no/such/file.ttf"));

    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::filesystem::copy_file(font, folder.Path() + "/copy.ttf");
    const std::string copy = folder.Path() + "/copy.ttf";
    EXPECT_TRUE(RegisterFontFile(copy.c_str()));
    // The copy is unregistered while it still exists, as the folder is removed at the end of the
    // test.
    UnregisterFontFile(copy.c_str());
    UnregisterFontFile(nullptr);
}

} // namespace
} // namespace Orrin::Graphics
