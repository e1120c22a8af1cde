// Viewers follow one parameter and hold its current position on their axis
// (CParamViewerConfig): the position is recomputed whenever the value or the
// configuration changes, and the param-changed event is raised when it moves.
// A viewer also mirrors the parameter's edit gestures in a capture of its own
// (GetParamCapture), and carries a gesture state of its own (the capture
// events and flag) that the control built on it drives.
//
// Connecting follows the parameter's info; connecting null or Disconnect
// detaches every listener. The parameter is not owned. GUI thread only.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "datamodel/objects/capture.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/values/param_viewer_config.h"

namespace Orrin::DataModel::Controls {

class IParamViewer : public virtual Core::IConstCapture, public virtual IParamViewerConfig
{
public:
    // The followed parameter, or null.
    virtual const IConstCaptureParam* GetParam() const = 0;
    virtual double GetPosition() const = 0;
    // The edit gestures of the followed parameter, mirrored.
    virtual const Core::IConstCapture& GetParamCapture() const = 0;
    virtual bool IsValueOutOfRange() const = 0;
    // Whether the value's position lies in the zoomed range.
    virtual bool IsValueVisible() const = 0;
    // Raised when the position changes.
    virtual Core::IEventProvider& GetParamChangedEvent() const = 0;
};

class CBaseParamViewer : public virtual IParamViewer, public virtual Core::IUpdate, public CParamViewerConfig
{
public:
    CBaseParamViewer();
    CBaseParamViewer(const CBaseParamViewer&) = delete;
    CBaseParamViewer& operator=(const CBaseParamViewer&) = delete;
    ~CBaseParamViewer() override;

    // Detaches from the parameter as well as from the info.
    void Disconnect() override;

    Core::IEventProvider& GetParamChangedEvent() const override { return m_positionChangedEvent; }
    const IConstCaptureParam* GetParam() const override { return m_param; }
    double GetPosition() const override { return m_position; }
    const Core::IConstCapture& GetParamCapture() const override { return m_paramCapture; }
    bool IsValueOutOfRange() const override;
    bool IsValueVisible() const override;
    void Update() override { UpdatePosition(); }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override { return m_capturing; }

    // Recomputes the position (clamped) and raises the param-changed event
    // when it moved. Nothing without a parameter.
    virtual void UpdatePosition();

protected:
    // Follows `param` (null: none).
    void ConnectParam(const IConstCaptureParam* param);

    void SetCapturing(bool capturing) { m_capturing = capturing; }
    void NotifyBeginCapture() { m_beginCaptureEvent.Notify(); }
    void NotifyEndCapture() { m_endCaptureEvent.Notify(); }

private:
    void OnParamBeginCapture() { m_paramCapture.BeginCapture(); }
    void OnParamEndCapture() { m_paramCapture.EndCapture(); }

    double m_position = 0.0;
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
    bool m_capturing = false;
    Core::CCapture m_paramCapture;
    const IConstCaptureParam* m_param = nullptr; // not owned
    mutable Core::CEventProvider m_positionChangedEvent;
    Core::TCommandListener<Core::TCommand<CBaseParamViewer>> m_valueListener{&CBaseParamViewer::UpdatePosition, this};
    Core::TCommandListener<Core::TCommand<CBaseParamViewer>> m_beginListener{&CBaseParamViewer::OnParamBeginCapture,
                                                                             this};
    Core::TCommandListener<Core::TCommand<CBaseParamViewer>> m_endListener{&CBaseParamViewer::OnParamEndCapture, this};
    Core::TCommandListener<Core::TCommand<CBaseParamViewer>> m_configListener{&CBaseParamViewer::UpdatePosition,
                                                                              this};
};

// The read-only viewer.
class CParamViewer : public CBaseParamViewer, public virtual Core::TIConnect<IConstCaptureParam&>
{
public:
    CParamViewer() = default;
    explicit CParamViewer(const IConstCaptureParam* param) { ConnectParam(param); }

    void Connect(IConstCaptureParam& param) override { ConnectParam(&param); }
};

} // namespace Orrin::DataModel::Controls
