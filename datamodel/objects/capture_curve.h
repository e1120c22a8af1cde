// A model curve y = f(x). The value is an owned clone of every function set
// (a function is a new value unless it is the very object held); the
// constructor may instead adopt a function itself, owned or borrowed. A new
// curve without a function is y = x.
#pragma once

#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/curve_info.h"

namespace Orrin::DataModel::Objects {

class CCaptureCurve : public virtual TCaptureObject<const Math::IFunction&, IConstCurveInfo, CCurveInfo>
{
    using Base = TCaptureObject<const Math::IFunction&, IConstCurveInfo, CCurveInfo>;

public:
    // With a function, that very object becomes the value (deleted with the
    // curve or when replaced only when `owned` is not 0); without, a clone of the
    // identity.
    explicit CCaptureCurve(const Math::IFunction* function = nullptr, int owned = 1);
};

} // namespace Orrin::DataModel::Objects
