/*
 * Checks a set of named texts by changing it and comparing what comes back. Contents rebuilds the
 * set as a std::map from the names iterator and the values iterator, so a comparison of contents
 * also checks that the two walk in step. Random edits run in parallel on a std::map that serves as
 * the model, and the last test sets replacing assignment against merging.
 */
#include "core/containers/named_attributes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>

using Orrin::Containers::CNamedAttributes;
using Orrin::Containers::IConstNamedAttributes;
using Orrin::Containers::IConstValueIterator;

namespace {

// The set as a map; null values appear as "<null>".
std::map<std::string, std::string> Contents(const IConstNamedAttributes& attributes)
{
    std::map<std::string, std::string> contents;
    std::unique_ptr<IConstValueIterator<const char*>> names(attributes.CreateNamesIterator());
    std::unique_ptr<IConstValueIterator<const char*>> values(attributes.CreateValuesIterator());
    // The names iterator alone ends the loop. The checks on the values iterator inside and after
    // it fail if that one turns out shorter or longer.
    for (names->First(), values->First(); !names->IsEnd(); names->Next(), values->Next())
    {
        EXPECT_FALSE(values->IsEnd());
        const char* value = values->GetValue();
        contents[names->GetValue()] = value ? value : "<null>";
    }
    EXPECT_TRUE(values->IsEnd());
    return contents;
}

} // namespace

TEST(NamedAttributesTest, SetGetRemoveAndNullValues)
{
    CNamedAttributes attributes;
    attributes.SetValue("a", "1");
    // A null value still makes an entry while a null name makes none, hence the count of 2.
    // GetValue returns null both for "b" and for a missing name.
    attributes.SetValue("b", nullptr);
    attributes.SetValue(nullptr, "ignored");
    EXPECT_EQ(attributes.GetCount(), 2);
    EXPECT_STREQ(attributes.GetValue("a"), "1");
    EXPECT_EQ(attributes.GetValue("b"), nullptr);
    EXPECT_EQ(attributes.GetValue("missing"), nullptr);
    EXPECT_EQ(attributes.GetValue(nullptr), nullptr);

    // The set keeps its own copies.
    std::string value = "changing";
    attributes.SetValue("a", value.c_str());
    // The new text has the same length as the old one, so the string can reuse its buffer, and a
    // set that had kept the pointer would now read "changed!".
    value = "changed!";
    EXPECT_STREQ(attributes.GetValue("a"), "changing");
    // The argument is the set's own text, which must stay readable until the new copy is made.
    attributes.SetValue("a", attributes.GetValue("a"));
    EXPECT_STREQ(attributes.GetValue("a"), "changing");

    attributes.RemoveValue("a");
    attributes.RemoveValue("missing");
    attributes.RemoveValue(nullptr);
    EXPECT_EQ(attributes.GetCount(), 1);
    attributes.Clear();
    EXPECT_EQ(attributes.GetCount(), 0);
    EXPECT_TRUE(Contents(attributes).empty());
}

TEST(NamedAttributesTest, IteratorsWalkNamesAndValuesInStepAsTheSetGrows)
{
    CNamedAttributes attributes;
    std::map<std::string, std::string> expected;
    std::mt19937 random(42);
    // 300 steps over 120 possible names must come back to names already used, and the fixed seed
    // makes a failing sequence repeatable.
    for (int i = 0; i < 300; ++i)
    {
        const std::string name = "n" + std::to_string(random() % 120);
        if (random() % 5 == 0)
        {
            attributes.RemoveValue(name.c_str());
            expected.erase(name);
        }
        else
        {
            const std::string value = "v" + std::to_string(i);
            attributes.SetValue(name.c_str(), value.c_str());
            expected[name] = value;
        }
    }
    EXPECT_EQ(attributes.GetCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(Contents(attributes), expected);
}

TEST(NamedAttributesTest, CopiesAndAssignments)
{
    CNamedAttributes source;
    source.SetValue("x", "1");
    source.SetValue("y", nullptr);

    CNamedAttributes copy(source);
    const IConstNamedAttributes& view = source;
    CNamedAttributes fromView(view);
    EXPECT_EQ(Contents(copy), Contents(source));
    EXPECT_EQ(Contents(fromView), Contents(source));

    CNamedAttributes target;
    target.SetValue("old", "gone");
    target = view;
    EXPECT_EQ(Contents(target), Contents(source));
    // Self-assignment must not clear the entries before reading them.
    target = target;
    EXPECT_EQ(Contents(target), Contents(source));

    CNamedAttributes merged;
    merged.SetValue("x", "0");
    merged.SetValue("z", "kept");
    // Merging overwrites "x", brings "y" with its null value and leaves "z" alone, whereas the
    // assignment above dropped "old".
    merged.CopyFrom(source);
    EXPECT_EQ(Contents(merged), (std::map<std::string, std::string>{{"x", "1"}, {"y", "<null>"}, {"z", "kept"}}));
}
