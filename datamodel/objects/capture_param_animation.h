// A writable parameter that stands in front of another parameter, its target,
// and makes every change travel: a value set on the animation moves the target
// there over the duration (at once while disabled), while a change that the
// target makes by other means is taken over by the animation at once, without
// a transition. Controls and scripts work on the animation; the rest of the
// skin reads the target.
//
// The animation's value is where the target is going: it changes at once and
// is not clamped, and the steps of a transition never change it. Its info is
// a copy of the target's (without metadata), with the type override applied,
// and follows the target's info. Before Connect the info's range is 0 to 0.
//
// Inside is a parameter time link from the animation to the target, enabled
// from the start, with capture forwarding on: a gesture on the animation is a
// gesture on the target, its end held back while a transition runs.
//
// No locks: the animation's and the target's events and the timer provider's
// ticks are expected on one thread. The target must outlive the connection.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "core/refresh_time.h"
#include "datamodel/objects/capture_object_wrapper.h"
#include "datamodel/objects/capture_param_time_link.h"
#include "datamodel/objects/disconnect_and_pause.h"
#include "datamodel/values/param_info.h"

namespace Orrin::DataModel::Objects {

class CCaptureParamAnimation : public virtual TICaptureObjectWrapper<double, IConstParamInfo>,
                               public virtual Core::TIConnect<ICaptureParam&>,
                               public virtual Core::IEnable,
                               public virtual IDisconnectAndPause,
                               public virtual Core::IRefreshTime
{
public:
    static constexpr int kDefaultDuration = 250;

    // The timer provider must outlive the animation; the target may be null.
    explicit CCaptureParamAnimation(System::ITimerProvider* timerProvider, ICaptureParam* target = nullptr);
    ~CCaptureParamAnimation() override;
    CCaptureParamAnimation(const CCaptureParamAnimation&) = delete;
    CCaptureParamAnimation& operator=(const CCaptureParamAnimation&) = delete;

    // Starts at the target's value; any earlier target is let go first.
    void Connect(ICaptureParam& target) override;
    // Lets the target go; a gesture passed to it is ended there.
    void Disconnect() override;

    const IConstObjectInfo& GetObjectInfo() const override { return m_info; }
    const IConstParamInfo& GetInfo() const override { return m_info; }
    // For the creator's metadata, which outlives the copies of the target's
    // info; names and range are the target's once connected.
    CParamInfo& GetWritableInfo() { return m_info; }
    double GetValue() const override { return m_value; }
    void SetValue(double value) override;
    char* GetValueAsText() const override { return FormatValueWithUnit(m_info, m_value); }
    // Parses, clamps to the info's range, then SetValue.
    void SetValueFromText(const char* text) override;

    void BeginCapture() override;
    void EndCapture() override;
    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override { return m_capturing; }

    // Disabling finishes a transition under way at once (unless paused).
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledEvent; }

    void SetRefreshTime(unsigned milliseconds) override { m_link.SetRefreshTime(milliseconds); }
    unsigned GetRefreshTime() const override { return m_link.GetRefreshTime(); }
    // While paused, new values do not move the target; a transition under
    // way still runs to its end.
    void Pause(bool paused) override { m_link.Pause(paused); }

    // The length of a transition while enabled; while disabled it is only
    // stored, and applies from SetEnabled(true).
    void SetDurationMs(int milliseconds);
    int GetDurationMs() const { return m_duration; }

    // A parameter type (0 to 3) forced on the copied info; any other value
    // keeps the target's type.
    void SetTypeOverride(int type);
    int GetTypeOverride() const { return m_typeOverride; }

    const ICaptureParam* GetTarget() const { return m_link.GetTarget(); }

private:
    // A copy of the target's info, with the type override applied.
    void CopyInfoOf(const ICaptureParam& target);
    void OnTargetValueChanged();
    void OnTargetInfoChanged();

    using CListener = Core::TCommandListener<Core::TCommand<CCaptureParamAnimation>>;

    CParamInfo m_info;
    int m_typeOverride = -1;
    double m_value = 0.0;
    bool m_capturing = false;
    bool m_enabled = true;
    int m_duration = kDefaultDuration;
    mutable Core::CEventProvider m_valueChangedEvent;
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
    mutable Core::CEventProvider m_enabledEvent;
    CCaptureParamTimeLink m_link;
    CListener m_targetValueListener{&CCaptureParamAnimation::OnTargetValueChanged, this};
    CListener m_targetInfoListener{&CCaptureParamAnimation::OnTargetInfoChanged, this};
    bool m_setting = false;
};

} // namespace Orrin::DataModel::Objects
