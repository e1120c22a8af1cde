/*
 * Replaces the default function the base constructor stored with the caller's own object or a
 * clone of the identity.
 */
#include "datamodel/objects/capture_curve.h"

#include "math/unary_functions.h"

namespace Orrin::DataModel::Objects {

CCaptureCurve::CCaptureCurve(const Math::IFunction* function, int owned) : Base(nullptr)
{
    if (function)
        GetValueHolder().Adopt(function, owned != 0);
    else
        GetValueHolder().SetValue(*Math::GetIdentityFunction());
}

} // namespace Orrin::DataModel::Objects
