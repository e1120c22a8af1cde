// The framework's cursor: a shared, reference-counted holder of a native
// cursor. Clones share the native cursor, which is released once, when the
// last of them goes.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/events/event_provider.h"
#include "platform/objc/runtime.h"

namespace Orrin::GUI {

class ICursor
{
public:
    virtual id GetNativeCursor() const = 0;
    virtual id GetNativeCursor() = 0;
    // The caller owns the clone.
    virtual ICursor* Clone() const = 0;
    virtual ICursor* Clone() = 0;
    virtual ~ICursor() = default;
    // Takes over a retained native cursor.
    virtual void SetNativeCursor(id cursor) = 0;
};

class CCursor : public ICursor
{
public:
    // Takes over the retained native cursor, which may be null.
    explicit CCursor(id cursor);
    ~CCursor() override;
    CCursor(const CCursor&) = delete;
    CCursor& operator=(const CCursor&) = delete;

    // A new cursor of a system kind (ECursorType); the caller owns it.
    static CCursor* CreateSystemCursor(int type);

    id GetNativeCursor() const override;
    id GetNativeCursor() override;
    ICursor* Clone() const override;
    ICursor* Clone() override;
    void SetNativeCursor(id cursor) override;

private:
    struct SShared
    {
        explicit SShared(id cursor) : nativeCursor(cursor) {}
        bool ownsNative = true;
        Core::CEventProvider clonedEvent;
        id nativeCursor;
        std::atomic<int32_t> references{1};
    };

    explicit CCursor(SShared* shared) : m_shared(shared) {}
    ICursor* Share() const;
    void Release();

    SShared* m_shared;
};

} // namespace Orrin::GUI
