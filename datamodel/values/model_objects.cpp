/*
 * Wraps each kind of model object in a dynamic object whose entries are views of that one object
 * plus the helpers made for it. Parameters and strings pass through MakeConstPlain and MakePlain,
 * curves and surfaces through MakeConstTyped and MakeTyped; custom properties, collections, groups
 * and actions are assembled in their own builders. A builder first reserves its entries with
 * CDynamicObject::New and then fills them, so the count passed to New has to agree with the
 * AddMember calls that follow. Exactly one entry carries the caller's owned flag for the wrapped
 * object.
 */
#include "datamodel/values/model_objects.h"

#include "core/serialization/value_serializable.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/values/custom_property_file_loader.h"
#include "datamodel/values/model_value_serializers.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"
#include "datamodel/objects/curve_info.h"
#include "datamodel/values/surface_info.h"

namespace Orrin::DataModel {

namespace {

using Runtime::CDynamicObject;
using Serialization::IValueDeSerialize;
using Serialization::IValueSerializable;
using Serialization::IValueSerialize;

// The entries added by AddConstMembers, and likewise by AddConstGroupMembers: the object, its
// change events, its capture view, its info and its writer. Adding a facet to either helper means
// raising this number, because room is reserved before the helpers run.
constexpr int kConstMembers = 5;
// The five read-only entries, two writable views and two reader entries: 5 + 2 + 2 = 9. It is not
// computed from kConstMembers, so a change there must be repeated here.
constexpr int kWritableMembers = 9;

// The holder is typed by the member's interface, so the pointer it answers
// with is the object seen through that interface.
template <typename Key>
void AddMember(CDynamicObject& object, Key* member, bool owned)
{
    // Callers spell out Key instead of having it deduced: a deduced Key would be the static type
    // of the argument, and the member would be filed under that interface instead of the wanted
    // facet. Conversion to Key* at the call also adjusts the address where the facet is a base at
    // an offset.
    object.AddInterfaceMember<Key>(member, owned);
}

// Chosen only for a pointer to const; a non-const pointer matches the overload above better, since
// it needs no added qualification.
template <typename Key>
void AddMember(CDynamicObject& object, const Key* member, bool owned)
{
    object.AddInterfaceMember<Key>(member, owned);
}

// Fills the entries shared by the read-only and writable forms. A writable value arrives here as
// its read-only base, so it can be found under the read-only kind as well. Only the first entry
// takes the owned flag, since owning the same object through two entries would delete it twice.
template <typename T, typename IInfo>
void AddConstMembers(CDynamicObject& object, TIConstCaptureObject<T, IInfo>& value, bool owned,
                     IValueSerialize* writer)
{
    AddMember<TIConstCaptureObject<T, IInfo>>(object, &value, owned);
    AddMember<Core::IValueChangedEventProvider>(object, &value, false);
    AddMember<Core::IConstCapture>(object, &value, false);
    AddMember<IConstObjectInfo>(object, &value.GetObjectInfo(), false);
    // The caller allocates the writer for this object and gives it up here, so it must not delete
    // it or add it again as owned.
    AddMember<IValueSerialize>(object, writer, true);
}

// Adds the writable views of a value that AddConstMembers has already entered. Neither is owned,
// whatever the caller asked for, because that first entry already settles the ownership.
template <typename T, typename IInfo>
void AddWritableFacets(CDynamicObject& object, TICaptureObject<T, IInfo>& value)
{
    AddMember<TICaptureObject<T, IInfo>>(object, &value, false);
    AddMember<Core::ICapture>(object, &value, false);
}

// Takes over a newly allocated reader and enters it under two interfaces. Both entries point to
// one object, so just one of them may own it.
void AddReader(CDynamicObject& object, IValueSerializable* reader)
{
    AddMember<IValueSerializable>(object, reader, true);
    AddMember<IValueDeSerialize>(object, reader, false);
}

// Serves the kinds written by ModelValueSerializer, with T and IInfo deduced from the object's
// interface. With extraMembers of 2, for example, 5 + 2 = 7 entries are reserved and five are
// filled on return; the caller adds the other two.
template <typename T, typename IInfo>
CDynamicObject* MakeConstPlain(TIConstCaptureObject<T, IInfo>& value, bool owned, int extraMembers)
{
    auto* object = CDynamicObject::New(kConstMembers + extraMembers);
    AddConstMembers<T, IInfo>(*object, value, owned, new ModelValueSerializer<T, IInfo>(value));
    return object;
}

// Writable form of MakeConstPlain. The shared entries go in first, which keeps the owning entry at
// the front; the writable views and the reader follow and bring the total to nine.
template <typename T, typename IInfo>
CDynamicObject* MakePlain(TICaptureObject<T, IInfo>& value, bool owned, int extraMembers)
{
    auto* object = CDynamicObject::New(kWritableMembers + extraMembers);
    AddConstMembers<T, IInfo>(*object, value, owned, new ModelValueSerializer<T, IInfo>(value));
    AddWritableFacets<T, IInfo>(*object, value);
    AddReader(*object, new ModelValueDeSerializer<T, IInfo>(value));
    return object;
}

// Serves values handed out as const TValue&. The object's interface is instantiated with the
// reference type, but the writer with the bare TValue, so the two argument lists differ on
// purpose.
template <typename TValue, typename IInfo>
CDynamicObject* MakeConstTyped(TIConstCaptureObject<const TValue&, IInfo>& value, bool owned, int extraMembers)
{
    auto* object = CDynamicObject::New(kConstMembers + extraMembers);
    AddConstMembers<const TValue&, IInfo>(*object, value, owned,
                                          new ModelTypedValueSerializer<TValue, IInfo>(value));
    return object;
}

// Follows the steps of MakePlain with the typed writer and reader in place of the plain ones, and
// fills the same nine entries.
template <typename TValue, typename IInfo>
CDynamicObject* MakeTyped(TICaptureObject<const TValue&, IInfo>& value, bool owned, int extraMembers)
{
    auto* object = CDynamicObject::New(kWritableMembers + extraMembers);
    AddConstMembers<const TValue&, IInfo>(*object, value, owned,
                                          new ModelTypedValueSerializer<TValue, IInfo>(value));
    AddWritableFacets<const TValue&, IInfo>(*object, value);
    AddReader(*object, new ModelTypedValueDeSerializer<TValue, IInfo>(value));
    return object;
}

// Group counterpart of AddConstMembers. It creates the writer itself because that writer also
// needs the policy. The writer keeps the policy pointer and uses it at each save, so a policy that
// is not null must outlive the dynamic object.
void AddConstGroupMembers(CDynamicObject& object, IConstObjectsGroup& group, bool owned,
                          const IDataModelPersistencyPolicy* policy)
{
    AddMember<IConstObjectsGroup>(object, &group, owned);
    AddMember<Core::IValueChangedEventProvider>(object, &group, false);
    AddMember<Core::IConstCapture>(object, &group, false);
    AddMember<IConstObjectInfo>(object, &group.GetObjectInfo(), false);
    AddMember<IValueSerialize>(object, new CObjectsGroupContentValueSerializer(group, policy), true);
}

// Gives null when the context has no factory. Call it once for each consumer:
// CCustomPropertyDeSerializer deletes the hook it was given, so a hook shared with the file loader
// would disappear together with the reader.
Objects::ICustomPropertyInit* CreateValueHook(const CModelObjectContext& context)
{
    Objects::ICustomPropertyInitFactory* factory = context.GetValueHookFactory();
    return factory ? factory->CreateInit() : nullptr;
}

} // namespace

// The context is left unnamed because a parameter needs no policy, hook or invoker; the argument
// keeps the signature in line with the builders that do.
CDynamicObject* MakeConstParamObject(const CModelObjectContext&, IConstCaptureParam& object, bool owned,
                                     int extraMembers)
{
    return MakeConstPlain(object, owned, extraMembers);
}

// Dereferencing the pointer selects the reference form above, so the call does not come back here.
// For a null object nothing is allocated and the owned flag has no effect. The other pointer forms
// below work the same way.
Runtime::IDynamicObject* MakeConstParamObject(const CModelObjectContext& context, IConstCaptureParam* object,
                                              bool owned, int extraMembers)
{
    return object ? MakeConstParamObject(context, *object, owned, extraMembers) : nullptr;
}

CDynamicObject* MakeParamObject(const CModelObjectContext&, ICaptureParam& object, bool owned, int extraMembers)
{
    return MakePlain(object, owned, extraMembers);
}

Runtime::IDynamicObject* MakeParamObject(const CModelObjectContext& context, ICaptureParam* object, bool owned,
                                         int extraMembers)
{
    return object ? MakeParamObject(context, *object, owned, extraMembers) : nullptr;
}

// Strings share the template used for parameters; only the deduced value type and info interface
// differ.
CDynamicObject* MakeConstStringObject(const CModelObjectContext&, IConstCaptureString& object, bool owned,
                                      int extraMembers)
{
    return MakeConstPlain(object, owned, extraMembers);
}

Runtime::IDynamicObject* MakeConstStringObject(const CModelObjectContext& context, IConstCaptureString* object,
                                               bool owned, int extraMembers)
{
    return object ? MakeConstStringObject(context, *object, owned, extraMembers) : nullptr;
}

CDynamicObject* MakeStringObject(const CModelObjectContext&, ICaptureString& object, bool owned, int extraMembers)
{
    return MakePlain(object, owned, extraMembers);
}

Runtime::IDynamicObject* MakeStringObject(const CModelObjectContext& context, ICaptureString* object, bool owned,
                                          int extraMembers)
{
    return object ? MakeStringObject(context, *object, owned, extraMembers) : nullptr;
}

CDynamicObject* MakeConstCurveObject(const CModelObjectContext&, IConstCaptureCurve& object, bool owned,
                                     int extraMembers)
{
    // A curve's value is a Math::IFunction passed by const reference, hence the typed template and
    // its writer.
    return MakeConstTyped<Math::IFunction, Objects::IConstCurveInfo>(object, owned, extraMembers);
}

Runtime::IDynamicObject* MakeConstCurveObject(const CModelObjectContext& context, IConstCaptureCurve* object,
                                              bool owned, int extraMembers)
{
    return object ? MakeConstCurveObject(context, *object, owned, extraMembers) : nullptr;
}

CDynamicObject* MakeCurveObject(const CModelObjectContext&, ICaptureCurve& object, bool owned, int extraMembers)
{
    return MakeTyped<Math::IFunction, Objects::IConstCurveInfo>(object, owned, extraMembers);
}

Runtime::IDynamicObject* MakeCurveObject(const CModelObjectContext& context, ICaptureCurve* object, bool owned,
                                         int extraMembers)
{
    return object ? MakeCurveObject(context, *object, owned, extraMembers) : nullptr;
}

CDynamicObject* MakeConstSurfaceObject(const CModelObjectContext&, IConstCaptureSurface& object, bool owned,
                                       int extraMembers)
{
    // Surfaces take the same path as curves, with a function of two arguments as the value and
    // their own info interface.
    return MakeConstTyped<Math::IBinaryFunction, Objects::IConstSurfaceInfo>(object, owned, extraMembers);
}

Runtime::IDynamicObject* MakeConstSurfaceObject(const CModelObjectContext& context, IConstCaptureSurface* object,
                                                bool owned, int extraMembers)
{
    return object ? MakeConstSurfaceObject(context, *object, owned, extraMembers) : nullptr;
}

CDynamicObject* MakeSurfaceObject(const CModelObjectContext&, ICaptureSurface& object, bool owned, int extraMembers)
{
    return MakeTyped<Math::IBinaryFunction, Objects::IConstSurfaceInfo>(object, owned, extraMembers);
}

Runtime::IDynamicObject* MakeSurfaceObject(const CModelObjectContext& context, ICaptureSurface* object, bool owned,
                                           int extraMembers)
{
    return object ? MakeSurfaceObject(context, *object, owned, extraMembers) : nullptr;
}

CDynamicObject* MakeConstCustomPropertyObject(const CModelObjectContext&, IConstCaptureCustomProperty& object,
                                              bool owned, int extraMembers)
{
    using Value = Objects::IDynamicPropertyValue;
    using Info = Objects::IConstCustomPropertyInfo;
    // One entry beyond the usual read-only set, for the file saver: 5 + 1 = 6 before the caller's
    // extras.
    auto* dynamicObject = CDynamicObject::New(kConstMembers + 1 + extraMembers);
    AddConstMembers<const Value&, Info>(*dynamicObject, object, owned,
                                        new ModelTypedValueSerializer<Value, Info>(object));
    AddMember<IFileSaver>(*dynamicObject, new CCustomPropertyFileSaver(object), true);
    return dynamicObject;
}

Runtime::IDynamicObject* MakeConstCustomPropertyObject(const CModelObjectContext& context,
                                                       IConstCaptureCustomProperty* object, bool owned,
                                                       int extraMembers)
{
    return object ? MakeConstCustomPropertyObject(context, *object, owned, extraMembers) : nullptr;
}

CDynamicObject* MakeCustomPropertyObject(const CModelObjectContext& context, ICaptureCustomProperty& object,
                                         bool owned, int extraMembers)
{
    using Value = Objects::IDynamicPropertyValue;
    using Info = Objects::IConstCustomPropertyInfo;
    // Five read-only entries, two writable views, the file loader and two reader entries: 5 + 2 +
    // 1 + 2 = 10 before the caller's extras.
    auto* dynamicObject = CDynamicObject::New(kWritableMembers + 1 + extraMembers);
    AddConstMembers<const Value&, Info>(*dynamicObject, object, owned,
                                        new ModelTypedValueSerializer<Value, Info>(object));
    AddWritableFacets<const Value&, Info>(*dynamicObject, object);
    // The hook and the invoker may both be null here, as the context requires neither.
    AddMember<IFileLoader>(*dynamicObject,
                           new CCustomPropertyFileLoader(object, CreateValueHook(context), context.GetInvoker()), true);
    // This reader takes the place of the typed one used for curves and surfaces, because it must
    // also run the hook and follow values that finish loading later. It owns the second hook
    // created here.
    AddReader(*dynamicObject,
              new CCustomPropertyDeSerializer(object, CreateValueHook(context), context.GetInvoker()));
    return dynamicObject;
}

Runtime::IDynamicObject* MakeCustomPropertyObject(const CModelObjectContext& context, ICaptureCustomProperty* object,
                                                  bool owned, int extraMembers)
{
    return object ? MakeCustomPropertyObject(context, *object, owned, extraMembers) : nullptr;
}

CDynamicObject* MakeConstCollectionObject(const CModelObjectContext&, IConstCollection& object, bool owned,
                                          int extraMembers)
{
    // A collection is published without info, capture or writer entries, so a single one is
    // enough.
    auto* dynamicObject = CDynamicObject::New(1 + extraMembers);
    AddMember<IConstCollection>(*dynamicObject, &object, owned);
    return dynamicObject;
}

Runtime::IDynamicObject* MakeConstCollectionObject(const CModelObjectContext& context, IConstCollection* object,
                                                   bool owned, int extraMembers)
{
    return object ? MakeConstCollectionObject(context, *object, owned, extraMembers) : nullptr;
}

CDynamicObject* MakeCollectionObject(const CModelObjectContext&, ICollection& object, bool owned, int extraMembers)
{
    auto* dynamicObject = CDynamicObject::New(2 + extraMembers);
    // The read-only view comes first but is not owned; unlike in the other writable builders, the
    // owned flag goes to the writable entry after it. Setting it on both would delete the
    // collection twice.
    AddMember<IConstCollection>(*dynamicObject, &object, false);
    AddMember<ICollection>(*dynamicObject, &object, owned);
    return dynamicObject;
}

Runtime::IDynamicObject* MakeCollectionObject(const CModelObjectContext& context, ICollection* object, bool owned,
                                              int extraMembers)
{
    return object ? MakeCollectionObject(context, *object, owned, extraMembers) : nullptr;
}

CDynamicObject* MakeConstObjectsGroupObject(const CModelObjectContext& context, IConstObjectsGroup& object,
                                            bool owned, int extraMembers)
{
    auto* dynamicObject = CDynamicObject::New(kConstMembers + extraMembers);
    // A null policy is passed on as it is, and the group's writer then saves every member.
    AddConstGroupMembers(*dynamicObject, object, owned, context.GetPersistencyPolicy());
    return dynamicObject;
}

Runtime::IDynamicObject* MakeConstObjectsGroupObject(const CModelObjectContext& context, IConstObjectsGroup* object,
                                                     bool owned, int extraMembers)
{
    return object ? MakeConstObjectsGroupObject(context, *object, owned, extraMembers) : nullptr;
}

CDynamicObject* MakeObjectsGroupObject(const CModelObjectContext& context, IObjectsGroup& object, bool owned,
                                       int extraMembers)
{
    auto* dynamicObject = CDynamicObject::New(kWritableMembers + extraMembers);
    AddConstGroupMembers(*dynamicObject, object, owned, context.GetPersistencyPolicy());
    AddMember<IObjectsGroup>(*dynamicObject, &object, false);
    AddMember<Core::ICapture>(*dynamicObject, &object, false);
    // The reader gets the same policy as the writer added above, so one set of rules decides what
    // is saved and what is loaded. It keeps the pointer too, under the same lifetime rule.
    AddReader(*dynamicObject, new CObjectsGroupContentValueDeSerializer(object, context.GetPersistencyPolicy()));
    return dynamicObject;
}

Runtime::IDynamicObject* MakeObjectsGroupObject(const CModelObjectContext& context, IObjectsGroup* object, bool owned,
                                                int extraMembers)
{
    return object ? MakeObjectsGroupObject(context, *object, owned, extraMembers) : nullptr;
}

// An action has one entry and no reader or writer, so publishing it only makes it available under
// its interface.
CDynamicObject* MakeActionObject(const CModelObjectContext&, Objects::IConstAction& object, bool owned,
                                 int extraMembers)
{
    auto* dynamicObject = CDynamicObject::New(1 + extraMembers);
    AddMember<Objects::IConstAction>(*dynamicObject, &object, owned);
    return dynamicObject;
}

Runtime::IDynamicObject* MakeActionObject(const CModelObjectContext& context, Objects::IConstAction* object,
                                          bool owned, int extraMembers)
{
    return object ? MakeActionObject(context, *object, owned, extraMembers) : nullptr;
}

} // namespace Orrin::DataModel
