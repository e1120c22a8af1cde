// The event list and the parameter changes a VST 3 processor hands to the
// plug-in with every process call, both ways. Everything is allocated by
// the constructors: the audio thread only fills and empties them.
//
// Capacities are fixed. A full event list refuses further events; the
// parameter changes hold one queue per parameter; a queue keeps a fixed
// number of points in sample-offset order, and once full it puts a later
// point's value into its last point, so the value the plug-in ends the
// slice with is still the newest one.
//
// The owner keeps these objects; the reference count the plug-in sees never
// deletes them.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/vst3/vst3_interface.h"

namespace Orrin::Audio::VST3Host {

// FUnknown for objects the host owns: queries for FUnknown and the one
// interface `Interface` succeed, the count is kept but never deletes.
template <class Interface>
class TOwnedUnknown : public Interface
{
public:
    OrrinVST3::tresult queryInterface(const OrrinVST3::TUID iid, void** obj) override
    {
        if (!iid || !obj)
            return OrrinVST3::kInvalidArgument;
        if (OrrinVST3::IsSameTUID(iid, OrrinVST3::FUnknown::iid) || OrrinVST3::IsSameTUID(iid, Interface::iid))
        {
            addRef();
            *obj = static_cast<Interface*>(this);
            return OrrinVST3::kResultOk;
        }
        *obj = nullptr;
        return OrrinVST3::kNoInterface;
    }
    OrrinVST3::uint32 addRef() override { return ++m_refs; }
    OrrinVST3::uint32 release() override { return m_refs > 1 ? --m_refs : 1u; }

protected:
    TOwnedUnknown() = default;
    ~TOwnedUnknown() = default;

private:
    std::atomic<OrrinVST3::uint32> m_refs{1};
};

class CVST3EventList final : public TOwnedUnknown<OrrinVST3::Vst::IEventList>
{
public:
    explicit CVST3EventList(int capacity);
    CVST3EventList(const CVST3EventList&) = delete;
    CVST3EventList& operator=(const CVST3EventList&) = delete;

    OrrinVST3::int32 getEventCount() override { return m_count; }
    // kInvalidArgument outside 0 .. count - 1.
    OrrinVST3::tresult getEvent(OrrinVST3::int32 index, OrrinVST3::Vst::Event& e) override;
    // kResultFalse when full.
    OrrinVST3::tresult addEvent(OrrinVST3::Vst::Event& e) override;

    int GetCapacity() const { return static_cast<int>(m_events.size()); }
    void Clear() { m_count = 0; }

private:
    std::vector<OrrinVST3::Vst::Event> m_events;
    OrrinVST3::int32 m_count = 0;
};

class CVST3ParamValueQueue final : public TOwnedUnknown<OrrinVST3::Vst::IParamValueQueue>
{
public:
    explicit CVST3ParamValueQueue(int capacity);
    CVST3ParamValueQueue(const CVST3ParamValueQueue&) = delete;
    CVST3ParamValueQueue& operator=(const CVST3ParamValueQueue&) = delete;

    OrrinVST3::Vst::ParamID getParameterId() override { return m_id; }
    OrrinVST3::int32 getPointCount() override { return m_count; }
    OrrinVST3::tresult getPoint(OrrinVST3::int32 index, OrrinVST3::int32& sampleOffset,
                                OrrinVST3::Vst::ParamValue& value) override;
    // Kept in offset order; a point at an offset already held replaces its
    // value. The answered index is where the value went.
    OrrinVST3::tresult addPoint(OrrinVST3::int32 sampleOffset, OrrinVST3::Vst::ParamValue value,
                                OrrinVST3::int32& index) override;

    void Reset(OrrinVST3::Vst::ParamID id)
    {
        m_id = id;
        m_count = 0;
    }

private:
    struct Point
    {
        OrrinVST3::int32 offset;
        OrrinVST3::Vst::ParamValue value;
    };
    std::vector<Point> m_points;
    OrrinVST3::int32 m_count = 0;
    OrrinVST3::Vst::ParamID m_id = OrrinVST3::Vst::kNoParamId;
};

class CVST3ParameterChanges final : public TOwnedUnknown<OrrinVST3::Vst::IParameterChanges>
{
public:
    // Points each queue holds.
    static constexpr int kQueuePoints = 128;

    explicit CVST3ParameterChanges(int queueCount, int pointsPerQueue = kQueuePoints);
    CVST3ParameterChanges(const CVST3ParameterChanges&) = delete;
    CVST3ParameterChanges& operator=(const CVST3ParameterChanges&) = delete;

    OrrinVST3::int32 getParameterCount() override { return m_count; }
    // Null outside 0 .. count - 1.
    OrrinVST3::Vst::IParamValueQueue* getParameterData(OrrinVST3::int32 index) override;
    // The queue already used for `id`, or a fresh one; null when every
    // queue is in use.
    OrrinVST3::Vst::IParamValueQueue* addParameterData(const OrrinVST3::Vst::ParamID& id,
                                                       OrrinVST3::int32& index) override;

    int GetCapacity() const { return static_cast<int>(m_queues.size()); }
    void Clear() { m_count = 0; }

private:
    std::vector<std::unique_ptr<CVST3ParamValueQueue>> m_queues;
    OrrinVST3::int32 m_count = 0;
};

} // namespace Orrin::Audio::VST3Host
