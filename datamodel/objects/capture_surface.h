// A model surface z = f(x, y). The value is an owned clone of every function
// set (a function is a new value unless it is the very object held); the
// constructor may instead adopt a function itself, owned or borrowed. A new
// surface without a function holds a clone of its info's default.
#pragma once

#include "datamodel/objects/capture_object.h"
#include "datamodel/values/surface_info.h"

namespace Orrin::DataModel::Objects {

class CCaptureSurface
    : public virtual TCaptureObject<const Math::IBinaryFunction&, IConstSurfaceInfo, CSurfaceInfo>
{
    using Base = TCaptureObject<const Math::IBinaryFunction&, IConstSurfaceInfo, CSurfaceInfo>;

public:
    // With a function, that very object becomes the value (deleted with the
    // surface or when replaced only when `owned` is not 0).
    explicit CCaptureSurface(const Math::IBinaryFunction* function = nullptr, int owned = 1);
};

} // namespace Orrin::DataModel::Objects
