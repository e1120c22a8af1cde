// Looks a model object up by identifier and asks it for an interface, with
// an error for the skin author in the dictionary's log when either fails:
//
//   auto* param = FindTypedObject<ICaptureParam>(objects, "gain", true);
//
// Each interface that can be looked up has a kind name, used in the
// wrong-type message, and answers to its type record's GUID text. The
// IDynamicObject form hands back the object found, of whatever kind.
//
// Skin actions look their attributes' identifiers up through the connection
// they are given, into their own log, and name the kind in their own words:
//
//   m_target = FindTypedObject<IConstAction>(model, id, m_log);             // "action"
//   m_alive = FindTypedObject<ICaptureParam>(model, id, m_log, "object");
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "core/events/notify.h"
#include "core/files/message_log.h"
#include "core/runtime/dynamic_object.h"
#include "core/runtime/type_info.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/app_model_connect.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/values/collection.h"
#include "datamodel/values/param_info.h"
#include "datamodel/wrappers/app_objects_dictionary.h"
#include "datamodel/wrappers/skin_model.h"

namespace Orrin::AppEngine {

inline constexpr int kObjectKindCount = 15;

// The kind names, in the order of the kinds.
inline constexpr const char* kObjectKindNames[kObjectKindCount] = {
    "parameter info",
    "parameter",
    "curve",
    "surface",
    "string",
    "custom property",
    "read only parameter",
    "read only curve",
    "read only surface",
    "read only string",
    "read only custom property",
    "read only collection",
    "action",
    "event",
    "model",
};

// The index of an interface's kind; an interface without one cannot be
// looked up by kind (the primary template is left undefined).
template <typename Interface>
struct TObjectKind;

#define ORRIN_OBJECT_KIND(Interface, index)                                                                           \
    template <>                                                                                                        \
    struct TObjectKind<Interface>                                                                                      \
    {                                                                                                                  \
        static constexpr int kIndex = index;                                                                           \
        static constexpr const char* kName = kObjectKindNames[index];                                                  \
    }

ORRIN_OBJECT_KIND(DataModel::Objects::IConstParamInfo, 0);
ORRIN_OBJECT_KIND(DataModel::ICaptureParam, 1);
ORRIN_OBJECT_KIND(DataModel::ICaptureCurve, 2);
ORRIN_OBJECT_KIND(DataModel::ICaptureSurface, 3);
ORRIN_OBJECT_KIND(DataModel::ICaptureString, 4);
ORRIN_OBJECT_KIND(DataModel::ICaptureCustomProperty, 5);
ORRIN_OBJECT_KIND(DataModel::IConstCaptureParam, 6);
ORRIN_OBJECT_KIND(DataModel::IConstCaptureCurve, 7);
ORRIN_OBJECT_KIND(DataModel::IConstCaptureSurface, 8);
ORRIN_OBJECT_KIND(DataModel::IConstCaptureString, 9);
ORRIN_OBJECT_KIND(DataModel::IConstCaptureCustomProperty, 10);
ORRIN_OBJECT_KIND(DataModel::IConstCollection, 11);
ORRIN_OBJECT_KIND(DataModel::Objects::IConstAction, 12);
ORRIN_OBJECT_KIND(Core::IEventProvider, 13);
ORRIN_OBJECT_KIND(ISkinModel, 14);

#undef ORRIN_OBJECT_KIND

// The identifiers that lookups on this thread find, and those they miss,
// while it lives; the innermost of nested ones collects them. A miss counts
// when the lookup reports it, or is an action's (whose log may be taken away).
class CFoundIdentifiers
{
public:
    CFoundIdentifiers();
    ~CFoundIdentifiers();
    CFoundIdentifiers(const CFoundIdentifiers&) = delete;
    CFoundIdentifiers& operator=(const CFoundIdentifiers&) = delete;

    std::vector<std::string>& Get() { return m_found; }
    const std::vector<std::string>& GetMissed() const { return m_missed; }
    static void Found(const char* identifier);
    static void Missed(const char* identifier);

private:
    CFoundIdentifiers* m_outer;
    std::vector<std::string> m_found;
    std::vector<std::string> m_missed;
};

namespace LookupDetail {

// What follows the identifier in the message of a lookup that found nothing.
inline constexpr const char* kUnknownIdentifier = ": Unknown identifier (object does not exist).";

// The object under the identifier; when there is none, "<identifier>: Unknown
// identifier (object does not exist)." goes to the log if `report` is set.
Runtime::IDynamicObject* FindReported(const IConstAppObjectsDictionary& objects, const char* identifier,
                                      bool report);
// Logs "<identifier>: Unknown <kind> identifier (wrong object type)." when
// `report` is set and the dictionary has a log.
void ReportWrongType(const IConstAppObjectsDictionary& objects, const char* identifier, const char* kindName,
                     bool report);

// The same two messages for action lookups, into `log` when there is one.
Runtime::IDynamicObject* FindReported(IAppModelConnect& model, const char* identifier, Core::IMessageLog* log);
void ReportWrongType(Core::IMessageLog* log, const char* identifier, const char* kindWord);

// The object seen through Interface, or null.
template <typename Interface>
Interface* AsInterface(Runtime::IDynamicObject* object)
{
    if constexpr (std::is_same_v<Interface, Runtime::IDynamicObject>)
    {
        return object;
    }
    else
    {
        if (!object)
            return nullptr;
        // Lookups hand out the model's objects to be driven: the const member
        // is the same facet the writable request would give.
        return static_cast<Interface*>(
            const_cast<void*>(object->GetConstMember(Runtime::GetInterfaceGUID<Interface>())));
    }
}

} // namespace LookupDetail

// The object under the identifier seen through Interface, or null. A null
// identifier finds nothing and reads as an empty text in the message.
template <typename Interface>
Interface* FindTypedObject(const IConstAppObjectsDictionary& objects, const char* identifier, bool report)
{
    Runtime::IDynamicObject* object = LookupDetail::FindReported(objects, identifier, report);
    Interface* answer = LookupDetail::AsInterface<Interface>(object);
    if constexpr (!std::is_same_v<Interface, Runtime::IDynamicObject>)
    {
        if (object && !answer)
            LookupDetail::ReportWrongType(objects, identifier, TObjectKind<Interface>::kName, report);
    }
    return answer;
}

// The words actions name their usual interfaces with. Other words are given
// by the caller: "writable param" (the writable parameter again) and
// "object" (whatever the action wants under that name).
template <typename Interface>
struct TActionKindWord;

template <>
struct TActionKindWord<DataModel::ICaptureString>
{
    static constexpr const char* kWord = "writable string";
};
template <>
struct TActionKindWord<DataModel::ICaptureParam>
{
    static constexpr const char* kWord = "writable parameter";
};
template <>
struct TActionKindWord<DataModel::IConstCaptureParam>
{
    static constexpr const char* kWord = "parameter";
};
template <>
struct TActionKindWord<DataModel::IConstCaptureString>
{
    static constexpr const char* kWord = "string";
};
template <>
struct TActionKindWord<DataModel::Objects::IConstAction>
{
    static constexpr const char* kWord = "action";
};
// Never named: whatever is found is an object.
template <>
struct TActionKindWord<Runtime::IDynamicObject>
{
    static constexpr const char* kWord = "object";
};

// The lookup of an action's Connect: the object under the identifier seen
// through Interface, or null after a message in `log` (none: silent). While
// skins are declared the connection finds nothing, which is expected and
// goes to a log the declaration pass has already taken away.
template <typename Interface>
Interface* FindTypedObject(IAppModelConnect& model, const char* identifier, Core::IMessageLog* log,
                           const char* kindWord = TActionKindWord<Interface>::kWord)
{
    Runtime::IDynamicObject* object = LookupDetail::FindReported(model, identifier, log);
    Interface* answer = LookupDetail::AsInterface<Interface>(object);
    if (object && !answer)
        LookupDetail::ReportWrongType(log, identifier, kindWord);
    return answer;
}

} // namespace Orrin::AppEngine
