#include "core/files/mem_message_log.h"

namespace Orrin::CoreUtilities {

void CMemMessageLog::LogMessage(int type, const char* text, unsigned)
{
    CMessage message;
    message.type = type;
    message.text.Set(text);
    m_messages.Add(message);
}

void CMemMessageLog::Clear()
{
    m_messages.SetSize(0, true);
}

void CMemMessageLog::RemoveMessagesOfType(int type)
{
    int kept = 0;
    for (int i = 0; i < m_messages.GetCount(); ++i)
    {
        if (m_messages[i].type == type)
            continue;
        if (kept != i)
            m_messages[kept] = m_messages[i];
        ++kept;
    }
    m_messages.SetSize(kept, true);
}

uint32_t CMemMessageLog::GetCount() const
{
    return static_cast<uint32_t>(m_messages.GetCount());
}

uint32_t CMemMessageLog::GetCountOfType(int type) const
{
    uint32_t count = 0;
    for (int i = 0; i < m_messages.GetCount(); ++i)
        if (m_messages[i].type == type)
            ++count;
    return count;
}

} // namespace Orrin::CoreUtilities
