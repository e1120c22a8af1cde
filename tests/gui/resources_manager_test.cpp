/*
 * Checks the resources manager, the proxy that a skin uses in front of it, and the process-wide
 * instances. Bitmaps requested through a proxy are held by the skin's own cache, which in turn
 * holds them in the manager's cache. The main test follows entry and use counts through a partial
 * release, the end of the proxy and a full release.
 */
#include "gui/resources_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphics/bitmap.h"
#include "graphics/font_manager.h"
#include "gui/cursor.h"
#include "gui/resources_manager_proxy.h"
#include "tests/graphics/image_test_support.h"

namespace Orrin::GUI {
namespace {

TEST(ResourcesManagerTest, NoCursorHasAName)
{
    CResourcesManager manager;
    CResourcesManagerProxy proxy(&manager);
    for (const char* name : {"", "arrow", "system::normal", "hand"})
    {
        EXPECT_EQ(manager.GetNamedCursor(name), nullptr) << name;
        EXPECT_EQ(proxy.GetNamedCursor(name), nullptr) << name;
    }
    EXPECT_EQ(manager.GetNamedCursor(nullptr), nullptr);
}

TEST(ResourcesManagerTest, TheProcessHasOneManagerAndOneFontManager)
{
    IResourcesManager& manager = GetResourcesManager();
    EXPECT_EQ(&manager, &GetResourcesManager());
    EXPECT_NE(manager.GetGraphicResourcesManager(), nullptr);
    EXPECT_EQ(&GetFontManager(), &Graphics::GetProcessFontManager());
}

TEST(ResourcesManagerTest, ASkinsProxyReleasesWhatOnlyItHeldWhenItGoes)
{
    Orrin::Testing::CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string a = Graphics::Testing::CopyFixture(folder, "graphics/images/rgb_opaque.png", "a.png");
    const std::string b = Graphics::Testing::CopyFixture(folder, "graphics/images/interlaced.png", "b.png");

    CResourcesManager manager;
    // GetImageEntryCount is called on the concrete class. The cast is unchecked, so it relies on
    // the manager really making that type.
    auto& cache = static_cast<Graphics::CGraphicResourcesManager&>(*manager.GetGraphicResourcesManager());
    // Holds b apart from the skin, so b must survive when the proxy goes.
    const std::unique_ptr<Graphics::ISharedBitmap> outside(cache.GetImageBitmap(b.c_str(), nullptr, 1.0));
    {
        CResourcesManagerProxy proxy(&manager);
        Graphics::IGraphicResourcesManager* skin = proxy.GetGraphicResourcesManager();
        ASSERT_NE(skin, nullptr);
        EXPECT_NE(skin, &cache);
        std::unique_ptr<Graphics::ISharedBitmap> held(skin->GetImageBitmap(a.c_str(), nullptr, 1.0));
        delete skin->GetImageBitmap(b.c_str(), nullptr, 1.0);
        // The manager already had b for the outside holder, so the skin's requests add just a: two
        // entries, not three.
        EXPECT_EQ(cache.GetImageEntryCount(), 2u);

        // A partial release frees the skin's idle handle on b; the process
        // keeps b for the outside holder and a for the skin.
        proxy.ReleaseResources(false);
        EXPECT_EQ(cache.GetImageEntryCount(), 2u);
        // One use is the outside handle, the other is the manager's cache.
        EXPECT_EQ(outside->GetUseCount(), 2);
        // From here on a is held by the skin's cache alone, so the end of the proxy takes the
        // manager from two entries to one.
        held.reset();
    }
    EXPECT_EQ(cache.GetImageEntryCount(), 1u);
    EXPECT_EQ(outside->GetUseCount(), 2);

    manager.ReleaseResources(true);
    // A full release drops b from the cache even while it is in use. The outside handle stays
    // valid and is now its single user, so the count goes from 2 to 1.
    EXPECT_EQ(cache.GetImageEntryCount(), 0u);
    EXPECT_EQ(outside->GetUseCount(), 1);
}

} // namespace
} // namespace Orrin::GUI
