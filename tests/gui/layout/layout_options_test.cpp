/*
 * Pins down when layout options tell their listeners about a change and what a copy carries over.
 * A setter called with the value already held stays silent, so a layout listening to its options
 * is not woken for nothing. The positions are the exception, because they also record whether they
 * were ever set.
 */
#include "gui/layout/layout_options.h"

#include <functional>

#include <gtest/gtest.h>

#include "tests/gui/layout/layout_test_support.h"

namespace Orrin::Layout {
namespace {

TEST(LayoutOptions, SettersAnnounceOnlyChangesExceptTheFirstPositionCall)
{
    struct SCase
    {
        const char* name;
        std::function<void(CLayoutOptions&, int)> set; // 0: the default value, 1: another
        // Is 1 for the two positions: setting 0 for the first time turns an unset position into a
        // set one, though the number stays the same.
        int eventsForDefault;
    };
    const SCase cases[] = {
        {"h align", [](CLayoutOptions& o, int v) { o.SetHAlign(v ? 0 : 1); }, 0},
        {"v align", [](CLayoutOptions& o, int v) { o.SetVAlign(v ? 2 : 1); }, 0},
        {"h position", [](CLayoutOptions& o, int v) { o.SetHPosition(v ? 7 : 0); }, 1},
        {"v position", [](CLayoutOptions& o, int v) { o.SetVPosition(v ? 7 : 0); }, 1},
        {"relative width", [](CLayoutOptions& o, int v) { o.SetRelativeWidth(v ? 0.5f : -1.0f); }, 0},
        {"relative height", [](CLayoutOptions& o, int v) { o.SetRelativeHeight(v ? 0.5f : -1.0f); }, 0},
        {"flex", [](CLayoutOptions& o, int v) { o.SetFlex(v ? 2.0f : 0.0f); }, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CLayoutOptions options;
        Testing::CCounter changed;
        options.GetChangedEventProvider().AddListener(&changed);
        // Default twice, then another value twice. The running count is 0, 0, 1, 1 for flex and 1,
        // 1, 2, 2 for a position.
        c.set(options, 0);
        EXPECT_EQ(changed.count, c.eventsForDefault);
        c.set(options, 0);
        EXPECT_EQ(changed.count, c.eventsForDefault);
        c.set(options, 1);
        EXPECT_EQ(changed.count, c.eventsForDefault + 1);
        c.set(options, 1);
        EXPECT_EQ(changed.count, c.eventsForDefault + 1);
        options.GetChangedEventProvider().RemoveListener(&changed);
    }
}

TEST(LayoutOptions, CopiesTakeTheValuesButNotTheListeners)
{
    CLayoutOptions options;
    // Sets the default value on purpose: the copy must take over the mark that the position is
    // set, not just the number.
    options.SetHPosition(0);
    options.SetFlex(3.0f);
    Testing::CCounter changed;
    options.GetChangedEventProvider().AddListener(&changed);
    CLayoutOptions copy(options);
    EXPECT_TRUE(copy.IsHPositionSet());
    EXPECT_FALSE(copy.IsVPositionSet());
    EXPECT_EQ(copy.GetFlex(), 3.0f);
    copy.SetFlex(1.0f);
    // The listener hears the original alone, so changing the copy leaves the count at 0.
    EXPECT_EQ(changed.count, 0);
    options.GetChangedEventProvider().RemoveListener(&changed);
}

} // namespace
} // namespace Orrin::Layout
