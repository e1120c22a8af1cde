// Paces the publication of a filter's output data (output parameters and
// strings) at a fixed rate in Hz while blocks of samples pass: the filter adds
// each block's sample count, publishes when IsDue and then calls Reset.
// Runs on the audio thread: nothing here allocates or locks. SetRate alone may
// come from another thread (the user's settings): the rate travels through an
// atomic that IsDue, on the audio thread, reads and turns into an interval.
#pragma once

#include <atomic>

namespace Orrin::Audio::DSP {

// What a filter hands the plug-in core when it times its output data itself.
class IOutputDataSync
{
public:
    virtual bool IsDue() const = 0;
    virtual void Reset() = 0;
    virtual void SetRate(double rate) = 0;
    virtual double GetRate() const = 0;
    virtual ~IOutputDataSync() = default;
};

class COutputDataSync : public IOutputDataSync
{
public:
    COutputDataSync() = default;

    bool IsDue() const override;
    void Reset() override { m_counter = 0; }
    // Publications per second; 0 makes every check due. An interval too long
    // for the counter (a tiny rate) is capped at the largest one it can count.
    // Any thread; the next check on the audio thread takes it up, counting
    // on from where the counter is.
    void SetRate(double rate) override;
    double GetRate() const override { return m_rate.load(std::memory_order_relaxed); }

    // With the processing stopped: recomputes the interval and makes the next
    // check due at once.
    void SetSampleRate(double sampleRate);
    double GetSampleRate() const { return m_sampleRate; }
    // Saturates rather than wrapping round to a negative count.
    void AddSamples(int count);

private:
    // The interval for the rate last set, recomputed when it changed.
    int TakeInterval() const;

    int m_counter = 0;
    mutable int m_interval = 0;
    // The rate m_interval was computed from; the audio thread's alone.
    mutable double m_intervalRate = 0.0;
    std::atomic<double> m_rate{0.0};
    double m_sampleRate = 0.0;
};

} // namespace Orrin::Audio::DSP
