/*
 * Holds named thread-safe values under one shared lock and lends them out as cross-thread proxies.
 * The typed add methods go through Add, which builds a value, gives it its info and default, and
 * files it in the dictionary inside a writable or read-only wrapper. CreateObject and DeleteObject
 * try the further factories, then a short-lived proxy factory over the dictionary and the invoker.
 * Copying replays the other set's items through the same add methods, so the copy has its own
 * values and its own lock.
 */
#include "datamodel/objects/mt_shared_metadata.h"

#include "core/containers/iterators.h"
#include "core/system/critical_section.h"
#include "datamodel/objects/named_objects_mt_proxy_factory.h"
#include "datamodel/values/model_objects.h"

namespace Orrin::DataModel::Objects {

namespace {

// The items of a set publish their values with no persistency policy, value
// hooks or model invoker.
const CModelObjectContext& EmptyContext()
{
    // Built on first use and shared by all sets; static so that the returned reference stays
    // valid.
    static const CModelObjectContext context;
    return context;
}

// These overloads give Add one name for the default, which the info interfaces call GetDefault,
// GetDefaultValue or GetDefaultFunction.
double DefaultOf(const IConstParamInfo& info) { return info.GetDefault(); }
const char* DefaultOf(const IConstStringInfo& info) { return info.GetDefaultValue(); }
const Math::IFunction& DefaultOf(const IConstCurveInfo& info) { return info.GetDefaultFunction(); }
const Math::IBinaryFunction& DefaultOf(const IConstSurfaceInfo& info) { return info.GetDefaultFunction(); }
const IDynamicPropertyValue& DefaultOf(const IConstCustomPropertyInfo& info) { return info.GetDefaultValue(); }

// Null tells CopyItem that the object lacks the interface. The cast holds only because the GUID
// asked for belongs to the same I.
template <typename I>
const I* Member(const Runtime::IDynamicObject& object)
{
    return static_cast<const I*>(object.GetConstMember(Runtime::GetInterfaceGUID<I>()));
}

} // namespace

CMTSharedMetadata::CMTSharedMetadata() = default;

CMTSharedMetadata::CMTSharedMetadata(const CMTSharedMetadata& other)
{
    // Held for the whole copy: a change replaces a string or curve and deletes the old one, so an
    // unlocked read could use a deleted value.
    System::CScopedLock lock(other.m_invoker.GetLock());
    if (other.m_aggregate)
        m_aggregate = std::make_unique<CNamedObjectsFactoryAggregate>(*other.m_aggregate);
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(other.m_dictionary.NewNamesIterator());
    for (names->First(); !names->IsEnd(); names->Next())
        if (const Runtime::IDynamicObject* object = other.m_dictionary.Find(names->GetValue()))
            CopyItem(names->GetValue(), *object);
}

// Members go in reverse order, so the dictionary and its values are destroyed before m_invoker,
// whose lock the values point to.
CMTSharedMetadata::~CMTSharedMetadata() = default;

void CMTSharedMetadata::CopyItem(const char* name, const Runtime::IDynamicObject& object)
{
    // The writable kind first: a writable object offers the read-only
    // interface too.
    auto copy = [&](auto* source, auto add) {
        if (!source)
            return false;
        // SetValue clamps a parameter to the copied info: a source still holding 8 after its range
        // was narrowed to 0..5 is copied as 5. The add returns null for a name already taken.
        if (auto* value = (this->*add)(name, source->GetInfo()))
            value->SetValue(source->GetValue());
        // True even when the name was refused: the kind matched, and going on would try the
        // read-only add for the same item.
        return true;
    };
    copy(Member<ICaptureParam>(object), &CMTSharedMetadata::AddParam) ||
        copy(Member<IConstCaptureParam>(object), &CMTSharedMetadata::AddConstParam) ||
        copy(Member<ICaptureString>(object), &CMTSharedMetadata::AddString) ||
        copy(Member<IConstCaptureString>(object), &CMTSharedMetadata::AddConstString) ||
        copy(Member<ICaptureCurve>(object), &CMTSharedMetadata::AddCurve) ||
        copy(Member<IConstCaptureCurve>(object), &CMTSharedMetadata::AddConstCurve) ||
        copy(Member<ICaptureSurface>(object), &CMTSharedMetadata::AddSurface) ||
        copy(Member<IConstCaptureSurface>(object), &CMTSharedMetadata::AddConstSurface) ||
        copy(Member<ICaptureCustomProperty>(object), &CMTSharedMetadata::AddCustomProperty) ||
        copy(Member<IConstCaptureCustomProperty>(object), &CMTSharedMetadata::AddConstCustomProperty);
}

template <typename CValue, typename IInfo, typename Publish>
CValue* CMTSharedMetadata::Add(const char* name, const IInfo& info, Publish publish)
{
    auto* value = new CValue(&m_invoker.GetLock());
    // The info must come before the value: a new parameter has the range 0..0, so a default of 5
    // in a range 1..10 would be clamped to 0 if set first.
    value->GetWritableInfo().CopyFrom(info);
    value->SetValue(DefaultOf(info));
    // A refused wrapper is deleted with the value it owns.
    if (!m_dictionary.Add(name, publish(*value), true))
        return nullptr;
    // Borrowed by the caller; the wrapper in the dictionary owns it.
    return value;
}

CMTCaptureParam* CMTSharedMetadata::AddParam(const char* name, const IConstParamInfo& info)
{
    return Add<CMTCaptureParam>(name, info, [](CMTCaptureParam& value) { return MakeParamObject(EmptyContext(), value, true); });
}

// Read-only applies to the published item; the returned object is the same writable type, which
// lets its creator and CopyItem still set it.
CMTCaptureParam* CMTSharedMetadata::AddConstParam(const char* name, const IConstParamInfo& info)
{
    return Add<CMTCaptureParam>(name, info, [](CMTCaptureParam& value) { return MakeConstParamObject(EmptyContext(), value, true); });
}

CMTCaptureString* CMTSharedMetadata::AddString(const char* name, const IConstStringInfo& info)
{
    return Add<CMTCaptureString>(name, info, [](CMTCaptureString& value) { return MakeStringObject(EmptyContext(), value, true); });
}

CMTCaptureString* CMTSharedMetadata::AddConstString(const char* name, const IConstStringInfo& info)
{
    return Add<CMTCaptureString>(name, info, [](CMTCaptureString& value) { return MakeConstStringObject(EmptyContext(), value, true); });
}

CMTCaptureCurve* CMTSharedMetadata::AddCurve(const char* name, const IConstCurveInfo& info)
{
    return Add<CMTCaptureCurve>(name, info, [](CMTCaptureCurve& value) { return MakeCurveObject(EmptyContext(), value, true); });
}

CMTCaptureCurve* CMTSharedMetadata::AddConstCurve(const char* name, const IConstCurveInfo& info)
{
    return Add<CMTCaptureCurve>(name, info, [](CMTCaptureCurve& value) { return MakeConstCurveObject(EmptyContext(), value, true); });
}

CMTCaptureSurface* CMTSharedMetadata::AddSurface(const char* name, const IConstSurfaceInfo& info)
{
    return Add<CMTCaptureSurface>(name, info, [](CMTCaptureSurface& value) { return MakeSurfaceObject(EmptyContext(), value, true); });
}

CMTCaptureSurface* CMTSharedMetadata::AddConstSurface(const char* name, const IConstSurfaceInfo& info)
{
    return Add<CMTCaptureSurface>(name, info, [](CMTCaptureSurface& value) { return MakeConstSurfaceObject(EmptyContext(), value, true); });
}

CMTCaptureCustomProperty* CMTSharedMetadata::AddCustomProperty(const char* name, const IConstCustomPropertyInfo& info)
{
    return Add<CMTCaptureCustomProperty>(name, info, [](CMTCaptureCustomProperty& value) { return MakeCustomPropertyObject(EmptyContext(), value, true); });
}

CMTCaptureCustomProperty* CMTSharedMetadata::AddConstCustomProperty(const char* name, const IConstCustomPropertyInfo& info)
{
    return Add<CMTCaptureCustomProperty>(name, info, [](CMTCaptureCustomProperty& value) { return MakeConstCustomPropertyObject(EmptyContext(), value, true); });
}

void CMTSharedMetadata::AddFactory(const Runtime::IClonableNamedObjectsFactory& factory)
{
    // Made on first use; the other methods read a null aggregate as no further factories.
    if (!m_aggregate)
        m_aggregate = std::make_unique<CNamedObjectsFactoryAggregate>();
    m_aggregate->AddFactory(factory.Clone());
}

void* CMTSharedMetadata::CreateObject(const char* name, const char* interfaceGUID,
                                      System::IThreadInvoker* context) const
{
    // A name served by a further factory hides the set's own value of that name.
    if (m_aggregate)
        if (void* object = m_aggregate->CreateObject(name, interfaceGUID, context))
            return object;
    return CNamedObjectsMTProxyFactory(&m_dictionary, &m_invoker).CreateObject(name, interfaceGUID, context);
}

bool CMTSharedMetadata::DeleteObject(void* object, const char* interfaceGUID) const
{
    if (m_aggregate && m_aggregate->DeleteObject(object, interfaceGUID))
        return true;
    // A different temporary from the one that made the proxy, so deletion cannot rely on anything
    // kept in the factory object.
    return CNamedObjectsMTProxyFactory(&m_dictionary, &m_invoker).DeleteObject(object, interfaceGUID);
}

Containers::IConstValueIterator<const char*>* CMTSharedMetadata::CreateNamesIterator() const
{
    Containers::IConstValueIterator<const char*>* own = m_dictionary.NewNamesIterator();
    Containers::IConstValueIterator<const char*>* further = m_aggregate ? m_aggregate->CreateNamesIterator() : nullptr;
    // Own names are listed first, although CreateObject asks the further factories first.
    if (own && further)
        return new Containers::TConstValueIteratorMux<const char*>(own, further);
    return own ? own : further;
}

Runtime::IClonableNamedObjectsFactory* CMTSharedMetadata::Clone() const
{
    return new CMTSharedMetadata(*this);
}

} // namespace Orrin::DataModel::Objects
