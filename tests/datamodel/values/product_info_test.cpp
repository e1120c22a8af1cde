#include "datamodel/values/product_info.h"

#include <gtest/gtest.h>

#include "datamodel/values/package_info.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;

TEST(ProductInfo, ShortNameFallsBackToTheName)
{
    const CProductInfo product("Maker", "Long Product Name", "1.2.3", "(c) Maker", "A comment");
    EXPECT_STREQ(product.GetManufacturer(), "Maker");
    EXPECT_STREQ(product.GetName(), "Long Product Name");
    EXPECT_STREQ(product.GetDescription(), "A comment");
    EXPECT_STREQ(product.GetVersion(), "1.2.3");
    EXPECT_STREQ(product.GetCopyright(), "(c) Maker");
    EXPECT_STREQ(product.GetShortName(), "Long Product Name");

    // A copy through the interface keeps the reported short name as its own.
    const CProductInfo copy(static_cast<const IConstProductInfo&>(product));
    EXPECT_STREQ(copy.GetShortName(), "Long Product Name");
    // The cast selects the constructor that reads through the interface, which receives the
    // fallback as an ordinary short name and stores it. With the fallback still in effect,
    // SetName("Other") would change the short name too.
    CProductInfo renamed(static_cast<const IConstProductInfo&>(copy));
    renamed.SetName("Other");
    EXPECT_STREQ(renamed.GetShortName(), "Long Product Name");
}

TEST(ProductInfo, MissingVersionAndCopyrightStayNull)
{
    const CProductInfo product("Maker", "Name", nullptr, nullptr, nullptr);
    // Compared as pointers: null must not turn into empty text, either here or in a copy.
    EXPECT_EQ(product.GetVersion(), nullptr);
    EXPECT_EQ(product.GetCopyright(), nullptr);
    const CProductInfo copy(static_cast<const IConstProductInfo&>(product));
    EXPECT_EQ(copy.GetVersion(), nullptr);
    EXPECT_EQ(copy.GetCopyright(), nullptr);

    CProductInfo target("M", "N", "1", "c", nullptr);
    // The target starts with both texts set, so this shows that null in the source clears them
    // rather than being skipped.
    target.Assign(product);
    EXPECT_EQ(target.GetVersion(), nullptr);
    EXPECT_EQ(target.GetCopyright(), nullptr);
}

TEST(ProductInfo, AssignRaisesTheEventAtEachStep)
{
    const CProductInfo source("Maker", "Name", "2.0", "(c)", "About");

    // Short name and manufacturer differ: every step raises.
    CProductInfo target("Other", "Old", "1.0", nullptr, nullptr);
    {
        // The inner scope ends this counter before the second one is made, which starts again from
        // 0.
        CChangeCounter changes(target.GetChangedEvent());
        target.Assign(source);
        EXPECT_EQ(changes.count, 7);
    }
    EXPECT_STREQ(target.GetManufacturer(), "Maker");
    EXPECT_STREQ(target.GetName(), "Name");
    EXPECT_STREQ(target.GetShortName(), "Name");
    EXPECT_STREQ(target.GetDescription(), "About");
    EXPECT_STREQ(target.GetVersion(), "2.0");
    EXPECT_STREQ(target.GetCopyright(), "(c)");

    // Same short name and manufacturer: those two steps stay silent.
    CChangeCounter changes(target.GetChangedEvent());
    target.Assign(source);
    // 7 - 2: the other five steps raise even though their text is already equal, so a listener
    // cannot take the event as proof of a difference.
    EXPECT_EQ(changes.count, 5);

    // Source and target are the same object here, so replacing a text must not lose it before it
    // has been copied.
    target.Assign(target);
    EXPECT_STREQ(target.GetVersion(), "2.0");
    EXPECT_STREQ(target.GetName(), "Name");
}

TEST(PackageInfo, NamesAreNeverNull)
{
    using Audio::Plugin::CPackageInfo;
    const CPackageInfo empty;
    EXPECT_STREQ(empty.GetManufacturer(), "");
    EXPECT_STREQ(empty.GetName(), "");
    EXPECT_STREQ(empty.GetComponentName(), "");

    const CPackageInfo source("Maker", "Plug", "Plug Component");
    CPackageInfo target(nullptr, "x", nullptr);
    target.Assign(source);
    EXPECT_STREQ(target.GetManufacturer(), "Maker");
    EXPECT_STREQ(target.GetName(), "Plug");
    EXPECT_STREQ(target.GetComponentName(), "Plug Component");
}

} // namespace
} // namespace Orrin::DataModel::Objects
