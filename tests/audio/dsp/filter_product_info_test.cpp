/*
 * Checks the product info object through its getters and setters: the short name's fallback to the
 * name, the event raised on changes, and how Copy carries values over. A CChangeCounter attached
 * to the changed event supplies the counts; they accumulate within a counter's lifetime, so the
 * order of the setter calls matters. The last test checks the category table in both directions,
 * from number to name and back.
 */
#include "audio/dsp/filter_product_info.h"

#include <gtest/gtest.h>

#include "tests/datamodel/values/change_counter.h"

namespace Orrin::Audio::DSP {
namespace {

using Orrin::Testing::CChangeCounter;

TEST(CFilterProductInfo, ShortNameFallsBackToTheName)
{
    CFilterProductInfo info("Maker", "Long Name", "2.0", "(c) Maker", "About", kEffectCategory, nullptr);
    EXPECT_STREQ(info.GetManufacturer(), "Maker");
    EXPECT_STREQ(info.GetName(), "Long Name");
    EXPECT_STREQ(info.GetDescription(), "About");
    EXPECT_STREQ(info.GetVersion(), "2.0");
    EXPECT_STREQ(info.GetCopyright(), "(c) Maker");
    EXPECT_EQ(info.GetKind(), kEffectCategory);
    EXPECT_STREQ(info.GetShortName(), "Long Name");
    // The fallback has to follow a later rename; a copy of the name taken at construction would
    // still read "Long Name" here.
    info.SetName("Renamed");
    EXPECT_STREQ(info.GetShortName(), "Renamed");

    const CFilterProductInfo shortened("Maker", "Long Name", nullptr, nullptr, nullptr, kUndefinedCategory, "LN");
    EXPECT_STREQ(shortened.GetShortName(), "LN");
    EXPECT_STREQ(shortened.GetVersion(), "") << "texts are never null";

    const CFilterProductInfo empty;
    EXPECT_EQ(empty.GetKind(), kUndefinedCategory);
    EXPECT_STREQ(empty.GetManufacturer(), "");
}

TEST(CFilterProductInfo, SettersRaiseTheEventOnlyOnAChange)
{
    CFilterProductInfo info("Maker", "Name", "2.0", "(c)", nullptr, kEffectCategory, nullptr);
    // Attached after construction, so only the setter calls below are counted.
    CChangeCounter changes(info.GetChangedEvent());
    info.SetVersion("2.0");
    info.SetManufacturer("Maker");
    info.SetCopyright("(c)");
    info.SetKind(kEffectCategory);
    EXPECT_EQ(changes.count, 0);

    info.SetVersion("2.1");
    EXPECT_EQ(changes.count, 1);
    EXPECT_STREQ(info.GetVersion(), "2.1");
    // Hands the object the very pointer its getter returned, so the setter must compare before it
    // replaces the stored text.
    info.SetVersion(info.GetVersion());
    EXPECT_EQ(changes.count, 1);
    // Null differs from "Maker" and 15 from kEffectCategory, so these two calls take the count
    // from 1 to 3.
    info.SetManufacturer(nullptr);
    info.SetKind(15);
    EXPECT_EQ(changes.count, 3);
    EXPECT_EQ(info.GetKind(), 15) << "a kind outside the table is kept";

    info.SetShortName("N");
    info.SetShortName("N");
    EXPECT_EQ(changes.count, 4);
    EXPECT_STREQ(info.GetShortName(), "N");
    info.SetShortName("");
    EXPECT_STREQ(info.GetShortName(), "Name") << "an empty short name follows the name";
}

TEST(CFilterProductInfo, CopyRaisesOnceForEachChangeAndOnceMore)
{
    const CFilterProductInfo source("Maker", "Name", "2.0", "(c)", "About", kReverbCategory, "N");

    CFilterProductInfo same(source);
    {
        CChangeCounter changes(same.GetChangedEvent());
        same.Copy(source);
        // No value differs, so this single raise is the one Copy makes regardless of changes.
        EXPECT_EQ(changes.count, 1);
    }

    // Name and description are copied silently; the five others each raise.
    CFilterProductInfo other("Other", "Old", "1.0", nullptr, nullptr, kUndefinedCategory, nullptr);
    {
        CChangeCounter changes(other.GetChangedEvent());
        other.Copy(source);
        EXPECT_EQ(changes.count, 6);
    }
    EXPECT_STREQ(other.GetName(), "Name");
    EXPECT_STREQ(other.GetDescription(), "About");
    EXPECT_STREQ(other.GetManufacturer(), "Maker");
    EXPECT_STREQ(other.GetShortName(), "N");
    EXPECT_STREQ(other.GetVersion(), "2.0");
    EXPECT_STREQ(other.GetCopyright(), "(c)");
    EXPECT_EQ(other.GetKind(), kReverbCategory);

    // A source without a short name leaves none: the copy's follows its name.
    const CFilterProductInfo unshortened("Maker", "Plain", nullptr, nullptr, nullptr, kUndefinedCategory, nullptr);
    // The cast selects the constructor that takes the interface instead of the copy constructor.
    // Had it stored the fallback text "Plain" as a real short name, the rename below would not
    // show.
    CFilterProductInfo fromInterface(static_cast<const IConstFilterProductInfo&>(unshortened));
    EXPECT_STREQ(fromInterface.GetShortName(), "Plain");
    fromInterface.SetName("Renamed");
    EXPECT_STREQ(fromInterface.GetShortName(), "Renamed");
}

TEST(FilterCategories, NameEveryKindAndFindNamesCaseSensitively)
{
    // A name's position is its kind number, so reordering this list changes what is checked: index
    // 0 is "Effect" and index 13 "Undefined".
    const char* const names[] = {"Effect",   "Instrument", "MIDI Effect", "Analysis",  "Dynamics",
                                 "EQ",       "Filter",     "Distortion",  "Delay",     "Reverb",
                                 "Modulation", "Utility",  "Generator",   "Undefined", "Other"};
    // An assertion that ends the test, because a larger count would make the loop read past the 15
    // names.
    ASSERT_EQ(kFilterCategoryCount, 15);
    for (int32_t kind = 0; kind < kFilterCategoryCount; ++kind)
    {
        EXPECT_STREQ(GetFilterCategoryName(kind), names[kind]);
        EXPECT_EQ(FindFilterCategory(names[kind]), kind);
    }
    EXPECT_EQ(GetFilterCategoryName(15), nullptr);
    EXPECT_EQ(GetFilterCategoryName(-1), nullptr);
    EXPECT_EQ(FindFilterCategory("effect"), -1);
    EXPECT_EQ(FindFilterCategory(nullptr), -1);
}

} // namespace
} // namespace Orrin::Audio::DSP
