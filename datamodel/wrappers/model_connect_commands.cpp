/*
 * Holds the one compiled copy of the connect command templates that the header declares extern, so
 * files including it link to these instead of instantiating their own. A combination declared
 * there but not instantiated here can fail at link time.
 */
#include "datamodel/wrappers/model_connect_commands.h"

namespace Orrin::AppEngine {

template class TConnectByRefCommand<DataModel::Objects::CCaptureParamAnimation, DataModel::ICaptureParam>;
template class TConnectByRefCommand<DataModel::Objects::CCurveFromParamOverTime, DataModel::IConstCaptureParam>;
template class TConnectByRefCommand<DataModel::Objects::CCaptureSurfaceFromCurveOverTime,
                                    DataModel::IConstCaptureCurve>;

// One lookup for each kind of open name; the last line has no semicolon because each use supplies
// it.
#define ORRIN_FORMULA_CONNECT_COMMANDS(Object)                                                                        \
    template class TConnectByRefWithIdCommand<Object, DataModel::IConstCaptureParam>;                                 \
    template class TConnectByRefWithIdCommand<Object, DataModel::IConstCaptureCurve>;                                 \
    template class TConnectByRefWithIdCommand<Object, DataModel::IConstCaptureSurface>
ORRIN_FORMULA_CONNECT_COMMANDS(DataModel::Objects::CParametrizedCaptureParam);
ORRIN_FORMULA_CONNECT_COMMANDS(DataModel::Objects::CParametrizedCaptureCurve);
ORRIN_FORMULA_CONNECT_COMMANDS(DataModel::Objects::CParametrizedCaptureSurface);
#undef ORRIN_FORMULA_CONNECT_COMMANDS

} // namespace Orrin::AppEngine
