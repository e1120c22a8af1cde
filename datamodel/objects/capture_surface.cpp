/*
 * Adopts a given function as the value itself; with null, the value the base set up stays.
 */
#include "datamodel/objects/capture_surface.h"

namespace Orrin::DataModel::Objects {

CCaptureSurface::CCaptureSurface(const Math::IBinaryFunction* function, int owned) : Base(nullptr)
{
    if (function)
        GetValueHolder().Adopt(function, owned != 0);
}

} // namespace Orrin::DataModel::Objects
