// A model object's metadata and how it is saved. The metadata is the
// named-objects factory of the object's info: small named model values
// ("locked", "lock_context", "persistent", ...) asked for by name and
// interface, used, and handed back to the factory at once.
//
// Saving a model object under the name N writes, in this order:
//   "N.meta"  a nested object holding each writable metadata item that the
//             persistency policy lets through, under its own name (preceded
//             by the item's own "<item>.meta" when it has one); absent when
//             no item qualifies, so read-only metadata, which comes from the
//             skin or code that built the object, is never state;
//   N         the object's value, unless the policy refuses the object.
// Reading mirrors it: the metadata first, so that the policy decides on the
// object's value with the metadata just read. A missing "N.meta" resets the
// writable items to their defaults when the data is complete and leaves them
// alone when it is partial.
//
// A null policy lets everything through. Only the result of the first item
// written or read reaches the metadata object's own result; later items'
// failures are not reported.
#pragma once

#include "core/runtime/dynamic_object.h"
#include "core/runtime/dynamic_objects_dictionary.h"
#include "core/serialization/data_stream.h"
#include "core/serialization/value_serializable.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/object_info.h"
#include "datamodel/values/data_model_persistency_policy.h"

namespace Orrin::DataModel {

// Writes the metadata object of the object named `name` whose info is `info`
// (may be null), and answers whether the object's value is to be written. The
// metadata object is written even when the value is then refused.
bool SerializeObjectMetadata(Serialization::IWriteDataStream& stream, const char* name, const IConstObjectInfo* info,
                             const IDataModelPersistencyPolicy* policy);
// Reads the metadata object and answers whether the object's value is to be
// read.
bool DeSerializeObjectMetadata(const Serialization::IReadDataStream& stream, const char* name,
                               const IConstObjectInfo* info, const IDataModelPersistencyPolicy* policy);

// One published model object (its IValueSerialize, IValueDeSerialize and
// IConstObjectInfo members) with its metadata. False for an object without a
// value writer (reader); an object its metadata refuses counts as success.
bool SerializeModelObject(Serialization::IWriteDataStream& stream, const char* name,
                          const Runtime::IDynamicObject& object, const IDataModelPersistencyPolicy* policy);
bool DeSerializeModelObject(const Serialization::IReadDataStream& stream, const char* name,
                            Runtime::IDynamicObject& object, const IDataModelPersistencyPolicy* policy);

// Every member of a group under its member name; the results are combined
// (true for an empty group). Reading takes the members whose
// "persistence_priority" item is above 0 first, then the others, each in the
// dictionary's order.
bool SerializeObjectsGroupContent(Serialization::IWriteDataStream& stream,
                                  const Runtime::IConstDynamicObjectsDictionary& members,
                                  const IDataModelPersistencyPolicy* policy);
bool DeSerializeObjectsGroupContent(const Serialization::IReadDataStream& stream,
                                    Runtime::IDynamicObjectsDictionary& members,
                                    const IDataModelPersistencyPolicy* policy);

// Parameter items read above 0. Without metadata or without the item an
// object is persistent, not read-only and not a reference. A reference stands
// for another object, so a stored value updates the current value in place
// rather than replacing it by a new object.
bool IsObjectPersistent(const IConstObjectInfo& info);
bool IsObjectReadOnly(const IConstObjectInfo& info);
bool IsObjectReference(const IConstObjectInfo& info);

// The writable "locked" item of the metadata, or null (also for null
// metadata). Give it back with Runtime::ReleaseNamedObject on the same
// factory.
ICaptureParam* CreateLockedObject(const Runtime::INamedObjectsFactory* metadata);

// The GUID text of the object's model type: the first of the read-only
// parameter, string, curve, surface, custom property and objects group
// interfaces it answers to (writable values answer to their read-only
// interface too); null for none.
const char* GetObjectTypeInfo(const Runtime::IDynamicObject& object);

// Sets each writable value facet of the object to its info's default; a
// group resets every member, groups within groups included. True when the
// object offered any such facet.
bool ResetObjectToDefault(Runtime::IDynamicObject& object);

// The writer of a metadata object, built for one write by
// SerializeObjectMetadata. It starts on the item the names iterator stands
// on, whose writer it holds.
class CMetaDataValueSerializer : public Serialization::ISerialize
{
public:
    // Takes the item; the factory, the iterator and the policy stay their
    // owners'.
    CMetaDataValueSerializer(const Runtime::INamedObjectsFactory& metadata,
                             Containers::IConstValueIterator<const char*>& names,
                             Serialization::IValueSerializable* firstItem, const IDataModelPersistencyPolicy* policy);
    CMetaDataValueSerializer(const CMetaDataValueSerializer&) = delete;
    CMetaDataValueSerializer& operator=(const CMetaDataValueSerializer&) = delete;
    ~CMetaDataValueSerializer() override;

    // Writes the first item, then every other qualifying one; the result is
    // the first item's. The iterator is used up, so a second call writes
    // nothing and answers true.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;

private:
    const Runtime::INamedObjectsFactory& m_metadata;
    Containers::IConstValueIterator<const char*>& m_names;
    mutable Serialization::IValueSerializable* m_firstItem; // owned, null once written
    const IDataModelPersistencyPolicy* m_policy;
};

// The reader of a metadata object, the mirror of the writer.
class CMetaDataValueDeserializer : public Serialization::IDeSerialize
{
public:
    CMetaDataValueDeserializer(const Runtime::INamedObjectsFactory& metadata,
                               Containers::IConstValueIterator<const char*>& names,
                               Serialization::IValueDeSerialize* firstItem, const IDataModelPersistencyPolicy* policy);
    CMetaDataValueDeserializer(const CMetaDataValueDeserializer&) = delete;
    CMetaDataValueDeserializer& operator=(const CMetaDataValueDeserializer&) = delete;
    ~CMetaDataValueDeserializer() override;

    bool DeSerialize(const Serialization::IReadDataStream& stream) override;
    // Whether DeSerialize ran: the stream held the metadata object.
    bool WasRead() const { return m_read; }

private:
    bool m_read = false;
    const Runtime::INamedObjectsFactory& m_metadata;
    Containers::IConstValueIterator<const char*>& m_names;
    Serialization::IValueDeSerialize* m_firstItem; // owned, null once read
    const IDataModelPersistencyPolicy* m_policy;
};

} // namespace Orrin::DataModel
