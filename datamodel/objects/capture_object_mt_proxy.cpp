/*
 * Compiles the member functions of the read-only and writable cross-thread proxies for each kind
 * of captured value, pairing each interface with the concrete info class that a proxy holds by
 * value as its copy, which is why the info headers must be included here.
 */
#include "datamodel/objects/capture_object_mt_proxy.h"

#include "datamodel/objects/curve_info.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"
#include "datamodel/values/surface_info.h"

namespace Orrin::DataModel {

// The five value kinds, built once here.
template class TConstCaptureObjectMTProxy<IConstCaptureParam, Objects::CParamInfo>;
template class TConstCaptureObjectMTProxy<IConstCaptureString, Objects::CStringInfo>;
template class TConstCaptureObjectMTProxy<IConstCaptureCurve, Objects::CCurveInfo>;
template class TConstCaptureObjectMTProxy<IConstCaptureSurface, Objects::CSurfaceInfo>;
template class TConstCaptureObjectMTProxy<IConstCaptureCustomProperty, Objects::CCustomPropertyInfo>;

// Instantiating a class explicitly leaves out members inherited from its base, so these lines do
// not replace the read-only ones above. The last two arguments select that base and must match its
// line there; a different pair would name another base class.
template class TCaptureObjectMTProxy<ICaptureParam, IConstCaptureParam, Objects::CParamInfo>;
template class TCaptureObjectMTProxy<ICaptureString, IConstCaptureString, Objects::CStringInfo>;
template class TCaptureObjectMTProxy<ICaptureCurve, IConstCaptureCurve, Objects::CCurveInfo>;
template class TCaptureObjectMTProxy<ICaptureSurface, IConstCaptureSurface, Objects::CSurfaceInfo>;
template class TCaptureObjectMTProxy<ICaptureCustomProperty, IConstCaptureCustomProperty, Objects::CCustomPropertyInfo>;

} // namespace Orrin::DataModel
