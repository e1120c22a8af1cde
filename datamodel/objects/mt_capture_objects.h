// Thread-safe captured values: the captured values of the data model built
// for use from several threads. Every event (value-changed, value-set, begin
// and end of a gesture) is a CMTEventProvider, and the object may be given a
// lock of its own (not owned; may be null, may be shared by many objects)
// that every write holds for its whole body, notifications included:
// objects that share a lock never overlap their writes. The lock must be
// recursive (CCriticalSection) when listeners write back.
//
// Reads take no lock. A parameter's value and every object's capture state are
// published atomically, so they can be read on any thread; a listener of the
// writing thread already sees the new state. A string, curve, surface or
// property value is replaced (and the old copy deleted) by every change: read
// those on other threads only while holding the object's lock, which is what
// the cross-thread proxies do through an invoker that runs under that lock.
//
// Listeners run on the writing thread with the object's lock and the
// provider's lock held; they must never wait for a thread that writes an
// object under the same lock.
#pragma once

#include <atomic>

#include "core/command.h"
#include "core/lock.h"
#include "core/events/notify.h"
#include "core/events/mt_event_provider.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/curve_info.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"
#include "datamodel/values/surface_info.h"

namespace Orrin::DataModel::Objects {

// The template over thread-safe events, with the capture state published for
// lock-free reads.
template <typename T, typename IConstInfo, typename CInfo>
class TMTCaptureObject : public TCaptureObject<T, IConstInfo, CInfo, System::CMTEventProvider>
{
    using Base = TCaptureObject<T, IConstInfo, CInfo, System::CMTEventProvider>;

public:
    explicit TMTCaptureObject(Core::ILock* lock) : Base(lock)
    {
        // Registered before anyone else can listen, so every other listener
        // of a gesture already reads the new state.
        Base::GetBeginCaptureEvent().AttachListener(&m_beginCaptureListener);
        Base::GetEndCaptureEvent().AttachListener(&m_endCaptureListener);
    }
    ~TMTCaptureObject() override
    {
        Base::GetBeginCaptureEvent().RemoveListener(&m_beginCaptureListener);
        Base::GetEndCaptureEvent().RemoveListener(&m_endCaptureListener);
    }

    bool IsCapturing() const override { return m_capturing.load(std::memory_order_acquire); }

private:
    using Listener = Core::TCommandListener<Core::TCommand<TMTCaptureObject>>;

    void OnBeginCapture() { m_capturing.store(true, std::memory_order_release); }
    void OnEndCapture() { m_capturing.store(false, std::memory_order_release); }

    std::atomic<bool> m_capturing{false};
    Listener m_beginCaptureListener{&TMTCaptureObject::OnBeginCapture, this};
    Listener m_endCaptureListener{&TMTCaptureObject::OnEndCapture, this};
};

// A parameter that limits every value to its info's range: raised to the
// minimum, then lowered to the maximum (the maximum wins when the minimum
// exceeds it); a NaN is never stored over a value. A change of the info never
// moves the value by itself: a new range applies from the next SetValue.
// Starts continuous with range and default 0, holding 0.
class CMTCaptureParam : public TMTCaptureObject<double, IConstParamInfo, CParamInfo>
{
    using Base = TMTCaptureObject<double, IConstParamInfo, CParamInfo>;

public:
    explicit CMTCaptureParam(Core::ILock* lock);
    ~CMTCaptureParam() override;

protected:
    double GetStoredValue() const override { return m_published.load(std::memory_order_acquire); }
    void StoreValue(double value) override;

private:
    void OnValueChanged();

    std::atomic<double> m_published;
    Core::TCommandListener<Core::TCommand<CMTCaptureParam>> m_valueListener{&CMTCaptureParam::OnValueChanged,
                                                                            this};
};

// A string kept as an owned copy; starts with no text (null).
class CMTCaptureString : public TMTCaptureObject<const char*, IConstStringInfo, CStringInfo>
{
public:
    explicit CMTCaptureString(Core::ILock* lock);
};

// A curve kept as an owned clone; starts as y = x.
class CMTCaptureCurve : public TMTCaptureObject<const Math::IFunction&, IConstCurveInfo, CCurveInfo>
{
public:
    explicit CMTCaptureCurve(Core::ILock* lock);
};

// A surface kept as an owned clone; starts as a clone of its info's default.
class CMTCaptureSurface : public TMTCaptureObject<const Math::IBinaryFunction&, IConstSurfaceInfo, CSurfaceInfo>
{
public:
    explicit CMTCaptureSurface(Core::ILock* lock);
};

// A custom property kept as an owned clone, compared by the value's own
// equality test; starts as a clone of its info's default (an empty value).
class CMTCaptureCustomProperty
    : public TMTCaptureObject<const IDynamicPropertyValue&, IConstCustomPropertyInfo, CCustomPropertyInfo>
{
public:
    explicit CMTCaptureCustomProperty(Core::ILock* lock);
};

} // namespace Orrin::DataModel::Objects
