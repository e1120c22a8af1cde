/*
 * Keeps a model of named objects for a skin: it registers them, saves and restores their state,
 * and starts and stops them. An Add call chooses template arguments by the object's type and goes
 * through CSkinModelRegistration, which puts the object and its sub-objects into m_allObjects;
 * metadata items come back through the same Add calls. Persistent objects are listened to, and
 * their values are captured into and applied from a CModelState. Enable updates the proxies and
 * lets paused links run. Disconnect stops everything but deletes nothing, and Clear disconnects
 * first, then empties the registries, then deletes the owned objects.
 */
#include "skin/skin_model.h"

#include <cfloat>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "core/events/event_provider_mux.h"
#include "core/refresh_time.h"
#include "core/runtime/dynamic_object.h"
#include "datamodel/objects/capture_param_to_string_link.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/curve_info.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/values/model_objects.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"
#include "datamodel/values/surface_info.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/default_get_value_converter.h"
#include "skin/custom_action_wrapper.h"
#include "skin/metadata_helper_callback.h"
#include "skin/model_state.h"
#include "skin/reset_command.h"
#include "skin/string_length.h"

namespace Orrin::AppEngine {

namespace {

using DataModel::CModelObjectContext;
using DataModel::DefaultGetValueConverter;
using DataModel::IConstObjectInfo;
using DataModel::TCaptureValueWrapper;
using DataModel::TConstCaptureValueWrapper;
using DataModel::TICaptureObject;
using DataModel::TIConstCaptureObject;
using DataModel::Objects::CAction;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::CStringInfo;
using DataModel::Objects::IConstParamInfo;
using DataModel::Objects::IConstStringInfo;
using Runtime::CDynamicObject;

using TextConverter = DefaultGetValueConverter<const char*, const char*, const char*>;
using NumberConverter = DefaultGetValueConverter<double, double, double>;

// The info sub-objects of a parameter's info and the wrappers they are made of.
using CConstNumberField = TConstCaptureValueWrapper<IConstParamInfo, IConstParamInfo, CParamInfo, double, NumberConverter>;
using CConstUnitField = TConstCaptureValueWrapper<IConstParamInfo, IConstStringInfo, CStringInfo, const char*, TextConverter>;
using CConstNameField = TConstCaptureValueWrapper<IConstObjectInfo, IConstStringInfo, CStringInfo, const char*, TextConverter>;
using CNumberField = TCaptureValueWrapper<CParamInfo, IConstParamInfo, CParamInfo, double, double, NumberConverter>;
using CUnitField = TCaptureValueWrapper<CParamInfo, IConstStringInfo, CStringInfo, const char*, const char*, TextConverter>;
using CNameField = TCaptureValueWrapper<DataModel::CObjectInfo, IConstStringInfo, CStringInfo, const char*, const char*,
                                        TextConverter>;
using CLengthField = TConstCaptureValueWrapper<CStringLength, IConstParamInfo, CParamInfo, int,
                                               DefaultGetValueConverter<int, double, double>>;
using CStringDefaultField =
    TConstCaptureValueWrapper<IConstStringInfo, IConstStringInfo, CStringInfo, const char*, TextConverter>;
using CCapturingField = TConstCaptureValueWrapper<Core::IConstCapture, IConstParamInfo, CParamInfo, bool,
                                                  DefaultGetValueConverter<bool, double, double>>;
using CRunningField = TConstCaptureValueWrapper<DataModel::Objects::IConstAction, IConstParamInfo, CParamInfo, bool,
                                                DefaultGetValueConverter<bool, double, double>>;

// The dynamic-object makers of each value kind.
CDynamicObject* Make(const CModelObjectContext& c, DataModel::ICaptureParam& o, int extra)
{
    // The extra argument is 1 for a timer proxy and 0 otherwise: Value adds one more interface
    // member to a timer proxy's dynamic object after it is made here. The overloads below follow
    // the same pattern, and the static type of the reference decides between the writable and the
    // const maker.
    return DataModel::MakeParamObject(c, o, false, extra);
}
CDynamicObject* Make(const CModelObjectContext& c, DataModel::IConstCaptureParam& o, int extra)
{
    return DataModel::MakeConstParamObject(c, o, false, extra);
}
CDynamicObject* Make(const CModelObjectContext& c, DataModel::ICaptureString& o, int extra)
{
    return DataModel::MakeStringObject(c, o, false, extra);
}
CDynamicObject* Make(const CModelObjectContext& c, DataModel::IConstCaptureString& o, int extra)
{
    return DataModel::MakeConstStringObject(c, o, false, extra);
}
CDynamicObject* Make(const CModelObjectContext& c, DataModel::ICaptureCurve& o, int extra)
{
    return DataModel::MakeCurveObject(c, o, false, extra);
}
CDynamicObject* Make(const CModelObjectContext& c, DataModel::IConstCaptureCurve& o, int extra)
{
    return DataModel::MakeConstCurveObject(c, o, false, extra);
}
CDynamicObject* Make(const CModelObjectContext& c, DataModel::ICaptureSurface& o, int extra)
{
    return DataModel::MakeSurfaceObject(c, o, false, extra);
}
CDynamicObject* Make(const CModelObjectContext& c, DataModel::IConstCaptureSurface& o, int extra)
{
    return DataModel::MakeConstSurfaceObject(c, o, false, extra);
}
CDynamicObject* Make(const CModelObjectContext& c, DataModel::ICaptureCustomProperty& o, int extra)
{
    return DataModel::MakeCustomPropertyObject(c, o, false, extra);
}
CDynamicObject* Make(const CModelObjectContext& c, DataModel::IConstCaptureCustomProperty& o, int extra)
{
    return DataModel::MakeConstCustomPropertyObject(c, o, false, extra);
}

// How the model keeps an object going besides registering it. A plain object gets nothing more, a
// wrapper goes to AppendDisconnect, and both proxy forms go to AddProxy. A timer proxy also offers
// IRefreshTime through its dynamic object.
enum class EForm { kPlain, kWrapper, kProxy, kTimerProxy };

// An object name: an id, or an id and a suffix. A model registers tens of
// thousands of them, nearly all short enough for the inline room, so most
// cost no allocation. Neither copied nor moved (Join's result is elided).
class CName
{
public:
    explicit CName(const char* id) : CName(id, "") {}
    // Both strings must be non-null and end with a zero, since their lengths are measured first.
    // The text is copied, so the name does not depend on the strings it was made from.
    CName(const char* id, const char* suffix)
    {
        const std::size_t idLength = std::strlen(id);
        const std::size_t suffixLength = std::strlen(suffix);
        char* text = m_inline;
        // The comparison is >= because the terminating zero needs a place too. An id of 65
        // characters with ".value_changed" (14) gives 79 and still fits in the 80 bytes; an id of
        // 66 gives 80 and takes a heap block of 81.
        if (idLength + suffixLength >= sizeof m_inline)
        {
            m_heap.reset(new char[idLength + suffixLength + 1]);
            text = m_heap.get();
        }
        std::memcpy(text, id, idLength);
        // The extra byte copies the suffix's terminating zero, which ends the joined text. With an
        // empty suffix it is the one byte copied here.
        std::memcpy(text + idLength, suffix, suffixLength + 1);
    }
    CName(const CName&) = delete;
    CName& operator=(const CName&) = delete;

    // The pointer is valid as long as this CName lives. Where it is taken from a temporary, as in
    // Join(...).c_str(), that is until the end of the full expression.
    const char* c_str() const { return m_heap ? m_heap.get() : m_inline; }

private:
    char m_inline[80];
    // Null while the text fits in m_inline; c_str() tells the two cases apart by this alone.
    std::unique_ptr<char[]> m_heap;
};

CName Join(const char* id, const char* suffix) { return CName(id, suffix); }
// Lets a sub-object's name be the start of a further one: "gain" becomes "gain.text_value", and
// that becomes "gain.text_value.length".
CName Join(const CName& id, const char* suffix) { return CName(id.c_str(), suffix); }

} // namespace

// The registration of one object and the family of sub-objects built around
// it. Every sub-object is built only when the filter matches its full name;
// the objects made for it are owned by the model, or deleted at once when
// its name is taken.
class CSkinModelRegistration
{
public:
    // Made as a temporary for a single Add call. It holds a reference to the model and no objects
    // of its own, so nothing is lost when it goes at the end of the call.
    CSkinModelRegistration(CSkinModel& model, ISkinModel::Filter filter) : m_model(model), m_filter(filter) {}

    bool Required(const CName& name) const { return Required(name.c_str()); }
    // A null filter matches every name, so the whole family is built.
    bool Required(const char* name) const { return !m_filter || m_filter->Matches(name); }

    // Registers a value object, then its info objects, the sub-objects of its kind, the capture
    // state, metadata, actions and change event. The object's own name and the names of its
    // sub-objects are tested separately, so "gain.min" can be built while "gain" itself is
    // filtered out. A null writableInfo makes the parameter fields read-only.
    template <typename T, typename IInfo, bool Writable, EForm Form, typename Arg>
    bool Value(const char* id, Arg* object, int owned, CParamInfo* writableInfo = nullptr)
    {
        using IConst = TIConstCaptureObject<T, IInfo>;
        using IWritable = TICaptureObject<T, IInfo>;
        // The steps that only read use this const face, so they are the same for writable and
        // read-only objects. Steps that change the object take the IWritable face further down,
        // which is compiled only when Writable is set.
        IConst& value = *object;
        const CName name(id);
        const bool required = Required(name);
        bool registered = false;
        bool ok = true;
        if (required)
        {
            // Room for the IRefreshTime member added below, which only a timer proxy has.
            constexpr int kExtra = Form == EForm::kTimerProxy ? 1 : 0;
            CDynamicObject* dynamicObject;
            if constexpr (Writable)
                dynamicObject = Make(m_model.m_objectContext, static_cast<IWritable&>(*object), kExtra);
            else
                dynamicObject = Make(m_model.m_objectContext, value, kExtra);
            // The member must be added before AddObject, which takes the dynamic object over. The
            // cast to Core::IRefreshTime* comes first so that the stored address is that of the
            // interface and not of the whole object.
            if constexpr (Form == EForm::kTimerProxy)
                dynamicObject->AddInterfaceMember<Core::IRefreshTime>(static_cast<Core::IRefreshTime*>(object),
                                                                      false);
            // Two flags are needed: ok goes on to cover the info objects too, while registered
            // says that the object itself is in m_allObjects. For an object that is filtered out,
            // ok stays true and registered stays false.
            ok = registered = m_model.m_allObjects.AddObject(id, dynamicObject, true);
        }
        // Skipped when the object's own name was taken. A taken info name ends the registration
        // just as a taken object name does.
        if (ok)
            ok = InfoObjects(name, value.GetInfo());
        // The caller never deletes what it handed over, failure or not.
        if (owned == 1)
            m_model.AddOwnedObject(new CoreUtilities::TDestroyAdapter<Arg>(object));
        // The object has already been put among the owned ones if it was handed over, so leaving
        // here does not leak it; it is deleted in Clear.
        if (!ok)
            return false;
        // A timer proxy joins the proxies as soon as it is registered, even if a sub-object fails
        // later. The kProxy form waits until the end and joins only if the whole family succeeded.
        if constexpr (Form == EForm::kTimerProxy)
            if (registered)
                m_model.AddProxy(object);

        // From here each call stands to the left of && result, so a failed step does not keep the
        // later ones from running; the failure is only remembered. Writing result && call would
        // skip them.
        bool result = KindObjects(name, value, writableInfo);
        result = CaptureState(name, value) && result;
        // May be null, which AddMetadata takes as nothing to do.
        const Runtime::INamedObjectsFactory* metadata = value.GetObjectInfo().GetObjectsFactory();
        if constexpr (Writable)
        {
            IWritable& writable = *object;
            // A parameter whose info is writable has its actions before its
            // metadata.
            if (writableInfo)
            {
                // BeginCapture and EndCapture act through the writable face, so a const object
                // never gets these sub-objects.
                result = CaptureActions(name, writable) && result;
                result = ResetAction<IWritable>(name, &writable) && result;
                result = m_model.AddMetadata(id, metadata, m_filter) && result;
            }
            else
            {
                result = m_model.AddMetadata(id, metadata, m_filter) && result;
                result = CaptureActions(name, writable) && result;
                result = ResetAction<IWritable>(name, &writable) && result;
            }
        }
        else
            result = m_model.AddMetadata(id, metadata, m_filter) && result;
        result = ValueChangedEvent(name, value) && result;

        // An object that was filtered out, or whose family is incomplete, is not entered here; a
        // wrapper or kProxy object then gets no Disconnect or UpdateValue call from the model on
        // this account.
        if (result && required)
        {
            if constexpr (Form == EForm::kWrapper)
                m_model.AppendDisconnect(object);
            if constexpr (Form == EForm::kProxy)
                m_model.AddProxy(object);
        }
        return result;
    }

    // Registers an action with its ".running" and ".name" fields and its metadata. Unlike a value
    // it gets no info objects, capture sub-objects, reset or change event. The object is seen
    // through its const face, so all forms share one way in, and Form matters only at the end.
    template <EForm Form, typename Arg>
    bool Action(const char* id, Arg* action, int owned)
    {
        DataModel::Objects::IConstAction& face = *action;
        const CName name(id);
        const bool required = Required(name);
        bool ok = true;
        if (required)
            ok = m_model.m_allObjects.AddObject(id, DataModel::MakeActionObject(m_model.m_objectContext, face, false),
                                                true);
        // Done before the failure check so that a handed-over action has an owner even when its id
        // is taken.
        if (owned == 1)
            m_model.AddOwnedObject(new CoreUtilities::TDestroyAdapter<DataModel::Objects::IConstAction>(&face));
        if (!ok)
            return false;

        bool result = true;
        // The name is made in the if statement and lives to the end of the block, so the pointers
        // taken from it stay valid while the field is registered.
        if (const CName running = Join(name, ".running"); Required(running))
        {
            // The field reads IsRunning from the action and takes the action's running-changed
            // event as its own source of changes, so it needs no polling. It refers to the action
            // and does not own it.
            auto* field = new CRunningField(&face, &DataModel::Objects::IConstAction::IsRunning,
                                            &face.GetRunningChangedEvent());
            CParamInfo& info = field->GetWritableInfo();
            info.SetType(0);
            // The bool reaches the field as a double, 0 for false and 1 for true, so 1.0 is the
            // top of the range.
            info.SetMax(1.0);
            info.SetName(Join(face.GetInfo().GetName(), " Running").c_str());
            info.SetValueToText(new DataModel::Objects::CEnumToText("stopped;running"), true);
            result = ValueObject<false>(running, field) && result;
        }
        // The name lives in the action's info, so the same helper serves as for a parameter's
        // ".name".
        if (const CName label = Join(name, ".name"); Required(label))
            result = ValueObject<false>(label, NewConstNameField(face.GetInfo())) && result;
        // Metadata items of the action are registered through the model's Add methods, under names
        // such as "play.meta.hint" for an action "play" with an item "hint".
        result = m_model.AddMetadata(id, face.GetInfo().GetObjectsFactory(), m_filter) && result;

        if (result && required)
        {
            if constexpr (Form == EForm::kProxy)
                m_model.AddProxy(action);
            if constexpr (Form == EForm::kWrapper)
                m_model.AppendDisconnect(action);
        }
        return result;
    }

    // Registers a group. Sub-objects are built for the capture state, metadata and change event,
    // and for a writable group also the capture actions and the reset. There are no info objects,
    // and no Form is needed: each registered group whose sub-objects succeeded goes to
    // AppendDisconnect.
    template <bool Writable, typename Group>
    bool GroupObject(const char* id, Group* group, int owned)
    {
        const CName name(id);
        const bool required = Required(name);
        bool ok = true;
        if (required)
        {
            CDynamicObject* dynamicObject;
            if constexpr (Writable)
                dynamicObject = DataModel::MakeObjectsGroupObject(m_model.m_objectContext, *group, false);
            else
                dynamicObject = DataModel::MakeConstObjectsGroupObject(m_model.m_objectContext, *group, false);
            ok = m_model.m_allObjects.AddObject(id, dynamicObject, true);
        }
        // Ownership is settled before the failure check, as for values and actions.
        if (owned == 1)
            m_model.AddOwnedObject(new CoreUtilities::TDestroyAdapter<Group>(group));
        if (!ok)
            return false;

        bool result = CaptureState(name, *group);
        result = m_model.AddMetadata(id, group->GetInfo().GetObjectsFactory(), m_filter) && result;
        if constexpr (Writable)
        {
            result = CaptureActions(name, *group) && result;
            // The type argument is named so that the reset command works on the IObjectsGroup
            // interface.
            result = ResetAction<DataModel::IObjectsGroup>(name, group) && result;
        }
        result = ValueChangedEvent(name, *group) && result;
        if (result && required)
            m_model.AppendDisconnect(group);
        return result;
    }

    // Registers a collection alone: no sub-object is built, not even ".value_changed" or metadata.
    // The id is tested as it stands, without a CName, because nothing is appended to it.
    template <typename Collection>
    bool CollectionObject(const char* id, Collection* collection, int owned)
    {
        const bool required = Required(id);
        bool result = true;
        if (required)
        {
            CDynamicObject* dynamicObject;
            // Decided at compile time by the exact type, so only the maker that fits the
            // collection is compiled for each of the two callers.
            if constexpr (std::is_same_v<Collection, DataModel::ICollection>)
                dynamicObject = DataModel::MakeCollectionObject(m_model.m_objectContext, *collection, false);
            else
                dynamicObject = DataModel::MakeConstCollectionObject(m_model.m_objectContext, *collection, false);
            result = m_model.m_allObjects.AddObject(id, dynamicObject, true);
        }
        if (owned == 1)
            m_model.AddOwnedObject(new CoreUtilities::TDestroyAdapter<Collection>(collection));
        // A filtered-out collection is still deleted in Clear if it was handed over, but
        // Disconnect is not told about it.
        if (result && required)
            m_model.AppendDisconnect(collection);
        return result;
    }

    // Also called for the fields made by ValueObject, so that "gain.min" gets its own
    // "gain.min.value_changed".
    bool ValueChangedEvent(const CName& id, const Core::IValueChangedEventProvider& object)
    {
        const CName name = Join(id, ".value_changed");
        if (!Required(name))
            return true;
        // The 0 leaves the event with the object that contains it. The object must therefore
        // outlive the entry, which Clear ensures for owned objects by emptying the registries
        // before deleting them.
        return m_model.AddDynamicObject(name.c_str(), &object.GetValueChangedEvent(), m_filter, 0);
    }

private:
    // An info object: a dynamic object whose only member is the info.
    bool InfoObject(const CName& name, const IConstParamInfo& info)
    {
        // A name that is not wanted counts as success here and in the other helpers; false is kept
        // for a registration that failed.
        if (!Required(name))
            return true;
        // Room for one member, the one added next.
        auto* dynamicObject = CDynamicObject::New(1);
        // The info stays the property of its value object; the entry merely points to it.
        dynamicObject->AddInterfaceMember<IConstParamInfo>(&info, false);
        return m_model.m_allObjects.AddObject(name.c_str(), dynamicObject, true);
    }

    // The overload is chosen by the type that GetInfo returns: a parameter gets ".info", a curve
    // one info per axis (x, y), a surface x, y and z, while strings and custom properties get
    // none.
    bool InfoObjects(const CName& id, const IConstParamInfo& info) { return InfoObject(Join(id, ".info"), info); }
    bool InfoObjects(const CName& id, const DataModel::Objects::IConstCurveInfo& info)
    {
        // Unlike the sums of results in Value, this && stops at the first failure, so ".y_info" is
        // not tried when ".x_info" could not be registered.
        return InfoObject(Join(id, ".x_info"), info.GetXParamInfo()) &&
               InfoObject(Join(id, ".y_info"), info.GetYParamInfo());
    }
    bool InfoObjects(const CName& id, const DataModel::Objects::IConstSurfaceInfo& info)
    {
        return InfoObject(Join(id, ".x_info"), info.GetXParamInfo()) &&
               InfoObject(Join(id, ".y_info"), info.GetYParamInfo()) &&
               InfoObject(Join(id, ".z_info"), info.GetZParamInfo());
    }
    bool InfoObjects(const CName&, const IConstStringInfo&) { return true; }
    bool InfoObjects(const CName&, const DataModel::Objects::IConstCustomPropertyInfo&) { return true; }

    // Registers a value sub-object made of `field`, then its ".value_changed".
    // `companion` (may be null) is an object the field depends on; it is
    // owned before the field, so that the field goes first.
    template <bool Writable, typename Field>
    bool ValueObject(const CName& name, Field* field, Core::IDestroy* companion = nullptr)
    {
        using V = typename Field::V;
        // Field::V picks the info interface through Kind, and the cast to that interface picks the
        // Make overload. The field's type thus decides alone whether a numeric or a text object is
        // made.
        CDynamicObject* dynamicObject;
        if constexpr (Writable)
            dynamicObject = Make(m_model.m_objectContext, static_cast<TICaptureObject<V, typename Kind<V>::Info>&>(*field), 0);
        else
            dynamicObject =
                Make(m_model.m_objectContext, static_cast<TIConstCaptureObject<V, typename Kind<V>::Info>&>(*field), 0);
        // Until AddObject succeeds the field and companion have no owner but this method, so the
        // failure path deletes both, the field first because it may depend on the companion.
        // Callers must not touch the field after this call.
        if (!m_model.m_allObjects.AddObject(name.c_str(), dynamicObject, true))
        {
            delete field;
            delete companion;
            return false;
        }
        if (companion)
            m_model.AddOwnedObject(companion);
        m_model.AddOwnedObject(new CoreUtilities::TDestroyAdapter<Field>(field));
        // The registration of the field itself has succeeded by now, so a false result means that
        // its ".value_changed" failed; the field stays registered and owned.
        return ValueChangedEvent(name, *field);
    }

    // Maps a value type to its info interface. Only double and const char* have a definition,
    // below the class, so ValueObject does not compile for a field of another value type until a
    // specialisation is added.
    template <typename V>
    struct Kind;

    // Returns a new field that shows an info's name; the caller hands it to ValueObject, which
    // takes it over. Used for parameters with a read-only info and for actions.
    CConstNameField* NewConstNameField(const IConstObjectInfo& info)
    {
        // The cast only satisfies the wrapper's target type: the one member function given to it
        // is a const getter, so the info is not changed through this field.
        auto* field = new CConstNameField(const_cast<IConstObjectInfo*>(&info), &IConstObjectInfo::GetName,
                                          &info.GetChangedEvent());
        field->GetWritableInfo().SetName(Join(info.GetName(), " Name").c_str());
        // The name at the time of registration becomes the default; this code does not renew it
        // when the info's name changes later.
        field->GetWritableInfo().SetDefaultValue(info.GetName());
        return field;
    }

    // A copy of the info named "<info name><label>".
    template <typename Field>
    void CopyParamInfo(Field* field, const IConstParamInfo& info, const char* label)
    {
        CParamInfo& copy = field->GetWritableInfo();
        // The copy comes first because it would overwrite the new name. For an info named "Gain"
        // and the label " Min" the copy ends up as "Gain Min".
        copy.CopyFrom(info);
        copy.SetName(Join(info.GetName(), label).c_str());
    }

    // Builds the read-only fields ".default", ".min", ".max", ".unit" and ".name" of a parameter,
    // then its text value. Each field has its own info, and all take the parameter info's changed
    // event, so a change to that info is what announces a new field value.
    bool ConstParamInfoObjects(const CName& id, const IConstParamInfo& info,
                               DataModel::IConstCaptureParam& param)
    {
        // The wrappers want a non-const target, but only const getters are passed to them below.
        auto* target = const_cast<IConstParamInfo*>(&info);
        Core::IEventProvider* changed = &info.GetChangedEvent();
        bool result = true;
        if (const CName name = Join(id, ".default"); Required(name))
        {
            auto* field = new CConstNumberField(target, &IConstParamInfo::GetDefault, changed);
            CopyParamInfo(field, info, " Default");
            result = ValueObject<false>(name, field) && result;
        }
        if (const CName name = Join(id, ".min"); Required(name))
        {
            auto* field = new CConstNumberField(target, &IConstParamInfo::GetMin, changed);
            CopyParamInfo(field, info, " Min");
            // A read-only minimum has a single possible value, so its range is closed around it.
            // For a parameter of 0 to 10 with default 5, the copy starts as 0 to 10 and becomes 0
            // to 0 with default 0.
            field->GetWritableInfo().SetMax(info.GetMin());
            field->GetWritableInfo().SetDefault(info.GetMin());
            result = ValueObject<false>(name, field) && result;
        }
        if (const CName name = Join(id, ".max"); Required(name))
        {
            auto* field = new CConstNumberField(target, &IConstParamInfo::GetMax, changed);
            CopyParamInfo(field, info, " Max");
            // The mirror case of ".min": for the range 0 to 10 the lower bound is raised to 10,
            // which gives 10 to 10 with default 10.
            field->GetWritableInfo().SetMin(info.GetMax());
            field->GetWritableInfo().SetDefault(info.GetMax());
            result = ValueObject<false>(name, field) && result;
        }
        if (const CName name = Join(id, ".unit"); Required(name))
        {
            // The unit is text, so the field has a string info and CopyParamInfo cannot be used;
            // the name and default are set by hand.
            auto* field = new CConstUnitField(target, &IConstParamInfo::GetUnit, changed);
            field->GetWritableInfo().SetName(Join(info.GetName(), " Unit").c_str());
            field->GetWritableInfo().SetDefaultValue(info.GetUnit());
            result = ValueObject<false>(name, field) && result;
        }
        if (const CName name = Join(id, ".name"); Required(name))
            result = ValueObject<false>(name, NewConstNameField(info)) && result;
        // TextValue stands on the left so that it runs even when one of the fields above failed.
        return TextValue(id, param, info) && result;
    }

    // The counterpart of ConstParamInfoObjects for a parameter whose info may be changed. The
    // names are the same, but each field has a setter too, so writing to "gain.max" changes the
    // maximum of the parameter itself.
    bool WritableParamInfoObjects(const CName& id, CParamInfo& info, DataModel::IConstCaptureParam& param)
    {
        Core::IEventProvider* changed = &info.GetChangedEvent();
        // Fields of a writable info take any number.
        const auto widen = [](CParamInfo& copy) {
            // The copied range is that of the parameter and would limit the fields that are there
            // to change it. With a range of 0 to 10, "gain.max" could not be set to 20. The lower
            // bound is -DBL_MAX because DBL_MIN is the smallest positive normal number and not the
            // most negative one.
            copy.SetMin(-DBL_MAX);
            copy.SetMax(DBL_MAX);
        };
        bool result = true;
        if (const CName name = Join(id, ".default"); Required(name))
        {
            // The field's own default is left as copied, which is the parameter's default at
            // registration.
            auto* field = new CNumberField(&info, &CParamInfo::GetDefault, &CParamInfo::SetDefault, changed);
            CopyParamInfo(field, info, " Default");
            widen(field->GetWritableInfo());
            result = ValueObject<true>(name, field) && result;
        }
        if (const CName name = Join(id, ".min"); Required(name))
        {
            auto* field = new CNumberField(&info, &CParamInfo::GetMin, &CParamInfo::SetMin, changed);
            CopyParamInfo(field, info, " Min");
            // Sets what the field counts as its default: the minimum as it was at registration,
            // and not the parameter's default that came with the copy.
            field->GetWritableInfo().SetDefault(info.GetMin());
            widen(field->GetWritableInfo());
            result = ValueObject<true>(name, field) && result;
        }
        if (const CName name = Join(id, ".max"); Required(name))
        {
            auto* field = new CNumberField(&info, &CParamInfo::GetMax, &CParamInfo::SetMax, changed);
            CopyParamInfo(field, info, " Max");
            // As for ".min", the maximum at registration replaces the copied default.
            field->GetWritableInfo().SetDefault(info.GetMax());
            widen(field->GetWritableInfo());
            result = ValueObject<true>(name, field) && result;
        }
        if (const CName name = Join(id, ".unit"); Required(name))
        {
            auto* field = new CUnitField(&info, &CParamInfo::GetUnit, &CParamInfo::SetUnit, changed);
            field->GetWritableInfo().SetName(Join(info.GetName(), " Unit").c_str());
            field->GetWritableInfo().SetDefaultValue(info.GetUnit());
            result = ValueObject<true>(name, field) && result;
        }
        if (const CName name = Join(id, ".name"); Required(name))
        {
            // GetName and SetName belong to the base class CObjectInfo, and CNameField is declared
            // with that class as its target, so the info is passed as its base.
            auto* field = new CNameField(static_cast<DataModel::CObjectInfo*>(&info), &DataModel::CObjectInfo::GetName,
                                         &DataModel::CObjectInfo::SetName, changed);
            field->GetWritableInfo().SetName(Join(info.GetName(), " Name").c_str());
            field->GetWritableInfo().SetDefaultValue(info.GetName());
            result = ValueObject<true>(name, field) && result;
        }
        return TextValue(id, param, info) && result;
    }

    // The parameter's value as text, kept current by a link that runs while
    // the model is enabled.
    bool TextValue(const CName& id, DataModel::IConstCaptureParam& param, const IConstObjectInfo& info)
    {
        // For a parameter "gain" this gives "gain.text_value", with ".length", ".default",
        // ".capturing" and ".value_changed" below it.
        const CName name = Join(id, ".text_value");
        if (!Required(name))
            return true;
        auto* text = new DataModel::Objects::CCaptureString();
        text->GetWritableInfo().SetName(Join(info.GetName(), " Value").c_str());
        // The skin gets the string through this const face, so it has no writable view of the
        // text; the link below writes through the concrete object.
        DataModel::IConstCaptureString& face = *text;
        if (!m_model.m_allObjects.AddObject(name.c_str(), Make(m_model.m_objectContext, face, 0), true))
        {
            // No owner has been named yet, so the string is deleted here.
            delete text;
            return false;
        }
        // Comes before the link is made and owned. Clear deletes the newest first, so the link
        // goes before the string it writes to.
        m_model.AddOwnedObject(new CoreUtilities::TDestroyAdapter<DataModel::Objects::CCaptureString>(text));
        bool result = ValueChangedEvent(name, face);
        // The string is not passed through Value, so its sub-objects are asked for one by one
        // here; no capture actions or reset are made for it.
        result = StringObjects(name, face) && result;
        result = CaptureState(name, face) && result;
        result = m_model.AddMetadata(name.c_str(), face.GetObjectInfo().GetObjectsFactory(), m_filter) && result;

        // Made even if a sub-object above failed, since the string itself is registered and would
        // otherwise stay empty.
        auto* link = new DataModel::Objects::CCaptureParamToStringLink(&param, text);
        // The template gives the text the link produces from the parameter, here its text value
        // alone.
        link->GetTextFormatter().SetTemplate("{text_value}");
        link->SetEnabled(true);
        // AddPausable pauses the link at once when the model is not enabled, so it does not run
        // before Enable(true). The 1 makes the model its owner.
        m_model.AddPausable(link, 1);
        return result;
    }

    // Serves both real string objects, through KindObjects, and the text made by TextValue.
    bool StringObjects(const CName& id, DataModel::IConstCaptureString& string)
    {
        const IConstStringInfo& info = string.GetInfo();
        bool result = true;
        if (const CName name = Join(id, ".length"); Required(name))
        {
            // Owned before the registration is tried: the field may go, the
            // length source stays until Clear.
            auto* length = new CStringLength(&string);
            m_model.AddOwnedObject(new CoreUtilities::TDestroyAdapter<CStringLength>(length));
            // The length has no event of its own: the string's change event stands in for it, so
            // each change of the text also announces the length.
            auto* field = new CLengthField(length, &CStringLength::GetLength, &string.GetValueChangedEvent());
            CParamInfo& fieldInfo = field->GetWritableInfo();
            fieldInfo.SetType(2);
            fieldInfo.SetName(Join(info.GetName(), " Length").c_str());
            fieldInfo.SetMax(1e16);
            result = ValueObject<false>(name, field) && result;
        }
        if (const CName name = Join(id, ".default"); Required(name))
        {
            // Only the const getter is used through the cast. The field follows the info's changed
            // event and not the string's, because the default belongs to the info.
            auto* field = new CStringDefaultField(const_cast<IConstStringInfo*>(&info), &IConstStringInfo::GetDefaultValue,
                                                  &info.GetChangedEvent());
            field->GetWritableInfo().SetName(Join(info.GetName(), " Default").c_str());
            // The field shows the default and also has it as its own default, as taken at
            // registration.
            field->GetWritableInfo().SetDefaultValue(info.GetDefaultValue());
            result = ValueObject<false>(name, field) && result;
        }
        return result;
    }

    // What a kind builds between its info objects and ".capturing".
    template <typename T, typename IInfo>
    bool KindObjects(const CName& id, TIConstCaptureObject<T, IInfo>& value, CParamInfo* writableInfo)
    {
        // The branches are constexpr because each call compiles only for its own type: value is a
        // parameter only for double and a string only for const char*. Other kinds have nothing to
        // add and report success.
        if constexpr (std::is_same_v<T, double>)
            return writableInfo ? WritableParamInfoObjects(id, *writableInfo, value)
                                : ConstParamInfoObjects(id, value.GetInfo(), value);
        else if constexpr (std::is_same_v<T, const char*>)
            return StringObjects(id, value);
        else
            return true;
    }

    // Makes "<id>.capturing", a read-only number that is 1 while the object is captured and 0
    // otherwise.
    bool CaptureState(const CName& id, const Core::IConstCapture& capture)
    {
        const CName name = Join(id, ".capturing");
        if (!Required(name))
            return true;
        // IsCapturing changes at both the begin and the end of a capture, but a field takes one
        // event. The mux joins the two, so the field is told of both.
        auto* mux = new CoreUtilities::CEventProviderMux(&capture.GetBeginCaptureEvent(), &capture.GetEndCaptureEvent());
        auto* field = new CCapturingField(const_cast<Core::IConstCapture*>(&capture), &Core::IConstCapture::IsCapturing, mux);
        CParamInfo& info = field->GetWritableInfo();
        info.SetType(0);
        info.SetMax(1.0);
        // Made from the id and not from an info's name, since IConstCapture is all this method
        // knows of the object: "gain" gives "gain Capturing".
        info.SetName(Join(id, " Capturing").c_str());
        // The mux goes along as companion because the field listens through it: it is owned first
        // and so deleted after the field, and it is deleted with the field if the name is taken.
        return ValueObject<false>(name, field, new CoreUtilities::TDestroyAdapter<CoreUtilities::CEventProviderMux>(mux));
    }

    // An action sub-object; actions made here get no sub-objects of their own.
    bool ActionObject(const CName& name, CAction* action)
    {
        // Registered through its const face, like the actions that come in through Action.
        DataModel::Objects::IConstAction& face = *action;
        if (!m_model.m_allObjects.AddObject(name.c_str(), DataModel::MakeActionObject(m_model.m_objectContext, face, false),
                                            true))
        {
            // The caller has given the action away, so a taken name must end it here.
            delete action;
            return false;
        }
        m_model.AddOwnedObject(new CoreUtilities::TDestroyAdapter<CAction>(action));
        return true;
    }

    // Makes the two actions with which a skin brackets a change. They are independent: the filter
    // may want only one, and a failure of the first does not stop the second. The commands hold a
    // pointer to the object, which must outlive them.
    bool CaptureActions(const CName& id, Core::ICapture& capture)
    {
        bool result = true;
        if (const CName name = Join(id, ".BeginCapture"); Required(name))
        {
            auto* action = new CAction(new Core::TCommand<Core::ICapture>(&Core::ICapture::BeginCapture, &capture), true);
            action->GetWritableInfo().SetName("Begin Capture");
            result = ActionObject(name, action) && result;
        }
        if (const CName name = Join(id, ".EndCapture"); Required(name))
        {
            auto* action = new CAction(new Core::TCommand<Core::ICapture>(&Core::ICapture::EndCapture, &capture), true);
            action->GetWritableInfo().SetName("End Capture");
            result = ActionObject(name, action) && result;
        }
        return result;
    }

    // T is the interface the reset command works on, a TICaptureObject for values and
    // IObjectsGroup for groups. The command keeps the pointer and does not take the object over
    // from its owner.
    template <typename T>
    bool ResetAction(const CName& id, T* object)
    {
        const CName name = Join(id, ".ResetValue");
        if (!Required(name))
            return true;
        auto* action = new CAction(new TResetCommand<T>(object), true);
        action->GetWritableInfo().SetName("Reset");
        action->GetWritableInfo().SetDescription("Reset To Default Value");
        return ActionObject(name, action);
    }

    CSkinModel& m_model;
    ISkinModel::Filter m_filter;
};

template <>
struct CSkinModelRegistration::Kind<double>
{
    using Info = IConstParamInfo;
};

template <>
struct CSkinModelRegistration::Kind<const char*>
{
    using Info = IConstStringInfo;
};

// Of the members set here only m_allObjects is given the log. The invoker is used twice: it is
// kept for metadata items and for rebuilding the context later, and it is part of the context
// itself.
CSkinModel::CSkinModel(System::ITimerProvider* timerProvider, System::IThreadInvoker* invoker,
                       DataModel::Objects::ICustomPropertyInitFactory* propertyValueFactory, Core::IMessageLog* log)
    : m_timerProvider(timerProvider), m_invoker(invoker), m_allObjects(log),
      m_objectContext(DataModel::CDataModelPersistencyPolicy::GetInstance(), propertyValueFactory, invoker)
{
}

CSkinModel::~CSkinModel()
{
    // Clear disconnects as well; by then the lists are empty and the model is disabled, so the
    // second pass has nothing left to stop.
    Disconnect();
    Clear();
}

DataModel::Objects::ICustomPropertyInitFactory* CSkinModel::SetPropertyValueFactory(
    DataModel::Objects::ICustomPropertyInitFactory* factory)
{
    // Read before the context is replaced, so that the caller gets the former factory and can put
    // it back.
    DataModel::Objects::ICustomPropertyInitFactory* previous = m_objectContext.GetValueHookFactory();
    // The context is rebuilt as a whole: the persistency policy is carried over from the old one
    // and the invoker comes from the model, so only the factory changes.
    m_objectContext = DataModel::CModelObjectContext(m_objectContext.GetPersistencyPolicy(), factory, m_invoker);
    return previous;
}

// Values.

bool CSkinModel::AddParam(const char* id, DataModel::Objects::CCaptureParam* object, Filter filter, int owned)
{
    // The only Add call that passes a writable info, because the concrete CCaptureParam can give
    // one. Its ".min", ".max", ".default", ".unit" and ".name" can therefore be written, while the
    // overloads below get read-only ones.
    return CSkinModelRegistration(*this, filter)
        .Value<double, ParamInfo, true, EForm::kPlain>(id, object, owned, &object->GetWritableInfo());
}

// This and the following Add methods differ only in the template arguments. The compiler picks the
// overload by pointer type, and with it the EForm, so passing an object as a plain pointer instead
// of its proxy type means that the model does not update it.
bool CSkinModel::AddParam(const char* id, TPlain<double, ParamInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<double, ParamInfo, true, EForm::kPlain>(id, object, owned);
}

bool CSkinModel::AddParam(const char* id, TWrapper<double, ParamInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<double, ParamInfo, true, EForm::kWrapper>(id, object, owned);
}

bool CSkinModel::AddParam(const char* id, TProxy<double, ParamInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<double, ParamInfo, true, EForm::kProxy>(id, object, owned);
}

// The timer proxy overload is the one whose entry also offers IRefreshTime.
bool CSkinModel::AddParam(const char* id, TTimerProxy<double, ParamInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<double, ParamInfo, true, EForm::kTimerProxy>(id, object, owned);
}

// The const overloads leave out the capture actions and the reset; info objects, parameter fields,
// metadata and events are built as for writable parameters.
bool CSkinModel::AddConstParam(const char* id, TConstPlain<double, ParamInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<double, ParamInfo, false, EForm::kPlain>(id, object, owned);
}

bool CSkinModel::AddConstParam(const char* id, TConstWrapper<double, ParamInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<double, ParamInfo, false, EForm::kWrapper>(id, object, owned);
}

bool CSkinModel::AddConstParam(const char* id, TConstProxy<double, ParamInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<double, ParamInfo, false, EForm::kProxy>(id, object, owned);
}

bool CSkinModel::AddConstParam(const char* id, TConstTimerProxy<double, ParamInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<double, ParamInfo, false, EForm::kTimerProxy>(id, object, owned);
}

// A curve has ".x_info" and ".y_info" in place of ".info", and no fields of its own kind such as
// ".min".
bool CSkinModel::AddCurve(const char* id, TPlain<Function, CurveInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<Function, CurveInfo, true, EForm::kPlain>(id, object, owned);
}

bool CSkinModel::AddCurve(const char* id, TProxy<Function, CurveInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<Function, CurveInfo, true, EForm::kProxy>(id, object, owned);
}

bool CSkinModel::AddCurve(const char* id, TTimerProxy<Function, CurveInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<Function, CurveInfo, true, EForm::kTimerProxy>(id, object, owned);
}

bool CSkinModel::AddConstCurve(const char* id, TConstPlain<Function, CurveInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<Function, CurveInfo, false, EForm::kPlain>(id, object, owned);
}

bool CSkinModel::AddConstCurve(const char* id, TConstWrapper<Function, CurveInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<Function, CurveInfo, false, EForm::kWrapper>(id, object, owned);
}

bool CSkinModel::AddConstCurve(const char* id, TConstProxy<Function, CurveInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<Function, CurveInfo, false, EForm::kProxy>(id, object, owned);
}

bool CSkinModel::AddConstCurve(const char* id, TConstTimerProxy<Function, CurveInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<Function, CurveInfo, false, EForm::kTimerProxy>(id, object, owned);
}

// A string has ".length" and ".default" in place of info objects.
bool CSkinModel::AddString(const char* id, TPlain<const char*, StringInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<const char*, StringInfo, true, EForm::kPlain>(id, object, owned);
}

bool CSkinModel::AddString(const char* id, TWrapper<const char*, StringInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<const char*, StringInfo, true, EForm::kWrapper>(id, object, owned);
}

bool CSkinModel::AddString(const char* id, TProxy<const char*, StringInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<const char*, StringInfo, true, EForm::kProxy>(id, object, owned);
}

bool CSkinModel::AddString(const char* id, TTimerProxy<const char*, StringInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<const char*, StringInfo, true, EForm::kTimerProxy>(id, object, owned);
}

bool CSkinModel::AddConstString(const char* id, TConstPlain<const char*, StringInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<const char*, StringInfo, false, EForm::kPlain>(id, object, owned);
}

bool CSkinModel::AddConstString(const char* id, TConstWrapper<const char*, StringInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<const char*, StringInfo, false, EForm::kWrapper>(id, object, owned);
}

bool CSkinModel::AddConstString(const char* id, TConstProxy<const char*, StringInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<const char*, StringInfo, false, EForm::kProxy>(id, object, owned);
}

bool CSkinModel::AddConstString(const char* id, TConstTimerProxy<const char*, StringInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<const char*, StringInfo, false, EForm::kTimerProxy>(id, object, owned);
}

// As for curves, with ".z_info" as a third axis.
bool CSkinModel::AddSurface(const char* id, TPlain<BinaryFunction, SurfaceInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<BinaryFunction, SurfaceInfo, true, EForm::kPlain>(id, object, owned);
}

bool CSkinModel::AddSurface(const char* id, TProxy<BinaryFunction, SurfaceInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<BinaryFunction, SurfaceInfo, true, EForm::kProxy>(id, object, owned);
}

bool CSkinModel::AddSurface(const char* id, TTimerProxy<BinaryFunction, SurfaceInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<BinaryFunction, SurfaceInfo, true, EForm::kTimerProxy>(id, object, owned);
}

bool CSkinModel::AddConstSurface(const char* id, TConstPlain<BinaryFunction, SurfaceInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<BinaryFunction, SurfaceInfo, false, EForm::kPlain>(id, object, owned);
}

bool CSkinModel::AddConstSurface(const char* id, TConstWrapper<BinaryFunction, SurfaceInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<BinaryFunction, SurfaceInfo, false, EForm::kWrapper>(id, object, owned);
}

bool CSkinModel::AddConstSurface(const char* id, TConstProxy<BinaryFunction, SurfaceInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<BinaryFunction, SurfaceInfo, false, EForm::kProxy>(id, object, owned);
}

bool CSkinModel::AddConstSurface(const char* id, TConstTimerProxy<BinaryFunction, SurfaceInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<BinaryFunction, SurfaceInfo, false, EForm::kTimerProxy>(id, object, owned);
}

// A property has no info objects and no fields of its own kind; what it gets is the capture state,
// metadata, change event, capture actions and reset.
bool CSkinModel::AddProperty(const char* id, TPlain<PropertyValue, PropertyInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<PropertyValue, PropertyInfo, true, EForm::kPlain>(id, object, owned);
}

bool CSkinModel::AddProperty(const char* id, TProxy<PropertyValue, PropertyInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<PropertyValue, PropertyInfo, true, EForm::kProxy>(id, object, owned);
}

bool CSkinModel::AddProperty(const char* id, TTimerProxy<PropertyValue, PropertyInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<PropertyValue, PropertyInfo, true, EForm::kTimerProxy>(id, object, owned);
}

bool CSkinModel::AddConstProperty(const char* id, TConstPlain<PropertyValue, PropertyInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<PropertyValue, PropertyInfo, false, EForm::kPlain>(id, object, owned);
}

bool CSkinModel::AddConstProperty(const char* id, TConstProxy<PropertyValue, PropertyInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<PropertyValue, PropertyInfo, false, EForm::kProxy>(id, object, owned);
}

bool CSkinModel::AddConstProperty(const char* id, TConstTimerProxy<PropertyValue, PropertyInfo>* object, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).Value<PropertyValue, PropertyInfo, false, EForm::kTimerProxy>(id, object, owned);
}


// Actions, collections, groups and events.

bool CSkinModel::AddAction(const char* id, DataModel::Objects::IConstAction* action, Filter filter, int owned)
{
    // A plain action is registered and, if handed over, owned; it is neither updated as a proxy
    // nor told to disconnect.
    return CSkinModelRegistration(*this, filter).Action<EForm::kPlain>(id, action, owned);
}

bool CSkinModel::AddAction(const char* id, DataModel::Objects::IConstActionProxy* action, Filter filter, int owned)
{
    // The proxy form lets Enable(true) call UpdateValue on the action before links run.
    return CSkinModelRegistration(*this, filter).Action<EForm::kProxy>(id, action, owned);
}

bool CSkinModel::AddAction(const char* id, DataModel::Objects::IConstActionWrapper* action, Filter filter, int owned)
{
    // The wrapper form passes the action to AppendDisconnect, so that it is stopped before it is
    // deleted.
    return CSkinModelRegistration(*this, filter).Action<EForm::kWrapper>(id, action, owned);
}

bool CSkinModel::AddCollection(const char* id, DataModel::IConstCollection* collection, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).CollectionObject(id, collection, owned);
}

bool CSkinModel::AddCollection(const char* id, DataModel::ICollection* collection, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).CollectionObject(id, collection, owned);
}

// The filter is not used here: ValueChangedEvent has already tested the name when it calls this.
// An owned provider is given to the dynamic object itself and not to m_ownedObjects, so it shares
// the life of the entry.
bool CSkinModel::AddDynamicObject(const char* id, Core::IEventProvider* provider, Filter, int owned)
{
    auto* dynamicObject = CDynamicObject::New(1);
    dynamicObject->AddInterfaceMember<Core::IEventProvider>(provider, owned == 1);
    return m_allObjects.AddObject(id, dynamicObject, true);
}

bool CSkinModel::AddGroup(const char* id, DataModel::IObjectsGroup* group, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).GroupObject<true>(id, group, owned);
}

bool CSkinModel::AddGroup(const char* id, DataModel::IConstObjectsGroup* group, Filter filter, int owned)
{
    return CSkinModelRegistration(*this, filter).GroupObject<false>(id, group, owned);
}

namespace {

// Registers the metadata item `name` as the first kind the factory makes it
// as; false in `found` when it makes none.
template <typename I, typename Add>
bool TryMetadataItem(const Runtime::INamedObjectsFactory& metadata, const char* name, System::IThreadInvoker* invoker,
                     bool& found, Add add)
{
    // An earlier kind has already taken the item. Returning true lets the caller's chain run on
    // without making the item a second time.
    if (found)
        return true;
    // The static_cast is right only because CreateObject is asked for the interface by the GUID of
    // the same type I.
    auto* item = static_cast<I*>(metadata.CreateObject(name, Runtime::GetInterfaceGUID<I>(), invoker));
    // Not an error: the factory does not make the item as this kind, and the caller goes on to the
    // next one.
    if (!item)
        return true;
    // Set before add is called, so the item counts as taken even if its registration fails.
    found = true;
    return add(item);
}

} // namespace

// Registers the items a factory names as "<id>.meta.<item>". The Add methods call this again for
// each item's own metadata, so names can nest, as in "gain.meta.color.meta.hint"; the nesting ends
// where an object has no factory or no names. Returns false if an item failed.
bool CSkinModel::AddMetadata(const char* id, const Runtime::INamedObjectsFactory* metadata, Filter filter)
{
    if (!metadata)
        return true;
    // CreateNamesIterator hands over a new iterator, which is deleted on each way out of the
    // method.
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(metadata->CreateNamesIterator());
    if (!names)
        return true;
    bool result = true;
    for (names->First(); !names->IsEnd(); names->Next())
    {
        const char* item = names->GetValue();
        const CName prefix(id, ".meta.");
        // Joined in two steps: "gain" with ".meta." and then with the item "color" gives
        // "gain.meta.color".
        const CName name(prefix.c_str(), item);
        // Tested before the item is made. Unlike in Value, an item whose own name does not match
        // is left out with its whole family, even if the filter would match one of its
        // sub-objects.
        if (filter && !filter->Matches(name.c_str()))
            continue;
        const char* full = name.c_str();
        bool found = false;
        // The order of the kinds matters, as the first that succeeds wins. The writable interface
        // stands before the const one, so an item that can be both is registered as writable.
        bool ok = TryMetadataItem<DataModel::ICaptureParam>(*metadata, item, m_invoker, found, [&](auto* object) {
            // The 1 gives the new item to the model, which owns it even if the name turns out to
            // be taken.
            return AddParam(full, object, filter, 1);
        });
        // The ok && ends the chain after a failed registration; a kind that the factory does not
        // make leaves ok true.
        ok = ok && TryMetadataItem<DataModel::IConstCaptureParam>(*metadata, item, m_invoker, found, [&](auto* object) {
            return AddConstParam(full, object, filter, 1);
        });
        ok = ok && TryMetadataItem<DataModel::ICaptureString>(*metadata, item, m_invoker, found, [&](auto* object) {
            return AddString(full, object, filter, 1);
        });
        ok = ok && TryMetadataItem<DataModel::IConstCaptureString>(*metadata, item, m_invoker, found, [&](auto* object) {
            return AddConstString(full, object, filter, 1);
        });
        ok = ok && TryMetadataItem<DataModel::ICaptureCurve>(*metadata, item, m_invoker, found, [&](auto* object) {
            return AddCurve(full, object, filter, 1);
        });
        ok = ok && TryMetadataItem<DataModel::IConstCaptureCurve>(*metadata, item, m_invoker, found, [&](auto* object) {
            return AddConstCurve(full, object, filter, 1);
        });
        ok = ok && TryMetadataItem<DataModel::ICaptureSurface>(*metadata, item, m_invoker, found, [&](auto* object) {
            return AddSurface(full, object, filter, 1);
        });
        ok = ok &&
             TryMetadataItem<DataModel::IConstCaptureSurface>(*metadata, item, m_invoker, found, [&](auto* object) {
                 return AddConstSurface(full, object, filter, 1);
             });
        ok = ok &&
             TryMetadataItem<DataModel::ICaptureCustomProperty>(*metadata, item, m_invoker, found, [&](auto* object) {
                 return AddProperty(full, object, filter, 1);
             });
        ok = ok && TryMetadataItem<DataModel::IConstCaptureCustomProperty>(*metadata, item, m_invoker, found,
                                                                           [&](auto* object) {
                                                                               return AddConstProperty(full, object,
                                                                                                       filter, 1);
                                                                           });
        // A failed item does not stop the rest. An item that the factory makes as none of the ten
        // kinds is passed over without counting as a failure.
        result = ok && result;
    }
    return result;
}

// Kept objects.

void CSkinModel::AddPausable(DataModel::IDisconnectAndPause* object, int owned)
{
    // Keeps the rule that links run only while the model is enabled: an object added to a disabled
    // model waits for Enable(true).
    if (!m_enabled)
        object->Pause(true);
    m_pausables.push_back(object);
    // The object is now in two lists: m_pausables to be paused and disconnected, and
    // m_ownedObjects to be deleted later in Clear.
    if (owned == 1)
        AddOwnedObject(new CoreUtilities::TDestroyAdapter<DataModel::IDisconnectAndPause>(object));
}

void CSkinModel::AddDisconnect(Core::IDisconnect* object, int owned)
{
    // The object is told to disconnect in Disconnect. If it is owned it is deleted later, in
    // Clear, so it is still there when others disconnect.
    m_disconnects.push_back(object);
    if (owned == 1)
        AddOwnedObject(new CoreUtilities::TDestroyAdapter<Core::IDisconnect>(object));
}

void CSkinModel::RemoveDisconnect(Core::IDisconnect* object)
{
    // Removes each entry for this object, not just the first. Ownership is not touched: an object
    // added with owned 1 is still deleted in Clear.
    std::erase(m_disconnects, object);
}

// Takes the object over. The order of the calls matters, since Clear deletes from the back:
// whatever another object depends on must be added before it.
void CSkinModel::AddOwnedObject(Core::IDestroy* object) { m_ownedObjects.push_back(object); }

void CSkinModel::EnableProxyUpdates(bool enable)
{
    // The size is read anew in each round, so a proxy added during a call is reached as well.
    for (std::size_t i = 0; i < m_proxies.size(); ++i)
        m_proxies[i]->EnableUpdate(enable);
}

// Persistence and exposure.

bool CSkinModel::MakePersistent(const char* id, Runtime::IDynamicObject* object, bool notify)
{
    // Without an object the id must be that of a registered one; with an object, any free id can
    // be used.
    if (!object)
        object = m_allObjects.FindObject(id);
    // Fails when nothing is found or the id is already persistent. Listeners are added only after
    // this check, so a second call with the same id does not make the model listen twice.
    if (!object || !m_persistentObjects.AddObject(id, object, false))
        return false;
    Watch(*object, notify);
    return true;
}

bool CSkinModel::Expose(const char* id, Runtime::IDynamicObject* object)
{
    // As in MakePersistent, a null object means the one registered under the id.
    if (!object)
        object = m_allObjects.FindObject(id);
    if (!object)
        return false;
    m_exposedObjects.AddObject(id, object, false);
    return true;
}

// Makes the model listen to an object: m_persistentChangedCommand hears each change, and
// m_notifiedChangedCommand only those of objects made persistent with notify. The interfaces are
// looked up in the dynamic object, and a missing one gives null and is passed over.
void CSkinModel::Watch(Runtime::IDynamicObject& object, bool notify)
{
    if (const auto* events = static_cast<const Core::IValueChangedEventProvider*>(
            object.GetConstMember(Runtime::GetInterfaceGUID<Core::IValueChangedEventProvider>())))
    {
        events->GetValueChangedEvent().AddListener(&m_persistentChangedCommand);
        if (notify)
            events->GetValueChangedEvent().AddListener(&m_notifiedChangedCommand);
    }
    else if (const auto* collection = static_cast<const DataModel::ICollection*>(
                 object.GetConstMember(Runtime::GetInterfaceGUID<DataModel::ICollection>())))
    {
        // A collection has no value event, so a change of its count is taken as its change.
        collection->GetCountChangedEvent().AddListener(&m_persistentChangedCommand);
        if (notify)
            collection->GetCountChangedEvent().AddListener(&m_notifiedChangedCommand);
    }
    const auto* info =
        static_cast<const IConstObjectInfo*>(object.GetConstMember(Runtime::GetInterfaceGUID<IConstObjectInfo>()));
    // One chain per object: if the object is already watched, under another id for example, the
    // first chain stays. Build may give null, and then no entry is made.
    if (info && m_metadataWatchers.find(&object) == m_metadataWatchers.end())
        if (MetadataHelperCallback* chain = MetadataHelperCallback::Build(
                *info, &m_persistentChangedCommand, &m_notifiedChangedCommand, notify, m_invoker))
            m_metadataWatchers[&object].reset(chain);
}

// Undoes Watch. The object must still exist, because its events are asked for again.
void CSkinModel::EndWatch(Runtime::IDynamicObject& object)
{
    if (const auto* events = static_cast<const Core::IValueChangedEventProvider*>(
            object.GetConstMember(Runtime::GetInterfaceGUID<Core::IValueChangedEventProvider>())))
    {
        // Both commands are removed because it is not recorded whether the object was watched with
        // notify.
        events->GetValueChangedEvent().RemoveListener(&m_persistentChangedCommand);
        events->GetValueChangedEvent().RemoveListener(&m_notifiedChangedCommand);
    }
    else if (const auto* collection = static_cast<const DataModel::ICollection*>(
                 object.GetConstMember(Runtime::GetInterfaceGUID<DataModel::ICollection>())))
    {
        collection->GetCountChangedEvent().RemoveListener(&m_persistentChangedCommand);
        collection->GetCountChangedEvent().RemoveListener(&m_notifiedChangedCommand);
    }
    // The watchers are keyed by the object's address, so the entry must go before another object
    // can be made at the same address.
    m_metadataWatchers.erase(&object);
}

void CSkinModel::RemoveObject(const char* id)
{
    // Only a watched object lets go of its listeners: an object that is not
    // persistent may share its event with one that is (the fields of one
    // info do), whose registration must stay.
    if (Runtime::IDynamicObject* object = m_allObjects.FindObject(id);
        object && m_persistentObjects.FindObject(id) == object)
        EndWatch(*object);
    // m_allObjects goes last because the other two lists refer to the same dynamic objects. The
    // objects behind them stay in m_ownedObjects until Clear.
    m_exposedObjects.Remove(id);
    m_persistentObjects.Remove(id);
    m_allObjects.Remove(id);
}

void CSkinModel::GetState(CModelState& state, const Containers::IConstNamedAttributes* context, bool partial)
{
    // Reads the persistent objects only; exposed and other registered objects are not part of the
    // state.
    state.Capture(m_persistentObjects, context, partial);
}

void CSkinModel::SetState(const CModelState& state)
{
    // A disabled model has its links paused already, and it must not be enabled as a side effect.
    if (!m_enabled)
    {
        state.Apply(m_persistentObjects);
        return;
    }
    // Links are paused while the values go in, so that a link does not answer one restored value
    // by overwriting another. Enable(true) then updates the proxies and lets the links run on the
    // complete state. Listeners of m_enableEvent see both changes.
    Enable(false);
    state.Apply(m_persistentObjects);
    Enable(true);
}

bool CSkinModel::Serialize(Serialization::IWriteDataStream& stream) const
{
    // Capturing reads the persistent objects only; the model is not changed.
    auto& self = const_cast<CSkinModel&>(*this);
    CModelState state(self.GetPropertyValueFactory());
    self.GetState(state, stream.GetContext(), false);
    return stream.WriteObject("state", state);
}

bool CSkinModel::DeSerialize(const Serialization::IReadDataStream& stream)
{
    CModelState state(GetPropertyValueFactory());
    const bool partial = stream.IsPartialData();
    // Partial data may lack some objects, so the state is filled with the current values before
    // the read. For complete data it starts empty.
    if (partial)
        GetState(state, stream.GetContext(), true);
    const bool read = stream.ReadObject("state", state);
    // Complete data without a readable state applies an empty one, which
    // resets the persistent values; partial data applies the current ones.
    if (!read && !partial)
        state.Clear();
    // Applied whether or not the read succeeded; the return value tells the caller only if "state"
    // was found and read.
    SetState(state);
    return read;
}

// Life cycle.

void CSkinModel::Enable(bool enable)
{
    // Repeated calls with the same value do nothing, so proxies are not updated and listeners not
    // told twice.
    if (enable == m_enabled)
        return;
    // What an object sets off when it runs again may end this model (a
    // link's write ending the collection item it belongs to).
    const Core::CLifeline::CWatch watch(m_lifeline);
    if (enable)
    {
        // Proxies come before the links, so that links start from current values. The watch is
        // asked first in the condition because m_proxies must not be touched once the model is
        // gone.
        for (std::size_t i = 0; !watch.IsGone() && i < m_proxies.size(); ++i)
            m_proxies[i]->UpdateValue();
        // m_enabled is still false here. A link added by a call in this loop is therefore paused
        // by AddPausable, appended, and then reached and started by the loop itself.
        for (std::size_t i = 0; !watch.IsGone() && i < m_pausables.size(); ++i)
            m_pausables[i]->Pause(false);
        // The model's members are written below, which is allowed only if it still exists.
        if (watch.IsGone())
            return;
        // Set after the links have started and before the event, so that listeners find the model
        // enabled.
        m_enabled = true;
        m_enableEvent.Notify();
    }
    else
    {
        // Listeners see the objects still running.
        m_enabled = false;
        // m_enabled is already false at this point, so a link that a listener adds is paused from
        // the start.
        m_enableEvent.Notify();
        for (std::size_t i = 0; !watch.IsGone() && i < m_pausables.size(); ++i)
            m_pausables[i]->Pause(true);
    }
}

void CSkinModel::SetLinksFollowedBy(CLinkFollowers* followers)
{
    // The former followers drop this model before the pointer to them is overwritten, as there is
    // no other way back to them here. Setting the same followers again changes nothing, and null
    // detaches the model.
    if (m_linksFollowedBy != nullptr && m_linksFollowedBy != followers)
        m_linksFollowedBy->Forget(static_cast<ISkinModel*>(this));
    m_linksFollowedBy = followers;
}

// Stops all activity but deletes neither registered nor owned objects; that is left to Clear. A
// second call is harmless, because the lists are emptied and the pointer to the followers is
// reset.
void CSkinModel::Disconnect()
{
    // Links stop following first: what they found may be going too.
    if (m_linksFollowedBy != nullptr)
        m_linksFollowedBy->Forget(static_cast<ISkinModel*>(this));
    // Reset so that a later call does not use followers that may be gone by then.
    m_linksFollowedBy = nullptr;
    m_linkFollowers.Stop();
    // Pauses the links before anything is taken apart, while the objects they refer to still
    // exist.
    Enable(false);
    // The persistent objects must still be listed and alive here, because EndWatch asks each for
    // its events; Clear empties the lists only after Disconnect.
    if (const std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> persistent(
            m_persistentObjects.NewIterator());
        persistent)
        for (persistent->First(); !persistent->IsEnd(); persistent->Next())
            EndWatch(persistent->GetItem());
    // EndWatch has dropped the chains of the persistent objects; this removes what is left.
    m_metadataWatchers.clear();
    // Every action is asked to stop before any is disconnected, which waits
    // for its run: runs on threads of their own end together.
    for (Core::IDisconnect* object : m_disconnects)
        if (auto* action = dynamic_cast<CCustomActionWrapper*>(object))
            action->RequestStop();
    // Only CCustomActionWrapper objects were asked to stop in the loop above; this one covers all
    // kinds.
    for (std::size_t i = 0; i < m_disconnects.size(); ++i)
        m_disconnects[i]->Disconnect();
    for (std::size_t i = 0; i < m_pausables.size(); ++i)
        m_pausables[i]->Disconnect();
    // The lists hold bare pointers. Emptying them keeps a later Enable or Disconnect from using
    // objects that Clear has deleted.
    m_pausables.clear();
    m_disconnects.clear();
    m_proxies.clear();
}

// Empties the model for good or for a new set of objects. The order is fixed: stop everything,
// drop the named entries, then delete the objects those entries point to.
void CSkinModel::Clear()
{
    Disconnect();
    // Exposed and persistent entries refer to dynamic objects in m_allObjects, so they go first.
    m_exposedObjects.Clear();
    m_persistentObjects.Clear();
    m_allObjects.Clear();
    // Newest first: an object made after another may refer to it.
    while (!m_ownedObjects.empty())
    {
        Core::IDestroy* object = m_ownedObjects.back();
        // Taken off the list before the delete, so that the list no longer holds the pointer while
        // the destructor runs. The loop checks for empty each time and so also deletes whatever is
        // added meanwhile.
        m_ownedObjects.pop_back();
        delete object;
    }
    m_requiredObjects.Clear();
    m_exposedPatterns.Clear();
    DeleteScriptEngine();
}

} // namespace Orrin::AppEngine
