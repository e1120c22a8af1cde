// The axis of a control or viewer: maps a parameter's values to normalised
// positions (0 to 1 over the visible range) and back. It follows a parameter
// info (range, type, position mapper) and adds its own settings: a number of
// steps (-1 continuous), reversal, a logarithmic scale, a response curve and
// its inverse, and a zoom (factor of at least 1 and a position within the
// zoomed-out range).
//
// Value to position: raw position (log scale, the info's mapper, or linear),
// inverse response curve, reversal, rounding to the nearest step, zoom.
// Position to value runs the same steps backwards and then rounds the value
// for the info's type (boolean kinds snap to min or max, integers round).
//
// The number of steps follows the info's type: continuous and unknown types
// -1, integers max + 1 - min, the boolean kinds 2; a request beyond what the
// type allows gets that many. Counts too large for 32 bits saturate.
//
// Without an info every conversion gives 0. Never owns its info or response
// functions. GUI thread only.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "datamodel/objects/reverse.h"
#include "datamodel/values/param_info.h"
#include "math/function.h"

namespace Orrin::DataModel::Controls {

class IParamViewerConfig : public virtual IReverse
{
public:
    virtual const Objects::IConstParamInfo* GetInfo() const = 0;
    // One of the response curves 0 to 12 (6, linear, is the default).
    virtual void SetResponseCurve(int index) = 0;
    // A response function and its inverse, both kept alive by the caller.
    virtual void SetResponseCurveFunctions(const Math::IFunction* function, const Math::IFunction* inverse) = 0;
    virtual void SetLogScale(bool logScale) = 0;
    virtual void SetUseInfoPositionMapper(bool use) = 0;
    virtual void SetZoom(double zoom) = 0;
    virtual double GetZoom() const = 0;
    virtual void SetZoomPosition(double position) = 0;
    virtual double GetZoomPosition() const = 0;
    virtual void SetZoomSteps(bool zoomSteps) = 0;
    virtual bool GetZoomSteps() const = 0;
    virtual void SetZoomStepsBase(int base) = 0;
    // -1: no maximum.
    virtual void SetMaxZoomStepsFactor(int factor) = 0;
    virtual void SetStepsCount(int count) = 0;
    virtual int GetStepsCount() const = 0;
    // The steps count, multiplied when zoom steps are on.
    virtual int GetPositionsCount() const = 0;
    virtual double GetTickCount() const = 0;
    // Back to the count the info's type allows.
    virtual void ResetStepsCount() = 0;
    virtual double GetDefaultPosition(bool clamp) const = 0;
    virtual double GetStartPosition(bool clamp) const = 0;
    virtual double GetEndPosition(bool clamp) const = 0;
    virtual double ValueToPosition(bool clamp, double value) const = 0;
    virtual double PositionToValue(double position) const = 0;
    // Raised by every change of a setting and of the info.
    virtual Core::IEventProvider& GetConfigChangedEvent() const = 0;
    virtual Core::IEventProvider& GetZoomChangedEvent() const = 0;
    virtual Core::IEventProvider& GetZoomPositionChangedEvent() const = 0;
    // Raised when another info is followed.
    virtual Core::IEventProvider& GetInfoChangedEvent() const = 0;
};

class CParamViewerConfig : public virtual IParamViewerConfig, public virtual Core::IDisconnect
{
public:
    // The info may be null; it is not owned.
    explicit CParamViewerConfig(const Objects::IConstParamInfo* info = nullptr);
    CParamViewerConfig(const CParamViewerConfig&) = delete;
    CParamViewerConfig& operator=(const CParamViewerConfig&) = delete;
    ~CParamViewerConfig() override;

    void SetReverse(bool reverse) override;
    bool IsReverse() const override { return m_reverse; }
    Core::IEventProvider& GetReverseChangedEvent() const override { return m_reverseChangedEvent; }

    const Objects::IConstParamInfo* GetInfo() const override { return m_info; }
    void SetResponseCurve(int index) override;
    void SetResponseCurveFunctions(const Math::IFunction* function, const Math::IFunction* inverse) override;
    void SetLogScale(bool logScale) override;
    void SetUseInfoPositionMapper(bool use) override;
    void SetZoom(double zoom) override;
    double GetZoom() const override { return m_zoom; }
    void SetZoomPosition(double position) override;
    double GetZoomPosition() const override { return m_zoomPosition; }
    void SetZoomSteps(bool zoomSteps) override;
    bool GetZoomSteps() const override { return m_zoomSteps; }
    void SetZoomStepsBase(int base) override;
    void SetMaxZoomStepsFactor(int factor) override;
    void SetStepsCount(int count) override;
    int GetStepsCount() const override { return m_stepsCount; }
    int GetPositionsCount() const override;
    double GetTickCount() const override;
    void ResetStepsCount() override;
    double GetDefaultPosition(bool clamp) const override;
    double GetStartPosition(bool clamp) const override;
    double GetEndPosition(bool clamp) const override;
    double ValueToPosition(bool clamp, double value) const override;
    double PositionToValue(double position) const override;
    Core::IEventProvider& GetConfigChangedEvent() const override { return m_configChangedEvent; }
    Core::IEventProvider& GetZoomChangedEvent() const override { return m_zoomChangedEvent; }
    Core::IEventProvider& GetZoomPositionChangedEvent() const override { return m_zoomPositionChangedEvent; }
    Core::IEventProvider& GetInfoChangedEvent() const override { return m_infoChangedEvent; }

    // Stops following the info, without events.
    void Disconnect() override;

    // Stores the count the type allows for the request, without events.
    virtual void ApplyStepsCount(int requested);

    // Follows another info (null: none): re-reads it, raises the
    // configuration-changed and info-changed events.
    void SetInfo(const Objects::IConstParamInfo* info);

protected:
    void NotifyConfigChanged() { m_configChangedEvent.Notify(); }

private:
    void OnInfoChanged();
    int GetAllowedStepsCount() const;
    // The zoom-steps multiplier (1 when zoom steps are off).
    double GetZoomStepsFactor() const;

    int m_stepsCount = -1;
    bool m_reverse = false;
    bool m_logScale = false;
    const Objects::IConstParamInfo* m_info = nullptr; // not owned
    mutable Core::CEventProvider m_reverseChangedEvent;
    mutable Core::CEventProvider m_zoomChangedEvent;
    mutable Core::CEventProvider m_zoomPositionChangedEvent;
    mutable Core::CEventProvider m_configChangedEvent;
    mutable Core::CEventProvider m_infoChangedEvent;
    const Math::IFunction* m_function = nullptr; // not owned
    const Math::IFunction* m_inverse = nullptr;  // not owned
    double m_zoom = 1.0;
    double m_zoomPosition = 0.0;
    double m_zoomStepsBase = 1.0;
    double m_maxZoomStepsFactor = -1.0;
    double m_min = 0.0;
    double m_max = 0.0;
    double m_linearFactor = 0.0;
    double m_logFactor = 0.0;
    double m_ratio = 1.0;
    double m_zoomOffset = 0.0;
    double m_zoomScale = 1.0;
    Core::TCommandListener<Core::TCommand<CParamViewerConfig>> m_infoListener{&CParamViewerConfig::OnInfoChanged,
                                                                               this};
    bool m_zoomSteps = false;
    bool m_useInfoPositionMapper = true;
};

} // namespace Orrin::DataModel::Controls
