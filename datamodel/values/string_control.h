// The editable string viewer: mirrors one writable string like CStringViewer,
// writes through to it, and brackets its edit gestures: the control's
// begin-capture event comes before the string's, its end-capture event after
// it. Without a connected string, writes and gestures reach nothing. A
// gesture that is open while the control is reconnected is closed on the old
// string and opened on the new one. The string is not owned. GUI thread only.
#pragma once

#include "datamodel/values/string_viewer.h"

namespace Orrin::DataModel::Controls {

class CStringControl : public CBaseStringViewer,
                       public virtual ICaptureString,
                       public virtual Core::TIConnect<ICaptureString&>,
                       public virtual Core::IDisconnect
{
public:
    // `object` may be null.
    explicit CStringControl(ICaptureString* object = nullptr);

    void SetValue(const char* text) override;
    void SetValueFromText(const char* text) override;
    // Gestures do not nest: only the first BeginCapture and the EndCapture
    // that closes it reach the string.
    void BeginCapture() override;
    void EndCapture() override;

    void Connect(ICaptureString& object) override;
    void Disconnect() override;

private:
    void SetTarget(ICaptureString* target);

    ICaptureString* m_target; // not owned
};

} // namespace Orrin::DataModel::Controls
