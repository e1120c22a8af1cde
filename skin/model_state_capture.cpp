// Capturing a model state from a dictionary of model objects and applying it
// back: the part of CModelState that meets live objects.
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/system/work_batch.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/curve_info.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/objects/objects_group.h"
#include "datamodel/values/collection.h"
#include "datamodel/values/data_model_persistency_policy.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"
#include "datamodel/values/surface_info.h"
#include "skin/metadata_item_persistent_proxy.h"
#include "skin/model_state.h"

#include "core/system/work_batch.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::ICaptureCurve;
using DataModel::ICaptureCustomProperty;
using DataModel::ICaptureParam;
using DataModel::ICaptureString;
using DataModel::ICaptureSurface;
using DataModel::ICollection;
using DataModel::IConstObjectInfo;
using DataModel::IObjectsGroup;
using Policy = DataModel::IDataModelPersistencyPolicy;

// These end the names of count and metadata entries: a collection "pages" is stored as
// "pages.count", the metadata of "gain" as "gain.meta". CutSuffix takes them off by length alone,
// so a suffix of another length would no longer fit names already stored.
constexpr const char kCountSuffix[] = ".count";
constexpr const char kMetaSuffix[] = ".meta";

template <typename I>
const I* ConstMember(const Runtime::IDynamicObject& object)
{
    return static_cast<const I*>(object.GetConstMember(Runtime::GetInterfaceGUID<I>()));
}

// The object of that name seen through I, or null.
template <typename I>
I* FindObjectInterface(const Runtime::IConstDynamicObjectsDictionary& objects, const char* name)
{
    Runtime::IDynamicObject* object = objects.Find(name);
    return object ? static_cast<I*>(object->GetMember(Runtime::GetInterfaceGUID<I>())) : nullptr;
}

// The entry name less its suffix; false for a name too short to hold one.
// The suffix itself is not compared: the entry's list says what it is.
bool CutSuffix(const char* entryName, size_t suffixLength, std::string& name)
{
    // "pages.count" has 11 characters; less the 6 of the suffix it gives "pages". A name exactly
    // as long as the suffix gives an empty name and still true.
    const size_t length = std::strlen(entryName);
    if (length < suffixLength)
        return false;
    name.assign(entryName, length - suffixLength);
    return true;
}

// Sets an object back to the default its info names for the kind T. An object that does not offer
// that kind is left alone, so the caller may try every kind on every object.
template <typename T, typename IInfo>
void ResetToDefault(Runtime::IDynamicObject& object)
{
    using I = DataModel::TICaptureObject<T, IInfo>;
    if (auto* value = static_cast<I*>(object.GetMember(Runtime::GetInterfaceGUID<I>())))
        value->SetValue(DataModel::CaptureDetail::TKind<T>::DefaultOf(value->GetInfo()));
}

// Binds a fresh initialiser of the factory to the property's info and runs it
// on the entry's value.
void BindPropertyInit(CModelState::CProperty& entry, ICaptureCustomProperty& property,
                      DataModel::Objects::ICustomPropertyInitFactory& factory)
{
    DataModel::Objects::ICustomPropertyInit* init = factory.CreateInit();
    if (!init)
        return;
    init->Connect(property.GetInfo());
    CModelState::CProperty::CInitCommand* command = init;
    if (command != entry.GetInitCommand())
        entry.SetInitCommand(command);
    command->Execute(entry.GetObject());
}

} // namespace

void CModelState::Capture(const Runtime::IConstDynamicObjectsDictionary& objects,
                          const Containers::IConstNamedAttributes* context, bool partial)
{
    Clear();
    if (context)
        m_context = *context;
    m_partial = partial;

    // Objects and their names come from two iterators walked in step, so the dictionary has to
    // yield both in the same order; otherwise values would be stored under wrong names.
    const std::unique_ptr<Containers::IConstIterator<Runtime::IDynamicObject>> values(objects.NewConstIterator());
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(objects.NewNamesIterator());
    if (values && names)
    {
        for (values->First(), names->First(); !values->IsEnd() && !names->IsEnd(); values->Next(), names->Next())
            if (const auto* collection = ConstMember<ICollection>(values->GetItem()))
                m_collectionCounts.emplace_back((std::string(names->GetValue()) + kCountSuffix).c_str(),
                                                collection->GetCount());
        for (values->First(), names->First(); !values->IsEnd() && !names->IsEnd(); values->Next(), names->Next())
            CaptureObject(names->GetValue(), const_cast<Runtime::IDynamicObject&>(values->GetItem()), context);
    }
    Sort();
    // Each property entry was connected to its info when it was captured, so the next Apply need
    // not bind it; to apply to another model, call ResetPropertyInits first.
    m_bound = m_factory != nullptr;
}

// Tests the object for each kind in turn rather than stopping at the first, so one object may add
// entries to several lists. Values are stored as copies or clones, so the state does not change
// when the model does.
void CModelState::CaptureObject(const char* name, Runtime::IDynamicObject& object,
                                const Containers::IConstNamedAttributes* context)
{
    const Policy* policy = DataModel::CDataModelPersistencyPolicy::GetInstance();

    if (const auto* info = ConstMember<IConstObjectInfo>(object))
        if (const Runtime::INamedObjectsFactory* metadata = info->GetObjectsFactory())
        {
            // The dictionary owns the proxies and dies at the end of this block, so the nested
            // capture has to be finished within it.
            Runtime::CDynamicObjectsDictionary items;
            if (AddSavableMetadataItems(*metadata, items, context, policy))
            {
                m_meta.emplace_back((std::string(name) + kMetaSuffix).c_str(), CModelState(m_factory));
                m_meta.back().GetValue().Capture(items, context, m_partial);
            }
        }

    if (const auto* param = ConstMember<ICaptureParam>(object);
        param && policy->ShouldSaveObject(context, &param->GetObjectInfo()))
        m_params.emplace_back(name, param->GetValue());
    if (const auto* curve = ConstMember<ICaptureCurve>(object);
        curve && policy->ShouldSaveObject(context, &curve->GetObjectInfo()))
        m_curves.emplace_back(name, curve->GetValue().Clone());
    if (const auto* surface = ConstMember<ICaptureSurface>(object);
        surface && policy->ShouldSaveObject(context, &surface->GetObjectInfo()))
        m_surfaces.emplace_back(name, surface->GetValue().Clone());
    if (const auto* text = ConstMember<ICaptureString>(object);
        text && policy->ShouldSaveObject(context, &text->GetObjectInfo()))
        m_strings.emplace_back(name, Core::CCharString(text->GetValue()));
    if (const auto* property = ConstMember<ICaptureCustomProperty>(object);
        property && policy->ShouldSaveObject(context, &property->GetObjectInfo()))
    {
        // Connected while the live property is at hand, which is what lets Capture declare the
        // state bound. Without a factory the entry simply gets no initialiser.
        DataModel::Objects::ICustomPropertyInit* init = m_factory ? m_factory->CreateInit() : nullptr;
        if (init)
            init->Connect(property->GetInfo());
        m_properties.emplace_back(name, property->GetValue().Clone(), init);
    }
    if (const auto* group = ConstMember<IObjectsGroup>(object);
        group && policy->ShouldSaveObject(context, &group->GetObjectInfo()))
    {
        // A group that holds itself, directly or through others, is captured once.
        const DataModel::CObjectsGroupWalk walk(*group, DataModel::CObjectsGroupWalk::kStateCapture);
        // The walk object has to live through the nested Capture, since a group met again further
        // down is recognised by it. A group met again adds no entry.
        if (!walk.IsReentered())
        {
            m_groups.emplace_back(name, CModelState(m_factory));
            m_groups.back().GetValue().Capture(group->GetConstMembers(), context, m_partial);
        }
    }
}

void CModelState::Apply(const Runtime::IConstDynamicObjectsDictionary& objects) const
{
    // One restore is one batch: the collections its counts grow build within
    // one budget, not one each (a preset could ask for millions of items).
    const Core::CWorkBatch batch;
    // Counts go first because the later steps look objects up by name, and items that a collection
    // has yet to create would not be found.
    ApplyCollectionCounts(objects);
    ApplyMeta(objects);
    ApplyGroups(objects);
    if (!m_partial)
        ApplyDefaults(objects);
    // Stored values come last, so they overwrite whatever the defaults and their listeners have
    // left in these objects.
    ApplyValues(objects);
    // Raised only after ApplyValues, which reads the flag to decide whether the property entries
    // still need binding.
    m_bound = m_factory != nullptr;
}

void CModelState::ApplyCollectionCounts(const Runtime::IConstDynamicObjectsDictionary& objects) const
{
    const Policy* policy = DataModel::CDataModelPersistencyPolicy::GetInstance();
    std::vector<const CCount*> entries;
    for (const CCount& entry : m_collectionCounts)
        entries.push_back(&entry);
    // A count set may make new collections appear (items holding collections
    // of their own), so the entries left are walked again after a walk that
    // changed a count. Every entry is set at most once and only a change
    // walks again, so a collection that clamps the count it is given cannot
    // make this run for ever; a walk per change, from the first entry, made
    // thousands of entries quadratic.
    std::vector<bool> set(entries.size(), false);
    std::string name;
    // Take "a.b.count" and "z.count", where "a.b" exists only once z has grown. The first walk
    // passes over "a.b", sets z and notes the change; the second finds "a.b" and sets it; a third
    // comes only if that changed its count. Each further walk needs an entry newly set, so n
    // entries take at most n + 1 walks.
    for (bool changed = true; changed;)
    {
        changed = false;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            if (set[i] || !CutSuffix(entries[i]->GetName(), sizeof kCountSuffix - 1, name))
                continue;
            auto* collection = FindObjectInterface<ICollection>(objects, name.c_str());
            // The same count is set too: it fills what a spent budget left
            // empty, in the collection and in the FOREACHs that follow it.
            const int32_t count = entries[i]->GetValue();
            // Not marked as set, so a later walk looks for the collection again.
            if (!collection)
                continue;
            if (const IConstObjectInfo* countInfo = collection->GetCountInfo();
                countInfo && !policy->ShouldLoadObject(&m_context, countInfo))
                continue;
            // The count reached is compared, not the one asked for: a collection of 4 asked for
            // 100 and stopping at 16 has changed, while one already at 16 has not.
            const int before = collection->GetCount();
            collection->SetCount(count);
            set[i] = true;
            changed = changed || collection->GetCount() != before;
        }
    }
}

void CModelState::ApplyMeta(const Runtime::IConstDynamicObjectsDictionary& objects) const
{
    const Policy* policy = DataModel::CDataModelPersistencyPolicy::GetInstance();
    std::string name;
    for (const CNested& entry : m_meta)
    {
        if (!CutSuffix(entry.GetName(), sizeof kMetaSuffix - 1, name))
            continue;
        const auto* info = FindObjectInterface<IConstObjectInfo>(objects, name.c_str());
        const Runtime::INamedObjectsFactory* metadata = info ? info->GetObjectsFactory() : nullptr;
        if (!metadata)
            continue;
        Runtime::CDynamicObjectsDictionary items;
        // The nested state writes through the proxies, which live until the end of this pass. This
        // state's context chooses the items; inside, the nested state goes by its own context and
        // partial flag.
        if (AddLoadableMetadataItems(*metadata, items, &m_context, policy))
            entry.GetValue().Apply(items);
    }
}

void CModelState::ApplyGroups(const Runtime::IConstDynamicObjectsDictionary& objects) const
{
    const Policy* policy = DataModel::CDataModelPersistencyPolicy::GetInstance();
    for (const CNested& entry : m_groups)
    {
        auto* group = FindObjectInterface<IObjectsGroup>(objects, entry.GetName());
        if (!group || !policy->ShouldLoadObject(&m_context, &group->GetObjectInfo()))
            continue;
        const DataModel::CObjectsGroupWalk walk(*group, DataModel::CObjectsGroupWalk::kStateApply);
        // A group already being applied further up is skipped, which ends the recursion for groups
        // that hold themselves.
        if (!walk.IsReentered())
            entry.GetValue().Apply(group->GetMembers());
    }
}

void CModelState::ApplyDefaults(const Runtime::IConstDynamicObjectsDictionary& objects) const
{
    std::set<std::string> stored;
    auto collect = [&stored](const auto& list) {
        for (const auto& entry : list)
            stored.insert(entry.GetName());
    };
    collect(m_params);
    collect(m_curves);
    collect(m_surfaces);
    collect(m_strings);
    collect(m_properties);
    collect(m_collectionCounts);

    // Collected first: the values' listeners may change the dictionary.
    std::map<std::string, Runtime::IDynamicObject*> rest;
    const std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> values(objects.NewIterator());
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(objects.NewNamesIterator());
    if (!values || !names)
        return;
    // emplace keeps the first object of a repeated name, and the map puts the names in byte order,
    // so defaults are set in an order that does not depend on the dictionary's.
    for (values->First(), names->First(); !values->IsEnd() && !names->IsEnd(); values->Next(), names->Next())
        if (stored.find(names->GetValue()) == stored.end())
            rest.emplace(names->GetValue(), &values->GetItem());

    using namespace DataModel::Objects;
    const Policy* policy = DataModel::CDataModelPersistencyPolicy::GetInstance();
    for (const auto& [name, object] : rest)
    {
        const auto* info = ConstMember<IConstObjectInfo>(*object);
        if (!policy->ShouldLoadObject(&m_context, info))
            continue;
        ResetToDefault<double, IConstParamInfo>(*object);
        ResetToDefault<const Math::IFunction&, IConstCurveInfo>(*object);
        ResetToDefault<const Math::IBinaryFunction&, IConstSurfaceInfo>(*object);
        ResetToDefault<const char*, IConstStringInfo>(*object);
        ResetToDefault<const IDynamicPropertyValue&, IConstCustomPropertyInfo>(*object);
    }
}

void CModelState::ApplyValues(const Runtime::IConstDynamicObjectsDictionary& objects) const
{
    const Policy* policy = DataModel::CDataModelPersistencyPolicy::GetInstance();
    // Asks under the context the state was captured or read with, not one of the caller's: Apply
    // takes none.
    auto allowed = [&](const auto& value) { return policy->ShouldLoadObject(&m_context, &value.GetObjectInfo()); };

    // An entry whose object is gone, is of another kind or is refused is skipped silently. Of two
    // entries with one name, the later in the list is written last and stays.
    for (const CParam& entry : m_params)
        if (auto* param = FindObjectInterface<ICaptureParam>(objects, entry.GetName()); param && allowed(*param))
            param->SetValue(entry.GetValue());
    // Stored functions may be null; such an entry leaves the model's curve as it is.
    for (const CCurve& entry : m_curves)
        if (auto* curve = entry.GetObject() ? FindObjectInterface<ICaptureCurve>(objects, entry.GetName()) : nullptr;
            curve && allowed(*curve))
            curve->SetValue(*entry.GetObject());
    for (const CSurface& entry : m_surfaces)
        if (auto* surface =
                entry.GetObject() ? FindObjectInterface<ICaptureSurface>(objects, entry.GetName()) : nullptr;
            surface && allowed(*surface))
            surface->SetValue(*entry.GetObject());
    for (const CString& entry : m_strings)
        if (auto* text = FindObjectInterface<ICaptureString>(objects, entry.GetName()); text && allowed(*text))
            text->SetValue(entry.GetValue().GetString());
    for (CProperty& entry : m_properties)
    {
        auto* property = FindObjectInterface<ICaptureCustomProperty>(objects, entry.GetName());
        if (!property)
            continue;
        // The flag does not change during the loop, so the first Apply binds every entry it finds
        // a property for; later ones skip this, and the entries stay tied to the first model's
        // infos until ResetPropertyInits.
        if (!m_bound && m_factory)
            BindPropertyInit(entry, *property, *m_factory);
        // The null check follows the binding, so an entry without a value is still given its
        // initialiser.
        if (entry.GetObject() && allowed(*property))
            property->SetValue(*entry.GetObject());
    }
}

} // namespace Orrin::AppEngine
