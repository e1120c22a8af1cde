// Keeps a string equal to a text made from a parameter through a text
// template (CParamDataToText): by default the parameter's own value text and
// unit ("{as_string}"); numeric tokens use the link's format "%.1f".
//
// Value changes of the parameter are written only while the link is enabled
// and not paused; a change of the template or number format, or of the
// parameter's info (name, unit, range, converter), rewrites the string at
// once even while the link is disabled or paused, unless in modify-only mode.
// Edit gestures on the parameter become edit gestures on the string.
#pragma once

#include "datamodel/objects/base_capture_object_link.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/values/param_data_to_text.h"

namespace Orrin::DataModel::Objects {

class CCaptureParamToStringLink : public TBaseCaptureObjectLink<IConstCaptureParam, ICaptureString>
{
public:
    // Either end may be null. Writes the string at once (unless in
    // modify-only mode), although the link starts disabled.
    CCaptureParamToStringLink(IConstCaptureParam* source, ICaptureString* target);
    ~CCaptureParamToStringLink() override;

    void Update() override;

    // The owner changes the template and number format here.
    CParamDataToText& GetTextFormatter() { return m_formatter; }
    const CParamDataToText& GetTextFormatter() const { return m_formatter; }

protected:
    void OnSourceDetached() override;
    void OnSourceAttached() override;

private:
    void OnFormatterChanged();
    void OnSourceInfoChanged();

    using CListener = Core::TCommandListener<Core::TCommand<CCaptureParamToStringLink>>;

    CParamDataToText m_formatter{"%.1f", false, "{as_string}"};
    CListener m_formatterListener{&CCaptureParamToStringLink::OnFormatterChanged, this};
    CListener m_sourceInfoListener{&CCaptureParamToStringLink::OnSourceInfoChanged, this};
};

} // namespace Orrin::DataModel::Objects
