// Captured values that follow or compute from other objects (formula objects,
// animations, enumeration builders) and can be cut loose from them: the model
// that owns one calls Disconnect before the objects it follows go away.
#pragma once

#include "core/events/notify.h"
#include "datamodel/objects/capture_object.h"

namespace Orrin::DataModel {

template <typename T, typename IInfo>
class TIConstCaptureObjectWrapper : public virtual Core::IDisconnect, public virtual TIConstCaptureObject<T, IInfo>
{
};

template <typename T, typename IInfo>
class TICaptureObjectWrapper : public virtual TIConstCaptureObjectWrapper<T, IInfo>,
                               public virtual TICaptureObject<T, IInfo>
{
};

} // namespace Orrin::DataModel
