// A message log that keeps its messages in memory, in logging order, so the
// component that ran a task can count them (errors in particular) afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/files/message_log.h"
#include "core/text/char_string.h"

namespace Orrin::CoreUtilities {

class CMemMessageLog : public Core::IMessageLog
{
public:
    struct CMessage
    {
        int32_t type = 0;
        Core::CCharString text;
    };

    CMemMessageLog() = default;
    CMemMessageLog(const CMemMessageLog&) = delete;
    CMemMessageLog& operator=(const CMemMessageLog&) = delete;

    // Every message is kept, whatever its level.
    void LogMessage(int type, const char* text, unsigned level) override;
    virtual void Clear();
    // The other messages keep their order.
    virtual void RemoveMessagesOfType(int type);
    virtual uint32_t GetCount() const;
    virtual uint32_t GetCountOfType(int type) const;

    // Read access for callers that show the messages.
    const CMessage& GetMessage(int index) const { return m_messages[static_cast<size_t>(index)]; }

private:
    // Grows by doubling and moves its texts when it does: a load that logs a
    // great many messages stays linear.
    std::vector<CMessage> m_messages;
};

} // namespace Orrin::CoreUtilities
