/*
 * Saves, loads and resets model objects together with the named items of their metadata. Saving a
 * group goes member by member through SerializeModelObject, which writes the metadata object, asks
 * the policy about the value and then writes it. A metadata item can carry metadata of its own, so
 * WriteItem and ReadItem call back into the same metadata functions one level down. The search for
 * the first qualifying item and the writer or reader that follows share one names iterator, so
 * nothing may move it between the two. Items are handed back to the factory that made them, mostly
 * through a scoped holder.
 */
#include "datamodel/values/object_metadata.h"

#include <memory>

#include "core/serialization/empty_data_object.h"
#include "datamodel/objects/curve_info.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/objects/objects_group.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"
#include "datamodel/values/surface_info.h"

namespace Orrin::DataModel {

namespace {

using Containers::IConstNamedAttributes;
using Runtime::INamedObjectsFactory;
using Serialization::IValueDeSerialize;
using Serialization::IValueSerializable;
using Serialization::IValueSerialize;
using CNames = Containers::IConstValueIterator<const char*>;

// Writing and reading both build the key from this suffix. If it changes, metadata stored under
// the old key is no longer found, and a load from complete data then resets the items to their
// defaults.
constexpr const char* kMetadataSuffix = ".meta";

// An object made by a metadata factory, given back to it when the holder goes.
template <typename I>
class TItem
{
public:
    TItem(const INamedObjectsFactory& factory, const char* name)
        : m_factory(factory), m_object(Runtime::CreateNamedObject<I>(factory, name))
    {
    }
    ~TItem() { Runtime::ReleaseNamedObject(m_factory, m_object); }
    // A copy would hand the same object back to the factory twice.
    TItem(const TItem&) = delete;
    TItem& operator=(const TItem&) = delete;

    // May be null: callers either test it or pass it on as an optional info.
    I* Get() const { return m_object; }
    // Moves the duty of giving the object back to the caller. Clearing the pointer keeps the
    // destructor from releasing an object that someone else now holds.
    I* Release()
    {
        I* object = m_object;
        m_object = nullptr;
        return object;
    }

private:
    // Held by reference, so the factory must outlive the holder.
    const INamedObjectsFactory& m_factory;
    I* m_object;
};

// For "gain" the result is "gain.meta". The same rule applies inside a metadata object, where an
// item "locked" with metadata of its own gets "locked.meta" beside it.
Core::CCharString MetadataObjectName(const char* name)
{
    Core::CCharString metadataName(name);
    metadataName.Append(kMetadataSuffix);
    return metadataName;
}

// The info goes to the policy as it is. It can be null when the search in SerializeObjectMetadata
// asks about an item that has no info member.
bool SaveObject(const IDataModelPersistencyPolicy* policy, const IConstNamedAttributes* context,
                const IConstObjectInfo* info)
{
    return !policy || policy->ShouldSaveObject(context, info);
}

bool LoadObject(const IDataModelPersistencyPolicy* policy, const IConstNamedAttributes* context,
                const IConstObjectInfo* info)
{
    return !policy || policy->ShouldLoadObject(context, info);
}

// Rule 1 for writing: the policy lets the item through in this context.
bool SaveItem(const IDataModelPersistencyPolicy* policy, const IConstNamedAttributes* context,
              const INamedObjectsFactory& metadata, const char* name)
{
    return !policy || policy->ShouldSaveMetadataItem(context, metadata, name);
}

// The policy is given the factory and the name rather than the item, so it decides before the item
// is created.
bool LoadItem(const IDataModelPersistencyPolicy* policy, const IConstNamedAttributes* context,
              const INamedObjectsFactory& metadata, const char* name)
{
    return !policy || policy->ShouldLoadMetadataItem(context, metadata, name);
}

// Writes one item: its own metadata, then its value when that metadata lets
// it through. True when nothing was written.
bool WriteItem(Serialization::IWriteDataStream& stream, const INamedObjectsFactory& metadata, const char* name,
               const IValueSerialize& item, const IDataModelPersistencyPolicy* policy)
{
    // Asks the factory for the same name again, this time through the info interface, because the
    // item's own metadata hangs on its info. The nested call recurses for metadata of metadata and
    // ends at an item whose info is null or has no factory.
    const TItem<IConstObjectInfo> info(metadata, name);
    if (!SerializeObjectMetadata(stream, name, info.Get(), policy))
        return true;
    Serialization::CWriteDataStreamAttribute holder(stream, name);
    return item.Serialize(holder);
}

bool ReadItem(const Serialization::IReadDataStream& stream, const INamedObjectsFactory& metadata, const char* name,
              IValueDeSerialize& item, const IDataModelPersistencyPolicy* policy)
{
    // The item's own metadata has to be read before its value, since the policy's decision on the
    // value may depend on it. A refused value keeps what it has and counts as success.
    const TItem<IConstObjectInfo> info(metadata, name);
    if (!DeSerializeObjectMetadata(stream, name, info.Get(), policy))
        return true;
    const Serialization::CReadDataStreamAttribute holder(stream, name);
    return item.DeSerialize(holder);
}

// The value of a parameter item above 0; false without the item.
bool IsParamItemAboveZero(const IConstObjectInfo& info, const char* name)
{
    const Runtime::IClonableNamedObjectsFactory* metadata = info.GetObjectsFactory();
    if (!metadata)
        return false;
    const TItem<IConstCaptureParam> item(*metadata, name);
    // The comparison is strict: 0.5 counts as set, while 0.0, a negative value or a missing item
    // does not.
    return item.Get() && item.Get()->GetValue() > 0.0;
}

// An object without an info has no priority and is read in the second pass.
bool HasPersistencePriority(const Runtime::IDynamicObject& object)
{
    const auto* info =
        static_cast<const IConstObjectInfo*>(object.GetConstMember(Runtime::GetInterfaceGUID<IConstObjectInfo>()));
    return info && IsParamItemAboveZero(*info, "persistence_priority");
}

template <typename I>
I* MemberOf(Runtime::IDynamicObject& object)
{
    return static_cast<I*>(object.GetMember(Runtime::GetInterfaceGUID<I>()));
}

// Sets a writable value facet, if offered, to its info's default.
template <typename I>
bool ResetFacet(Runtime::IDynamicObject& object)
{
    I* value = MemberOf<I>(object);
    if (!value)
        return false;
    using T = decltype(value->GetValue());
    // T is the exact return type of GetValue, reference included, because decltype of a call keeps
    // it. That picks the TKind whose DefaultOf matches what SetValue takes.
    value->SetValue(CaptureDetail::TKind<T>::DefaultOf(value->GetInfo()));
    return true;
}

bool ResetGroup(Runtime::IDynamicObject& object)
{
    auto* group = MemberOf<IObjectsGroup>(object);
    if (!group)
        return false;
    // A group that holds itself, directly or through other groups, is reset
    // once.
    const CObjectsGroupWalk walk(*group, CObjectsGroupWalk::kReset);
    // The walk object stays alive during the member loop below. If group A holds B and B holds A,
    // the inner call for A ends here instead of recursing without end. It still answers true,
    // because the object does offer a group.
    if (walk.IsReentered())
        return true;
    Runtime::IDynamicObjectsDictionary& members = group->GetMembers();
    const std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> iterator(members.NewIterator());
    if (!iterator)
        return true;
    // Member results are not collected: offering a group is enough for the object to count as
    // reset.
    for (iterator->First(); !iterator->IsEnd(); iterator->Next())
        ResetObjectToDefault(iterator->GetItem());
    return true;
}

} // namespace

CMetaDataValueSerializer::CMetaDataValueSerializer(const INamedObjectsFactory& metadata, CNames& names,
                                                   IValueSerializable* firstItem,
                                                   const IDataModelPersistencyPolicy* policy)
    : m_metadata(metadata), m_names(names), m_firstItem(firstItem), m_policy(policy)
{
}

CMetaDataValueSerializer::~CMetaDataValueSerializer()
{
    // Still holds the item when Serialize did not run. After a run the pointer is already null.
    Runtime::ReleaseNamedObject(m_metadata, m_firstItem);
}

bool CMetaDataValueSerializer::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool result = true;
    if (m_firstItem && !m_names.IsEnd())
    {
        // The name comes from the iterator while the writer was created earlier by the search, so
        // the two match only while the iterator stands where the search left it.
        result = WriteItem(stream, m_metadata, m_names.GetValue(), *m_firstItem, m_policy);
        m_names.Next();
    }
    // The first item goes back to its factory before the later ones are created. Nulling the
    // member keeps the destructor and a second call from using it again.
    Runtime::ReleaseNamedObject(m_metadata, m_firstItem);
    m_firstItem = nullptr;

    const IConstNamedAttributes* context = stream.GetContext();
    for (; !m_names.IsEnd(); m_names.Next())
    {
        const char* name = m_names.GetValue();
        if (!SaveItem(m_policy, context, m_metadata, name))
            continue;
        const TItem<IValueSerializable> item(m_metadata, name);
        if (item.Get())
            WriteItem(stream, m_metadata, name, *item.Get(), m_policy);
    }
    return result;
}

CMetaDataValueDeserializer::CMetaDataValueDeserializer(const INamedObjectsFactory& metadata, CNames& names,
                                                       IValueDeSerialize* firstItem,
                                                       const IDataModelPersistencyPolicy* policy)
    : m_metadata(metadata), m_names(names), m_firstItem(firstItem), m_policy(policy)
{
}

CMetaDataValueDeserializer::~CMetaDataValueDeserializer()
{
    Runtime::ReleaseNamedObject(m_metadata, m_firstItem);
}

bool CMetaDataValueDeserializer::DeSerialize(const Serialization::IReadDataStream& stream)
{
    // Set before anything is read, so a metadata object that is present but fails to read still
    // counts as read and does not trigger the reset to defaults in DeSerializeObjectMetadata.
    m_read = true;
    bool result = true;
    if (m_firstItem && !m_names.IsEnd())
    {
        result = ReadItem(stream, m_metadata, m_names.GetValue(), *m_firstItem, m_policy);
        m_names.Next();
    }
    Runtime::ReleaseNamedObject(m_metadata, m_firstItem);
    m_firstItem = nullptr;

    const IConstNamedAttributes* context = stream.GetContext();
    for (; !m_names.IsEnd(); m_names.Next())
    {
        const char* name = m_names.GetValue();
        // An item refused here is not touched at all, so it keeps its current value even when
        // complete data lacks it.
        if (!LoadItem(m_policy, context, m_metadata, name))
            continue;
        const TItem<IValueDeSerialize> item(m_metadata, name);
        if (item.Get())
            ReadItem(stream, m_metadata, name, *item.Get(), m_policy);
    }
    return result;
}

bool SerializeObjectMetadata(Serialization::IWriteDataStream& stream, const char* name, const IConstObjectInfo* info,
                             const IDataModelPersistencyPolicy* policy)
{
    const IConstNamedAttributes* context = stream.GetContext();
    const INamedObjectsFactory* metadata = info ? info->GetObjectsFactory() : nullptr;
    // An object without an info or without metadata is accepted without asking the policy, so a
    // policy can refuse only objects that carry metadata.
    if (!metadata)
        return true;

    // Each call makes its own iterator, so the nested calls for metadata of metadata do not
    // disturb the position of this one.
    if (const std::unique_ptr<CNames> names(metadata->CreateNamesIterator()); names)
    {
        // The first qualifying item: the metadata object is written only when
        // there is one.
        IValueSerializable* first = nullptr;
        // The iterator steps only past names that do not qualify. With names a, b, c and a
        // refused, the loop ends standing on b; the writer then writes b, advances and goes on
        // with c.
        for (names->First(); !names->IsEnd() && !first; )
        {
            const char* itemName = names->GetValue();
            if (SaveItem(policy, context, *metadata, itemName))
            {
                TItem<IValueSerializable> item(*metadata, itemName);
                if (item.Get())
                {
                    // An item whose own value would be refused must not become the first, or a
                    // metadata object could be written without that value in it. A candidate
                    // turned down here is given back when its holder leaves scope.
                    const TItem<IConstObjectInfo> itemInfo(*metadata, itemName);
                    if (SaveObject(policy, context, itemInfo.Get()))
                        first = item.Release();
                }
            }
            if (!first)
                names->Next();
        }
        if (first)
        {
            // Takes over the first item, which Release has detached from its holder, and carries
            // on with the iterator at its present position.
            const CMetaDataValueSerializer writer(*metadata, *names, first, policy);
            stream.WriteObject(MetadataObjectName(name), writer);
        }
    }
    // The answer is the policy's alone and does not tell whether any metadata was written.
    return SaveObject(policy, context, info);
}

bool DeSerializeObjectMetadata(const Serialization::IReadDataStream& stream, const char* name,
                               const IConstObjectInfo* info, const IDataModelPersistencyPolicy* policy)
{
    const IConstNamedAttributes* context = stream.GetContext();
    const INamedObjectsFactory* metadata = info ? info->GetObjectsFactory() : nullptr;
    if (!metadata)
        return true;

    if (const std::unique_ptr<CNames> names(metadata->CreateNamesIterator()); names)
    {
        IValueDeSerialize* first = nullptr;
        // Unlike the search for writing, this one does not ask whether the item's value may be
        // loaded. ReadItem asks that after the item's own metadata has been read.
        for (names->First(); !names->IsEnd() && !first; )
        {
            const char* itemName = names->GetValue();
            if (LoadItem(policy, context, *metadata, itemName))
                first = Runtime::CreateNamedObject<IValueDeSerialize>(*metadata, itemName);
            if (!first)
                names->Next();
        }
        if (first)
        {
            CMetaDataValueDeserializer reader(*metadata, *names, first, policy);
            stream.ReadObject(MetadataObjectName(name), reader);
            // Complete data without the metadata object: every item finds no
            // value and returns to its default.
            if (!reader.WasRead() && !stream.IsPartialData())
            {
                // The reader has not run, so it still holds its first item and the iterator still
                // stands on it; one pass therefore covers that item and those after it. The
                // partial flag is false here, which makes value readers reset instead of leaving
                // values alone. The context is passed on so that the policy judges the items as it
                // would for the real stream.
                const Serialization::CEmptyDataObject empty(stream.IsPartialData(), context);
                reader.DeSerialize(empty);
            }
        }
    }
    // Asked only now, because the items just read or reset may change the policy's answer.
    return LoadObject(policy, context, info);
}

bool SerializeModelObject(Serialization::IWriteDataStream& stream, const char* name,
                          const Runtime::IDynamicObject& object, const IDataModelPersistencyPolicy* policy)
{
    const auto* writer =
        static_cast<const IValueSerialize*>(object.GetConstMember(Runtime::GetInterfaceGUID<IValueSerialize>()));
    // Checked before the metadata is written, so an object without a writer leaves no metadata
    // object behind.
    if (!writer)
        return false;
    const auto* info =
        static_cast<const IConstObjectInfo*>(object.GetConstMember(Runtime::GetInterfaceGUID<IConstObjectInfo>()));
    if (!SerializeObjectMetadata(stream, name, info, policy))
        return true;
    Serialization::CWriteDataStreamAttribute holder(stream, name);
    return writer->Serialize(holder);
}

bool DeSerializeModelObject(const Serialization::IReadDataStream& stream, const char* name,
                            Runtime::IDynamicObject& object, const IDataModelPersistencyPolicy* policy)
{
    auto* reader = MemberOf<IValueDeSerialize>(object);
    if (!reader)
        return false;
    const auto* info =
        static_cast<const IConstObjectInfo*>(object.GetConstMember(Runtime::GetInterfaceGUID<IConstObjectInfo>()));
    if (!DeSerializeObjectMetadata(stream, name, info, policy))
        return true;
    const Serialization::CReadDataStreamAttribute holder(stream, name);
    return reader->DeSerialize(holder);
}

bool SerializeObjectsGroupContent(Serialization::IWriteDataStream& stream,
                                  const Runtime::IConstDynamicObjectsDictionary& members,
                                  const IDataModelPersistencyPolicy* policy)
{
    const std::unique_ptr<Containers::IConstIterator<Runtime::IDynamicObject>> objects(members.NewConstIterator());
    const std::unique_ptr<CNames> names(members.NewNamesIterator());
    if (!objects || !names)
        return true;
    bool result = true;
    // Objects and names come from two iterators advanced in step, which pairs them correctly only
    // while the dictionary yields both in the same order.
    for (objects->First(), names->First(); !objects->IsEnd() && !names->IsEnd(); objects->Next(), names->Next())
        result = SerializeModelObject(stream, names->GetValue(), objects->GetItem(), policy) && result;
    return result;
}

bool DeSerializeObjectsGroupContent(const Serialization::IReadDataStream& stream,
                                    Runtime::IDynamicObjectsDictionary& members,
                                    const IDataModelPersistencyPolicy* policy)
{
    const std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> objects(members.NewIterator());
    const std::unique_ptr<CNames> names(members.NewNamesIterator());
    if (!objects || !names)
        return true;
    bool result = true;
    // Members with a priority first, so that what they set up is in place
    // when the others are read.
    for (const bool priorityPass : {true, false})
        for (objects->First(), names->First(); !objects->IsEnd() && !names->IsEnd(); objects->Next(), names->Next())
        {
            Runtime::IDynamicObject& object = objects->GetItem();
            // Priority only splits the members into two groups; its size does not rank them. With
            // A at 0, B at 1, C without the item and D at 2, the order is B, D, A, C.
            if (HasPersistencePriority(object) == priorityPass)
                result = DeSerializeModelObject(stream, names->GetValue(), object, policy) && result;
        }
    return result;
}

bool IsObjectPersistent(const IConstObjectInfo& info)
{
    const Runtime::IClonableNamedObjectsFactory* metadata = info.GetObjectsFactory();
    if (!metadata)
        return true;
    const TItem<IConstCaptureParam> item(*metadata, "persistent");
    // A missing item means true here, the reverse of IsParamItemAboveZero, so that helper cannot
    // be used for this test.
    return !item.Get() || item.Get()->GetValue() > 0.0;
}

bool IsObjectReadOnly(const IConstObjectInfo& info) { return IsParamItemAboveZero(info, "read_only"); }

bool IsObjectReference(const IConstObjectInfo& info) { return IsParamItemAboveZero(info, "is_reference"); }

ICaptureParam* CreateLockedObject(const INamedObjectsFactory* metadata)
{
    return metadata ? Runtime::CreateNamedObject<ICaptureParam>(*metadata, "locked") : nullptr;
}

const char* GetObjectTypeInfo(const Runtime::IDynamicObject& object)
{
    // The order of the table decides for an object that answers to several of these interfaces:
    // one offering both a parameter and a group is reported as a parameter.
    const Runtime::IRTTypeInfo* const records[] = {
        &Runtime::TTypeInfo<IConstCaptureParam>::Get(),   &Runtime::TTypeInfo<IConstCaptureString>::Get(),
        &Runtime::TTypeInfo<IConstCaptureCurve>::Get(),   &Runtime::TTypeInfo<IConstCaptureSurface>::Get(),
        &Runtime::TTypeInfo<IConstCaptureCustomProperty>::Get(), &Runtime::TTypeInfo<IConstObjectsGroup>::Get(),
    };
    for (const Runtime::IRTTypeInfo* record : records)
        if (object.GetConstMember(record->GetGUID()))
            return record->GetGUID();
    return nullptr;
}

bool ResetObjectToDefault(Runtime::IDynamicObject& object)
{
    bool reset = ResetFacet<ICaptureParam>(object);
    // Each facet is reset before the earlier result is looked at. With the operands swapped, an
    // object offering a parameter and a group would have its parameter reset and its group
    // skipped.
    reset = ResetFacet<ICaptureString>(object) || reset;
    reset = ResetFacet<ICaptureCurve>(object) || reset;
    reset = ResetFacet<ICaptureSurface>(object) || reset;
    reset = ResetFacet<ICaptureCustomProperty>(object) || reset;
    reset = ResetGroup(object) || reset;
    return reset;
}

} // namespace Orrin::DataModel
