/*
 * Keeps a native cursor in a counted block that clones point to. Share adds a reference and
 * Release drops one, the last drop freeing the block. SetNativeCursor leaves the old block to the
 * other clones and starts a new one, so clones do not follow the change.
 */
#include "gui/cursor.h"

#include "gui/cursor_type.h"
#include "platform/corefoundation/cf_base.h"

namespace Orrin::GUI {

CCursor::CCursor(id cursor) : m_shared(new SShared(cursor)) {}

CCursor::~CCursor()
{
    Release();
}

CCursor* CCursor::CreateSystemCursor(int type)
{
    return new CCursor(GUI::CreateSystemCursor(type));
}

id CCursor::GetNativeCursor() const
{
    return m_shared ? m_shared->nativeCursor : nil;
}

id CCursor::GetNativeCursor()
{
    return m_shared ? m_shared->nativeCursor : nil;
}

ICursor* CCursor::Share() const
{
    if (!m_shared)
        return new CCursor(id(nullptr));
    m_shared->references.fetch_add(1, std::memory_order_relaxed);
    m_shared->clonedEvent.Notify();
    return new CCursor(m_shared);
}

ICursor* CCursor::Clone() const
{
    return Share();
}

ICursor* CCursor::Clone()
{
    return Share();
}

void CCursor::SetNativeCursor(id cursor)
{
    Release();
    m_shared = new SShared(cursor);
}

void CCursor::Release()
{
    SShared* shared = m_shared;
    m_shared = nullptr;
    // fetch_sub returns the count before the drop, so 1 marks the last holder; with two holders
    // the first sees 2 and leaves the block alone.
    if (!shared || shared->references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (shared->ownsNative && shared->nativeCursor)
        CFRelease(shared->nativeCursor);
    delete shared;
}

} // namespace Orrin::GUI
