// Loading a model value from a file: a writable custom property offers this
// member; its metadata names the format loader for each file extension.
#pragma once

#include "core/runtime/type_info.h"

namespace Orrin::DataModel {

class IFileLoader
{
public:
    // True when a value was loaded and set; false, with nothing changed, when
    // no loader serves the path or the loader made nothing.
    virtual bool Load(const char* path) = 0;
    // The file patterns served, separated by ";" ("*.fxp;*.fxb"), and the
    // folder a file dialog starts in; null when the loader has none.
    virtual const char* GetFileTypes() const { return nullptr; }
    virtual const char* GetDefaultFolder() const { return nullptr; }
    virtual ~IFileLoader() = default;
};

} // namespace Orrin::DataModel

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<DataModel::IFileLoader>
{
    static constexpr const char* kGUID = "{8F8BF8FC-C260-4D18-9054-A725DBF8F679}";
};

} // namespace Orrin::Runtime
