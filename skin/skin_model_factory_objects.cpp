// The object elements of the model factory that gather or stand for other
// objects: custom properties, selectors, groups, and the persistence and
// exposure lists.
#include <cstring>
#include <string>
#include <vector>

#include "core/containers/named_attribute_functions.h"
#include "core/text/char_string.h"
#include "core/text/string_functions.h"
#include "datamodel/objects/capture_custom_property.h"
#include "datamodel/objects/objects_group.h"
#include "datamodel/values/capture_object_selector.h"
#include "datamodel/values/selector_connect_commands.h"
#include "datamodel/values/selector_index_params.h"
#include "datamodel/wrappers/app_objects_dictionary.h"
#include "datamodel/wrappers/connect_command.h"
#include "datamodel/wrappers/skin_model.h"
#include "skin/group_model_listener.h"
#include "skin/list_items.h"
#include "skin/skin_model_factory.h"

namespace Orrin::AppEngine {

using Containers::IConstNamedAttributes;
using Core::CCharString;
using Core::IMessageLog;
namespace Objects = DataModel::Objects;

namespace {

// Adds the object found under an identifier, of any kind, to a group under
// a name; reports a missing one.
class CGroupMemberConnect : public ILinkCommand
{
public:
    // Without a name the member goes by its identifier. The dictionary and the group are held as
    // plain pointers and must outlive the command.
    CGroupMemberConnect(const IConstAppObjectsDictionary* objects, DataModel::IObjectsGroup* group,
                        const char* identifier, const char* name)
        : m_objects(objects), m_group(group), m_identifier(identifier), m_name(name != nullptr ? name : identifier)
    {
    }

    bool Execute() override
    {
        // The lookup happens when the command runs, not when it is built, so the object may be
        // created after the group element was read.
        Runtime::IDynamicObject* object = FindTypedObject<Runtime::IDynamicObject>(*m_objects, m_identifier, true);
        if (object != nullptr)
            m_group->AddMember(m_name, object);
        // A missing object leaves the group unchanged and makes the command fail.
        return object != nullptr;
    }
    const void* GetLinkTarget() const override { return m_group; }
    // Removal goes by the name given to AddMember, not by the identifier, so an aliased member is
    // taken out under its alias.
    void Unlink() override { m_group->RemoveMember(m_name); }

private:
    const IConstAppObjectsDictionary* m_objects;
    DataModel::IObjectsGroup* m_group;
    CCharString m_identifier;
    CCharString m_name;
};

// What differs between the six selector elements.
template <typename Selector, typename Registered>
struct TSelectorKind;

// The primary template has no definition, so a selector class without a specialization here fails
// to compile. Each Add first converts the selector to the interface its model method expects, and
// the second template argument serves only to pick the specialization.
template <>
struct TSelectorKind<DataModel::CConstCustomPropertySelector, DataModel::IConstCaptureCustomProperty>
{
    static bool Add(ISkinModel& model, const char* id, DataModel::CConstCustomPropertySelector* selector,
                    const ISkinModelExposure* filter)
    {
        ISkinModel::TConstPlain<ISkinModel::PropertyValue, ISkinModel::PropertyInfo>* registered = selector;
        return model.AddConstProperty(id, registered, filter, 1);
    }
};

// The writable selectors go through TPlain and the method without Const in its name; the const
// ones go through TConstPlain, so the model offers no writing through them.
template <>
struct TSelectorKind<DataModel::CCustomPropertySelector, DataModel::ICaptureCustomProperty>
{
    static bool Add(ISkinModel& model, const char* id, DataModel::CCustomPropertySelector* selector,
                    const ISkinModelExposure* filter)
    {
        ISkinModel::TPlain<ISkinModel::PropertyValue, ISkinModel::PropertyInfo>* registered = selector;
        return model.AddProperty(id, registered, filter, 1);
    }
};

template <>
struct TSelectorKind<DataModel::CConstStringSelector, DataModel::IConstCaptureString>
{
    static bool Add(ISkinModel& model, const char* id, DataModel::CConstStringSelector* selector,
                    const ISkinModelExposure* filter)
    {
        ISkinModel::TConstPlain<const char*, ISkinModel::StringInfo>* registered = selector;
        return model.AddConstString(id, registered, filter, 1);
    }
};

template <>
struct TSelectorKind<DataModel::CStringSelector, DataModel::ICaptureString>
{
    static bool Add(ISkinModel& model, const char* id, DataModel::CStringSelector* selector,
                    const ISkinModelExposure* filter)
    {
        ISkinModel::TPlain<const char*, ISkinModel::StringInfo>* registered = selector;
        return model.AddString(id, registered, filter, 1);
    }
};

template <>
struct TSelectorKind<DataModel::CConstParamSelector, DataModel::IConstCaptureParam>
{
    static bool Add(ISkinModel& model, const char* id, DataModel::CConstParamSelector* selector,
                    const ISkinModelExposure* filter)
    {
        ISkinModel::TConstPlain<double, ISkinModel::ParamInfo>* registered = selector;
        return model.AddConstParam(id, registered, filter, 1);
    }
};

template <>
struct TSelectorKind<DataModel::CParamSelector, DataModel::ICaptureParam>
{
    static bool Add(ISkinModel& model, const char* id, DataModel::CParamSelector* selector,
                    const ISkinModelExposure* filter)
    {
        ISkinModel::TPlain<double, ISkinModel::ParamInfo>* registered = selector;
        return model.AddParam(id, registered, filter, 1);
    }
};

} // namespace

bool CSkinModelFactory::StartProperty(const IConstNamedAttributes& attributes)
{
    // ReadElementId fills both variables, and they are meaningful only after it returned true.
    const char* id;
    bool required;
    if (!ReadElementId(attributes, "Cannot create property, id field is empty.", id, required))
        return false;
    // An object nobody requires is left out on purpose, and that is success, not an error.
    if (!required)
        return true;
    auto* property = new Objects::CCaptureCustomProperty(m_model->GetPropertyValueFactory());
    // The metadata is filled in before the property is registered, so the model receives it with
    // its info complete. A metadata failure does not stop the registration; it only shows in the
    // result.
    const bool result = ApplyMetadataAttributes(property->GetWritableInfo(), attributes, nullptr);
    ISkinModel::TPlain<ISkinModel::PropertyValue, ISkinModel::PropertyInfo>* registered = property;
    // A refused identifier is the dictionary's to report; the element stands.
    if (m_model->AddProperty(id, registered, m_requiredObjects, 1))
        ApplyPersistenceAttributes(id, attributes);
    return result;
}

// Creates the selector, registers it, queues one command for each listed target, and then adds the
// parameters that go with it. The template arguments choose the selector class and its
// registration; the others supply attribute names and messages.
template <typename Selector, typename Target>
bool CSkinModelFactory::StartSelector(const IConstNamedAttributes& attributes, const char* kind,
                                      const char* listName, const char* listMessage, bool constParam)
{
    // The kind is worked into the message, so "param" gives "Cannot create param selector, id
    // field is empty."
    CCharString idMessage("Cannot create ");
    idMessage.Append(kind);
    idMessage.Append(" selector, id field is empty.");
    const char* id;
    bool required;
    if (!ReadElementId(attributes, idMessage, id, required))
        return false;
    if (!required)
        return true;
    auto* selector = new Selector();
    // A refused identifier ends the element here, before any command can refer to the selector.
    // This is stricter than StartProperty, which does not count a refusal as failure.
    if (!TSelectorKind<Selector, Target>::Add(*m_model, id, selector, m_requiredObjects))
        return false;
    m_model->AddDisconnect(selector, 0);
    const char* list = attributes.GetValue(listName);
    // The selector is registered by now. An empty list therefore fails the element but leaves a
    // selector without targets in the model, and neither of its extra parameters is created.
    if (Core::IsEmptyString(list))
    {
        Log(IMessageLog::kError, listMessage);
        return false;
    }
    // weak_link is honoured only where the caller allows it; for the other selectors the attribute
    // is not even read.
    const bool weak = constParam && Containers::IsAttributeTrue(attributes, "weak_link");
    const std::vector<std::string> items = SplitListItems(list);
    using Element = typename Selector::TargetInterface;
    // Position in the list is what the selected index refers to, so the order must be kept: three
    // identifiers take slots 0, 1 and 2. The weak form passes no slot and adds its targets through
    // AddTarget instead.
    for (std::size_t slot = 0; slot < items.size(); ++slot)
        if (weak)
            AddLinkCommand(new TConnectCommand<Selector, Element>(m_lookUpDictionary, selector, &Selector::AddTarget,
                                                                  items[slot].c_str(), false));
        else
            AddLinkCommand(new DataModel::TSelectorSlotCommand<Selector, Element>(
                m_lookUpDictionary, selector, static_cast<int>(slot), items[slot].c_str()));
    bool result = true;
    // Stays null when the index parameter is not required, and is handed on in that state further
    // down.
    DataModel::TSelectedIndexParam<Selector>* selectedIndex = nullptr;
    CCharString name(id);
    name.Append(".");
    name.Append(DataModel::kSelectedIndexProperty);
    if (IsRequired(name))
    {
        // The count is that of the listed identifiers, known now, and not of the targets found
        // later when the commands run.
        selectedIndex = DataModel::NewSelectedIndexParam(*selector, name, static_cast<int>(items.size()));
        result = ApplySubObjectMetadataAttributes(selectedIndex->GetWritableInfo(), attributes,
                                                  DataModel::kSelectedIndexProperty);
        ISkinModel::TPlain<double, ISkinModel::ParamInfo>* registered = selectedIndex;
        // AddParam stands first, so the parameter is registered even if its metadata failed; the
        // && only carries the failure on.
        result = m_model->AddParam(name, registered, m_requiredObjects, 1) && result;
    }
    // The branch is compiled for the const parameter selector alone, so the other selector classes
    // need not fit NewIsTargetValidParam.
    if constexpr (std::is_same_v<Selector, DataModel::CConstParamSelector>)
    {
        CCharString validName(id);
        validName.Append(".");
        validName.Append(DataModel::kIsTargetValidProperty);
        if (IsRequired(validName))
        {
            // The validity parameter is given the index parameter, which is why that one is
            // created first. It can be null here, if only the validity was required.
            auto* valid = DataModel::NewIsTargetValidParam(*selector, validName, selectedIndex);
            result = ApplySubObjectMetadataAttributes(valid->GetWritableInfo(), attributes,
                                                      DataModel::kIsTargetValidProperty)
                     && result;
            ISkinModel::TConstPlain<double, ISkinModel::ParamInfo>* registered = valid;
            result = m_model->AddConstParam(validName, registered, m_requiredObjects, 1) && result;
        }
    }
    return result;
}

// This and the methods below only choose the types, the list attribute and the messages for
// StartSelector.
bool CSkinModelFactory::StartConstPropertySelector(const IConstNamedAttributes& attributes)
{
    return StartSelector<DataModel::CConstCustomPropertySelector, DataModel::IConstCaptureCustomProperty>(
        attributes, "property", "object_ids", "Cannot create property selector, object_ids field is empty.", false);
}

bool CSkinModelFactory::StartPropertySelector(const IConstNamedAttributes& attributes)
{
    return StartSelector<DataModel::CCustomPropertySelector, DataModel::ICaptureCustomProperty>(
        attributes, "property", "object_ids", "Cannot create property selector, custom_prop_ids field is empty.",
        false);
}

bool CSkinModelFactory::StartConstStringSelector(const IConstNamedAttributes& attributes)
{
    return StartSelector<DataModel::CConstStringSelector, DataModel::IConstCaptureString>(
        attributes, "string", "string_ids", "Cannot create string selector, string_ids field is empty.", false);
}

bool CSkinModelFactory::StartStringSelector(const IConstNamedAttributes& attributes)
{
    return StartSelector<DataModel::CStringSelector, DataModel::ICaptureString>(
        attributes, "string", "string_ids", "Cannot create string selector, string_ids field is empty.", false);
}

// The closing true is what lets weak_link take effect; the other five selector elements pass
// false.
bool CSkinModelFactory::StartConstParamSelector(const IConstNamedAttributes& attributes)
{
    return StartSelector<DataModel::CConstParamSelector, DataModel::IConstCaptureParam>(
        attributes, "param", "param_ids", "Cannot create param selector, param_ids field is empty.", true);
}

bool CSkinModelFactory::StartParamSelector(const IConstNamedAttributes& attributes)
{
    return StartSelector<DataModel::CParamSelector, DataModel::ICaptureParam>(
        attributes, "param", "param_ids", "Cannot create param selector, param_ids field is empty.", false);
}

// Records patterns only and looks nothing up, so the listed objects need not exist yet. It reports
// success even when neither attribute is present.
bool CSkinModelFactory::StartPersistentParams(const IConstNamedAttributes& attributes)
{
    const char* ids = attributes.GetValue("param_ids");
    // object_ids is read only if param_ids is absent. A param_ids that is present but empty still
    // wins, and the two lists are not merged.
    if (ids == nullptr)
        ids = attributes.GetValue("object_ids");
    if (ids != nullptr)
        for (const std::string& item : SplitListItems(ids))
            m_persistentPatterns.AddPattern(item.c_str());
    return true;
}

bool CSkinModelFactory::StartExposedObjects(const IConstNamedAttributes& attributes)
{
    // The declaration pass recorded these already.
    if (m_declarationDone)
        return true;
    // The patterns go to the separate exposure set if there is one, and otherwise straight into
    // the set of required objects that decides what the other elements create.
    RequirePatterns(attributes.GetValue("object_ids"),
                    m_exposedPatterns != nullptr ? m_exposedPatterns : m_requiredObjects);
    return true;
}

bool CSkinModelFactory::StartGroup(const IConstNamedAttributes& attributes)
{
    const char* id;
    bool required;
    if (!ReadElementId(attributes, "Cannot create group, id field is empty.", id, required))
        return false;
    if (!required)
        return true;
    auto* group = new DataModel::CObjectsGroup();
    // As with a property, the metadata goes in before registration, and a failure there is
    // remembered without stopping the group.
    bool result = ApplyMetadataAttributes(group->GetWritableInfo(), attributes, nullptr);
    // A refused group is deleted at once: its members are queued only for a
    // group the model holds.
    DataModel::IObjectsGroup* registered = group;
    if (!m_model->AddGroup(id, registered, m_requiredObjects, 1))
    {
        // The persistence attributes are applied for a refused group too, unlike in StartProperty,
        // and the refusal itself does not turn the result to false.
        ApplyPersistenceAttributes(id, attributes);
        return result;
    }
    // Identifiers and aliases are matched by position. With three identifiers and two aliases, the
    // third member has no alias and goes by its identifier; surplus aliases are ignored.
    const std::vector<std::string> ids = SplitListItems(attributes.GetValue("object_ids"));
    const std::vector<std::string> aliases = SplitListItems(attributes.GetValue("object_aliases"));
    for (size_t i = 0; i < ids.size(); ++i)
    {
        const char* alias = i < aliases.size() ? aliases[i].c_str() : nullptr;
        // An empty alias makes the element fail, but the member is not lost: clearing the pointer
        // sends it on under its identifier, and the loop continues with the rest.
        if (alias != nullptr && alias[0] == 0)
        {
            Log(IMessageLog::kError, "Cannot create group with empty alias.");
            result = false;
            alias = nullptr;
        }
        const char* item = ids[i].c_str();
        // An identifier without a star names one object and needs a single lookup at link time.
        // One with a star is a pattern and goes to a listener instead.
        if (std::strchr(item, '*') == nullptr)
        {
            AddLinkCommand(new CGroupMemberConnect(m_lookUpDictionary, group, item, alias));
            continue;
        }
        auto* listener = new CGroupModelListener(m_lookUpDictionary, group, item, alias);
        // The listener is handed to the model before its Connect call is queued, so the command
        // refers to a listener the model already has.
        m_model->AddDisconnect(listener, 1);
        // Connect is deferred like the member commands, and its bool result serves as the result
        // of the command.
        AddLinkCommand(new Core::TReturnCommand<CGroupModelListener, bool>(&CGroupModelListener::Connect, listener));
    }
    ApplyPersistenceAttributes(id, attributes);
    return result;
}

} // namespace Orrin::AppEngine
