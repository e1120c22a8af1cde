// Capture value wrappers: publish a getter (and setter) of any object as a
// model value, so that links, formulas, scripts, controls and the model state
// read, drive and watch a plain property (a cell's width, a drawer's opacity,
// a font's size) like a parameter or string declared in the model.
//
// A wrapper holds no value: every read calls the target's getter and converts
// it (DefaultGetValueConverter), every write converts and calls the setter. It
// carries an info of its own (a CParamInfo for numbers, a CStringInfo for
// texts), which its creator fills through GetWritableInfo, a value-changed
// event and an edit-gesture state:
// - with an event provider given, that provider is the value-changed event
//   and the wrapper never raises it (the target's own event reports changes);
//   without one, the wrapper owns a provider and raises it after every write
//   through it, equal value or not;
// - with a capture given, the wrapper shares that object's edit gesture (the
//   parameter the target itself shows, say); without one it owns a plain one.
//
// The target, a given provider and a given capture are not owned: they must
// outlive the wrapper. A wrapper without a target reads its info's default
// and its writes only notify. Not synchronized: targets are main-thread
// objects and every call runs on the caller's thread.
#pragma once

#include "core/events/event_provider.h"
#include "core/system/lifeline.h"
#include "datamodel/objects/capture.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"
#include "datamodel/wrappers/default_get_value_converter.h"

namespace Orrin::DataModel {

namespace WrapperDetail {

// The model value type of an info pair: parameters are doubles, strings texts.
template <typename IConstInfo>
struct TValueOf;

template <>
struct TValueOf<Objects::IConstParamInfo>
{
    using Type = double;
};

template <>
struct TValueOf<Objects::IConstStringInfo>
{
    using Type = const char*;
};

// What both read-only templates keep beside their getter: the info, the
// event provider and the capture, given or owned.
template <typename IConstInfo, typename CInfo>
class TWrapperState : public virtual TIConstCaptureObject<typename TValueOf<IConstInfo>::Type, IConstInfo>
{
public:
    using V = typename TValueOf<IConstInfo>::Type;

    TWrapperState(const TWrapperState&) = delete;
    TWrapperState& operator=(const TWrapperState&) = delete;

    Core::IEventProvider& GetValueChangedEvent() const override { return *m_eventProvider; }
    const IConstObjectInfo& GetObjectInfo() const override { return m_info; }
    const IConstInfo& GetInfo() const override { return m_info; }
    char* GetValueAsText() const override
    {
        return CaptureDetail::TKind<V>::ToText(static_cast<const IConstInfo&>(m_info), this->GetValue());
    }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_capture->GetBeginCaptureEvent(); }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_capture->GetEndCaptureEvent(); }
    bool IsCapturing() const override { return m_capture->IsCapturing(); }

    // The creator fills the info once, before it hands the wrapper over.
    CInfo& GetWritableInfo() { return m_info; }

protected:
    TWrapperState(Core::IEventProvider* eventProvider, Core::IConstCapture* capture)
        : m_eventProvider(eventProvider), m_capture(capture)
    {
        if (!m_eventProvider)
        {
            m_ownedEventProvider = new Core::CEventProvider();
            m_eventProvider = m_ownedEventProvider;
        }
        if (!m_capture)
        {
            m_ownedCapture = new Core::CCapture();
            m_capture = m_ownedCapture;
        }
    }

    // Neither notifies nor removes listeners: they must have left already.
    ~TWrapperState() override
    {
        delete m_ownedEventProvider;
        delete m_ownedCapture;
    }

    V GetDefault() const { return CaptureDetail::TKind<V>::DefaultOf(static_cast<const IConstInfo&>(m_info)); }

    // Raised after a write only when the provider is the wrapper's own.
    void NotifyWritten()
    {
        if (m_ownedEventProvider)
            m_ownedEventProvider->Notify();
    }

    Core::CCapture* GetOwnedCapture() const { return m_ownedCapture; }

    // A setter's listener may close what the wrapper belongs to.
    Core::CLifeline m_lifeline;

private:
    CInfo m_info;
    Core::IEventProvider* m_eventProvider;
    Core::IConstCapture* m_capture;
    Core::CEventProvider* m_ownedEventProvider = nullptr;
    Core::CCapture* m_ownedCapture = nullptr;
};

} // namespace WrapperDetail

template <typename Target, typename IConstInfo, typename CInfo, typename GetT, typename Converter>
class TConstCaptureValueWrapper : public WrapperDetail::TWrapperState<IConstInfo, CInfo>
{
    using State = WrapperDetail::TWrapperState<IConstInfo, CInfo>;

public:
    using V = typename State::V;
    // May be virtual: it is called through the target's own dispatch.
    using Getter = GetT (Target::*)() const;

    TConstCaptureValueWrapper(Target* target, Getter getter, Core::IEventProvider* eventProvider = nullptr,
                              Core::IConstCapture* capture = nullptr)
        : State(eventProvider, capture), m_target(target), m_getter(getter)
    {
    }

    V GetValue() const override
    {
        if (!m_target)
            return this->GetDefault();
        return Converter::ToValue((m_target->*m_getter)());
    }

    Target* GetTarget() const { return m_target; }

private:
    Target* m_target;
    Getter m_getter;
};

template <typename Target, typename IConstInfo, typename CInfo, typename GetT, typename SetT, typename Converter>
class TCaptureValueWrapper : public TConstCaptureValueWrapper<Target, IConstInfo, CInfo, GetT, Converter>,
                             public virtual TICaptureObject<typename WrapperDetail::TValueOf<IConstInfo>::Type, IConstInfo>
{
    using Base = TConstCaptureValueWrapper<Target, IConstInfo, CInfo, GetT, Converter>;

public:
    using V = typename Base::V;
    using Getter = typename Base::Getter;
    using Setter = void (Target::*)(SetT);

    // The capture given is the edit gesture that BeginCapture and EndCapture drive.
    TCaptureValueWrapper(Target* target, Getter getter, Setter setter, Core::IEventProvider* eventProvider = nullptr,
                         Core::ICapture* capture = nullptr)
        : Base(target, getter, eventProvider, capture), m_setter(setter),
          m_writableCapture(capture ? capture : this->GetOwnedCapture())
    {
    }

    // No comparison with the current value: every call reaches the setter.
    void SetValue(V value) override
    {
        const Core::CLifeline::CWatch watch(this->m_lifeline);
        if (Target* target = this->GetTarget())
            (target->*m_setter)(Converter::FromValue(value));
        if (!watch.IsGone())
            this->NotifyWritten();
    }
    void BeginCapture() override { m_writableCapture->BeginCapture(); }
    void EndCapture() override { m_writableCapture->EndCapture(); }
    // Parameters parse and clamp to the info's range (nothing happens for a
    // text that does not parse); strings take the text as it is.
    void SetValueFromText(const char* text) override { CaptureDetail::TKind<V>::FromText(*this, text); }

private:
    Setter m_setter;
    Core::ICapture* m_writableCapture;
};

} // namespace Orrin::DataModel
