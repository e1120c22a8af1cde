// CLifeline lets a call on an object's stack learn that the object was
// destroyed by something it called (a listener that closes the skin the object
// belongs to), so that it returns without touching the object again. The
// object holds a lifeline; each call that hands control away holds a watch on
// it for its stack frame. Watches nest; nothing is allocated.
//
// One thread: the thread of the object.
#pragma once

namespace Orrin::Core {

class CLifeline
{
public:
    class CWatch
    {
    public:
        explicit CWatch(CLifeline& line) : m_line(&line), m_outer(line.m_watches) { line.m_watches = this; }
        ~CWatch()
        {
            if (m_line != nullptr)
                m_line->Unlink(this);
        }
        CWatch(const CWatch&) = delete;
        CWatch& operator=(const CWatch&) = delete;

        // The object has been destroyed since the watch began.
        bool IsGone() const { return m_line == nullptr; }

    private:
        friend class CLifeline;
        CLifeline* m_line;
        CWatch* m_outer;
    };

    CLifeline() = default;
    ~CLifeline()
    {
        for (CWatch* watch = m_watches; watch != nullptr; watch = watch->m_outer)
            watch->m_line = nullptr;
    }
    CLifeline(const CLifeline&) = delete;
    CLifeline& operator=(const CLifeline&) = delete;

private:
    void Unlink(CWatch* watch)
    {
        for (CWatch** link = &m_watches; *link != nullptr; link = &(*link)->m_outer)
            if (*link == watch)
            {
                *link = watch->m_outer;
                return;
            }
    }

    CWatch* m_watches = nullptr;
};

} // namespace Orrin::Core
