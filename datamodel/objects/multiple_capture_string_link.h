// A multiple link over strings: the sources' texts in list order, with the
// separator between consecutive ones, are written into every target, the
// source that changed included. A null text counts as empty.
#pragma once

#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/multiple_capture_object_link.h"

namespace Orrin::DataModel::Objects {

class CMultipleCaptureStringLink : public TMultipleCaptureObjectLink<IConstCaptureString, ICaptureString>
{
public:
    // Empty separator.
    CMultipleCaptureStringLink() = default;

    void Update(IConstCaptureString* excluded) override;

    // A different text is stored and re-applies the link when it is enabled,
    // unless in modify-only mode; null counts as empty.
    void SetSeparator(const char* separator);
    const char* GetSeparator() const { return m_separator.GetString(); }

private:
    Core::CCharString m_separator;
};

} // namespace Orrin::DataModel::Objects
