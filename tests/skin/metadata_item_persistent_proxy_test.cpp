/*
 * Checks two sides of reading an object's metadata: a proxy that fetches interfaces of one named
 * item, and two functions that gather the items taking part in saving or loading. The proxy test
 * counts requests and releases in a test metadata object. The gathering tests fill a dictionary
 * from metadata and compare the names that end up in it, so the effect of context and policy shows
 * as a difference between lists.
 */
#include "skin/metadata_item_persistent_proxy.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/serialization/value_serializable.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/mt_shared_metadata.h"
#include "datamodel/values/param_info.h"
#include "tests/datamodel/values/model_test_support.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::ICaptureParam;
using DataModel::Objects::CCaptureParam;

TEST(MetadataItemPersistentProxyTest, AsksOncePerInterfaceAndReleasesWhatItGot)
{
    Testing::CTestMetadata metadata;
    metadata.Add<ICaptureParam>("locked", [] { return new CCaptureParam(); });
    const std::string paramKey = Testing::CTestMetadata::Key("locked", Runtime::GetInterfaceGUID<ICaptureParam>());
    const std::string infoKey =
        Testing::CTestMetadata::Key("locked", Runtime::GetInterfaceGUID<DataModel::IConstObjectInfo>());
    {
        CMetadataItemPersistentProxy proxy(metadata, "locked");
        void* param = proxy.GetMember(Runtime::GetInterfaceGUID<ICaptureParam>());
        ASSERT_NE(param, nullptr);
        // The const call is answered with the pointer the first call fetched; paramKey appears
        // once in the request list below, so no second request was made.
        EXPECT_EQ(proxy.GetConstMember(Runtime::GetInterfaceGUID<ICaptureParam>()), param);
        EXPECT_EQ(proxy.GetMember(Runtime::GetInterfaceGUID<DataModel::IConstObjectInfo>()), nullptr);
        // A null answer is remembered too: this second call adds no further infoKey to the request
        // list.
        EXPECT_EQ(proxy.GetMember(Runtime::GetInterfaceGUID<DataModel::IConstObjectInfo>()), nullptr);
        EXPECT_EQ(metadata.Shared().requests, (std::vector<std::string>{paramKey, infoKey}));
        EXPECT_EQ(metadata.Shared().released, 0);
    }
    // The proxy gives back what it holds when it goes out of scope. Two interfaces were requested
    // but only one was delivered, so the count is 1, not 2.
    EXPECT_EQ(metadata.Shared().released, 1);
}

// "locked" and "persistent" writable, "shown" read-only.
class MetadataItemsTest : public ::testing::Test
{
protected:
    MetadataItemsTest()
    {
        DataModel::Objects::CParamInfo info;
        info.SetMax(1.0);
        metadata.AddParam("locked", info);
        metadata.AddParam("persistent", info)->SetValue(1.0);
        metadata.AddConstParam("shown", info);
        preset.SetValue("ApplicativeContext", "Preset");
    }

    // The names the fill function added, sorted.
    template <typename Fill>
    std::vector<std::string> Added(Fill fill, const Containers::IConstNamedAttributes* context,
                                   const DataModel::IDataModelPersistencyPolicy* policy, bool expected)
    {
        Runtime::CDynamicObjectsDictionary items;
        EXPECT_EQ(fill(metadata, items, context, policy), expected);
        std::vector<std::string> names;
        const std::unique_ptr<Containers::IConstValueIterator<const char*>> iterator(items.NewNamesIterator());
        for (iterator->First(); !iterator->IsEnd(); iterator->Next())
            names.emplace_back(iterator->GetValue());
        // The dictionary's iteration order is not part of what is checked, so the names are sorted
        // before they are compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    DataModel::Objects::CMTSharedMetadata metadata;
    Containers::CNamedAttributes preset;
    const DataModel::IDataModelPersistencyPolicy* policy = DataModel::CDataModelPersistencyPolicy::GetInstance();
};

TEST_F(MetadataItemsTest, ThePolicyKeepsLockedOutOfPresetsAndReadOnlyItemsNeverTakePart)
{
    using Names = std::vector<std::string>;
    // The braced list deduces a single pointer type, so both functions must keep the same
    // signature for this loop to compile.
    for (auto fill : {&AddSavableMetadataItems, &AddLoadableMetadataItems})
    {
        // It takes both the preset context and the policy to drop "locked": with either one null
        // it is back in the list.
        EXPECT_EQ(Added(fill, &preset, policy, true), (Names{"persistent"}));
        EXPECT_EQ(Added(fill, nullptr, policy, true), (Names{"locked", "persistent"}));
        EXPECT_EQ(Added(fill, &preset, nullptr, true), (Names{"locked", "persistent"}));
    }
}

TEST_F(MetadataItemsTest, MetadataThatCannotListItsItemsAddsNothing)
{
    Testing::CTestMetadata unlisted;
    unlisted.Add<ICaptureParam>("locked", [] { return new CCaptureParam(); });
    Runtime::CDynamicObjectsDictionary items;
    EXPECT_FALSE(AddSavableMetadataItems(unlisted, items, nullptr, policy));
    EXPECT_FALSE(AddLoadableMetadataItems(unlisted, items, nullptr, nullptr));
    EXPECT_EQ(items.GetCount(), 0);
}

} // namespace
} // namespace Orrin::AppEngine
