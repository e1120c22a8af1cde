/*
 * Holds the one compiled copy of each connect command declared extern in the header, and picks the
 * identifier for action controls. A command made here does no lookup yet: the action is searched
 * for when Execute runs.
 */
#include "datamodel/wrappers/control_connect_commands.h"

namespace Orrin::AppEngine {

// Each line pairs with an extern template declaration in the header; removing one here can leave
// users of that command with unresolved symbols at link time.
template class TConnectByRefCommand<DataModel::Controls::CStringViewer, DataModel::IConstCaptureString>;
template class TConnectByRefCommand<DataModel::Controls::CStringControl, DataModel::ICaptureString>;
template class TConnectByRefCommand<DataModel::Controls::CParamTextViewer, DataModel::IConstCaptureParam>;
template class TConnectByRefCommand<DataModel::Controls::CParamControl, DataModel::ICaptureParam>;
template class TConnectByRefCommand<DataModel::Controls::CParamViewer, DataModel::IConstCaptureParam>;
template class TConnectByRefCommand<DataModel::Controls::CParamTextControl, DataModel::ICaptureParam>;
template class TConnectByRefCommand<DataModel::Controls::CCurveViewer, DataModel::IConstCaptureCurve>;
template class TConnectByRefCommand<DataModel::Controls::CSurfaceViewer, DataModel::IConstCaptureSurface>;
template class TConnectByRefCommand<DataModel::Controls::CActionControl, DataModel::Objects::IConstAction>;

CActionControlConnectCommand* NewActionControlConnectCommand(const IConstAppObjectsDictionary* objects,
                                                             DataModel::Controls::CActionControl* control,
                                                             const Containers::IConstNamedAttributes& attributes)
{
    const char* identifier = attributes.GetValue("action");
    if (!identifier)
        identifier = attributes.GetValue("action_id");
    // Only null counts as absent, so an empty "action" would still be used and "action_id" not
    // consulted.
    if (!identifier)
        return nullptr;
    return NewControlConnectCommand<DataModel::Controls::CActionControl, DataModel::Objects::IConstAction>(
        objects, control, identifier);
}

} // namespace Orrin::AppEngine
