// The functions that combine the values of a multiple parameter link's
// sources into one, in source order, and the names skins choose them by.
#pragma once

#include "core/containers/vector_views.h"
#include "core/events/notify.h"

namespace Orrin::DataModel::Objects {

using IConstParamValueIterator = Containers::IConstValueIterator<const Core::TIConstValue<double>&>;
// A plain function: it walks the values from First and keeps no state.
using MuxFunction = double (*)(IConstParamValueIterator& values);

// The combining functions, by the names skins give them in the table below.
// Over no value the extremes and the mean give 0 and their negated forms
// negative zero; the comparisons give 1 for fewer than two values and never
// read a value that is not there.
double CombineMax(IConstParamValueIterator& values);
double CombineMin(IConstParamValueIterator& values);
double CombineMean(IConstParamValueIterator& values);
double CombineNegatedMax(IConstParamValueIterator& values);
double CombineNegatedMin(IConstParamValueIterator& values);
double CombineNegatedMean(IConstParamValueIterator& values);
// 1 when every value is strictly smaller than the next, else 0.
double CombineIsIncreasing(IConstParamValueIterator& values);
// 1 when every value is smaller than or equal to the next.
double CombineIsNonDecreasing(IConstParamValueIterator& values);
// 1 when every value is strictly greater than the next.
double CombineIsDecreasing(IConstParamValueIterator& values);
// 1 when every value is greater than or equal to the next.
double CombineIsNonIncreasing(IConstParamValueIterator& values);
// 1 when all values are equal.
double CombineAreEqual(IConstParamValueIterator& values);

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
