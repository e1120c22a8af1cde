// Cross-thread proxies of captured values. A captured value belongs to its
// owner thread, where it is written and raises its events; a proxy lets code on
// one other thread, the reader, use it as a captured value of its own: the
// proxy keeps copies of the source's value, value text, info and capture
// state, and fires its own events on the reader thread.
//
// The proxy meets the two threads through two invokers:
// - the owner invoker (never null) runs, and waits for, everything that
//   touches the source: attaching and detaching the proxy's listeners,
//   copying the source's state, and every write;
// - the reader invoker (may be null) receives the notifications. A source
//   event only marks the copies stale and posts one command to the reader
//   thread, however many changes come before it runs; the reader then fires
//   the proxy's event once and reads the latest value, never an intermediate
//   one. Without a reader invoker nothing is posted: pending changes are
//   announced during the next GetValue or GetValueAsText, capture changes
//   during the next IsCapturing.
//
// Reads wait for the owner thread only when the copy is stale; writes always
// wait. Lock order: the proxy's lock, then the owner thread, then whatever the
// source takes. The owner thread never takes the proxy's lock, and the
// listeners on the source only store flags and post.
//
// Create, use and destroy a proxy on its reader thread (destroying it on any
// thread but the owner thread is safe too). Commands it posted and that are
// still queued when it dies do nothing when they run. The source and both
// invokers must outlive the proxy.
#pragma once

#include <atomic>
#include <memory>

#include "core/text/char_string.h"
#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "core/system/critical_section.h"
#include "core/system/posted_relay.h"
#include "core/system/thread_invoker.h"
#include "core/events/value.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/capture_object_proxy.h"

namespace Orrin::DataModel {

namespace CaptureProxyDetail {

// The merged posts of a proxy to its reader invoker (the relay's indices):
// a burst of source changes becomes one hand-over of each kind.
enum EPostKind
{
    kUpdate = 0,
    kCapture = 1,
};

} // namespace CaptureProxyDetail

// IConst: the read-only captured-object interface of the source and of the
// proxy; CInfo: the info class that implements its info interface, held as
// the proxy's copy of the source's info.
template <typename IConst, typename CInfo>
class TConstCaptureObjectMTProxy : public virtual TIConstCaptureObjectProxy<IConst>
{
    using Self = TConstCaptureObjectMTProxy;
    using Traits = CaptureProxyDetail::TInterfaceTraits<IConst>;

public:
    using T = typename Traits::Value;
    using IInfo = typename Traits::Info;

    // Connects on the owner thread and returns once the copies are made.
    TConstCaptureObjectMTProxy(const IConst& source, System::IThreadInvoker* readerInvoker,
                               System::IThreadInvoker* ownerInvoker);
    ~TConstCaptureObjectMTProxy() override;
    TConstCaptureObjectMTProxy(const TConstCaptureObjectMTProxy&) = delete;
    TConstCaptureObjectMTProxy& operator=(const TConstCaptureObjectMTProxy&) = delete;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    // The cached value, refreshed first when stale. Texts and objects stay
    // valid until the next refresh on this thread.
    T GetValue() const override;
    // The cached info; its change event is the proxy's info event.
    const IConstObjectInfo& GetObjectInfo() const override;
    const IInfo& GetInfo() const override;
    // A new[] copy of the cached text, refreshed first when stale.
    char* GetValueAsText() const override;
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override;

    // Fires what is pending: value-changed, then the info's change event
    // (refreshing a stale info first). Nothing while updates are disabled.
    void UpdateValue() override;
    // While disabled, stale copies are not refreshed and pending
    // notifications stay pending; capture changes and writes still pass.
    void EnableUpdate(bool enabled) override;

protected:
    using CCachedValue = Core::TValue<T, Core::CEventProvider, typename CaptureDetail::TKind<T>::Equals>;

    // Reads and writes of the cached copies happen on the reader thread, or
    // on the owner thread while the reader waits for it.
    Self& Mutable() const { return const_cast<Self&>(*this); }

    void DeliverUpdate();
    void DeliverCaptureChange();
    // Runs `refresh` on the owner thread when `stale` is set and updates are
    // enabled.
    void RefreshIfStale(const std::atomic<bool>& stale, Core::ICommand& refresh);
    // The source's listeners post only while set (cleared during writes
    // that the proxy makes itself).
    void SuspendPosting(bool suspend) { m_postingSuspended.store(suspend); }

    // Owner thread.
    void Connect();
    void Disconnect();
    void RefreshValue();
    void RefreshText();
    void RefreshInfo();
    void OnSourceBeginCapture();
    void OnSourceEndCapture();
    void OnSourceValueChanged();
    void OnSourceInfoChanged();
    void Post(CaptureProxyDetail::EPostKind kind);

    Core::CEventProvider* GetInfoEvent();

    mutable Core::CEventProvider m_valueChangedEvent;
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
    System::IThreadInvoker* const m_readerInvoker;
    System::IThreadInvoker* const m_ownerInvoker;
    CCachedValue m_cachedValue;
    CInfo m_cachedInfo;
    // Set on the owner thread before a post, read and cleared on the reader
    // thread; sequentially consistent, so a change that lands while a
    // delivery clears a flag is either seen by it or posted again.
    std::atomic<bool> m_valueStale{true};
    std::atomic<bool> m_infoStale{true};
    std::atomic<bool> m_textStale{true};
    std::atomic<bool> m_valueChangePending{false};
    std::atomic<bool> m_infoChangePending{false};
    // The state delivered to the proxy's listeners (reader thread) and the
    // source's state as its events announced it (owner thread).
    std::atomic<bool> m_capturing{false};
    std::atomic<bool> m_sourceCapturing{false};
    std::atomic<bool> m_postingSuspended{false};
    Core::CCharString m_cachedText;
    const IConst* const m_source;
    Core::INotify* m_valueListener = nullptr;
    Core::INotify* m_beginCaptureListener = nullptr;
    Core::INotify* m_endCaptureListener = nullptr;
    Core::INotify* m_infoListener = nullptr;
    Core::TCommand<Self> m_updateCommand;
    Core::TCommand<Self> m_captureCommand;
    Core::TCommand<Self> m_refreshValueCommand;
    Core::TCommand<Self> m_refreshTextCommand;
    Core::TCommand<Self> m_refreshInfoCommand;
    // Guarded by m_lock.
    bool m_updateEnabled = true;
    System::CCriticalSection m_lock;
    std::shared_ptr<System::CPostedRelay> m_relay;

private:
    // Runs a member of this proxy on the owner thread through a command the
    // invoker owns; on this thread when the invoker cannot.
    void RunOnOwnerThread(void (Self::*member)());
};

// The writable proxy: writes and edit gestures run synchronously on the owner
// thread; the proxy's own events follow on the reader thread once the source
// has taken the change.
template <typename IWritable, typename IConst, typename CInfo>
class TCaptureObjectMTProxy : public virtual TICaptureObjectProxy<IConst, IWritable>,
                              public TConstCaptureObjectMTProxy<IConst, CInfo>
{
    using Self = TCaptureObjectMTProxy;
    using Base = TConstCaptureObjectMTProxy<IConst, CInfo>;

public:
    using T = typename Base::T;

    TCaptureObjectMTProxy(IWritable& source, System::IThreadInvoker* readerInvoker,
                          System::IThreadInvoker* ownerInvoker);

    void BeginCapture() override;
    void EndCapture() override;
    // The cache takes the value when it counts as a change against the cached
    // one; the source is written in any case, and the proxy's value-changed
    // event follows only for a change. A source that clamps or rejects the
    // value leaves the cache holding what was written until the source
    // changes again.
    void SetValue(T value) override;
    // The cached text holds the written text until the next GetValueAsText
    // reads the source's again.
    void SetValueFromText(const char* text) override;

private:
    // Owner thread.
    void ApplyValue();
    void ApplyText();
    void RunGesture(void (Core::ICapture::*gesture)());

    Core::TCommand<Self> m_applyValueCommand;
    Core::TCommand<Self> m_applyTextCommand;
    IWritable* const m_writableSource;
};

namespace CaptureProxyDetail {

// A command that calls a member function of an object on the invoker's
// thread; handed over owned.
template <typename O>
class TMemberCall : public Core::ICommand
{
public:
    TMemberCall(O* object, void (O::*member)()) : m_object(object), m_member(member) {}
    void Execute() override { (m_object->*m_member)(); }

private:
    O* m_object;
    void (O::*m_member)();
};

} // namespace CaptureProxyDetail

template <typename IConst, typename CInfo>
TConstCaptureObjectMTProxy<IConst, CInfo>::TConstCaptureObjectMTProxy(const IConst& source,
                                                                     System::IThreadInvoker* readerInvoker,
                                                                     System::IThreadInvoker* ownerInvoker)
    : m_readerInvoker(readerInvoker), m_ownerInvoker(ownerInvoker), m_source(&source),
      m_updateCommand(&Self::DeliverUpdate, this), m_captureCommand(&Self::DeliverCaptureChange, this),
      m_refreshValueCommand(&Self::RefreshValue, this), m_refreshTextCommand(&Self::RefreshText, this),
      m_refreshInfoCommand(&Self::RefreshInfo, this),
      m_relay(std::make_shared<System::CPostedRelay>(
          std::initializer_list<Core::ICommand*>{&m_updateCommand, &m_captureCommand}))
{
    RunOnOwnerThread(&Self::Connect);
}

template <typename IConst, typename CInfo>
TConstCaptureObjectMTProxy<IConst, CInfo>::~TConstCaptureObjectMTProxy()
{
    // Detached first, so that nothing is delivered into a proxy on its way
    // out, even by a reader thread other than the destroying one.
    m_relay->Detach();
    RunOnOwnerThread(&Self::Disconnect);
}

template <typename IConst, typename CInfo>
void TConstCaptureObjectMTProxy<IConst, CInfo>::RunOnOwnerThread(void (Self::*member)())
{
    // The listeners must be attached to or removed from the source even when
    // its owner thread is gone.
    Core::TCommand<Self> command(member, this);
    System::InvokeOrRunHere(*m_ownerInvoker, command);
}

template <typename IConst, typename CInfo>
typename TConstCaptureObjectMTProxy<IConst, CInfo>::T TConstCaptureObjectMTProxy<IConst, CInfo>::GetValue() const
{
    Self& self = Mutable();
    if (!m_readerInvoker)
        self.DeliverUpdate();
    self.RefreshIfStale(m_valueStale, self.m_refreshValueCommand);
    return m_cachedValue.GetValue();
}

template <typename IConst, typename CInfo>
const IConstObjectInfo& TConstCaptureObjectMTProxy<IConst, CInfo>::GetObjectInfo() const
{
    // With a reader invoker the info is refreshed by UpdateValue only, so
    // its change event and its content move together.
    if (!m_readerInvoker)
        Mutable().RefreshIfStale(m_infoStale, Mutable().m_refreshInfoCommand);
    return m_cachedInfo;
}

template <typename IConst, typename CInfo>
const typename TConstCaptureObjectMTProxy<IConst, CInfo>::IInfo&
TConstCaptureObjectMTProxy<IConst, CInfo>::GetInfo() const
{
    GetObjectInfo();
    return m_cachedInfo;
}

template <typename IConst, typename CInfo>
char* TConstCaptureObjectMTProxy<IConst, CInfo>::GetValueAsText() const
{
    Self& self = Mutable();
    if (!m_readerInvoker)
        self.DeliverUpdate();
    self.RefreshIfStale(m_textStale, self.m_refreshTextCommand);
    return m_cachedText.Duplicate();
}

template <typename IConst, typename CInfo>
bool TConstCaptureObjectMTProxy<IConst, CInfo>::IsCapturing() const
{
    if (!m_readerInvoker)
        Mutable().DeliverCaptureChange();
    return m_capturing.load();
}

template <typename IConst, typename CInfo>
void TConstCaptureObjectMTProxy<IConst, CInfo>::UpdateValue()
{
    DeliverUpdate();
}

template <typename IConst, typename CInfo>
void TConstCaptureObjectMTProxy<IConst, CInfo>::EnableUpdate(bool enabled)
{
    System::CScopedLock lock(m_lock);
    m_updateEnabled = enabled;
}

template <typename IConst, typename CInfo>
void TConstCaptureObjectMTProxy<IConst, CInfo>::DeliverUpdate()
{
    System::CScopedLock lock(m_lock);
    if (!m_updateEnabled)
        return;
    // Each flag is taken with one exchange: a change that sets it again
    // right after is delivered by the post it makes.
    if (m_valueChangePending.exchange(false))
        m_valueChangedEvent.Notify();
    if (m_infoChangePending.exchange(false))
    {
        RefreshIfStale(m_infoStale, m_refreshInfoCommand);
        if (Core::CEventProvider* infoEvent = GetInfoEvent())
            infoEvent->Notify();
    }
}

template <typename IConst, typename CInfo>
void TConstCaptureObjectMTProxy<IConst, CInfo>::DeliverCaptureChange()
{
    // The source may end a gesture while its beginning is being delivered;
    // reading its state again after each delivery (and the source's
    // listener reading ours after each change) keeps either side from
    // missing the other's last change.
    for (;;)
    {
        const bool source = m_sourceCapturing.load();
        if (source == m_capturing.load())
            return;
        m_capturing.store(source);
        if (source)
            m_beginCaptureEvent.Notify();
        else
            m_endCaptureEvent.Notify();
    }
}

template <typename IConst, typename CInfo>
void TConstCaptureObjectMTProxy<IConst, CInfo>::RefreshIfStale(const std::atomic<bool>& stale, Core::ICommand& refresh)
{
    if (!stale.load())
        return;
    System::CScopedLock lock(m_lock);
    if (m_updateEnabled)
        m_ownerInvoker->Invoke(&refresh, false);
}

template <typename IConst, typename CInfo>
void TConstCaptureObjectMTProxy<IConst, CInfo>::Connect()
{
    using Listener = Core::TCommandListener<Core::TCommand<Self>>;
    m_beginCaptureListener = new Listener(&Self::OnSourceBeginCapture, this);
    m_source->GetBeginCaptureEvent().AddListener(m_beginCaptureListener);
    m_endCaptureListener = new Listener(&Self::OnSourceEndCapture, this);
    m_source->GetEndCaptureEvent().AddListener(m_endCaptureListener);
    m_valueListener = new Listener(&Self::OnSourceValueChanged, this);
    m_source->GetValueChangedEvent().AddListener(m_valueListener);
    m_infoListener = new Listener(&Self::OnSourceInfoChanged, this);
    m_source->GetObjectInfo().GetChangedEvent().AddListener(m_infoListener);

    RefreshValue();
    RefreshInfo();
    const bool capturing = m_source->IsCapturing();
    m_capturing.store(capturing);
    m_sourceCapturing.store(capturing);
}

template <typename IConst, typename CInfo>
void TConstCaptureObjectMTProxy<IConst, CInfo>::Disconnect()
{
    m_source->GetBeginCaptureEvent().RemoveListener(m_beginCaptureListener, true);
    m_source->GetEndCaptureEvent().RemoveListener(m_endCaptureListener, true);
    m_source->GetValueChangedEvent().RemoveListener(m_valueListener, true);
    m_source->GetObjectInfo().GetChangedEvent().RemoveListener(m_infoListener, true);
}

template <typename IConst, typename CInfo>
void TConstCaptureObjectMTProxy<IConst, CInfo>::RefreshValue()
{
    // Cleared before the read: a change landing after it marks the copy
    // stale again.
    m_valueStale.store(false);
    m_cachedValue.SetValue(m_source->GetValue());
}

template <typename IConst, typename CInfo>
void TConstCaptureObjectMTProxy<IConst, CInfo>::RefreshText()
{
    m_textStale.store(false);
    m_cachedText.Adopt(m_source->GetValueAsText());
}

template <typename IConst, typename CInfo>
void TConstCaptureObjectMTProxy<IConst, CInfo>::RefreshInfo()
{
    m_infoStale.store(false);
    // The copy raises its change event when the reader delivers it, not
    // while it is filled on the owner thread.
    Core::CEventProvider* infoEvent = GetInfoEvent();
    if (infoEvent)
        infoEvent->EnableNotifications(false);
    m_cachedInfo.CopyFrom(static_cast<const IInfo&>(m_source->GetInfo()));
    m_cachedInfo.AttachObjectsFactory(m_source->GetObjectInfo().GetObjectsFactory(), false);
    if (infoEvent)
        infoEvent->EnableNotifications(true);
}

template <typename IConst, typename CInfo>
void TConstCaptureObjectMTProxy<IConst, CInfo>::OnSourceBeginCapture()
{
    m_sourceCapturing.store(true);
    // A gesture the proxy began itself is already delivered.
    if (!m_capturing.load())
        Post(CaptureProxyDetail::kCapture);
}

template <typename IConst, typename CInfo>
void TConstCaptureObjectMTProxy<IConst, CInfo>::OnSourceEndCapture()
{
    m_sourceCapturing.store(false);
    if (m_capturing.load())
        Post(CaptureProxyDetail::kCapture);
}

template <typename IConst, typename CInfo>
void TConstCaptureObjectMTProxy<IConst, CInfo>::OnSourceValueChanged()
{
    m_textStale.store(true);
    m_valueStale.store(true);
    m_valueChangePending.store(true);
    Post(CaptureProxyDetail::kUpdate);
}

template <typename IConst, typename CInfo>
void TConstCaptureObjectMTProxy<IConst, CInfo>::OnSourceInfoChanged()
{
    m_infoStale.store(true);
    m_infoChangePending.store(true);
    Post(CaptureProxyDetail::kUpdate);
}

template <typename IConst, typename CInfo>
void TConstCaptureObjectMTProxy<IConst, CInfo>::Post(CaptureProxyDetail::EPostKind kind)
{
    if (m_readerInvoker && !m_postingSuspended.load())
        System::CPostedRelay::PostMerged(m_relay, *m_readerInvoker, kind);
}

template <typename IConst, typename CInfo>
Core::CEventProvider* TConstCaptureObjectMTProxy<IConst, CInfo>::GetInfoEvent()
{
    return dynamic_cast<Core::CEventProvider*>(&m_cachedInfo.GetChangedEvent());
}

template <typename IWritable, typename IConst, typename CInfo>
TCaptureObjectMTProxy<IWritable, IConst, CInfo>::TCaptureObjectMTProxy(IWritable& source,
                                                                      System::IThreadInvoker* readerInvoker,
                                                                      System::IThreadInvoker* ownerInvoker)
    : Base(source, readerInvoker, ownerInvoker), m_applyValueCommand(&Self::ApplyValue, this),
      m_applyTextCommand(&Self::ApplyText, this), m_writableSource(&source)
{
}

template <typename IWritable, typename IConst, typename CInfo>
void TCaptureObjectMTProxy<IWritable, IConst, CInfo>::BeginCapture()
{
    // Set first, so the source's own begin-capture notification finds the
    // gesture delivered and posts nothing.
    const bool was = this->m_capturing.exchange(true);
    RunGesture(&Core::ICapture::BeginCapture);
    if (!was)
        this->m_beginCaptureEvent.Notify();
}

template <typename IWritable, typename IConst, typename CInfo>
void TCaptureObjectMTProxy<IWritable, IConst, CInfo>::EndCapture()
{
    const bool was = this->m_capturing.exchange(false);
    RunGesture(&Core::ICapture::EndCapture);
    if (was)
        this->m_endCaptureEvent.Notify();
}

template <typename IWritable, typename IConst, typename CInfo>
void TCaptureObjectMTProxy<IWritable, IConst, CInfo>::RunGesture(void (Core::ICapture::*gesture)())
{
    this->m_ownerInvoker->Invoke(
        new CaptureProxyDetail::TMemberCall<Core::ICapture>(static_cast<Core::ICapture*>(m_writableSource), gesture),
        true);
}

template <typename IWritable, typename IConst, typename CInfo>
void TCaptureObjectMTProxy<IWritable, IConst, CInfo>::SetValue(T value)
{
    // Compared with the source's current value, not an outdated copy.
    this->RefreshIfStale(this->m_valueStale, this->m_refreshValueCommand);
    const bool changed = !this->m_cachedValue.IsEqual(value);
    if (changed)
        this->m_cachedValue.SetValue(value);
    this->m_ownerInvoker->Invoke(&m_applyValueCommand, false);
    if (changed)
        this->m_valueChangedEvent.Notify();
}

template <typename IWritable, typename IConst, typename CInfo>
void TCaptureObjectMTProxy<IWritable, IConst, CInfo>::SetValueFromText(const char* text)
{
    this->m_cachedText = text;
    this->m_ownerInvoker->Invoke(&m_applyTextCommand, false);
}

template <typename IWritable, typename IConst, typename CInfo>
void TCaptureObjectMTProxy<IWritable, IConst, CInfo>::ApplyValue()
{
    // The source's notification of this write marks the copies but posts
    // nothing: the proxy announces the write itself. The pending change
    // stays for the next UpdateValue.
    this->SuspendPosting(true);
    m_writableSource->SetValue(this->m_cachedValue.GetValue());
    this->m_valueStale.store(false);
    this->SuspendPosting(false);
}

template <typename IWritable, typename IConst, typename CInfo>
void TCaptureObjectMTProxy<IWritable, IConst, CInfo>::ApplyText()
{
    this->m_textStale.store(true);
    m_writableSource->SetValueFromText(this->m_cachedText.GetString());
}

} // namespace Orrin::DataModel
