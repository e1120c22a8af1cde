/*
 * Compiles the timer proxies of strings, curves, surfaces and custom properties once; the header
 * declares the same instantiations extern, so units that include it link to the code made here.
 */
#include "datamodel/objects/capture_object_timer_proxy.h"

#include "datamodel/objects/curve_info.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/values/string_info.h"
#include "datamodel/values/surface_info.h"

namespace Orrin::DataModel {

template class TConstCaptureObjectTimerProxy<const char*, Objects::IConstStringInfo>;
template class TConstCaptureObjectTimerProxy<const Math::IFunction&, Objects::IConstCurveInfo>;
template class TConstCaptureObjectTimerProxy<const Math::IBinaryFunction&, Objects::IConstSurfaceInfo>;
template class TConstCaptureObjectTimerProxy<const Objects::IDynamicPropertyValue&, Objects::IConstCustomPropertyInfo>;
// Instantiating a class leaves out its base's members, so these writable proxies rely on the four
// read-only lines above.
template class TCaptureObjectTimerProxy<const char*, Objects::IConstStringInfo>;
template class TCaptureObjectTimerProxy<const Math::IFunction&, Objects::IConstCurveInfo>;
template class TCaptureObjectTimerProxy<const Math::IBinaryFunction&, Objects::IConstSurfaceInfo>;
template class TCaptureObjectTimerProxy<const Objects::IDynamicPropertyValue&, Objects::IConstCustomPropertyInfo>;

} // namespace Orrin::DataModel
