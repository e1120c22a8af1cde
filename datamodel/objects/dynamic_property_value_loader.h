// Format handlers of custom property values. A property's metadata offers
// them by name: "<extension>_file_loader" (lower case, "wav_file_loader") or
// "ANY_file_loader" for any file, and likewise "_file_saver". The metadata
// hands out a new handler per request; the asker gives it back through the
// metadata's DeleteObject with the same interface GUID.
#pragma once

#include "core/runtime/type_info.h"

namespace Orrin::DataModel::Objects {

class IDynamicPropertyValue;

class IDynamicPropertyValueLoader
{
public:
    // A new value read from the file, owned by the caller, or null.
    virtual IDynamicPropertyValue* Load(const char* path) = 0;
    virtual ~IDynamicPropertyValueLoader() = default;
};

class IDynamicPropertyValueSaver
{
public:
    // Writes the value to the file; false when it could not.
    virtual bool Save(const IDynamicPropertyValue& value, const char* path) = 0;
    virtual ~IDynamicPropertyValueSaver() = default;
};

} // namespace Orrin::DataModel::Objects

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<DataModel::Objects::IDynamicPropertyValueLoader>
{
    static constexpr const char* kName = "IDynamicPropertyValueLoader";
    static constexpr const char* kGUID = "{B65A11D7-5588-436B-9418-4E0C965068B1}";
};

template <>
struct TTypeIdentity<DataModel::Objects::IDynamicPropertyValueSaver>
{
    static constexpr const char* kGUID = "{07868611-591A-4A07-8231-FCC096AFD03C}";
};

} // namespace Orrin::Runtime
