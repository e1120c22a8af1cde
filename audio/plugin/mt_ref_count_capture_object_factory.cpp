/*
 * Instantiates the reference-counted input factory for its four value types, matching the header's
 * extern template declarations; change both lists together.
 */
#include "audio/plugin/mt_ref_count_capture_object_factory.h"

namespace Orrin::Audio::Plugin {

// Text passes as a pointer and may be null; the three object kinds below pass as references, which
// SetValue clones before storing.
template class TMTRefCountCaptureObjectFactory<const char*, DataModel::Objects::IConstStringInfo,
                                               DataModel::Objects::CStringInfo>;
template class TMTRefCountCaptureObjectFactory<const Math::IFunction&, DataModel::Objects::IConstCurveInfo,
                                               DataModel::Objects::CCurveInfo>;
template class TMTRefCountCaptureObjectFactory<const Math::IBinaryFunction&, DataModel::Objects::IConstSurfaceInfo,
                                               DataModel::Objects::CSurfaceInfo>;
template class TMTRefCountCaptureObjectFactory<const DataModel::Objects::IDynamicPropertyValue&,
                                               DataModel::Objects::IConstCustomPropertyInfo,
                                               DataModel::Objects::CCustomPropertyInfo>;

} // namespace Orrin::Audio::Plugin
