/*
 * Tests a named set of parameters and strings that hands out proxies to its items by name and
 * interface GUID. Adding returns a pointer to the item itself, or null when the name is taken;
 * reading goes through a proxy that is created, used and released again. Further factories can be
 * added: they are asked before the set's own items but listed after them, and a clone takes them
 * along with the current values. The final test uses proxies on two threads at once.
 */
#include "datamodel/objects/mt_shared_metadata.h"

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_object_proxy.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"
#include "tests/datamodel/objects/fake_named_objects_factory.h"

namespace Orrin::DataModel::Objects {
namespace {

using Orrin::Testing::CFakeNamedObjectsFactory;
using Orrin::Testing::Drain;
using Orrin::Testing::SFactoryLog;

// The default is passed on unchecked and may lie outside min..max; one test relies on this.
CParamInfo Range(double min, double max, double defaultValue)
{
    return CParamInfo(2, "Value", "", "", nullptr, min, max, defaultValue);
}

// A value of the set, read through a proxy of it.
double ReadParam(const Runtime::INamedObjectsFactory& metadata, const char* name)
{
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // The fallback -999 lies outside the ranges used here, so a failed read cannot pass for a real
    // value.
    auto* item = Runtime::CreateNamedObject<IConstCaptureParam>(metadata, name);
    EXPECT_NE(item, nullptr) << name;
    const double value = item ? item->GetValue() : -999;
    Runtime::ReleaseNamedObject(metadata, item);
    return value;
}

std::string ReadString(const Runtime::INamedObjectsFactory& metadata, const char* name)
{
    auto* item = Runtime::CreateNamedObject<IConstCaptureString>(metadata, name);
    EXPECT_NE(item, nullptr) << name;
    // The text is copied into a std::string before the item is released, since the pointer may not
    // outlive the item. "<null>" keeps a missing text apart from an empty one.
    const std::string value = item && item->GetValue() ? item->GetValue() : "<null>";
    Runtime::ReleaseNamedObject(metadata, item);
    return value;
}

TEST(CMTSharedMetadata, AWriteThroughAProxyChangesTheSetAtOnce)
{
    CMTSharedMetadata metadata;
    CMTCaptureParam* locked = metadata.AddParam("locked", Range(0, 1, 0));
    ASSERT_NE(locked, nullptr);

    void* object = metadata.CreateObject("locked", "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}", nullptr);
    ASSERT_NE(object, nullptr);
    // A cast from void* adjusts nothing, so the pointer is valid only as the interface that the
    // GUID asked for. The same GUID goes back to DeleteObject.
    auto* proxy = static_cast<ICaptureParam*>(object);
    EXPECT_NE(dynamic_cast<ICaptureParamProxy*>(proxy), nullptr);
    proxy->SetValue(1);
    // Checked with nothing run in between: the write has to reach the item before SetValue
    // returns.
    EXPECT_EQ(locked->GetValue(), 1);
    EXPECT_EQ(ReadParam(metadata, "locked"), 1);
    EXPECT_TRUE(metadata.DeleteObject(object, "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}"));

    EXPECT_EQ(metadata.CreateObject("missing", "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}", nullptr), nullptr);
    // A known name is not enough: with a GUID the item does not offer, the result is null, just as
    // for an unknown name.
    EXPECT_EQ(metadata.CreateObject("locked", "{1D41C51D-D802-4836-BFC9-14D33EDE6974}", nullptr), nullptr);
}

TEST(CMTSharedMetadata, AddsStartAtTheClampedDefaultAndATakenNameKeepsTheFirst)
{
    CMTSharedMetadata metadata;
    CMTCaptureParam* value = metadata.AddParam("level", Range(0, 1, 2));
    ASSERT_NE(value, nullptr);
    // The default 2 lies above the range 0..1, so the item starts at 1.
    EXPECT_EQ(value->GetValue(), 1);
    EXPECT_EQ(value->GetInfo().GetMax(), 1);

    // Names are shared by all kinds: neither a read-only parameter nor a string may take "level",
    // and the first item keeps its value and kind.
    EXPECT_EQ(metadata.AddConstParam("level", Range(0, 5, 3)), nullptr);
    EXPECT_EQ(metadata.AddString("level", CStringInfo("Level", "", "text")), nullptr);
    EXPECT_EQ(ReadParam(metadata, "level"), 1);
    auto* first = Runtime::CreateNamedObject<ICaptureParam>(metadata, "level");
    EXPECT_NE(first, nullptr) << "still the writable first item";
    Runtime::ReleaseNamedObject(metadata, first);
}

TEST(CMTSharedMetadata, ACloneHoldsTheCurrentValuesAndIsIndependent)
{
    CMTSharedMetadata source;
    // Current values are made to differ from the defaults (0.7 against 0, 4 against 3, "current"
    // against "default"), so a clone built from the defaults would fail. The pointer from
    // AddConstParam can write, while proxies of that item are read-only.
    source.AddParam("gain", Range(0, 1, 0))->SetValue(0.7);
    source.AddConstParam("fixed", Range(0, 10, 3))->SetValue(4);
    source.AddString("label", CStringInfo("Label", "", "default"))->SetValue("current");
    SFactoryLog log;
    // The factory passed in is a temporary that ends with this statement, so the set must keep a
    // copy of its own.
    source.AddFactory(CFakeNamedObjectsFactory(1, {"extra"}, &log));

    std::unique_ptr<Runtime::IClonableNamedObjectsFactory> clone(source.Clone());
    EXPECT_EQ(ReadParam(*clone, "gain"), 0.7);
    EXPECT_EQ(ReadParam(*clone, "fixed"), 4);
    EXPECT_EQ(ReadString(*clone, "label"), "current");
    // Kinds and infos come along: the read-only item stays read-only.
    EXPECT_EQ(clone->CreateObject("fixed", "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}", nullptr), nullptr);
    auto* fixed = Runtime::CreateNamedObject<IConstCaptureParam>(*clone, "fixed");
    EXPECT_EQ(fixed->GetInfo().GetMax(), 10);
    Runtime::ReleaseNamedObject(*clone, fixed);
    // And so do the further factories.
    auto* extra = clone->CreateObject("extra", Orrin::Testing::kItemGUID, nullptr);
    EXPECT_NE(extra, nullptr);
    clone->DeleteObject(extra, Orrin::Testing::kItemGUID);

    // Writing 0.2 through the clone must leave the source at 0.7, which shows that the two share
    // no items.
    auto* gain = Runtime::CreateNamedObject<ICaptureParam>(*clone, "gain");
    gain->SetValue(0.2);
    Runtime::ReleaseNamedObject(*clone, gain);
    EXPECT_EQ(ReadParam(*clone, "gain"), 0.2);
    EXPECT_EQ(ReadParam(source, "gain"), 0.7);
}

TEST(CMTSharedMetadata, FurtherFactoriesAreAskedFirstAndListedLast)
{
    CMTSharedMetadata further;
    further.AddParam("locked", Range(0, 1, 1));
    further.AddParam("extra", Range(0, 1, 0));

    CMTSharedMetadata metadata;
    metadata.AddParam("locked", Range(0, 1, 0));
    metadata.AddParam("own", Range(0, 1, 0));
    SFactoryLog log;
    // This factory knows no names and just logs what it is asked. Added first, it is asked ahead
    // of `further`.
    metadata.AddFactory(CFakeNamedObjectsFactory(7, {}, &log));
    metadata.AddFactory(further);

    EXPECT_EQ(ReadParam(metadata, "locked"), 1) << "served by the further factory";
    EXPECT_EQ(ReadParam(metadata, "own"), 0);
    // Both reads reach factory 7: it is asked for "locked" before `further` serves it, and for
    // "own" before the set falls back to its own item. Releases take the same way, hence two
    // logged deletes.
    EXPECT_EQ(log.createsAsked, (std::vector<int>{7, 7}));
    EXPECT_EQ(log.deletesAsked.size(), 2u);

    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(metadata.CreateNamesIterator());
    std::vector<std::string> listed = Drain(*names);
    // Must stop here on another size, since the sorts below split the list at index 2.
    ASSERT_EQ(listed.size(), 4u);
    // The halves are sorted apart: the order within one factory is left open, but the set's own
    // names must come first. "locked" appears in both halves because duplicates are not merged.
    std::sort(listed.begin(), listed.begin() + 2);
    std::sort(listed.begin() + 2, listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"locked", "own", "extra", "locked"}));
}

// Proxies of one set used on two threads at once: every command runs on its
// caller's thread under the set's lock, so a reader sees whole values only.
TEST(CMTSharedMetadata, ProxiesOnSeveralThreadsShareTheSetsLock)
{
    CMTSharedMetadata metadata;
    metadata.AddParam("gain", Range(0, 1000, 0));
    metadata.AddString("label", CStringInfo("Label", "", "0"));
    auto write = [&] {
        auto* gain = Runtime::CreateNamedObject<ICaptureParam>(metadata, "gain");
        auto* label = Runtime::CreateNamedObject<ICaptureString>(metadata, "label");
        for (int i = 1; i <= 200; ++i)
        {
            gain->SetValue(i);
            // The text of the temporary string ends with this statement, so the item has to take a
            // copy during the call.
            label->SetValue(std::to_string(i).c_str());
        }
        Runtime::ReleaseNamedObject(metadata, gain);
        Runtime::ReleaseNamedObject(metadata, label);
    };
    std::thread writer(write);
    double last = 0;
    bool ordered = true;
    for (int i = 0; i < 200; ++i)
    {
        const double gain = ReadParam(metadata, "gain");
        const std::string label = ReadString(metadata, "label");
        // The writer counts up, so gain may repeat but not fall, and the label goes from "0" to
        // other non-empty texts. Results are gathered in one flag and checked after the join.
        ordered = ordered && gain >= last && !label.empty();
        last = gain;
    }
    writer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(ReadParam(metadata, "gain"), 200);
    EXPECT_EQ(ReadString(metadata, "label"), "200");
}

} // namespace
} // namespace Orrin::DataModel::Objects
