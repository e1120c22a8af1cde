/*
 * Puts ready-made lock and persistence items into a metadata set under fixed keys. The switch
 * items share one local helper, which builds a two-label parameter info from 0 to 1, while the
 * context lists are plain string infos with an empty description. Whether an item is writable or
 * read-only depends on which add method of the metadata is called, not on the info itself.
 */
#include "datamodel/objects/common_properties.h"

#include "datamodel/objects/enum_to_text.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"

namespace Orrin::DataModel::Objects {

namespace {

constexpr unsigned kBooleanType = 0;

// A boolean parameter whose values read as the two labels, 0 the first.
CParamInfo SwitchInfo(const char* name, const char* description, const char* labels, bool defaultValue)
{
    // The bool default becomes a value: with "No;Yes", true is stored as 1.0 and reads as Yes.
    return CParamInfo(kBooleanType, name, "", description, new CEnumToText(labels, 0), 0.0, 1.0,
                      defaultValue ? 1.0 : 0.0);
}

} // namespace

void AddConstLockedProperty(CMTSharedMetadata& metadata)
{
    metadata.AddConstParam("locked", SwitchInfo("Locked", "Item is Locked when loading presets", "Off;On", true));
}

void AddLockedProperty(CMTSharedMetadata& metadata, bool defaultValue)
{
    metadata.AddParam("locked",
                      SwitchInfo("Locked", "If true, item is Locked when loading presets", "Off;On", defaultValue));
}

void AddPersistentProperty(CMTSharedMetadata& metadata, bool defaultValue)
{
    metadata.AddConstParam("persistent", SwitchInfo("Persistent", "Object not saved if false", "No;Yes", defaultValue));
}

void AddLockContextProperty(CMTSharedMetadata& metadata, const char* contexts)
{
    metadata.AddString("lock_context", CStringInfo("Lock Context", "", contexts));
}

void AddPersistenceContextProperty(CMTSharedMetadata& metadata, const char* contexts)
{
    metadata.AddConstString("persistence_context", CStringInfo("Persistence Context", "", contexts));
}

} // namespace Orrin::DataModel::Objects
