// Ties two parameters together both ways: whichever changes, the connection
// writes the other through the response curve, reverse and normalization of
// a parameter link; the same curve serves both directions. Enabling with
// both ends set copies the first into the second. Edit gestures on either
// side are repeated on the other, also while paused; disabling ends the
// gestures the connection opened.
//
// A change the connection itself caused on the other side comes back as that
// side's value-changed event. It is propagated again only with the
// constraint on and diff mode off, so the pair settles on what the written
// parameter really accepted (after its own clamping): with the constraint
// on, a written value that was not taken as given is also written back into
// the side that sent it. In diff mode the change of the mapped value is
// added to the other side, clamped to its range (0..1 in positions when
// normalized).
//
// The ends are not owned and must outlive the connection or be cleared
// first. No locks; the depth counter, the captured flags and the providers'
// rule against re-entering a listener keep the traffic finite.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/disconnect_and_pause.h"
#include "datamodel/objects/reverse.h"
#include "datamodel/values/param_info.h"
#include "math/function.h"

namespace Orrin::DataModel::Objects {

class CCaptureParamConnection : public virtual Core::IEnable,
                                public virtual IReverse,
                                public virtual IDisconnectAndPause
{
public:
    // The second parameter comes first; either may be null. Nothing is
    // registered until the connection is enabled.
    CCaptureParamConnection(ICaptureParam* second, ICaptureParam* first);
    CCaptureParamConnection(const CCaptureParamConnection&) = delete;
    CCaptureParamConnection& operator=(const CCaptureParamConnection&) = delete;
    ~CCaptureParamConnection() override;

    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledEvent; }
    void SetEnabled(bool enabled) override;
    // Resuming an enabled connection disables and enables it again (two
    // enabled events and a full re-synchronisation).
    void Pause(bool paused) override;
    // Clears both ends; the enabled flag survives.
    void Disconnect() override;

    void SetReverse(bool reverse) override;
    bool IsReverse() const override { return m_reverse; }
    Core::IEventProvider& GetReverseChangedEvent() const override { return m_reverseEvent; }

    // Each disables the connection around the change and restores the flag.
    void SetFirstParam(ICaptureParam* first);
    void SetSecondParam(ICaptureParam* second);
    ICaptureParam* GetFirstParam() const { return m_first; }
    ICaptureParam* GetSecondParam() const { return m_second; }

    // These re-apply the connection from the first side while it is enabled.
    void SetResponseCurve(int curve);
    void SetNormalized(bool normalized);
    bool IsNormalized() const { return m_normalized; }
    // Only switching to normal mode re-applies.
    void SetDiffMode(bool diffMode);
    bool IsDiffMode() const { return m_diffMode; }
    // Applies from the next propagation.
    void SetConstraint(bool constraint) { m_constraint = constraint; }
    bool GetConstraint() const { return m_constraint; }
    bool IsPaused() const { return m_paused; }

    // A value of `from` mapped to a value of `to`.
    double MapValue(const ICaptureParam& from, const ICaptureParam& to, double value) const;

protected:
    virtual void OnFirstBeginCapture();
    virtual void OnFirstValueChanged();
    virtual void OnFirstEndCapture();
    virtual void OnSecondBeginCapture();
    virtual void OnSecondValueChanged();
    virtual void OnSecondEndCapture();

private:
    using CListener = Core::TCommandListener<Core::TCommand<CCaptureParamConnection>>;

    void Propagate(ICaptureParam* from, ICaptureParam* to, double lastFrom);
    void SetEnd(ICaptureParam*& end, ICaptureParam* param);
    // Creates the three listeners of one side and registers them.
    void AddListeners(ICaptureParam& param, Core::INotify* (&listeners)[3], void (CCaptureParamConnection::*changed)(),
                      void (CCaptureParamConnection::*begin)(), void (CCaptureParamConnection::*end)());
    // Removes and deletes them.
    void RemoveListeners(ICaptureParam& param, Core::INotify* (&listeners)[3]);

    ICaptureParam* m_first;  // not owned
    ICaptureParam* m_second; // not owned
    // Value-changed, begin-capture and end-capture listeners of each side.
    Core::INotify* m_firstListeners[3] = {nullptr, nullptr, nullptr};
    Core::INotify* m_secondListeners[3] = {nullptr, nullptr, nullptr};
    bool m_enabled = false;
    const Math::IFunction* m_curve; // shared, never owned
    bool m_reverse = false;
    mutable Core::CEventProvider m_reverseEvent;
    bool m_normalized = false;
    bool m_constraint = false;
    int m_depth = 0;
    bool m_diffMode = false;
    double m_lastFirstValue = 0.0;
    double m_lastSecondValue = 0.0;
    mutable Core::CEventProvider m_enabledEvent;
    bool m_paused = false;
    bool m_secondCaptured = false;
    bool m_firstCaptured = false;
};

} // namespace Orrin::DataModel::Objects
