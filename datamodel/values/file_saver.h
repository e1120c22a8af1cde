// Saving a model value to a file: a custom property offers this member when
// its metadata names a format saver for the file's extension.
#pragma once

#include "core/runtime/type_info.h"

namespace Orrin::DataModel {

class IFileSaver
{
public:
    // False, with nothing written, when no saver serves the path.
    virtual bool Save(const char* path) = 0;
    // The file patterns served, separated by ";" ("*.fxp;*.fxb"), and the
    // folder a file dialog starts in; null when the saver has none.
    virtual const char* GetFileTypes() const { return nullptr; }
    virtual const char* GetDefaultFolder() const { return nullptr; }
    virtual ~IFileSaver() = default;
};

} // namespace Orrin::DataModel

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<DataModel::IFileSaver>
{
    static constexpr const char* kGUID = "{E706244D-E092-4670-BF22-3556D6B36683}";
};

} // namespace Orrin::Runtime
