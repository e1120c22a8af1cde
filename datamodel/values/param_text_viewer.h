// Text viewers show a parameter as text through a CParamDataToText (number
// format "%.1f", "%.0f" for the whole-number types, template "{as_string}":
// the value and unit). The text is recomputed when the value, the info or the
// formatter changes, and the text-changed event (GetValueChangedEvent) is
// raised when it differs. The parameter is not owned. GUI thread only.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/values/param_data_to_text.h"

namespace Orrin::DataModel::Controls {

class IParamTextViewer : public virtual Core::TIConstValue<const char*>, public virtual Core::IDisconnect
{
};

class CBaseParamTextViewer : public virtual IParamTextViewer, public virtual Core::IUpdate
{
public:
    CBaseParamTextViewer();
    CBaseParamTextViewer(const CBaseParamTextViewer&) = delete;
    CBaseParamTextViewer& operator=(const CBaseParamTextViewer&) = delete;
    ~CBaseParamTextViewer() override;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_textChangedEvent; }
    // The text last shown; "" before the first refresh.
    const char* GetValue() const override { return m_text; }
    const IConstCaptureParam* GetParam() const { return m_param; }
    // Formats the parameter; false without one.
    virtual bool Refresh();
    void Disconnect() override;
    void Update() override { Refresh(); }

    // The formatter, for owners that set its template and number settings.
    Objects::CParamDataToText& GetDataToText() { return m_dataToText; }

protected:
    void ConnectParam(const IConstCaptureParam* param);
    void SetText(const char* text) { m_text = text; }
    void NotifyTextChanged() { m_textChangedEvent.Notify(); }

private:
    void OnChanged() { Refresh(); }

    Objects::CParamDataToText m_dataToText{"%.1f", false, "{as_string}"};
    Core::CCharString m_text;
    const IConstCaptureParam* m_param = nullptr; // not owned
    mutable Core::CEventProvider m_textChangedEvent;
    Core::TCommandListener<Core::TCommand<CBaseParamTextViewer>> m_valueListener{&CBaseParamTextViewer::OnChanged,
                                                                                 this};
    Core::TCommandListener<Core::TCommand<CBaseParamTextViewer>> m_infoListener{&CBaseParamTextViewer::OnChanged,
                                                                                this};
    Core::TCommandListener<Core::TCommand<CBaseParamTextViewer>> m_formatListener{&CBaseParamTextViewer::OnChanged,
                                                                                  this};
};

class CParamTextViewer : public CBaseParamTextViewer, public virtual Core::TIConnect<IConstCaptureParam&>
{
public:
    CParamTextViewer() = default;
    explicit CParamTextViewer(const IConstCaptureParam* param) { ConnectParam(param); }

    void Connect(IConstCaptureParam& param) override { ConnectParam(&param); }
};

} // namespace Orrin::DataModel::Controls
