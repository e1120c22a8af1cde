/*
 * Reduces a walk over source values to one double. The extremes share FoldValues and the
 * comparisons share Ordered, each passing only a small lambda; the mean has its own loop. Each
 * walk starts with First, so an iterator can be handed in at any position, and IsEnd is tested
 * before a value is read. GetMuxFunction maps a name to one of these functions through the table.
 */
#include "datamodel/objects/mux_functions.h"

#include <cstring>

namespace Orrin::DataModel::Objects {

namespace {

// Folds the values from the first; `empty` when there is none.
template <typename Fold>
double FoldValues(IConstParamValueIterator& values, double empty, Fold fold)
{
    // The first value seeds the result instead of `empty`; otherwise the maximum of -3 and -5
    // would come out as 0.
    values.First();
    if (values.IsEnd())
        return empty;
    double result = values.GetValue().GetValue();
    for (values.Next(); !values.IsEnd(); values.Next())
        result = fold(result, values.GetValue().GetValue());
    return result;
}

// 1 when every value stands in `holds` to the one before it.
template <typename Relation>
double Ordered(IConstParamValueIterator& values, Relation holds)
{
    values.First();
    if (values.IsEnd())
        return 1.0;
    double previous = values.GetValue().GetValue();
    for (values.Next(); !values.IsEnd(); values.Next())
    {
        const double value = values.GetValue().GetValue();
        // Only neighbours are compared and the first failure ends the walk: 1, 2, 2 fails "<" at
        // the last pair and gives 0, but passes "<=".
        if (!holds(previous, value))
            return 0.0;
        previous = value;
    }
    return 1.0;
}

} // namespace

double CombineMax(IConstParamValueIterator& values)
{
    return FoldValues(values, 0.0, [](double a, double b) { return b > a ? b : a; });
}

double CombineMin(IConstParamValueIterator& values)
{
    return FoldValues(values, 0.0, [](double a, double b) { return b < a ? b : a; });
}

double CombineMean(IConstParamValueIterator& values)
{
    int count = 0;
    double sum = 0.0;
    for (values.First(); !values.IsEnd(); values.Next())
    {
        sum += values.GetValue().GetValue();
        ++count;
    }
    // An empty walk would otherwise divide by zero.
    return count ? sum / count : 0.0;
}

// The result is negated, not the inputs: 2 and 5 give -5 here, while the maximum of -2 and -5
// would be -2.
double CombineNegatedMax(IConstParamValueIterator& values) { return -CombineMax(values); }
double CombineNegatedMin(IConstParamValueIterator& values) { return -CombineMin(values); }
double CombineNegatedMean(IConstParamValueIterator& values) { return -CombineMean(values); }

double CombineIsIncreasing(IConstParamValueIterator& values)
{
    return Ordered(values, [](double previous, double value) { return previous < value; });
}

double CombineIsNonDecreasing(IConstParamValueIterator& values)
{
    return Ordered(values, [](double previous, double value) { return previous <= value; });
}

double CombineIsDecreasing(IConstParamValueIterator& values)
{
    return Ordered(values, [](double previous, double value) { return previous > value; });
}

double CombineIsNonIncreasing(IConstParamValueIterator& values)
{
    return Ordered(values, [](double previous, double value) { return previous >= value; });
}

double CombineAreEqual(IConstParamValueIterator& values)
{
    return Ordered(values, [](double previous, double value) { return previous == value; });
}

// The number of entries must match kMuxFunctionCount: a missing one would leave a null name that
// the strcmp in GetMuxFunction then reads.
const SMuxFunctionName kMuxFunctionNames[kMuxFunctionCount] = {
    {"max", &CombineMax},
    {"min", &CombineMin},
    {"mean", &CombineMean},
    {"-max", &CombineNegatedMax},
    {"-min", &CombineNegatedMin},
    {"-mean", &CombineNegatedMean},
    {"<", &CombineIsIncreasing},
    {"<=", &CombineIsNonDecreasing},
    {">", &CombineIsDecreasing},
    {">=", &CombineIsNonIncreasing},
    {"=", &CombineAreEqual},
};

MuxFunction GetMuxFunction(const char* name)
{
    if (name)
        for (const SMuxFunctionName& entry : kMuxFunctionNames)
            if (std::strcmp(entry.name, name) == 0)
                return entry.function;
    // An unknown name selects the mean, although a new link starts with the maximum.
    return &CombineMean;
}

} // namespace Orrin::DataModel::Objects
