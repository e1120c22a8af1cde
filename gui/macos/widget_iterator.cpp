/*
 * Keeps a position among the view's subviews together with the widget found there. First and Next
 * search upwards from the new position, Last and Previous downwards, and a search that finds
 * nothing leaves a null widget, which is the end. The subview list is fetched again for each
 * lookup, so a position refers to the list as it is at that moment.
 */
#include "gui/macos/widget_iterator.h"

#include "gui/macos/widget_adapter.h"
#include "gui/native_view.h"
#include "gui/objc_support.h"

namespace Orrin::GUI {

using Private::Selector;

id CWidgetIterator::SubviewAt(int index, int& count) const
{
    // Set before the range check, so Last can pass -1 just to learn the count.
    count = 0;
    id view = m_widget ? AsNSView(m_widget->GetNativeHandle()) : nil;
    if (!view)
        return nil;
    id subviews = objc_msgSend<id>(view, Selector("subviews"));
    count = subviews ? static_cast<int>(objc_msgSend<NSUInteger>(subviews, Selector("count"))) : 0;
    if (index < 0 || index >= count)
        return nil;
    return objc_msgSend<id, NSUInteger>(subviews, Selector("objectAtIndex:"), static_cast<NSUInteger>(index));
}

void CWidgetIterator::FindUpwards()
{
    m_current = nullptr;
    int count = 0;
    id subview = SubviewAt(m_position, count);
    if (!subview)
        return;
    if (m_adapt) {
        m_current = CWidgetAdapter::GetWidgetForView(subview);
        return;
    }
    for (int i = m_position; i < count; ++i) {
        if (IWidget* widget = GetWidgetFromNativeHandle(SubviewAt(i, count))) {
            // The position follows the hit: with widgets only at 0 and 3, Next from 0 tries 1,
            // stops at 3, and the following step starts from 4.
            m_position = i;
            m_current = widget;
            return;
        }
    }
}

void CWidgetIterator::FindDownwards()
{
    m_current = nullptr;
    int count = 0;
    id subview = SubviewAt(m_position, count);
    if (!subview)
        return;
    if (m_adapt) {
        m_current = CWidgetAdapter::GetWidgetForView(subview);
        return;
    }
    for (int i = m_position; i >= 0; --i) {
        if (IWidget* widget = GetWidgetFromNativeHandle(SubviewAt(i, count))) {
            m_position = i;
            m_current = widget;
            return;
        }
    }
}

void CWidgetIterator::First()
{
    m_position = 0;
    FindUpwards();
}

void CWidgetIterator::Next()
{
    ++m_position;
    FindUpwards();
}

void CWidgetIterator::Last()
{
    int count = 0;
    SubviewAt(-1, count);
    m_position = (m_widget && AsNSView(m_widget->GetNativeHandle())) ? count - 1 : -1;
    FindDownwards();
}

void CWidgetIterator::Previous()
{
    --m_position;
    FindDownwards();
}

} // namespace Orrin::GUI
