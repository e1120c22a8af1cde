// A read-only parameter whose value is a math constant's GetValue, read at
// every call. It is the base of the formula-defined parameter, which fills
// the info and raises the three events when the formula's inputs change; the
// adapter's own operations never change the capturing flag or raise an event.
#pragma once

#include "core/events/event_provider.h"
#include "core/ownership.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/values/param_info.h"
#include "math/function.h"

namespace Orrin::DataModel::Objects {

class CConstantToCaptureParamAdapter : public virtual IConstCaptureParam
{
public:
    // Holds `constant` itself, deleted with the adapter when `owned` is not 0;
    // without a constant it makes and owns a constant 0. The info is
    // continuous with range and default 0.
    explicit CConstantToCaptureParamAdapter(const Math::IConstant* constant = nullptr, int owned = 1);
    CConstantToCaptureParamAdapter(const CConstantToCaptureParamAdapter&) = delete;
    CConstantToCaptureParamAdapter& operator=(const CConstantToCaptureParamAdapter&) = delete;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    double GetValue() const override { return m_constant.Get()->GetValue(); }
    const IConstObjectInfo& GetObjectInfo() const override { return m_info; }
    const IConstParamInfo& GetInfo() const override { return m_info; }
    // The value formatted by the info, with its unit.
    char* GetValueAsText() const override { return FormatValueWithUnit(m_info, GetValue()); }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override { return m_capturing; }

protected:
    CParamInfo& GetWritableInfo() { return m_info; }
    const Math::IConstant& GetConstant() const { return *m_constant.Get(); }
    void NotifyValueChanged() { m_valueChangedEvent.Notify(); }
    void NotifyBeginCapture() { m_beginCaptureEvent.Notify(); }
    void NotifyEndCapture() { m_endCaptureEvent.Notify(); }

private:
    CParamInfo m_info;
    Core::TOwnershipWithClone<const Math::IConstant> m_constant;
    bool m_capturing = false;
    mutable Core::CEventProvider m_valueChangedEvent;
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
};

} // namespace Orrin::DataModel::Objects
