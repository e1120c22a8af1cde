/*
 * Keeps messages in one vector and takes counts from it on request, so removal leaves no tally to
 * correct.
 */
#include "core/files/mem_message_log.h"

namespace Orrin::CoreUtilities {

void CMemMessageLog::LogMessage(int type, const char* text, unsigned)
{
    CMessage& message = m_messages.emplace_back();
    message.type = type;
    message.text.Set(text);
}

void CMemMessageLog::Clear()
{
    m_messages.clear();
    // Clearing alone keeps the capacity; this asks for that memory back.
    m_messages.shrink_to_fit();
}

void CMemMessageLog::RemoveMessagesOfType(int type)
{
    // Later messages move down, so indexes a caller took before may no longer match.
    std::erase_if(m_messages, [type](const CMessage& message) { return message.type == type; });
}

uint32_t CMemMessageLog::GetCount() const
{
    return static_cast<uint32_t>(m_messages.size());
}

uint32_t CMemMessageLog::GetCountOfType(int type) const
{
    uint32_t count = 0;
    for (const CMessage& message : m_messages)
        if (message.type == type)
            ++count;
    return count;
}

} // namespace Orrin::CoreUtilities
