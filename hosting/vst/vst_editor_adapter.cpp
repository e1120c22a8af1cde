/*
 * Drives the plug-in's editor through dispatcher calls and keeps one size for listeners to follow.
 * Open, Close, Idle and the host callback's size requests all end in SetSize, which alone changes
 * m_size and raises the event. A non-null m_parentView marks the editor as open and decides
 * whether Close sends effEditClose.
 */
#include "hosting/vst/vst_editor_adapter.h"

#include <algorithm>

#include "gui/native_utilities.h"
#include "hosting/vst/vst_plugin_calls.h"

namespace Orrin::Audio::VSTHost {

namespace {

// An autorelease pool around the Cocoa calls a plug-in makes in its editor.
class CAutoreleasePool
{
public:
    CAutoreleasePool() { GUI::Private::PushAutoreleasePool(&m_pool); }
    ~CAutoreleasePool() { GUI::Private::PopAutoreleasePool(&m_pool); }
    CAutoreleasePool(const CAutoreleasePool&) = delete;
    CAutoreleasePool& operator=(const CAutoreleasePool&) = delete;

private:
    void* m_pool = nullptr;
};

} // namespace

CVSTEditorAdapter::CVSTEditorAdapter(AEffect* plugin) : m_plugin(plugin)
{
}

CVSTEditorAdapter::~CVSTEditorAdapter()
{
    Close();
}

bool CVSTEditorAdapter::Open(void* nativeParentView)
{
    if (!nativeParentView)
        return false;
    CAutoreleasePool pool;
    Close();
    TakeRect();
    m_parentView = nativeParentView;
    Dispatch(m_plugin, effEditOpen, 0, 0, nativeParentView);
    // Asked again because a plug-in may settle its size only while its editor opens.
    TakeRect();
    return true;
}

void CVSTEditorAdapter::Close()
{
    CAutoreleasePool pool;
    if (m_parentView)
    {
        Dispatch(m_plugin, effEditClose);
        m_parentView = nullptr;
    }
    SetSize(Core::C2DSize(0, 0));
}

bool CVSTEditorAdapter::SetZoomFactor(double)
{
    return false;
}

void CVSTEditorAdapter::Idle()
{
    Dispatch(m_plugin, effIdle);
    Dispatch(m_plugin, effEditIdle);
    if (m_pollSize)
        TakeRect();
}

void CVSTEditorAdapter::SetSize(const Core::C2DSize& size)
{
    const Core::C2DSize held(std::max(size.width, 0), std::max(size.height, 0));
    // An unchanged size ends here, so polling the same rectangle at each idle call raises no
    // event.
    if (held == m_size)
        return;
    m_size = held;
    m_sizeChangedEvent.Notify();
}

void CVSTEditorAdapter::TakeRect()
{
    ERect* rect = nullptr;
    Dispatch(m_plugin, effEditGetRect, 0, 0, &rect);
    // Edges become extents: left 10 and right 410 give a width of 400.
    if (rect)
        SetSize(Core::C2DSize(rect->right - rect->left, rect->bottom - rect->top));
}

} // namespace Orrin::Audio::VSTHost
