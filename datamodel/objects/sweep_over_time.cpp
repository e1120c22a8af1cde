/*
 * Small conversions from milliseconds to the sample count, duration and time axis of a swept
 * recording.
 */
#include "datamodel/objects/sweep_over_time.h"

namespace Orrin::DataModel::Objects {

int GetSweptPointsCount(double historyMilliseconds, double periodMilliseconds)
{
    const double count = std::trunc(historyMilliseconds / periodMilliseconds);
    if (!(count > 0.0))
        return 0; // NaN included
    // Compared as double before the cast, since converting a double beyond int's range is
    // undefined. 1000 ms at 30 ms gives 33.
    return count < kMaxSweptPointsCount ? static_cast<int>(count) : kMaxSweptPointsCount;
}

double GetSweptDurationSeconds(int milliseconds)
{
    return static_cast<double>(static_cast<float>(milliseconds) * 0.001f);
}

CParamInfo MakeTimeAxisInfo(int milliseconds)
{
    return CParamInfo(kParamTypeContinuous, "time", "s", nullptr, nullptr, -(milliseconds * 0.001), 0.0, 0.0);
}

} // namespace Orrin::DataModel::Objects
