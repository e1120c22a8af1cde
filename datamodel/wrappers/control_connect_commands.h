// The connect commands that bind controls and viewers to the model objects
// their skin elements name ("param_id", "string_id", "curve_id",
// "surface_id", "action"): each hands the object found to the control's
// Connect.
#pragma once

#include "core/containers/named_attributes.h"
#include "datamodel/objects/curve_viewer.h"
#include "datamodel/values/action_control.h"
#include "datamodel/values/param_control.h"
#include "datamodel/values/param_text_control.h"
#include "datamodel/values/param_text_viewer.h"
#include "datamodel/values/param_viewer.h"
#include "datamodel/values/string_control.h"
#include "datamodel/values/string_viewer.h"
#include "datamodel/values/surface_viewer.h"
#include "datamodel/wrappers/connect_command.h"

namespace Orrin::AppEngine {

using CStringViewerConnectCommand = TConnectByRefCommand<DataModel::Controls::CStringViewer, DataModel::IConstCaptureString>;
using CStringControlConnectCommand = TConnectByRefCommand<DataModel::Controls::CStringControl, DataModel::ICaptureString>;
using CParamTextViewerConnectCommand =
    TConnectByRefCommand<DataModel::Controls::CParamTextViewer, DataModel::IConstCaptureParam>;
using CParamControlConnectCommand = TConnectByRefCommand<DataModel::Controls::CParamControl, DataModel::ICaptureParam>;
using CParamViewerConnectCommand = TConnectByRefCommand<DataModel::Controls::CParamViewer, DataModel::IConstCaptureParam>;
using CParamTextControlConnectCommand =
    TConnectByRefCommand<DataModel::Controls::CParamTextControl, DataModel::ICaptureParam>;
using CCurveViewerConnectCommand = TConnectByRefCommand<DataModel::Controls::CCurveViewer, DataModel::IConstCaptureCurve>;
using CSurfaceViewerConnectCommand =
    TConnectByRefCommand<DataModel::Controls::CSurfaceViewer, DataModel::IConstCaptureSurface>;
using CActionControlConnectCommand =
    TConnectByRefCommand<DataModel::Controls::CActionControl, DataModel::Objects::IConstAction>;

// A new command that connects the control to the object of the identifier
// through the control's own Connect for that interface.
template <typename Control, typename Interface>
TConnectByRefCommand<Control, Interface>* NewControlConnectCommand(const IConstAppObjectsDictionary* objects,
                                                                   Control* control, const char* identifier)
{
    return new TConnectByRefCommand<Control, Interface>(objects, control, &Control::Connect, identifier);
}

// The command that binds a button's action control to the action its
// element names: "action", or "action_id" when "action" is absent. Null when
// both are absent: such a button has no action.
CActionControlConnectCommand* NewActionControlConnectCommand(const IConstAppObjectsDictionary* objects,
                                                             DataModel::Controls::CActionControl* control,
                                                             const Containers::IConstNamedAttributes& attributes);

extern template class TConnectByRefCommand<DataModel::Controls::CStringViewer, DataModel::IConstCaptureString>;
extern template class TConnectByRefCommand<DataModel::Controls::CStringControl, DataModel::ICaptureString>;
extern template class TConnectByRefCommand<DataModel::Controls::CParamTextViewer, DataModel::IConstCaptureParam>;
extern template class TConnectByRefCommand<DataModel::Controls::CParamControl, DataModel::ICaptureParam>;
extern template class TConnectByRefCommand<DataModel::Controls::CParamViewer, DataModel::IConstCaptureParam>;
extern template class TConnectByRefCommand<DataModel::Controls::CParamTextControl, DataModel::ICaptureParam>;
extern template class TConnectByRefCommand<DataModel::Controls::CCurveViewer, DataModel::IConstCaptureCurve>;
extern template class TConnectByRefCommand<DataModel::Controls::CSurfaceViewer, DataModel::IConstCaptureSurface>;
extern template class TConnectByRefCommand<DataModel::Controls::CActionControl, DataModel::Objects::IConstAction>;

} // namespace Orrin::AppEngine
