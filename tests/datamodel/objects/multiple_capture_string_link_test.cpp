/*
 * Checks that the link joins its sources' texts in the order they were added and rewrites the
 * target when a source or the separator changes.
 */
#include <gtest/gtest.h>

#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/multiple_capture_string_link.h"

namespace Orrin::DataModel::Objects {
namespace {

TEST(MultipleCaptureStringLink, JoinsTheSourcesWithTheSeparator)
{
    CCaptureString a("a"), b("b"), c("c"), target;
    CMultipleCaptureStringLink link;
    link.AddSource(&a);
    link.AddTarget(&target);
    link.SetSeparator(", ");
    link.SetEnabled(true);
    EXPECT_STREQ(target.GetValue(), "a");

    link.AddSource(&b);
    link.AddSource(&c);
    EXPECT_STREQ(target.GetValue(), "a, b, c");
    // A null value keeps its place as an empty text, so both separators remain.
    b.SetValue(nullptr);
    EXPECT_STREQ(target.GetValue(), "a, , c");
    link.SetSeparator("/");
    EXPECT_STREQ(target.GetValue(), "a//c");
}

} // namespace
} // namespace Orrin::DataModel::Objects
