/*
 * Gives a foreign view an adapter and takes it away again. GetWidgetForView answers with an
 * existing widget or makes an adapter, whose constructor adopts the view: it readies the subclass,
 * switches the view's class and enters the pair in a table guarded by a lock. Detach, Destroy and
 * the view's dealloc undo this through Unbind, which must run before ForgetView because it needs
 * the handle and the previous class that ForgetView clears.
 */
#include "gui/macos/widget_adapter.h"

#include <memory>

#include <boost/unordered_map.hpp>

#include "core/system/critical_section.h"
#include "core/system/locked_list.h"
#include "core/system/objc_classes.h"
#include "gui/native_view.h"
#include "gui/objc_support.h"

namespace Orrin::GUI {
namespace {

using Private::Selector;

class CAdaptedViews
{
public:
    CAdaptedViews() : m_table(16) { m_table.max_load_factor(1.0f); }

    void Insert(id view, CWidgetAdapter* adapter)
    {
        System::CScopedLock lock(m_lock);
        m_table[view] = adapter;
    }
    void Remove(id view, CWidgetAdapter* adapter)
    {
        System::CScopedLock lock(m_lock);
        auto found = m_table.find(view);
        // Another adapter may have taken the entry for this view since, so an entry that names
        // someone else stays.
        if (found != m_table.end() && found->second == adapter)
            m_table.erase(found);
    }
    CWidgetAdapter* Find(id view)
    {
        System::CScopedLock lock(m_lock);
        auto found = m_table.find(view);
        return found == m_table.end() ? nullptr : found->second;
    }

private:
    System::CCriticalSection m_lock;
    boost::unordered_map<id, CWidgetAdapter*> m_table;
};

// Made at load time, so that lookups from any thread never race its making.
CAdaptedViews g_adaptedViews;

System::CLockedList& LiveAdapters()
{
    static System::CLockedList list;
    return list;
}

constexpr const char* kAdapterBaseName = "GUIWidgetAdapter";

} // namespace

CWidgetAdapter* FindAdaptedView(id view)
{
    return view ? g_adaptedViews.Find(view) : nullptr;
}

int GetLiveAdapterCount()
{
    return LiveAdapters().GetCount();
}

IWidget* CWidgetAdapter::GetWidgetForView(id view)
{
    if (!view)
        return nullptr;
    // A view that goes has no widget to give, nor may one adopt it.
    if (IWidget* widget = GetWidgetFromNativeHandle(view)) {
        auto* root = dynamic_cast<CWidgetRoot*>(widget);
        return root != nullptr && root->IsViewGoing() ? nullptr : widget;
    }
    if (!AsNSView(view))
        return nullptr;
    return new CWidgetAdapter(view);
}

CWidgetAdapter::CWidgetAdapter(id view)
{
    Adopt(view);
    const Core::C2DSize size = GetRoundedFrameSize(m_nativeHandle);
    const Core::C2DPoint position = GetNativeViewPosition(m_nativeHandle);
    m_size = size;
    m_position = position;
    // Recorded as the last frame, so that the first UpdateFrame compares with where the view is
    // now and reports no change that did not happen.
    SetLastFrame(size, position);
    LiveAdapters().Add(this);
}

CWidgetAdapter::~CWidgetAdapter()
{
    // Outside a teardown, detaching clears the handle; with it still set, the base destructor
    // would call RemoveNativeView on a view the adapter did not make.
    if (m_nativeHandle)
        Detach();
    LiveAdapters().Remove(this);
}

void CWidgetAdapter::Adopt(id view)
{
    if (GetWidgetFromNativeHandle(view))
        return;
    view = AsNSView(view);
    if (!view)
        return;
    Class viewClass = object_getClass(view);
    std::unique_ptr<char[]> name(Private::MakeObjCSubclassName(kAdapterBaseName, viewClass));
    Class adapterClass = Private::FindObjCClass(name.get());
    if (!adapterClass) {
        adapterClass = CreateObjCClass(viewClass, name.get());
        if (!adapterClass || !Private::RegisterObjCClass(adapterClass))
            return;
    }
    SetNativeHandle(view);
    SetCurrentWindow(GetOwningWindow());
    // Asked before the class switch: afterwards the subclass answers canBecomeKeyView from this
    // very flag.
    SetAcceptsKeyFocusFlag(objc_msgSend<BOOL>(view, Selector("canBecomeKeyView")) == YES);
    // The class returned is the view's previous one; DefaultProc calls into it and
    // RestoreViewClass puts it back.
    SetNativeSuperclass(Private::SetObjCObjectClass(view, adapterClass));
    BindToCurrentThread();
    AttachObservers();
    g_adaptedViews.Insert(view, this);
}

void CWidgetAdapter::RestoreViewClass()
{
    if (m_nativeHandle && m_nativeSuperclass)
        Private::SetObjCObjectClass(m_nativeHandle, m_nativeSuperclass);
}

void CWidgetAdapter::Detach()
{
    // A going view is let go of by the going itself.
    if (m_viewGoing)
        return;
    // Observers go first: the frame notification's selector belongs to the subclass, so the view
    // must not receive it once its old class is back.
    DetachObservers();
    Unbind(m_nativeHandle);
    ForgetView();
}

void CWidgetAdapter::Unbind(id view)
{
    RestoreViewClass();
    g_adaptedViews.Remove(view, this);
}

void CWidgetAdapter::Destroy()
{
    if (!m_nativeHandle || m_viewGoing)
        return;
    CWidgetBase::Destroy();
    LiveAdapters().Remove(this);
    delete this;
}

void CWidgetAdapter::OnNativeDestroy(Private::COSXNativeEvent& event)
{
    CWidgetBase::OnNativeDestroy(event);
    ForgetView();
    LiveAdapters().Remove(this);
    delete this;
}

} // namespace Orrin::GUI
