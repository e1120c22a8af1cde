// What the curve and surface value parameters share: a read-only parameter
// computed from a few inputs (a function and the parameters giving the point),
// that raises value-changed whenever any input changes and reports the inputs'
// edit gestures as one gesture of its own: overlapping gestures give one begin
// when the first begins and one end when the last ends.
//
// Connecting an input raises nothing. An input let go (replaced or
// disconnected) in the middle of its gesture no longer holds the parameter in
// its gesture: its part is taken out, and the end is raised when it was the
// last; an input that is already in a gesture when connected joins with its
// next gesture, so begins and ends stay balanced.
//
// No locks; inputs are not owned and must outlive their connection.
#pragma once

#include <array>

#include "core/command.h"
#include "core/events/event_provider.h"
#include "datamodel/objects/capture_object_wrapper.h"
#include "datamodel/values/param_info.h"

namespace Orrin::DataModel::Objects {

class CCaptureValueParamBase : public virtual TIConstCaptureObjectWrapper<double, IConstParamInfo>
{
public:
    CCaptureValueParamBase(const CCaptureValueParamBase&) = delete;
    CCaptureValueParamBase& operator=(const CCaptureValueParamBase&) = delete;

    const IConstObjectInfo& GetObjectInfo() const override { return m_info; }
    const IConstParamInfo& GetInfo() const override { return m_info; }
    // The value formatted by the info, with its unit.
    char* GetValueAsText() const override { return FormatValueWithUnit(m_info, GetValue()); }
    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    // True while any input is in a gesture.
    bool IsCapturing() const override;

protected:
    static constexpr int kMaxRoles = 3;

    // Continuous, range and default 0.
    CCaptureValueParamBase();
    ~CCaptureValueParamBase() override = default;

    // Starts listening to the input in `role` (0 to kMaxRoles - 1).
    void AttachInput(int role, Core::IEventProvider& valueChanged, const Core::IConstCapture& capture);
    // Stops listening; a gesture of the input ends its part.
    void DetachInput(int role, Core::IEventProvider& valueChanged, const Core::IConstCapture& capture);

    CParamInfo& GetWritableInfo() { return m_info; }

private:
    // The gesture state of one input role, with its two capture listeners.
    class CRole
    {
    public:
        void OnBeginCapture() { owner->OnInputBeginCapture(*this); }
        void OnEndCapture() { owner->OnInputEndCapture(*this); }

        CCaptureValueParamBase* owner = nullptr;
        bool capturing = false;
        Core::TCommandListener<Core::TCommand<CRole>> beginListener{&CRole::OnBeginCapture, this};
        Core::TCommandListener<Core::TCommand<CRole>> endListener{&CRole::OnEndCapture, this};
    };

    void OnInputValueChanged() { m_valueChangedEvent.Notify(); }
    void OnInputBeginCapture(CRole& role);
    void OnInputEndCapture(CRole& role);

    mutable Core::CEventProvider m_valueChangedEvent;
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
    CParamInfo m_info;
    std::array<CRole, kMaxRoles> m_roles;
    Core::TCommandListener<Core::TCommand<CCaptureValueParamBase>> m_valueListener{
        &CCaptureValueParamBase::OnInputValueChanged, this};
};

} // namespace Orrin::DataModel::Objects
