/*
 * Walks a source dictionary and, for each accepted name, builds a cross-thread proxy that suits
 * the object's kind and registers it in the target under a prefixed name. The kind is found by
 * asking the object for one interface after another; the result -1, 0 or 1 travels back to the
 * loop, which turns just the refusals into a failure. Publishing a whole model adds one named
 * object first and then runs the same walk over its exposed objects. Removal compares object
 * addresses before it takes a name out.
 */
#include "skin/skin_model_mt_exposure.h"

#include <memory>
#include <vector>
#include <type_traits>

#include "core/ownership.h"
#include "core/runtime/dynamic_object.h"
#include "core/runtime/type_info.h"
#include "datamodel/objects/capture_object_mt_proxy.h"
#include "datamodel/objects/curve_info.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/objects/named_objects_mt_proxy_factory.h"
#include "datamodel/values/const_action_mt_proxy.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"
#include "datamodel/values/surface_info.h"

namespace Orrin::AppEngine {

namespace {

using namespace DataModel;
using namespace DataModel::Objects;

// Looks up the GUID of the type without const, so const and writable requests for one interface
// reach the same entry. The cast from void adjusts no address: what is stored under the GUID must
// already point to an I.
template <typename I>
I* Member(Runtime::IDynamicObject& object)
{
    const void* member = object.GetConstMember(Runtime::GetInterfaceGUID<std::remove_const_t<I>>());
    return static_cast<I*>(const_cast<void*>(member));
}

// What one registration needs, handed down through the tests. It owns nothing: id points into a
// string that lives for a single pass of the loop, so the context must not be kept.
struct SProxyContext
{
    ISkinModel& target;
    const char* id;
    System::IThreadInvoker* targetInvoker;
    System::IThreadInvoker* sourceInvoker;
    const ISkinModelExposure* filter;
};

// -1 when the object is not of the kind, else whether the registration
// succeeded.
template <typename IWritable, typename IConst, typename CInfo, typename Add>
int TryWritable(Runtime::IDynamicObject& object, const SProxyContext& c, Add add)
{
    IWritable* source = Member<IWritable>(object);
    if (!source)
        return -1;
    auto* proxy = new TCaptureObjectMTProxy<IWritable, IConst, CInfo>(*source, c.targetInvoker, c.sourceInvoker);
    return add(proxy) ? 1 : 0;
}

template <typename IConst, typename CInfo, typename Add>
int TryConst(Runtime::IDynamicObject& object, const SProxyContext& c, Add add)
{
    const IConst* source = Member<const IConst>(object);
    if (!source)
        return -1;
    auto* proxy = new TConstCaptureObjectMTProxy<IConst, CInfo>(*source, c.targetInvoker, c.sourceInvoker);
    return add(proxy) ? 1 : 0;
}

// The first interface the object answers, in this order, decides the proxy.
int AddProxy(Runtime::IDynamicObject& object, const SProxyContext& c)
{
    ISkinModel& t = c.target;
    const char* id = c.id;
    const ISkinModelExposure* f = c.filter;
    // r stays -1 until a test finds its interface; 0 and 1 both end the search, so a refused
    // registration is not tried again as another kind. For an object that answers only the const
    // curve interface, the first three tests give -1, the const curve test gives 1 or 0, and the
    // rest are passed over.
    int r = TryWritable<ICaptureSurface, IConstCaptureSurface, CSurfaceInfo>(
        object, c, [&](ICaptureSurfaceProxy* p) { return t.AddSurface(id, p, f, 1); });
    // A writable test must come before its const one: an object that answers both would otherwise
    // be published read-only.
    if (r < 0)
        r = TryConst<IConstCaptureSurface, CSurfaceInfo>(
            object, c, [&](IConstCaptureSurfaceProxy* p) { return t.AddConstSurface(id, p, f, 1); });
    if (r < 0)
        r = TryWritable<ICaptureCurve, IConstCaptureCurve, CCurveInfo>(
            object, c, [&](ICaptureCurveProxy* p) { return t.AddCurve(id, p, f, 1); });
    if (r < 0)
        r = TryConst<IConstCaptureCurve, CCurveInfo>(
            object, c, [&](IConstCaptureCurveProxy* p) { return t.AddConstCurve(id, p, f, 1); });
    if (r < 0)
        r = TryWritable<ICaptureCustomProperty, IConstCaptureCustomProperty, CCustomPropertyInfo>(
            object, c, [&](ICaptureCustomPropertyProxy* p) { return t.AddProperty(id, p, f, 1); });
    if (r < 0)
        r = TryConst<IConstCaptureCustomProperty, CCustomPropertyInfo>(
            object, c, [&](IConstCaptureCustomPropertyProxy* p) { return t.AddConstProperty(id, p, f, 1); });
    if (r < 0)
        if (IConstAction* action = Member<IConstAction>(object))
            r = t.AddAction(id, static_cast<IConstActionProxy*>(
                                    new CConstActionMTProxy(*action, c.targetInvoker, c.sourceInvoker)),
                            f, 1)
                    ? 1
                    : 0;
    if (r < 0)
        r = TryWritable<ICaptureParam, IConstCaptureParam, CParamInfo>(
            object, c, [&](ICaptureParamProxy* p) { return t.AddParam(id, p, f, 1); });
    if (r < 0)
        r = TryConst<IConstCaptureParam, CParamInfo>(
            object, c, [&](IConstCaptureParamProxy* p) { return t.AddConstParam(id, p, f, 1); });
    if (r < 0)
        r = TryWritable<ICaptureString, IConstCaptureString, CStringInfo>(
            object, c, [&](ICaptureStringProxy* p) { return t.AddString(id, p, f, 1); });
    if (r < 0)
        r = TryConst<IConstCaptureString, CStringInfo>(
            object, c, [&](IConstCaptureStringProxy* p) { return t.AddConstString(id, p, f, 1); });
    return r;
}

} // namespace

Core::CCharString MakePrefixedObjectName(const char* prefix, const char* name)
{
    Core::CCharString id(prefix);
    // The dot follows only a real prefix: "left" and "volume" give "left.volume", while an empty
    // prefix gives "volume" without a leading dot.
    if (prefix && *prefix)
        id.Append(".");
    id.Append(name);
    return id;
}

bool AddObjectsMTProxies(ISkinModel& target, const char* prefix, System::IThreadInvoker* sourceInvoker,
                         const Runtime::IConstDynamicObjectsDictionary& dictionary, const ISkinModelExposure* filter)
{
    System::IThreadInvoker* targetInvoker = target.GetThreadInvoker();
    // Names and objects come from two iterators moved in step, so the pairing relies on both
    // giving the entries in one order.
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(dictionary.NewNamesIterator());
    std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> objects(dictionary.NewIterator());
    if (!names || !objects)
        return true;
    // Registration in the target may not touch the source's dictionary: the
    // two models are different ones.
    bool result = true;
    for (names->First(), objects->First(); !names->IsEnd() && !objects->IsEnd(); names->Next(), objects->Next())
    {
        Core::CCharString id = MakePrefixedObjectName(prefix, names->GetValue());
        if (filter && !filter->Matches(id.GetString()))
            continue;
        Runtime::IDynamicObject& object = objects->GetItem();
        SProxyContext context{target, id.GetString(), targetInvoker, sourceInvoker, filter};
        // Only 0 is a failure; -1 leaves the result alone. The loop goes on either way, so one
        // refusal does not keep later objects out.
        if (AddProxy(object, context) == 0)
            result = false;
    }
    return result;
}

bool ExposeObjectsWithMTProxies(ISkinModel& target, ISkinModel& source, const ISkinModelExposure* filter)
{
    System::IThreadInvoker* sourceInvoker = source.GetThreadInvoker();
    const char* name = source.GetName();
    bool published = true;
    // The filter decides here about the model's own name alone. One that refuses "left" may still
    // accept "left.volume", so the walk below runs whatever happens here.
    if (name && *name && (!filter || filter->Matches(name)))
    {
        auto* object = new Runtime::CDynamicObject(2);
        object->AddMember(new Core::TOwnership<Runtime::INamedObjectsFactory>(
                              new CNamedObjectsMTProxyFactory(source.GetAllObjects(), sourceInvoker), true),
                          Runtime::GetInterfaceGUID<Runtime::INamedObjectsFactory>());
        // Held without ownership, unlike the factory above: the source must outlive its entry in
        // the target.
        object->AddMember(new Core::TOwnership<ISkinModel>(&source, false), Runtime::GetInterfaceGUID<ISkinModel>());
        published = target.GetAllObjects()->Add(name, object, true);
    }
    // Kept in its own variable so that a failed publication does not short-circuit the proxies
    // away.
    const bool proxied = AddObjectsMTProxies(target, name, sourceInvoker, *source.GetExposedObjects(), filter);
    return published && proxied;
}

void RemoveSkinModelObjects(ISkinModel& target, ISkinModel& source)
{
    // Names first: removing from the target may be removing from the source
    // when a caller passes one model twice. Only the source's own objects go:
    // a name the target refused to the source is still another object's.
    std::vector<Core::CCharString> names;
    const Runtime::IConstDynamicObjectsDictionary& objects = *source.GetAllObjects();
    std::unique_ptr<Containers::IConstValueIterator<const char*>> walk(objects.NewNamesIterator());
    std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> items(objects.NewIterator());
    const CAppObjectsDictionary* held = target.GetAllObjects();
    if (walk && items && held != nullptr)
        for (walk->First(), items->First(); !walk->IsEnd() && !items->IsEnd(); walk->Next(), items->Next())
            if (held->Find(walk->GetValue()) == &items->GetItem())
                names.emplace_back(walk->GetValue());
    for (const Core::CCharString& name : names)
        target.RemoveObject(name.GetString());
}

} // namespace Orrin::AppEngine
