// A message log that keeps its messages in memory, in logging order, so the
// component that ran a task can count them (errors in particular) afterwards.
#pragma once

#include <cstdint>

#include "core/text/char_string.h"
#include "core/containers/dynamic_vector.h"
#include "core/files/message_log.h"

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
    const CMessage& GetMessage(int index) const { return m_messages[index]; }

private:
    Core::TDynamicVector<CMessage> m_messages;
};

} // namespace Orrin::CoreUtilities
