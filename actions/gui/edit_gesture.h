// Values that the dialog and transfer actions write for the user: each write
// is one edit gesture of its own, so that links and the undo history see a
// complete change.
#pragma once

#include "datamodel/objects/capture_object.h"

namespace Orrin::AppEngine::GUIActions {

// Begin capture, set, end capture; nothing for a null parameter.
inline void SetInGesture(DataModel::ICaptureParam* param, double value)
{
    if (!param)
        return;
    param->BeginCapture();
    param->SetValue(value);
    param->EndCapture();
}

} // namespace Orrin::AppEngine::GUIActions
