// The interfaces of change notification. An event carries no data: a listener
// that needs the new state reads it from the object it listens to. Providers
// own their registrations, never their listeners.
#pragma once

namespace Orrin::Core {

class CLifeline;

class INotify
{
public:
    virtual void Notify() = 0;
    virtual ~INotify() = default;
};

template <typename A>
class TIArgNotify
{
public:
    virtual void Notify(A argument) = 0;
    virtual ~TIArgNotify() = default;
};

class IEventProvider
{
public:
    // Appends a registration; a listener added twice is called twice.
    virtual void AddListener(INotify* listener) = 0;
    // Same as AddListener, reached through the provider's own dispatch so that a
    // derived provider's AddListener (a locked one, say) is honoured.
    virtual void AttachListener(INotify* listener) = 0;
    // Removes the listener's registration; with deleteIt the listener is also
    // deleted and the caller's pointer nulled, registered or not.
    virtual void RemoveListener(INotify*& listener, bool deleteIt) = 0;
    virtual void RemoveListener(INotify* listener) = 0;
    // What a listener that keeps the provider watches to learn that it went
    // (a skin's trigger on an event of an object inside a collection item);
    // null when the provider does not tell.
    virtual CLifeline* GetLifeline() { return nullptr; }
    virtual ~IEventProvider() = default;
};

template <typename A>
class TIArgEventProvider
{
public:
    virtual void AddListener(TIArgNotify<A>* listener) = 0;
    virtual void AttachListener(TIArgNotify<A>* listener) = 0;
    virtual void RemoveListener(TIArgNotify<A>*& listener, bool deleteIt) = 0;
    virtual void RemoveListener(TIArgNotify<A>* listener) = 0;
    virtual ~TIArgEventProvider() = default;
};

// The provider is handed out from const objects too: observing a value does not
// change it.
class IValueChangedEventProvider
{
public:
    virtual IEventProvider& GetValueChangedEvent() const = 0;
    virtual ~IValueChangedEventProvider() = default;
};

template <typename T>
class TIConstValue : public virtual IValueChangedEventProvider
{
public:
    virtual T GetValue() const = 0;
};

template <typename T>
class TIValue : public virtual TIConstValue<T>
{
public:
    virtual void SetValue(T value) = 0;
};

class IConstEnable
{
public:
    virtual bool IsEnabled() const = 0;
    virtual IEventProvider& GetEnabledChangedEvent() const = 0;
    virtual ~IConstEnable() = default;
};

class IEnable : public virtual IConstEnable
{
public:
    virtual void SetEnabled(bool enabled) = 0;
};

class IDirty
{
public:
    virtual bool IsDirty() const = 0;
    virtual void ClearDirty() = 0;
    virtual void SetDirty() = 0;
    virtual ~IDirty() = default;
};

// Attach to an object to observe or drive it (controls and viewers connect to
// their parameter).
template <typename T>
class TIConnect
{
public:
    virtual void Connect(T object) = 0;
    virtual ~TIConnect() = default;
};

class IDisconnect
{
public:
    virtual void Disconnect() = 0;
    virtual ~IDisconnect() = default;
};

class IUpdate
{
public:
    virtual void Update() = 0;
    virtual ~IUpdate() = default;
};

// Lets a command serve as a listener: notifying it executes the command. This
// is how a member function is registered on a provider, e.g.
//   TCommandListener<TCommand<CView>> m_onChange{&CView::Refresh, this};
template <typename Command>
class TCommandListener : public Command, public virtual INotify
{
public:
    using Command::Command;
    void Notify() override { this->Execute(); }
};

// The same for argument commands on argument providers.
template <typename Command, typename A>
class TArgCommandListener : public Command, public virtual TIArgNotify<A>
{
public:
    using Command::Command;
    void Notify(A argument) override { this->Execute(argument); }
};

} // namespace Orrin::Core
