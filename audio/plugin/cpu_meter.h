// The processing load of a plug-in instance as the GUI shows it: 1.0 is a
// block that took as long as it plays. Read from any thread without a lock;
// no change event.
#pragma once

namespace Orrin::Audio::Plugin {

class ICpuMeter
{
public:
    // Smoothed over about 1.5 s.
    virtual double GetCpuLoad() const = 0;
    // Held for 2 s, then back to the current load.
    virtual double GetCpuPeak() const = 0;
    virtual ~ICpuMeter() = default;
};

} // namespace Orrin::Audio::Plugin
