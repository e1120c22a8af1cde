// The listener list behind the event providers: a doubly linked list with a
// sentinel, one entry per registration, each with a busy flag set while its
// listener is being called. Notification passes walk it with cursors.
//
// Listeners may add and remove registrations from inside their call, also of
// the entry a pass is standing on (in this pass or in an outer one of the same
// provider). Such a busy entry is unlinked at once but freed only by the pass
// that marked it busy, once the call has returned: the pass still has to clear
// its busy flag. Walking the list allocates nothing.
//
// A listener may destroy the provider whose pass called it (it closes what the
// provider belongs to): the pass then ends without touching the list again,
// and the entries its passes stand on are freed by those passes.
//
// An index finds each listener's first registration: thousands of listeners
// leaving a provider in another order than they came (a skin's collections
// torn down one after the other) made each removal a walk of the list.
#pragma once

#include <memory>
#include <unordered_map>

#include "core/system/lifeline.h"

namespace Orrin::Core::Detail {

template <typename L>
class TListenerList
{
public:
    struct SEntry
    {
        SEntry* prev;
        SEntry* next;
        L* listener;
        bool busy;
        bool removed; // unlinked while busy; the calling pass frees it
    };

    // Where a pass goes next. The cursors of running passes are chained so that
    // a removal can move any cursor off the entry it removes.
    struct SCursor
    {
        SEntry* next = nullptr;
        SCursor* outer = nullptr;
    };

    // Registers a cursor for the lifetime of the guard (one pass's stack frame).
    class CCursorScope
    {
    public:
        CCursorScope(TListenerList& list, SCursor& cursor) : m_list(list), m_cursor(cursor), m_watch(list.m_lifeline)
        {
            list.Register(cursor);
        }
        ~CCursorScope()
        {
            if (!m_watch.IsGone())
                m_list.Unregister(m_cursor);
        }
        CCursorScope(const CCursorScope&) = delete;
        CCursorScope& operator=(const CCursorScope&) = delete;

    private:
        TListenerList& m_list;
        SCursor& m_cursor;
        CLifeline::CWatch m_watch;
    };

    TListenerList() { m_sentinel.prev = m_sentinel.next = &m_sentinel; }
    TListenerList(const TListenerList&) = delete;
    TListenerList& operator=(const TListenerList&) = delete;

    // Frees the entries, never the listeners; an entry a pass stands on is
    // left to the pass.
    ~TListenerList()
    {
        SEntry* entry = m_sentinel.next;
        while (entry != &m_sentinel) {
            SEntry* next = entry->next;
            if (entry->busy)
                entry->removed = true;
            else
                delete entry;
            entry = next;
        }
    }

    void Append(L* listener)
    {
        auto entry = std::make_unique<SEntry>(SEntry{m_sentinel.prev, &m_sentinel, listener, false, false});
        ++m_index.try_emplace(listener, SIndex{entry.get(), 0}).first->second.count;
        m_sentinel.prev->next = entry.get();
        m_sentinel.prev = entry.release();
        ++m_count;
    }

    // Removes the first registration of the listener; false when there is none.
    bool RemoveFirst(const L* listener)
    {
        const auto found = m_index.find(listener);
        if (found == m_index.end())
            return false;
        SEntry* entry = found->second.first;
        if (--found->second.count == 0) {
            m_index.erase(found);
        } else {
            SEntry* next = entry->next;
            while (next != &m_sentinel && next->listener != listener)
                next = next->next;
            found->second.first = next;
        }
        Remove(entry);
        return true;
    }

    // Removes every registration of the listener; returns how many there were.
    int RemoveAll(const L* listener)
    {
        int removed = 0;
        SEntry* entry = m_sentinel.next;
        while (entry != &m_sentinel) {
            SEntry* next = entry->next;
            if (entry->listener == listener) {
                Remove(entry);
                ++removed;
            }
            entry = next;
        }
        m_index.erase(listener);
        return removed;
    }

    // The providers' removal rule: with deleteIt every registration goes, the
    // listener is deleted and the caller's pointer nulled (also when it was never
    // registered); without, only the first registration goes.
    void Remove(L*& listener, bool deleteIt)
    {
        if (!listener)
            return;
        if (!deleteIt) {
            RemoveFirst(listener);
            return;
        }
        RemoveAll(listener);
        delete listener;
        listener = nullptr;
    }

    int GetCount() const { return m_count; }
    // Gone with the list.
    CLifeline& GetLifeline() { return m_lifeline; }
    SEntry* First() { return m_sentinel.next; }

    // Registers a cursor that stays for the list's lifetime (a provider's single
    // shared cursor).
    void Register(SCursor& cursor)
    {
        cursor.outer = m_cursors;
        m_cursors = &cursor;
    }

    void Unregister(SCursor& cursor)
    {
        for (SCursor** link = &m_cursors; *link; link = &(*link)->outer) {
            if (*link == &cursor) {
                *link = cursor.outer;
                return;
            }
        }
    }

    // One step of a pass: takes the cursor's entry, advances the cursor and,
    // unless the entry is busy, calls `call(listener)` with the entry busy.
    // Returns false once the cursor is at the end, or when the call destroyed
    // the list: the pass must then touch neither it nor its provider.
    template <typename Call>
    bool Step(SCursor& cursor, Call&& call)
    {
        if (cursor.next == &m_sentinel)
            return false;
        SEntry* entry = cursor.next;
        cursor.next = entry->next;
        if (!entry->busy) {
            const CLifeline::CWatch watch(m_lifeline);
            {
                CBusyScope busy(entry);
                call(entry->listener);
            }
            return !watch.IsGone();
        }
        return true;
    }

private:
    // Clears the busy flag after the call, and frees the entry if it was
    // removed meanwhile; also when the listener unwinds.
    class CBusyScope
    {
    public:
        explicit CBusyScope(SEntry* entry) : m_entry(entry) { entry->busy = true; }
        ~CBusyScope()
        {
            if (m_entry->removed)
                delete m_entry;
            else
                m_entry->busy = false;
        }
        CBusyScope(const CBusyScope&) = delete;
        CBusyScope& operator=(const CBusyScope&) = delete;

    private:
        SEntry* m_entry;
    };

    void Remove(SEntry* entry)
    {
        for (SCursor* cursor = m_cursors; cursor; cursor = cursor->outer) {
            if (cursor->next == entry)
                cursor->next = entry->next;
        }
        entry->prev->next = entry->next;
        entry->next->prev = entry->prev;
        --m_count;
        if (entry->busy)
            entry->removed = true;
        else
            delete entry;
    }

    struct SIndex
    {
        SEntry* first;
        int count;
    };

    SEntry m_sentinel{};
    std::unordered_map<const L*, SIndex> m_index;
    int m_count = 0;
    SCursor* m_cursors = nullptr;
    CLifeline m_lifeline;
};

} // namespace Orrin::Core::Detail
