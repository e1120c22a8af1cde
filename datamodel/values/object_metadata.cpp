#include "datamodel/values/object_metadata.h"

#include "datamodel/objects/capture_object.h"

namespace Orrin::DataModel {

bool IsObjectReference(const IConstObjectInfo& info)
{
    const Runtime::IClonableNamedObjectsFactory* metadata = info.GetObjectsFactory();
    if (!metadata)
        return false;
    IConstCaptureParam* item = Runtime::CreateNamedObject<IConstCaptureParam>(*metadata, "is_reference");
    if (!item)
        return false;
    const bool reference = item->GetValue() > 0.0;
    Runtime::ReleaseNamedObject(*metadata, item);
    return reference;
}

} // namespace Orrin::DataModel
