// The deferred connections of model objects that follow other model values:
// a parameter animation finds its target parameter, a curve swept over time
// the parameter it records ("param_id"), a surface swept over time the curve
// it records ("curve_id"), and a formula object finds
// one input per open name of its formula, the name being at the same time the
// identifier of the value that feeds it (a plain name a parameter, a name
// called with one argument a curve, with two a surface).
#pragma once

#include "core/containers/vector_views.h"
#include "datamodel/objects/capture_param_animation.h"
#include "datamodel/objects/capture_surface_from_curve_over_time.h"
#include "datamodel/objects/curve_from_param_over_time.h"
#include "datamodel/values/parametrized_capture_object.h"
#include "datamodel/wrappers/connect_command.h"

namespace Orrin::AppEngine {

using CCaptureParamAnimationConnectCommand =
    TConnectByRefCommand<DataModel::Objects::CCaptureParamAnimation, DataModel::ICaptureParam>;
using CCurveFromParamOverTimeConnectCommand =
    TConnectByRefCommand<DataModel::Objects::CCurveFromParamOverTime, DataModel::IConstCaptureParam>;
using CCaptureSurfaceFromCurveOverTimeConnectCommand =
    TConnectByRefCommand<DataModel::Objects::CCaptureSurfaceFromCurveOverTime, DataModel::IConstCaptureCurve>;

// Connects the input found under the identifier to the formula object's name
// of the same text (or to the command's own name when it has one).
template <typename Object>
using TFormulaParameterConnectCommand = TConnectByRefWithIdCommand<Object, DataModel::IConstCaptureParam>;
template <typename Object>
using TFormulaCurveConnectCommand = TConnectByRefWithIdCommand<Object, DataModel::IConstCaptureCurve>;
template <typename Object>
using TFormulaSurfaceConnectCommand = TConnectByRefWithIdCommand<Object, DataModel::IConstCaptureSurface>;

// Hands `append` one new connect command for every open name of the object's
// formula: the plain names, then the curve names, then the surface names, each
// kind in the order of the formula's name table. A name used as two kinds gets a command for each;
// at most one of them finds an object of its kind. Nothing without a formula.
template <typename Object, typename Append>
void MakeFormulaConnectCommands(const IConstAppObjectsDictionary* objects, Object* object, Append append)
{
    const typename Object::Formula* formula = object->GetFormula();
    if (!formula)
        return;
    auto forEachName = [](Containers::IConstValueIterator<const char*>* names, auto make) {
        for (names->First(); !names->IsEnd(); names->Next())
            make(names->GetValue());
        delete names;
    };
    forEachName(formula->NewParametersIterator(), [&](const char* name) {
        append(new TFormulaParameterConnectCommand<Object>(objects, object, &Object::ConnectParameter, name));
    });
    forEachName(formula->NewFunctionParametersIterator(), [&](const char* name) {
        append(new TFormulaCurveConnectCommand<Object>(objects, object, &Object::ConnectCurve, name));
    });
    forEachName(formula->NewBinaryFunctionParametersIterator(), [&](const char* name) {
        append(new TFormulaSurfaceConnectCommand<Object>(objects, object, &Object::ConnectSurface, name));
    });
}

extern template class TConnectByRefCommand<DataModel::Objects::CCaptureParamAnimation, DataModel::ICaptureParam>;
extern template class TConnectByRefCommand<DataModel::Objects::CCurveFromParamOverTime, DataModel::IConstCaptureParam>;
extern template class TConnectByRefCommand<DataModel::Objects::CCaptureSurfaceFromCurveOverTime,
                                           DataModel::IConstCaptureCurve>;

#define ORRIN_FORMULA_CONNECT_COMMANDS(Object)                                                                        \
    extern template class TConnectByRefWithIdCommand<Object, DataModel::IConstCaptureParam>;                          \
    extern template class TConnectByRefWithIdCommand<Object, DataModel::IConstCaptureCurve>;                          \
    extern template class TConnectByRefWithIdCommand<Object, DataModel::IConstCaptureSurface>
ORRIN_FORMULA_CONNECT_COMMANDS(DataModel::Objects::CParametrizedCaptureParam);
ORRIN_FORMULA_CONNECT_COMMANDS(DataModel::Objects::CParametrizedCaptureCurve);
ORRIN_FORMULA_CONNECT_COMMANDS(DataModel::Objects::CParametrizedCaptureSurface);
#undef ORRIN_FORMULA_CONNECT_COMMANDS

} // namespace Orrin::AppEngine
