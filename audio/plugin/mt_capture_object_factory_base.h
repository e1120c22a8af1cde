// What the output and the input factories of the plug-in core share: the
// info, the external lock they guard their value with, the value-changed
// event, the edit-gesture state with its events and the dirty flag that tells
// the internals which values changed. The value itself, and how it crosses
// between the audio thread and the others, is each family's own.
#pragma once

#include <atomic>

#include "core/lock.h"
#include "core/events/mt_event_provider.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/capture_object_factory.h"

namespace Orrin::Audio::Plugin {

template <typename T, typename IInfo, typename CInfo>
class TMTCaptureObjectFactoryBase : public virtual DataModel::TICaptureObjectFactory<T, IInfo>,
                                    public virtual Core::ILock
{
public:
    TMTCaptureObjectFactoryBase() = default;
    TMTCaptureObjectFactoryBase(const TMTCaptureObjectFactoryBase&) = delete;

    // The factory's own event: fires on the writer's thread once its locks
    // are released.
    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }

    // The info is set up once, before the factory is shared; no lock.
    const IInfo& GetInfo() const override { return m_info; }
    const DataModel::IConstObjectInfo& GetObjectInfo() const override { return m_info; }

    // The external lock, when one is set; with none they do nothing.
    void Lock() override
    {
        if (m_lock)
            m_lock->Lock();
    }
    void Unlock() override
    {
        if (m_lock)
            m_lock->Unlock();
    }
    bool TryLock() override { return !m_lock || m_lock->TryLock(); }

    // Gestures are not counted: a second BeginCapture raises nothing. The
    // flag is atomic rather than locked, so gestures never wait.
    void BeginCapture() override
    {
        if (!m_capturing.exchange(true))
            m_beginCaptureEvent.Notify();
    }
    void EndCapture() override
    {
        if (m_capturing.exchange(false))
            m_endCaptureEvent.Notify();
    }
    bool IsCapturing() const override { return m_capturing; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }

    // Not owned; must outlive the factory.
    void SetLock(Core::ILock* lock) { m_lock = lock; }

    // Takes a copy of `info` that shares (does not own) its metadata factory,
    // so every copy answers with the filter's own metadata objects.
    void CopyInfo(const IInfo& info)
    {
        m_info.CopyFrom(info);
        m_info.AttachObjectsFactory(info.GetObjectsFactory(), false);
    }

protected:
    // The part of an assignment both families share: info, external lock
    // and dirty flag. Events, listeners and the gesture stay the target's.
    void AssignShared(const TMTCaptureObjectFactoryBase& other)
    {
        m_info = other.m_info;
        m_lock = other.m_lock;
        m_dirty = other.m_dirty.load();
    }

    Core::ILock* m_lock = nullptr; // not owned
    CInfo m_info;
    mutable System::CMTEventProvider m_valueChangedEvent;
    mutable System::CMTEventProvider m_beginCaptureEvent;
    mutable System::CMTEventProvider m_endCaptureEvent;
    std::atomic<bool> m_capturing{false};
    // Written under the external lock; atomic because the output factory
    // looks at it before taking the lock.
    std::atomic<bool> m_dirty{true};
};

} // namespace Orrin::Audio::Plugin
