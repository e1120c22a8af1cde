// The versioned snapshot of a model's persistent values: parameter values,
// curve and surface functions, string texts, custom property values,
// collection counts and, nested, the states of object groups and of objects'
// metadata. A skin model captures its persistent objects into one and applies
// one back (Capture, Apply); the skin widget keeps one per loaded skin and
// stores it in presets and in the host's project.
//
// Stored form (version 5): "version", then each non-empty list as an object
// holding "<prefix>Count" and one entry object per index ("p0", "p1" ...)
// with "name" and "value":
//   "params" p, "curves" c, "surfaces" s, "strings" s,
//   "collectionCounts" c, "properties" p, "groups" g, "meta" m.
// Curves, surfaces and properties are stored as nullable typed objects;
// groups and meta entries as complete nested states.
//
// Lists are matched by position when read, then sorted by name (stable, byte
// order), so equal names keep their stored order. Functions and property
// values sit in shared holders: copies of a state see the same objects.
//
// A state belongs to one thread (the model's): holder counts are not atomic.
#pragma once

#include <list>

#include "core/containers/named_attributes.h"
#include "core/runtime/dynamic_objects_dictionary.h"
#include "core/serialization/serializable_named_value.h"
#include "core/text/char_string.h"
#include "datamodel/objects/custom_property_init.h"
#include "datamodel/objects/dynamic_property_value.h"
#include "math/function.h"

namespace Orrin::AppEngine {

class CModelState : public Serialization::ISerializable
{
public:
    static constexpr int32_t kVersion = 5;
    // How deep nested group and metadata states are read; a deeper one fails
    // its entry, so a crafted document cannot exhaust the stack.
    static constexpr int kMaxReadNesting = 32;

    using CParam = Serialization::TSerializableNamedValue<double>;
    using CCurve = Serialization::TSerializableNamedTypedPointer<Math::IFunction>;
    using CSurface = Serialization::TSerializableNamedTypedPointer<Math::IBinaryFunction>;
    using CString = Serialization::TSerializableNamedValue<Core::CCharString>;
    using CProperty = Serialization::TSerializableNamedTypedPointer<DataModel::Objects::IDynamicPropertyValue>;
    using CCount = Serialization::TSerializableNamedValue<int32_t>;
    using CNested = Serialization::TSerializableNamedValue<CModelState>;

    // The factory (not owned, null allowed) gives property entries their
    // initialisers.
    explicit CModelState(DataModel::Objects::ICustomPropertyInitFactory* factory = nullptr);
    // Entry by entry: names copied, typed holders shared.
    CModelState(const CModelState& other);
    CModelState& operator=(const CModelState& other);
    ~CModelState() override;

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // Empties every list, the context and both flags; the factory stays.
    void Clear();
    // Returns the previous factory. Property entries, also those of nested
    // states, get initialisers of the new factory (none without one); they
    // are bound to no property info until the next Apply.
    DataModel::Objects::ICustomPropertyInitFactory* SetPropertyValueFactory(
        DataModel::Objects::ICustomPropertyInitFactory* factory);
    DataModel::Objects::ICustomPropertyInitFactory* GetPropertyValueFactory() const { return m_factory; }
    // Fresh initialisers for every property entry, nested states included,
    // and the bound flags cleared: the next Apply binds them to the model it
    // is applied to.
    void ResetPropertyInits();

    // Fills the state from the objects of the dictionary that the persistency
    // policy lets through under the context (null allowed). A partial state
    // leaves objects it has no entry for alone when applied.
    void Capture(const Runtime::IConstDynamicObjectsDictionary& objects, const Containers::IConstNamedAttributes* context,
                 bool partial);
    // Writes the state into the dictionary's objects: collection counts
    // first, then metadata, groups, defaults (full states only) and values.
    // Only the bound flag and the property entries' initialisers change.
    void Apply(const Runtime::IConstDynamicObjectsDictionary& objects) const;

    const std::list<CParam>& GetParams() const { return m_params; }
    const std::list<CCurve>& GetCurves() const { return m_curves; }
    const std::list<CSurface>& GetSurfaces() const { return m_surfaces; }
    const std::list<CString>& GetStrings() const { return m_strings; }
    const std::list<CCount>& GetCollectionCounts() const { return m_collectionCounts; }
    const std::list<CProperty>& GetProperties() const { return m_properties; }
    const std::list<CNested>& GetGroups() const { return m_groups; }
    const std::list<CNested>& GetMeta() const { return m_meta; }
    std::list<CParam>& GetParams() { return m_params; }
    std::list<CCurve>& GetCurves() { return m_curves; }
    std::list<CSurface>& GetSurfaces() { return m_surfaces; }
    std::list<CString>& GetStrings() { return m_strings; }
    std::list<CCount>& GetCollectionCounts() { return m_collectionCounts; }
    std::list<CProperty>& GetProperties() { return m_properties; }
    std::list<CNested>& GetGroups() { return m_groups; }
    std::list<CNested>& GetMeta() { return m_meta; }

    const Containers::CNamedAttributes& GetContext() const { return m_context; }
    bool IsPartial() const { return m_partial; }
    bool IsBound() const { return m_bound; }
    // Sorts every list by name, stably.
    void Sort();

private:
    void CaptureObject(const char* name, Runtime::IDynamicObject& object,
                       const Containers::IConstNamedAttributes* context);
    // The steps of Apply, in their order.
    void ApplyCollectionCounts(const Runtime::IConstDynamicObjectsDictionary& objects) const;
    void ApplyMeta(const Runtime::IConstDynamicObjectsDictionary& objects) const;
    void ApplyGroups(const Runtime::IConstDynamicObjectsDictionary& objects) const;
    void ApplyDefaults(const Runtime::IConstDynamicObjectsDictionary& objects) const;
    void ApplyValues(const Runtime::IConstDynamicObjectsDictionary& objects) const;

    std::list<CParam> m_params;
    std::list<CCurve> m_curves;
    std::list<CSurface> m_surfaces;
    std::list<CString> m_strings;
    // Apply binds the entries' initialisers to the model's property infos.
    mutable std::list<CProperty> m_properties;
    std::list<CCount> m_collectionCounts;
    std::list<CNested> m_groups;
    std::list<CNested> m_meta;
    DataModel::Objects::ICustomPropertyInitFactory* m_factory;
    mutable bool m_bound = false;
    Containers::CNamedAttributes m_context;
    bool m_partial = false;
};

// The element initialiser of property entries read from a stream: a new
// entry gets an initialiser of the factory.
class CPropNameValueInit : public Core::TIArgCommand<CModelState::CProperty&>
{
public:
    explicit CPropNameValueInit(DataModel::Objects::ICustomPropertyInitFactory* factory) : m_factory(factory) {}
    void Execute(CModelState::CProperty& entry) override;

private:
    DataModel::Objects::ICustomPropertyInitFactory* m_factory;
};

// The element initialiser of nested states read from a stream: a new nested
// state gets the factory.
class CModelStateNameValueInit : public Core::TIArgCommand<CModelState::CNested&>
{
public:
    explicit CModelStateNameValueInit(DataModel::Objects::ICustomPropertyInitFactory* factory) : m_factory(factory) {}
    void Execute(CModelState::CNested& entry) override;

private:
    DataModel::Objects::ICustomPropertyInitFactory* m_factory;
};

} // namespace Orrin::AppEngine
