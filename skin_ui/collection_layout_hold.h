// CCollectionLayoutHold: holds the layout of the row, column or table a
// collection's items go to while an update builds them, and lays it out once
// when the update ends.
//
// Inside a change the hold lasts until the change ends: the FOREACHs that
// follow a count change, and the collections inside its items, update the
// same row, and each laid the whole row out again when its own update ended.
// One change of a chain of 2,000 FOREACHs in one row took 10 s. At the
// change's end each container is laid out once, by the update that held it
// first, after the others have passed on what they moved.
//
// One thread: the thread of the collections.
#pragma once

namespace Orrin::Layout {
class IGroupLayoutCell;
} // namespace Orrin::Layout

namespace Orrin::AppEngine {

class CCollectionPlace;

class CCollectionLayoutHold
{
public:
    // `container` may be null: nothing is held. A hold lasts past its update
    // only while `place` shows that the container is still there.
    CCollectionLayoutHold(Layout::IGroupLayoutCell* container, const CCollectionPlace& place);
    // A hold kept for the change's end is released now.
    ~CCollectionLayoutHold();
    CCollectionLayoutHold(const CCollectionLayoutHold&) = delete;
    CCollectionLayoutHold& operator=(const CCollectionLayoutHold&) = delete;

    void Begin();
    // Items came or went: the container's cells show or hide again.
    void NoteItemsMoved() { m_moved = true; }
    // Ends the update; `relayout` lays the container out. With `untilChangeEnds`
    // and a change open, the release waits for the change's end.
    void End(bool relayout, bool untilChangeEnds);

private:
    void Release();
    void Link();
    void Unlink();
    static CCollectionLayoutHold*& Head(bool first);
    static void ReleaseKept();

    Layout::IGroupLayoutCell* m_container;
    const CCollectionPlace& m_place;
    bool m_updating = false;
    bool m_holding = false;
    // The container's layout was on when the hold began: this hold turns it
    // on again.
    bool m_first = false;
    bool m_moved = false;
    bool m_relayout = false;
    bool m_kept = false;
    CCollectionLayoutHold* m_previous = nullptr;
    CCollectionLayoutHold* m_next = nullptr;
};

} // namespace Orrin::AppEngine
