/*
 * Forwards loading to the owner with the stored path and index, and derives the name from the
 * stored path whenever the file changes.
 */
#include "core/serialization/xml_preset_file.h"

namespace Orrin::Audio::Plugin {

bool CXMLPresetFile::Load(const char* contextName)
{
    return m_owner && m_owner->LoadPresetFile(m_path.GetString(), contextName, m_index);
}

void CXMLPresetFile::SetFile(int32_t index, const char* path)
{
    m_index = index;
    m_path = path;
    char* name = m_path.GetFileNameWithoutExtension();
    if (name)
        m_name.Adopt(name);
    else
        m_name.Set(nullptr);
}

} // namespace Orrin::Audio::Plugin
