/*
 * Stores the placement values of one child and announces real changes through the changed event.
 * Each setter goes through Store, which tells whether the field got a new value, so setting the
 * same value again does not cause another layout.
 */
#include "gui/layout/layout_options.h"

#include <cmath>

namespace Orrin::Layout {

namespace {

// Converts to the field's type before comparing, so a float is compared as the double that would
// be stored.
template <typename T, typename V>
bool Store(T& field, V value)
{
    if (field == T(value))
        return false;
    field = T(value);
    return true;
}

} // namespace

CLayoutOptions::CLayoutOptions(const CLayoutOptions& other) : ILayoutOptions()
{
    CopyValues(other);
}

CLayoutOptions& CLayoutOptions::operator=(const CLayoutOptions& other)
{
    if (this != &other)
        CopyValues(other);
    return *this;
}

// Raises no event, and leaves m_changedEvent out so each object keeps its own listeners.
void CLayoutOptions::CopyValues(const CLayoutOptions& other)
{
    m_hAlign = other.m_hAlign;
    m_vAlign = other.m_vAlign;
    m_position = other.m_position;
    m_hPositionSet = other.m_hPositionSet;
    m_vPositionSet = other.m_vPositionSet;
    m_relativeWidth = other.m_relativeWidth;
    m_relativeHeight = other.m_relativeHeight;
    m_flex = other.m_flex;
}

void CLayoutOptions::SetVAlign(int align)
{
    if (Store(m_vAlign, align))
        m_changedEvent.Notify();
}

void CLayoutOptions::SetHAlign(int align)
{
    if (Store(m_hAlign, align))
        m_changedEvent.Notify();
}

void CLayoutOptions::SetHPosition(int position)
{
    // Read before the flag is raised, otherwise a first position of 0 would look unchanged.
    const bool wasSet = m_hPositionSet;
    m_hPositionSet = true;
    if (Store(m_position.x, position) || !wasSet)
        m_changedEvent.Notify();
}

void CLayoutOptions::SetVPosition(int position)
{
    const bool wasSet = m_vPositionSet;
    m_vPositionSet = true;
    if (Store(m_position.y, position) || !wasSet)
        m_changedEvent.Notify();
}

void CLayoutOptions::SetRelativeWidth(float relative)
{
    if (Store(m_relativeWidth, relative))
        m_changedEvent.Notify();
}

void CLayoutOptions::SetRelativeHeight(float relative)
{
    if (Store(m_relativeHeight, relative))
        m_changedEvent.Notify();
}

// NaN fails the comparison as well, so NaN, infinite and negative values all become 0; a second
// such call announces nothing.
void CLayoutOptions::SetFlex(float flex)
{
    // A negative share would take space from the others without bound.
    if (!(flex > 0) || !std::isfinite(flex))
        flex = 0;
    if (Store(m_flex, flex))
        m_changedEvent.Notify();
}

} // namespace Orrin::Layout
