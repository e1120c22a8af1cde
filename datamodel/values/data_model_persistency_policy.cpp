/*
 * Decides which objects and metadata items take part when a model's state is saved or loaded. The
 * answers come from two sources: the applicative context named by the stream's attributes, and
 * items in the object's own metadata, which are read afresh for each question. Saving and loading
 * an object share the persistence test, and loading adds the lock test after it. Missing
 * information mostly means yes: an object without info or metadata is both saved and loaded.
 */
#include "datamodel/values/data_model_persistency_policy.h"

#include <cstring>
#include <optional>
#include <string>

#include "core/text/string_functions.h"
#include "datamodel/objects/capture_object.h"

namespace Orrin::DataModel {

namespace {

constexpr const char* kApplicativeContext = "ApplicativeContext";
// Stands in when the metadata has no "lock_context" item, so such a lock applies in the "Preset"
// context alone.
constexpr const char* kDefaultLockContext = "Preset";

// The applicative context of a stream's context, or null.
const char* GetApplicativeContext(const Containers::IConstNamedAttributes* context)
{
    return context ? context->GetValue(kApplicativeContext) : nullptr;
}

// The value of a parameter item; empty when the metadata lacks it.
std::optional<double> ReadParamItem(const Runtime::INamedObjectsFactory& metadata, const char* name)
{
    IConstCaptureParam* item = Runtime::CreateNamedObject<IConstCaptureParam>(metadata, name);
    if (!item)
        return std::nullopt;
    const double value = item->GetValue();
    Runtime::ReleaseNamedObject(metadata, item);
    return value;
}

// The text of a string item (a null text reads as empty); empty when the
// metadata lacks it.
std::optional<std::string> ReadStringItem(const Runtime::INamedObjectsFactory& metadata, const char* name)
{
    IConstCaptureString* item = Runtime::CreateNamedObject<IConstCaptureString>(metadata, name);
    if (!item)
        return std::nullopt;
    const char* text = item->GetValue();
    // Copied before the release below, since the text belongs to the item.
    std::string value = text ? text : "";
    Runtime::ReleaseNamedObject(metadata, item);
    return value;
}

// Steps shared by saving and loading an object: false when "persistent" is
// exactly 0, or when an applicative context is set and "persistence_context"
// does not match it.
bool IsPersistedInContext(const Containers::IConstNamedAttributes* context,
                          const Runtime::INamedObjectsFactory& metadata)
{
    const std::optional<double> persistent = ReadParamItem(metadata, "persistent");
    // A missing item counts as persistent, and so does any value other than 0, such as 0.5.
    if (persistent && *persistent == 0.0)
        return false;
    const char* applicativeContext = GetApplicativeContext(context);
    if (!applicativeContext)
        return true;
    const std::optional<std::string> contexts = ReadStringItem(metadata, "persistence_context");
    // An object that names no contexts is persisted in all of them.
    return !contexts || CDataModelPersistencyPolicy::MatchesContext(applicativeContext, contexts->c_str());
}

} // namespace

IDataModelPersistencyPolicy* CDataModelPersistencyPolicy::GetInstance()
{
    // Created on the first call and never deleted, so the pointer stays valid until the process
    // ends.
    static CDataModelPersistencyPolicy* const instance = new CDataModelPersistencyPolicy();
    return instance;
}

bool CDataModelPersistencyPolicy::MatchesContext(const char* applicativeContext, const char* contexts)
{
    // A leading '-' turns the list into exclusions: with "-Preset;Song", the context "Preset"
    // gives false and "Bank" gives true. The sign is skipped so that the first name compares
    // without it.
    if (contexts && contexts[0] == '-')
        return !Core::ContainsToken(applicativeContext, contexts + 1, ';');
    // A leading '+' means the same as no sign, but must be skipped for the first name to match.
    if (contexts && contexts[0] == '+')
        return Core::ContainsToken(applicativeContext, contexts + 1, ';');
    return Core::ContainsToken(applicativeContext, contexts, ';');
}

bool CDataModelPersistencyPolicy::IsLockApplied(const Containers::IConstNamedAttributes* context,
                                                const Runtime::INamedObjectsFactory& metadata)
{
    const char* applicativeContext = GetApplicativeContext(context);
    // Without an applicative context no lock applies, so even a locked object is loaded.
    if (!applicativeContext)
        return false;
    const std::optional<std::string> contexts = ReadStringItem(metadata, "lock_context");
    return MatchesContext(applicativeContext, contexts ? contexts->c_str() : kDefaultLockContext);
}

bool CDataModelPersistencyPolicy::ShouldSaveMetadataItem(const Containers::IConstNamedAttributes* context,
                                                         const Runtime::INamedObjectsFactory& metadata,
                                                         const char* itemName) const
{
    // The "locked" flag is left out exactly where the lock applies; every other item, and a null
    // name, passes.
    if (itemName && std::strcmp(itemName, "locked") == 0)
        return !IsLockApplied(context, metadata);
    return true;
}

bool CDataModelPersistencyPolicy::ShouldLoadMetadataItem(const Containers::IConstNamedAttributes* context,
                                                         const Runtime::INamedObjectsFactory& metadata,
                                                         const char* itemName) const
{
    // Loading follows the saving rule, so a state that carries a "locked" flag cannot change it
    // where the lock applies.
    return ShouldSaveMetadataItem(context, metadata, itemName);
}

bool CDataModelPersistencyPolicy::ShouldSaveObject(const Containers::IConstNamedAttributes* context,
                                                   const IConstObjectInfo* info) const
{
    const Runtime::INamedObjectsFactory* metadata = info ? info->GetObjectsFactory() : nullptr;
    // The lock is not consulted here: a locked object's value is still saved.
    return !metadata || IsPersistedInContext(context, *metadata);
}

bool CDataModelPersistencyPolicy::ShouldLoadObject(const Containers::IConstNamedAttributes* context,
                                                   const IConstObjectInfo* info) const
{
    const Runtime::INamedObjectsFactory* metadata = info ? info->GetObjectsFactory() : nullptr;
    if (!metadata)
        return true;
    if (!IsPersistedInContext(context, *metadata))
        return false;
    // A locked object keeps its value where its lock applies.
    const std::optional<double> locked = ReadParamItem(*metadata, "locked");
    // Only exactly 1 locks. With "locked" at 1 and no "lock_context", loading in "Preset" returns
    // false, while loading in "Song" returns true.
    if (locked && *locked == 1.0)
        return !IsLockApplied(context, *metadata);
    return true;
}

} // namespace Orrin::DataModel
