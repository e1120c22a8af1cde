// How many samples or lines a 3D object takes along one axis. Counts come
// from skins and model values, so each object caps them: an axis of
// 2147483647 positions would otherwise cost that many evaluations (or,
// for a surface, that many squared) in every frame.
#pragma once

#include "datamodel/values/param_viewer_config.h"

namespace Orrin::DataModel::GUIWidgets {

// The most positions a curves object samples and a grid axis draws lines at.
constexpr int k3DMaxPositions = 65536;
// The most positions of each surface axis (1024 × 1024 evaluations).
constexpr int k3DMaxSurfacePositions = 1024;

// The axis's positions count, `unset` when it is -1; set `capped` when it had
// to be brought down to `maximum`.
int Get3DPositionsCount(const Controls::IParamViewerConfig& axis, int unset, int maximum, bool& capped);
// The axis's tick count as a whole number no larger than `maximum`, or 0 when
// it is not above 1 (NaN included).
int Get3DTickCount(const Controls::IParamViewerConfig& axis, int maximum);

} // namespace Orrin::DataModel::GUIWidgets
