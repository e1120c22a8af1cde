/*
 * Holds the explicit instantiations that the header declares extern, so the selector templates are
 * compiled here for the three value kinds. The two lists must stay in step: a declaration there
 * without its definition here can leave symbols undefined at link time.
 */
#include "datamodel/values/capture_object_selector.h"

#include "datamodel/objects/dynamic_property_value.h"

namespace Orrin::DataModel {

template class TConstCaptureObjectSelector<IConstCaptureParam, Objects::CParamInfo, IConstCaptureParam>;
// Writable targets behind a read-only interface: the base class of the writable selector
// instantiated next. The string and custom property groups repeat this pattern.
template class TConstCaptureObjectSelector<IConstCaptureParam, Objects::CParamInfo, ICaptureParam>;
template class TCaptureObjectSelector<ICaptureParam, IConstCaptureParam, Objects::CParamInfo>;
template class TConstCaptureObjectSelector<IConstCaptureString, Objects::CStringInfo, IConstCaptureString>;
template class TConstCaptureObjectSelector<IConstCaptureString, Objects::CStringInfo, ICaptureString>;
template class TCaptureObjectSelector<ICaptureString, IConstCaptureString, Objects::CStringInfo>;
template class TConstCaptureObjectSelector<IConstCaptureCustomProperty, Objects::CCustomPropertyInfo,
                                           IConstCaptureCustomProperty>;
template class TConstCaptureObjectSelector<IConstCaptureCustomProperty, Objects::CCustomPropertyInfo,
                                           ICaptureCustomProperty>;
template class TCaptureObjectSelector<ICaptureCustomProperty, IConstCaptureCustomProperty,
                                      Objects::CCustomPropertyInfo>;

} // namespace Orrin::DataModel
