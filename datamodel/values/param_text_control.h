// The editable text of a parameter: what the user types is read through the
// parameter info's converter, limited to the range and set; the text then
// shows the parameter again, so a text that did not read is replaced by the
// formatted current value. Gestures bracket edits like those of
// CParamControl: the control's begin-capture event before the parameter's,
// its end-capture event after it; a gesture open across a reconnection is
// closed on the old parameter and opened on the new one. The parameter is not
// owned. GUI thread only.
#pragma once

#include "datamodel/values/param_text_viewer.h"

namespace Orrin::DataModel::Controls {

class IParamTextControl : public virtual IParamTextViewer, public virtual TICaptureValue<const char*>
{
};

class CParamTextControl : public CBaseParamTextViewer,
                          public virtual IParamTextControl,
                          public virtual Core::TIConnect<ICaptureParam&>
{
public:
    explicit CParamTextControl(ICaptureParam* param = nullptr);
    ~CParamTextControl() override;

    void Connect(ICaptureParam& param) override { ConnectWritable(&param); }
    void Disconnect() override { ConnectWritable(nullptr); }
    void BeginCapture() override;
    void SetValue(const char* text) override;
    void EndCapture() override;
    ICaptureParam* GetWritableParam() const { return m_writableParam; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override { return m_capturing; }

private:
    void ConnectWritable(ICaptureParam* param);

    ICaptureParam* m_writableParam = nullptr; // not owned
    bool m_capturing = false;
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
};

} // namespace Orrin::DataModel::Controls
