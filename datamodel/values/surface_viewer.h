// The model side of a surface widget: follows one connected surface z = f(x, y),
// keeps a viewer configuration (zoom, steps, response curve, reverse) for each
// axis bound to the surface's x, y and z ranges, turns normalised screen
// positions into the normalised surface value there, and turns the surface's
// and the configurations' changes into a few events the widget redraws on:
// - update: the surface's value changed, or any configuration changed;
// - config-changed (then update): any setting of an axis changed;
// - zoom-changed: an axis zoom changed (followed by config-changed and update,
//   since a zoom change is also a configuration change);
// - begin and end capture: the surface's edit gestures, relayed.
// Connecting raises none of them, although binding the axes changes their
// configurations. The surface is not owned. GUI thread only.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "datamodel/objects/capture.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/values/param_viewer_config.h"
#include "datamodel/values/surface_info.h"

namespace Orrin::DataModel::Controls {

class ISurfaceViewer : public virtual Core::IConstCapture
{
public:
    virtual const IParamViewerConfig& GetXAxisConfig() const = 0;
    virtual IParamViewerConfig& GetXAxisConfig() = 0;
    virtual const IParamViewerConfig& GetYAxisConfig() const = 0;
    virtual IParamViewerConfig& GetYAxisConfig() = 0;
    virtual const IParamViewerConfig& GetZAxisConfig() const = 0;
    virtual IParamViewerConfig& GetZAxisConfig() = 0;
    // The normalised z at the normalised point (x, y); limited to 0 to 1 with
    // `clip`. 0 when no surface is connected.
    virtual double GetPositionAt(bool clip, double xPosition, double yPosition) const = 0;
    // Each axis takes its number of steps from its range again.
    virtual void ResetSteps() = 0;
    virtual Core::IEventProvider& GetUpdateEvent() const = 0;
    virtual Core::IEventProvider& GetConfigChangedEvent() const = 0;
    virtual Core::IEventProvider& GetZoomChangedEvent() const = 0;
    virtual const IConstCaptureSurface* GetSurface() const = 0;
};

class CSurfaceViewer : public virtual ISurfaceViewer,
                       public virtual Core::IUpdate,
                       public virtual Core::TIConnect<IConstCaptureSurface&>,
                       public virtual Core::IDisconnect
{
public:
    // The surface may be null.
    explicit CSurfaceViewer(const IConstCaptureSurface* surface = nullptr);
    ~CSurfaceViewer() override;
    CSurfaceViewer(const CSurfaceViewer&) = delete;
    CSurfaceViewer& operator=(const CSurfaceViewer&) = delete;

    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    // The connected surface's gesture state; false without one.
    bool IsCapturing() const override { return m_surface && m_surface->IsCapturing(); }

    const IParamViewerConfig& GetXAxisConfig() const override { return m_xAxis; }
    CParamViewerConfig& GetXAxisConfig() override { return m_xAxis; }
    const IParamViewerConfig& GetYAxisConfig() const override { return m_yAxis; }
    CParamViewerConfig& GetYAxisConfig() override { return m_yAxis; }
    const IParamViewerConfig& GetZAxisConfig() const override { return m_zAxis; }
    CParamViewerConfig& GetZAxisConfig() override { return m_zAxis; }
    double GetPositionAt(bool clip, double xPosition, double yPosition) const override;
    void ResetSteps() override;
    Core::IEventProvider& GetUpdateEvent() const override { return m_updateEvent; }
    Core::IEventProvider& GetConfigChangedEvent() const override { return m_configChangedEvent; }
    Core::IEventProvider& GetZoomChangedEvent() const override { return m_zoomChangedEvent; }
    const IConstCaptureSurface* GetSurface() const override { return m_surface; }

    void Connect(IConstCaptureSurface& surface) override { SetSurface(&surface); }
    // The axes stop following the ranges; no event.
    void Disconnect() override { SetSurface(nullptr); }
    // Raises the update event.
    void Update() override { m_updateEvent.Notify(); }

    // Follows `surface` (null: none) and binds the axes to its ranges.
    void SetSurface(const IConstCaptureSurface* surface);

private:
    using CListener = Core::TCommandListener<Core::TCommand<CSurfaceViewer>>;

    void OnSurfaceValueChanged() { Update(); }
    void OnConfigChanged();
    void OnZoomChanged();

    const IConstCaptureSurface* m_surface = nullptr; // not owned
    CParamViewerConfig m_xAxis;
    CParamViewerConfig m_yAxis;
    CParamViewerConfig m_zAxis;
    mutable Core::CEventProvider m_updateEvent;
    // Chained on the surface's gesture events.
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
    mutable Core::CEventProvider m_configChangedEvent;
    mutable Core::CEventProvider m_zoomChangedEvent;
    CListener m_valueListener{&CSurfaceViewer::OnSurfaceValueChanged, this};
    CListener m_configListener{&CSurfaceViewer::OnConfigChanged, this};
    CListener m_zoomListener{&CSurfaceViewer::OnZoomChanged, this};
    // Set while a connection binds the axes: their change events are not the
    // viewer's.
    bool m_binding = false;
};

} // namespace Orrin::DataModel::Controls
