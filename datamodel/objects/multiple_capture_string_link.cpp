/*
 * Joins the source texts into one local string before any target is written, so a target that is
 * also a source cannot alter the result halfway.
 */
#include "datamodel/objects/multiple_capture_string_link.h"

#include <cstring>

namespace Orrin::DataModel::Objects {

void CMultipleCaptureStringLink::Update(IConstCaptureString*)
{
    Core::CCharString joined;
    bool first = true;
    for (const CItem& item : GetSources())
    {
        if (!first)
            joined.Append(m_separator);
        // A flag, not a test for empty text: sources "", "a" with separator "-" give "-a".
        first = false;
        if (const char* text = item.source->GetValue())
            joined.Append(text);
    }
    ForEachTarget([&](ICaptureString* target) { target->SetValue(joined.GetString()); });
}

void CMultipleCaptureStringLink::SetSeparator(const char* separator)
{
    if (std::strcmp(separator ? separator : "", m_separator.GetString()) == 0)
        return;
    m_separator.Set(separator);
    if (IsEnabled() && !IsModifyOnly())
        GuardedUpdate(nullptr);
}

} // namespace Orrin::DataModel::Objects
