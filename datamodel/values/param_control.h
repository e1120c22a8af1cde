// The editing form of a parameter viewer, behind knobs, sliders and pads: it
// sets the parameter from a position, resets it to its default, brackets the
// user's edits in gestures and offers fine steps (a finer step count for
// precise dragging). A disabled control ignores positions and resets.
//
// Gestures: the control's begin-capture event comes before the parameter's,
// its end-capture event after it. A gesture open while the control is
// reconnected is closed on the old parameter and opened on the new one, so no
// parameter is left inside a gesture nobody will end.
//
// The coarse ratio (5.0) is the multiplier of a page step; widgets use it.
// The parameter is not owned. GUI thread only.
#pragma once

#include "core/events/notify.h"
#include "datamodel/values/param_viewer.h"

namespace Orrin::DataModel::Controls {

class IParamControl : public virtual IParamViewer, public virtual Core::ICapture, public virtual Core::IEnable
{
public:
    // Sets the parameter to the value at the position (limited to 0 to 1);
    // a NaN position changes nothing.
    virtual void MapPosition(double position) = 0;
    virtual void ResetToDefault() = 0;
    virtual Core::ICapture& GetCapture() = 0;
    virtual void SetFineSteps(bool fineSteps) = 0;
    virtual bool IsFineSteps() const = 0;
    virtual void SetFineStepsFactor(int factor) = 0;
    virtual int GetFineStepsFactor() const = 0;
    virtual ICaptureParam* GetWritableParam() const = 0;
    virtual double GetCoarseRatio() const = 0;
};

class CParamControl : public CBaseParamViewer,
                      public virtual IParamControl,
                      public virtual Core::TIConnect<ICaptureParam&>
{
public:
    // `param` may be null.
    explicit CParamControl(ICaptureParam* param = nullptr);
    ~CParamControl() override;

    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChangedEvent; }

    void Connect(ICaptureParam& param) override { ConnectWritable(&param); }
    void Disconnect() override { ConnectWritable(nullptr); }

    void BeginCapture() override;
    void MapPosition(double position) override;
    void ResetToDefault() override;
    void EndCapture() override;
    ICaptureParam* GetWritableParam() const override { return m_writableParam; }
    double GetCoarseRatio() const override { return m_coarseRatio; }
    void SetFineSteps(bool fineSteps) override;
    bool IsFineSteps() const override { return m_fineSteps; }
    // At least 1; re-applies fine steps when they are on.
    void SetFineStepsFactor(int factor) override;
    int GetFineStepsFactor() const override { return m_fineStepsFactor; }
    Core::ICapture& GetCapture() override { return *this; }

private:
    void ConnectWritable(ICaptureParam* param);

    bool m_enabled = true;
    mutable Core::CEventProvider m_enabledChangedEvent;
    ICaptureParam* m_writableParam = nullptr; // not owned
    const double m_coarseRatio = 5.0;
    int m_fineStepsFactor = 10;
    bool m_fineSteps = false;
};

} // namespace Orrin::DataModel::Controls
