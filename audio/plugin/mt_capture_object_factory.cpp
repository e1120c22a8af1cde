/*
 * Supplies the instantiations that the header's extern template declarations promise, so other
 * translation units link to these; a kind declared there but dropped here can leave unresolved
 * symbols.
 */
#include "audio/plugin/mt_capture_object_factory.h"

namespace Orrin::Audio::Plugin {

template class TMTCaptureObjectFactory<DataModel::Objects::IConstStringInfo, DataModel::Objects::CStringInfo>;
template class TMTCaptureObjectFactory<DataModel::Objects::IConstCurveInfo, DataModel::Objects::CCurveInfo>;
template class TMTCaptureObjectFactory<DataModel::Objects::IConstSurfaceInfo, DataModel::Objects::CSurfaceInfo>;
template class TMTCaptureObjectFactory<DataModel::Objects::IConstCustomPropertyInfo,
                                       DataModel::Objects::CCustomPropertyInfo>;

} // namespace Orrin::Audio::Plugin
