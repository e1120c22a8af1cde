// The model side of a curve graph widget: follows one connected curve, keeps
// a viewer configuration (zoom, steps, response curve, reverse) for the x and
// the y axis bound to the curve's ranges, turns a normalised horizontal
// position into the curve's normalised height there, and turns the curve's
// and the configurations' changes into a few events the widget redraws on:
// - update: the curve's value changed, a curve was connected, or any
//   configuration changed;
// - config-changed (then update): an axis setting or the vertical flag changed;
// - zoom-changed: an axis zoom changed (followed by config-changed and update,
//   since a zoom change is also a configuration change);
// - begin and end capture: the curve's edit gestures, relayed.
// Connecting raises one update and nothing else, although binding the axes
// changes their configurations; disconnecting raises nothing. Vertical graphs
// show the curve turned by 90 degrees. The curve is not owned. GUI thread only.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "datamodel/objects/capture.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/curve_info.h"
#include "datamodel/values/param_viewer_config.h"

namespace Orrin::DataModel::Controls {

class ICurveViewer : public virtual Core::IConstCapture
{
public:
    virtual void SetVertical(bool vertical) = 0;
    virtual bool IsVertical() const = 0;
    virtual const IParamViewerConfig& GetXAxisConfig() const = 0;
    virtual IParamViewerConfig& GetXAxisConfig() = 0;
    virtual const IParamViewerConfig& GetYAxisConfig() const = 0;
    virtual IParamViewerConfig& GetYAxisConfig() = 0;
    virtual const IConstCaptureCurve* GetCurve() const = 0;
    // The normalised height of the curve at the normalised x position;
    // limited to 0 to 1 with `clip`. Without a curve, the y axis's default
    // position (0 when it follows no range).
    virtual double GetPositionAt(bool clip, double xPosition) const = 0;
    // Both axes take their number of steps from their ranges again.
    virtual void ResetSteps() = 0;
    virtual Core::IEventProvider& GetUpdateEvent() const = 0;
    virtual Core::IEventProvider& GetConfigChangedEvent() const = 0;
    virtual Core::IEventProvider& GetZoomChangedEvent() const = 0;
};

class CCurveViewer : public virtual ICurveViewer,
                     public virtual Core::IUpdate,
                     public virtual Core::TIConnect<IConstCaptureCurve&>,
                     public virtual Core::IDisconnect
{
public:
    // The curve may be null.
    explicit CCurveViewer(const IConstCaptureCurve* curve = nullptr);
    ~CCurveViewer() override;
    CCurveViewer(const CCurveViewer&) = delete;
    CCurveViewer& operator=(const CCurveViewer&) = delete;

    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    // The connected curve's gesture state; false without one.
    bool IsCapturing() const override { return m_curve && m_curve->IsCapturing(); }

    // A change raises config-changed, then update.
    void SetVertical(bool vertical) override;
    bool IsVertical() const override { return m_vertical; }
    const IParamViewerConfig& GetXAxisConfig() const override { return m_xAxis; }
    CParamViewerConfig& GetXAxisConfig() override { return m_xAxis; }
    const IParamViewerConfig& GetYAxisConfig() const override { return m_yAxis; }
    CParamViewerConfig& GetYAxisConfig() override { return m_yAxis; }
    const IConstCaptureCurve* GetCurve() const override { return m_curve; }
    double GetPositionAt(bool clip, double xPosition) const override;
    void ResetSteps() override;
    Core::IEventProvider& GetUpdateEvent() const override { return m_updateEvent; }
    Core::IEventProvider& GetConfigChangedEvent() const override { return m_configChangedEvent; }
    Core::IEventProvider& GetZoomChangedEvent() const override { return m_zoomChangedEvent; }

    void Connect(IConstCaptureCurve& curve) override { SetCurve(&curve); }
    // The axes stop following the ranges; no event.
    void Disconnect() override { SetCurve(nullptr); }
    // Raises the update event.
    void Update() override { m_updateEvent.Notify(); }

    // Follows `curve` (null: none), binds the axes to its ranges and raises
    // one update.
    void SetCurve(const IConstCaptureCurve* curve);

private:
    using CListener = Core::TCommandListener<Core::TCommand<CCurveViewer>>;

    void OnCurveValueChanged() { Update(); }
    void OnConfigChanged();
    void OnZoomChanged();

    const IConstCaptureCurve* m_curve = nullptr; // not owned
    CParamViewerConfig m_xAxis;
    CParamViewerConfig m_yAxis;
    mutable Core::CEventProvider m_updateEvent;
    // Chained on the curve's gesture events.
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
    mutable Core::CEventProvider m_configChangedEvent;
    mutable Core::CEventProvider m_zoomChangedEvent;
    CListener m_valueListener{&CCurveViewer::OnCurveValueChanged, this};
    CListener m_configListener{&CCurveViewer::OnConfigChanged, this};
    CListener m_zoomListener{&CCurveViewer::OnZoomChanged, this};
    bool m_vertical = false;
    // Set while a connection binds the axes: their change events are not the
    // viewer's.
    bool m_binding = false;
};

} // namespace Orrin::DataModel::Controls
