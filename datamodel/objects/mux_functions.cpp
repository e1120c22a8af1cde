#include "datamodel/objects/mux_functions.h"

#include <cstring>

namespace Orrin::DataModel::Objects {

namespace {

// Folds the values from the first; `empty` when there is none.
template <typename Fold>
double FoldValues(IConstParamValueIterator& values, double empty, Fold fold)
{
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
        if (!holds(previous, value))
            return 0.0;
        previous = value;
    }
    return 1.0;
}

} // namespace

namespace MuxFunctions {

double Max(IConstParamValueIterator& values)
{
    return FoldValues(values, 0.0, [](double a, double b) { return b > a ? b : a; });
}

double Min(IConstParamValueIterator& values)
{
    return FoldValues(values, 0.0, [](double a, double b) { return b < a ? b : a; });
}

double Mean(IConstParamValueIterator& values)
{
    int count = 0;
    double sum = 0.0;
    for (values.First(); !values.IsEnd(); values.Next())
    {
        sum += values.GetValue().GetValue();
        ++count;
    }
    return count ? sum / count : 0.0;
}

double NegatedMax(IConstParamValueIterator& values) { return -Max(values); }
double NegatedMin(IConstParamValueIterator& values) { return -Min(values); }
double NegatedMean(IConstParamValueIterator& values) { return -Mean(values); }

double Increasing(IConstParamValueIterator& values)
{
    return Ordered(values, [](double previous, double value) { return previous < value; });
}

double NotDecreasing(IConstParamValueIterator& values)
{
    return Ordered(values, [](double previous, double value) { return previous <= value; });
}

double Decreasing(IConstParamValueIterator& values)
{
    return Ordered(values, [](double previous, double value) { return previous > value; });
}

double NotIncreasing(IConstParamValueIterator& values)
{
    return Ordered(values, [](double previous, double value) { return previous >= value; });
}

double AllEqual(IConstParamValueIterator& values)
{
    return Ordered(values, [](double previous, double value) { return previous == value; });
}

} // namespace MuxFunctions

const SMuxFunctionName kMuxFunctionNames[kMuxFunctionCount] = {
    {"max", &MuxFunctions::Max},
    {"min", &MuxFunctions::Min},
    {"mean", &MuxFunctions::Mean},
    {"-max", &MuxFunctions::NegatedMax},
    {"-min", &MuxFunctions::NegatedMin},
    {"-mean", &MuxFunctions::NegatedMean},
    {"<", &MuxFunctions::Increasing},
    {"<=", &MuxFunctions::NotDecreasing},
    {">", &MuxFunctions::Decreasing},
    {">=", &MuxFunctions::NotIncreasing},
    {"=", &MuxFunctions::AllEqual},
};

MuxFunction GetMuxFunction(const char* name)
{
    if (name)
        for (const SMuxFunctionName& entry : kMuxFunctionNames)
            if (std::strcmp(entry.name, name) == 0)
                return entry.function;
    return &MuxFunctions::Mean;
}

} // namespace Orrin::DataModel::Objects
