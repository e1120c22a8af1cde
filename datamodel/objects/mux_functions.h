// The functions that combine the values of a multiple parameter link's
// sources into one, in source order, and the names skins choose them by.
// Over no value the maximum, minimum and mean give 0 and the comparisons 1
// (as for a single value, which satisfies every comparison).
#pragma once

#include "core/containers/vector_views.h"
#include "core/events/notify.h"

namespace Orrin::DataModel::Objects {

using IConstParamValueIterator = Containers::IConstValueIterator<const Core::TIConstValue<double>&>;
// A plain function: it walks the values from First and keeps no state.
using MuxFunction = double (*)(IConstParamValueIterator& values);

namespace MuxFunctions {

double Max(IConstParamValueIterator& values);
double Min(IConstParamValueIterator& values);
double Mean(IConstParamValueIterator& values);
double NegatedMax(IConstParamValueIterator& values);
double NegatedMin(IConstParamValueIterator& values);
double NegatedMean(IConstParamValueIterator& values);
// 1 when each value is strictly greater than the one before, else 0.
double Increasing(IConstParamValueIterator& values);
// 1 when the values never decrease.
double NotDecreasing(IConstParamValueIterator& values);
// 1 when each value is strictly smaller than the one before.
double Decreasing(IConstParamValueIterator& values);
// 1 when the values never increase.
double NotIncreasing(IConstParamValueIterator& values);
// 1 when all values are equal.
double AllEqual(IConstParamValueIterator& values);

} // namespace MuxFunctions

struct SMuxFunctionName
{
    const char* name;
    MuxFunction function;
};

inline constexpr int kMuxFunctionCount = 11;
// "max", "min", "mean", "-max", "-min", "-mean", "<", "<=", ">", ">=", "=".
extern const SMuxFunctionName kMuxFunctionNames[kMuxFunctionCount];

// The function of that name, compared exactly; the mean for null or any
// other name.
MuxFunction GetMuxFunction(const char* name);

} // namespace Orrin::DataModel::Objects
