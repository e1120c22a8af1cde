// A time link between parameters: the target moves in a straight line, without
// easing, from the value it has when the source changes to the source's raw
// value (no curve, no mapping). With the defaults (250 ms, a 50 ms timer) a
// transition takes about five steps; the first comes up to one period after
// the change, and the last writes start + (end - start).
#pragma once

#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/capture_object_time_link.h"
#include "datamodel/values/param_info.h"

namespace Orrin::DataModel::Objects {

class CCaptureParamTimeLink : public TCaptureObjectTimeLink<IConstCaptureParam, ICaptureParam>
{
public:
    // Either end may be null; the timer starts at 50 ms.
    CCaptureParamTimeLink(System::ITimerProvider* timerProvider, IConstCaptureParam* source = nullptr,
                          ICaptureParam* target = nullptr);

protected:
    bool BeginTransition() override;
    bool ApplyPosition(double position) override;

private:
    double m_start = 0.0;
    double m_end = 0.0;
};

} // namespace Orrin::DataModel::Objects
