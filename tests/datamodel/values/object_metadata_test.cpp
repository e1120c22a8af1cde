/*
 * Checks how metadata travels beside an object's value: "gain" is written as "gain.meta" followed
 * by "gain" and read back in that order, with a persistency policy deciding what is left out.
 * SParam supplies a published parameter with chosen metadata items, and the item helpers borrow
 * single items through its info and give them back. CRecordingStream logs calls, so that tests can
 * compare their order. Further tests cover missing metadata, objects that cannot be written or
 * read, priorities within a group, type GUIDs, resets and single flags.
 */
#include "datamodel/values/object_metadata.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/containers/named_attributes.h"
#include "core/serialization/empty_data_object.h"
#include "core/serialization/mem_data_object.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/common_properties.h"
#include "datamodel/objects/mt_shared_metadata.h"
#include "datamodel/objects/objects_group.h"
#include "datamodel/values/model_objects.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"

namespace Orrin::DataModel {
namespace {

using Objects::CMTSharedMetadata;
using Runtime::CDynamicObject;
using Serialization::CMemDataObject;

// A memory data object that logs the names of its own top-level writes and
// reads, in call order.
class CRecordingStream : public CMemDataObject
{
public:
    using CMemDataObject::CMemDataObject;

    // The name is logged before the base class does the work, so a call that fails is recorded
    // too. The same holds for the other overrides.
    bool WriteDouble(const char* name, const double& value) override
    {
        log.push_back(std::string("write ") + name);
        return CMemDataObject::WriteDouble(name, value);
    }
    bool WriteObject(const char* name, const Serialization::ISerialize& object) override
    {
        log.push_back(std::string("write ") + name);
        return CMemDataObject::WriteObject(name, object);
    }
    bool ReadDouble(const char* name, double& value) const override
    {
        log.push_back(std::string("read ") + name);
        return CMemDataObject::ReadDouble(name, value);
    }
    bool ReadObject(const char* name, Serialization::IDeSerialize& object) const override
    {
        log.push_back(std::string("read ") + name);
        return CMemDataObject::ReadObject(name, object);
    }

    // Mutable because the read overrides are const and still have to log.
    mutable std::vector<std::string> log;
};

// Checks a nested object with a function.
template <typename F>
class TInspect : public Serialization::IDeSerialize
{
public:
    // The check is copied in, so a lambda has to capture by reference for its findings to reach
    // the test.
    explicit TInspect(F check) : m_check(check) {}
    // Returns true whatever the check finds. If the nested object is missing, the check may never
    // run, so a caller needs a flag of its own to notice that.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        m_check(stream);
        return true;
    }

private:
    F m_check;
};

Containers::CNamedAttributes Context(const char* applicativeContext)
{
    Containers::CNamedAttributes context;
    context.SetValue("ApplicativeContext", applicativeContext);
    return context;
}

const IDataModelPersistencyPolicy* Policy() { return CDataModelPersistencyPolicy::GetInstance(); }

// Items of a metadata set reached through the info that holds a clone of it.
double ParamItem(const IConstObjectInfo& info, const char* name)
{
    // An item obtained here has to go back to the same factory. It is dereferenced without a null
    // test, so the name must exist; the number is copied out before the release.
    auto* item = Runtime::CreateNamedObject<IConstCaptureParam>(*info.GetObjectsFactory(), name);
    const double value = item->GetValue();
    Runtime::ReleaseNamedObject(*info.GetObjectsFactory(), item);
    return value;
}

// Changes the item held in the metadata set, not a private copy: a later request for the same name
// sees the new value. A failed assertion leaves only this helper, not the test.
void SetParamItem(const IConstObjectInfo& info, const char* name, double value)
{
    auto* item = Runtime::CreateNamedObject<ICaptureParam>(*info.GetObjectsFactory(), name);
    ASSERT_NE(item, nullptr) << name;
    item->SetValue(value);
    Runtime::ReleaseNamedObject(*info.GetObjectsFactory(), item);
}

std::string StringItem(const IConstObjectInfo& info, const char* name)
{
    auto* item = Runtime::CreateNamedObject<IConstCaptureString>(*info.GetObjectsFactory(), name);
    // The text is copied before the release, because the item's pointer may not outlive the item.
    // A null text reads as an empty string.
    std::string value = item->GetValue() ? item->GetValue() : "";
    Runtime::ReleaseNamedObject(*info.GetObjectsFactory(), item);
    return value;
}

void SetStringItem(const IConstObjectInfo& info, const char* name, const char* value)
{
    auto* item = Runtime::CreateNamedObject<ICaptureString>(*info.GetObjectsFactory(), name);
    ASSERT_NE(item, nullptr) << name;
    item->SetValue(value);
    Runtime::ReleaseNamedObject(*info.GetObjectsFactory(), item);
}

// A parameter published as a writable model object, with the metadata that
// `fill` puts into its info.
template <typename Fill>
struct SParam
{
    explicit SParam(Fill fill, double defaultValue = 0.5)
    {
        // This set ends with the constructor while the info keeps its clone, so later changes have
        // to go through Info().
        CMTSharedMetadata metadata;
        fill(metadata);
        param.GetWritableInfo().SetMax(10.0);
        param.GetWritableInfo().SetDefault(defaultValue);
        param.GetWritableInfo().SetObjectsFactory(&metadata);
        // Built last, once range, default and metadata are in the info.
        object.reset(MakeParamObject(CModelObjectContext(), param, false));
    }
    const IConstObjectInfo& Info() const { return param.GetObjectInfo(); }

    // Declared before object, so that the published object, which works on this parameter, is
    // destroyed first.
    Objects::CCaptureParam param;
    std::unique_ptr<CDynamicObject> object;
};

void AddPriority(CMTSharedMetadata& metadata, double priority)
{
    // The priority is given as the item's value, in a range from 0 to 10. Being constant, the item
    // does not cause a metadata object to be written, which keeps the logs of the priority test
    // down to the values.
    metadata.AddConstParam("persistence_priority", Objects::CParamInfo(2, "Priority", "", "", nullptr, 0, 10, priority));
}

TEST(ObjectMetadata, TheMetadataObjectComesBeforeTheValueAndIsReadFirst)
{
    // At least one writable item is needed, or no "gain.meta" would be written.
    SParam gain([](CMTSharedMetadata& m) { Objects::AddLockContextProperty(m, "Preset"); });
    gain.param.SetValue(2.0);
    CRecordingStream stream;
    EXPECT_TRUE(SerializeModelObject(stream, "gain", *gain.object, Policy()));
    EXPECT_EQ(stream.log, (std::vector<std::string>{"write gain.meta", "write gain"}));

    stream.log.clear();
    // Value and item are both moved away from the stored state: a skipped read would leave 0.0 and
    // "Undo" behind.
    gain.param.SetValue(0.0);
    SetStringItem(gain.Info(), "lock_context", "Undo");
    EXPECT_TRUE(DeSerializeModelObject(stream, "gain", *gain.object, Policy()));
    EXPECT_EQ(stream.log, (std::vector<std::string>{"read gain.meta", "read gain"}));
    EXPECT_EQ(gain.param.GetValue(), 2.0);
    EXPECT_EQ(StringItem(gain.Info(), "lock_context"), "Preset");
}

TEST(ObjectMetadata, OnlyReadOnlyItemsWriteNoMetadataObject)
{
    SParam gain([](CMTSharedMetadata& m) {
        Objects::AddConstLockedProperty(m);
        Objects::AddPersistentProperty(m, true);
        Objects::AddPersistenceContextProperty(m, "-Undo");
    });
    CRecordingStream stream;
    EXPECT_TRUE(SerializeModelObject(stream, "gain", *gain.object, Policy()));
    // The value alone is written, because none of the three items can change and so there is
    // nothing to store for them.
    EXPECT_EQ(stream.log, (std::vector<std::string>{"write gain"}));
}

TEST(ObjectMetadata, APresetLeavesOutAWritableLockButKeepsItsContext)
{
    SParam gain([](CMTSharedMetadata& m) {
        Objects::AddLockedProperty(m, false);
        Objects::AddLockContextProperty(m, "Preset");
    });
    struct SRow
    {
        const char* context;
        bool lockedWritten;
    };
    // The same object is written under both contexts. The lock goes into the data for "Undo" but
    // not for "Preset", while lock_context is written in both cases.
    for (const SRow row : {SRow{"Preset", false}, SRow{"Undo", true}})
    {
        SCOPED_TRACE(row.context);
        // Kept in a named variable because the stream receives its address, so it has to outlive
        // the stream.
        const Containers::CNamedAttributes context = Context(row.context);
        CMemDataObject stream(&context);
        EXPECT_TRUE(SerializeModelObject(stream, "gain", *gain.object, Policy()));
        bool inspected = false;
        auto check = [&](const Serialization::IReadDataStream& meta) {
            inspected = true;
            double locked = -1.0;
            char* text = nullptr;
            // The return value tells whether the entry exists; the number read is not compared.
            EXPECT_EQ(meta.ReadDouble("locked", locked), row.lockedWritten);
            // The assertion leaves the check before a null text could be compared. A text that was
            // read belongs to the caller and is freed with delete[].
            ASSERT_TRUE(meta.ReadString("lock_context", text));
            EXPECT_STREQ(text, "Preset");
            delete[] text;
        };
        TInspect<decltype(check)> inspect(check);
        stream.ReadObject("gain.meta", inspect);
        // The result of ReadObject is not looked at, so this flag is what shows that "gain.meta"
        // exists and was checked.
        EXPECT_TRUE(inspected);
    }
}

TEST(ObjectMetadata, ANonPersistentObjectKeepsItsWritableMetadataButNotItsValue)
{
    SParam gain([](CMTSharedMetadata& m) {
        Objects::AddPersistentProperty(m, false);
        Objects::AddLockContextProperty(m, "Preset");
    });
    gain.param.SetValue(2.0);
    CRecordingStream stream;
    EXPECT_TRUE(SerializeModelObject(stream, "gain", *gain.object, Policy()));
    // The value is held back by the persistent item of 0, the writable context is not.
    EXPECT_EQ(stream.log, (std::vector<std::string>{"write gain.meta"}));

    // A value that is there anyway is not read.
    stream.CMemDataObject::WriteDouble("gain", 7.0);
    SetStringItem(gain.Info(), "lock_context", "Undo");
    stream.log.clear();
    // Skipping the value counts as success. The parameter keeps 2.0 instead of taking the 7.0 in
    // the stream, and the log shows that the value was not even asked for.
    EXPECT_TRUE(DeSerializeModelObject(stream, "gain", *gain.object, Policy()));
    EXPECT_EQ(stream.log, (std::vector<std::string>{"read gain.meta"}));
    EXPECT_EQ(StringItem(gain.Info(), "lock_context"), "Preset");
    EXPECT_EQ(gain.param.GetValue(), 2.0);
}

TEST(ObjectMetadata, MissingMetadataResetsItemsInCompleteDataOnly)
{
    SParam gain([](CMTSharedMetadata& m) {
        Objects::AddLockedProperty(m, false);
        Objects::AddLockContextProperty(m, "Preset");
    });
    // Moves both items off their defaults, which are 0 and "Preset", so that a reset can be told
    // from no change.
    auto change = [&] {
        SetParamItem(gain.Info(), "locked", 1.0);
        SetStringItem(gain.Info(), "lock_context", "Undo");
    };

    change();
    // Neither stream holds "gain.meta"; they differ in whether they call themselves partial. The
    // partial read goes first, as it leaves the changed items in place for the complete one.
    const Serialization::CEmptyDataObject partial(true);
    EXPECT_TRUE(DeSerializeObjectMetadata(partial, "gain", &gain.Info(), nullptr));
    EXPECT_EQ(ParamItem(gain.Info(), "locked"), 1.0);
    EXPECT_EQ(StringItem(gain.Info(), "lock_context"), "Undo");

    const CMemDataObject complete;
    // Returns true although the metadata is missing: here the reset to defaults is a normal
    // outcome, not a failure.
    EXPECT_TRUE(DeSerializeObjectMetadata(complete, "gain", &gain.Info(), nullptr));
    EXPECT_EQ(ParamItem(gain.Info(), "locked"), 0.0);
    EXPECT_EQ(StringItem(gain.Info(), "lock_context"), "Preset");
}

TEST(ObjectMetadata, ObjectsWithoutWriterOrReaderFail)
{
    CDynamicObject empty;
    CMemDataObject stream;
    EXPECT_FALSE(SerializeModelObject(stream, "x", empty, nullptr));
    EXPECT_FALSE(DeSerializeModelObject(stream, "x", empty, nullptr));

    Objects::CCaptureParam param;
    const std::unique_ptr<CDynamicObject> readOnly(MakeConstParamObject(CModelObjectContext(), param, false));
    EXPECT_TRUE(SerializeModelObject(stream, "x", *readOnly, nullptr));
    // The data for "x" was written just before, so the failure comes from the object, which offers
    // a writer but no reader.
    EXPECT_FALSE(DeSerializeModelObject(stream, "x", *readOnly, nullptr));
    EXPECT_EQ(GetObjectTypeInfo(empty), nullptr);
}

TEST(ObjectMetadata, PriorityMembersAreReadFirstInDictionaryOrder)
{
    auto none = [](CMTSharedMetadata&) {};
    SParam a(none);
    // b and c have priorities above zero, d has 0 and a has no such item. The last two count alike
    // and are read after the others.
    SParam b([](CMTSharedMetadata& m) { AddPriority(m, 2.0); });
    SParam c([](CMTSharedMetadata& m) { AddPriority(m, 1.0); });
    SParam d([](CMTSharedMetadata& m) { AddPriority(m, 0.0); });
    Runtime::CDynamicObjectsDictionary members;
    // The dictionary is declared after the SParams and is destroyed before the objects it points
    // to, which stay owned by them.
    members.Add("a", a.object.get(), false);
    members.Add("b", b.object.get(), false);
    members.Add("c", c.object.get(), false);
    members.Add("d", d.object.get(), false);

    CRecordingStream stream;
    EXPECT_TRUE(SerializeObjectsGroupContent(stream, members, nullptr));
    // Only the order of reading is tested, so the writes are dropped.
    stream.log.clear();
    EXPECT_TRUE(DeSerializeObjectsGroupContent(stream, members, nullptr));

    std::vector<std::string> dictionaryOrder;
    // The order within the dictionary is taken from its own iterator, so the test does not depend
    // on how the names are arranged.
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(members.NewNamesIterator());
    for (names->First(); !names->IsEnd(); names->Next())
        dictionaryOrder.push_back(std::string("read ") + names->GetValue());
    // Filters the dictionary's order down to the given names. If that order were d, c, b, a, the
    // expected reads would be c, b, then d, a: priorities 2 and 1 are not ranked against each
    // other.
    auto inOrder = [&](std::vector<std::string> subset) {
        std::vector<std::string> expected;
        for (const std::string& name : dictionaryOrder)
            if (std::find(subset.begin(), subset.end(), name) != subset.end())
                expected.push_back(name);
        return expected;
    };
    std::vector<std::string> expected = inOrder({"read b", "read c"});
    for (const std::string& rest : inOrder({"read a", "read d"}))
        expected.push_back(rest);
    EXPECT_EQ(stream.log, expected);
}

TEST(ObjectMetadata, TypeInfoNamesTheReadOnlyKind)
{
    Objects::CCaptureParam param;
    Objects::CCaptureString text;
    CObjectsGroup group;
    const CModelObjectContext context;
    const std::unique_ptr<CDynamicObject> paramObject(MakeParamObject(context, param, false));
    const std::unique_ptr<CDynamicObject> textObject(MakeConstStringObject(context, text, false));
    const std::unique_ptr<CDynamicObject> groupObject(MakeObjectsGroupObject(context, group, false));
    // The parameter is published as writable and the string as read-only, yet each reports the
    // GUID of its read-only kind, so the type does not depend on how the object was published.
    EXPECT_STREQ(GetObjectTypeInfo(*paramObject), "{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}");
    EXPECT_STREQ(GetObjectTypeInfo(*textObject), "{30196F3F-B5D5-4571-930A-83D3F0E32D16}");
    EXPECT_STREQ(GetObjectTypeInfo(*groupObject), "{0779F8E6-34E0-4DA5-9307-ECC37BE0FA8A}");
}

TEST(ObjectMetadata, ResettingAGroupOfGroupsReachesEveryLeaf)
{
    const CModelObjectContext context;
    Objects::CCaptureParam param;
    param.GetWritableInfo().SetMax(1.0);
    param.GetWritableInfo().SetDefault(0.25);
    param.SetValue(0.75);
    Objects::CCaptureString text;
    text.GetWritableInfo().SetDefaultValue("initial");
    text.SetValue("changed");
    const std::unique_ptr<CDynamicObject> paramObject(MakeParamObject(context, param, false));
    const std::unique_ptr<CDynamicObject> textObject(MakeStringObject(context, text, false));

    // Each group goes before the objects it holds.
    CObjectsGroup inner;
    const std::unique_ptr<CDynamicObject> innerObject(MakeObjectsGroupObject(context, inner, false));
    CObjectsGroup outer;
    const std::unique_ptr<CDynamicObject> outerObject(MakeObjectsGroupObject(context, outer, false));
    // The groups receive plain pointers, and the unique_ptrs above remain the owners.
    ASSERT_TRUE(inner.AddMember("param", paramObject.get()));
    ASSERT_TRUE(outer.AddMember("inner", innerObject.get()));
    ASSERT_TRUE(outer.AddMember("text", textObject.get()));

    // The text is one level down and the parameter two, through inner, so both values change only
    // if the reset passes on through nested groups.
    EXPECT_TRUE(ResetObjectToDefault(*outerObject));
    EXPECT_EQ(param.GetValue(), 0.25);
    EXPECT_STREQ(text.GetValue(), "initial");

    // Read-only values have nothing to reset.
    const std::unique_ptr<CDynamicObject> readOnly(MakeConstParamObject(context, param, false));
    // The default is still 0.25, so a reset that happened in spite of the false result would show.
    param.SetValue(0.75);
    EXPECT_FALSE(ResetObjectToDefault(*readOnly));
    EXPECT_EQ(param.GetValue(), 0.75);
}

TEST(ObjectMetadata, SingleItemsReadAboveZeroWithTheirDefaults)
{
    auto none = [](CMTSharedMetadata&) {};
    SParam plain(none);
    // Without any items an object is persistent and not read-only, and there is no lock to borrow.
    // A null factory is accepted and gives the same null result.
    EXPECT_TRUE(IsObjectPersistent(plain.Info()));
    EXPECT_FALSE(IsObjectReadOnly(plain.Info()));
    EXPECT_EQ(CreateLockedObject(plain.Info().GetObjectsFactory()), nullptr);
    EXPECT_EQ(CreateLockedObject(nullptr), nullptr);

    SParam flagged([](CMTSharedMetadata& m) {
        Objects::AddPersistentProperty(m, false);
        // The range is 0 to 1 and the value 1, which is above zero and so switches the flag on.
        m.AddConstParam("read_only", Objects::CParamInfo(0, "", "", "", nullptr, 0, 1, 1));
        Objects::AddLockedProperty(m, true);
    });
    EXPECT_FALSE(IsObjectPersistent(flagged.Info()));
    EXPECT_TRUE(IsObjectReadOnly(flagged.Info()));
    // The lock comes as a writable item on loan and has to go back to the factory it came from.
    // Setting it to 0 outlasts the release, as the new request after it shows.
    ICaptureParam* locked = CreateLockedObject(flagged.Info().GetObjectsFactory());
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->GetValue(), 1.0);
    locked->SetValue(0.0);
    Runtime::ReleaseNamedObject(*flagged.Info().GetObjectsFactory(), locked);
    EXPECT_EQ(ParamItem(flagged.Info(), "locked"), 0.0);
}

} // namespace
} // namespace Orrin::DataModel
