/*
 * Connects a plug-in's IPlugView with the editor window that shows it. The view's size arrives by
 * two paths, read from the view around attaching in Open and pushed by the view through
 * resizeView. Both end in the cached m_size, whose changes raise the size-changed event. Close
 * only detaches, so Open may follow again; ReleaseView gives up the view for good.
 */
#include "hosting/vst3/vst3_editor_adapter.h"

#include <algorithm>
#include <cstdint>

namespace Orrin::Audio::VST3Host {

using namespace OrrinVST3;

namespace {

// right - left or bottom - top, computed wide so that no plug-in value
// overflows, and never below 0.
int Extent(int32 from, int32 to)
{
    // Two 32-bit ends can lie 4294967295 apart, which the 64-bit difference holds and the clamp
    // cuts to INT32_MAX; from 10 to 4 gives -6, hence 0.
    return static_cast<int>(std::clamp<int64>(int64{to} - from, 0, INT32_MAX));
}

} // namespace

CVST3EditorAdapter::CVST3EditorAdapter(IPlugView* view, CVST3CallGate* gate) : m_view(view), m_gate(gate)
{
    if (m_view)
    {
        const auto inside = EnterPlugin(m_gate);
        m_view->addRef();
        m_view->setFrame(this);
    }
}

CVST3EditorAdapter::~CVST3EditorAdapter()
{
    ReleaseView();
}

bool CVST3EditorAdapter::IsNSViewSupported(IPlugView* view)
{
    return view && view->isPlatformTypeSupported(kPlatformTypeNSView) == kResultOk;
}

tresult CVST3EditorAdapter::queryInterface(const TUID _iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!_iid)
        return kInvalidArgument;
    if (IsSameTUID(_iid, IPlugFrame::iid))
        return Answer(static_cast<IPlugFrame*>(this), obj);
    return FObject::queryInterface(_iid, obj);
}

bool CVST3EditorAdapter::Open(void* nativeParentView)
{
    const auto inside = EnterPlugin(m_gate);
    if (!nativeParentView || !IsNSViewSupported(m_view))
        return false;
    Close();
    m_parent = nativeParentView;
    // Read before attaching so that size listeners hear the view's size first, and again below to
    // catch a size the view settles on while attaching. A failing getSize leaves m_size as it was.
    ReadSize();
    const bool attached = m_view->attached(m_parent, kPlatformTypeNSView) == kResultOk;
    ReadSize();
    return attached;
}

void CVST3EditorAdapter::Close()
{
    const auto inside = EnterPlugin(m_gate);
    if (m_parent && m_view)
    {
        m_view->removed();
        m_parent = nullptr;
    }
    SetSize(0, 0);
}

bool CVST3EditorAdapter::SetZoomFactor(double)
{
    return false;
}

tresult CVST3EditorAdapter::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (!newSize || !m_view || view != m_view)
        return kInvalidArgument;
    const auto inside = EnterPlugin(m_gate);
    const Core::C2DSize size(Extent(newSize->left, newSize->right), Extent(newSize->top, newSize->bottom));
    if (size != m_size)
    {
        // Stored before onSize: a view that answers onSize by requesting the same size again finds
        // nothing changed, so the calls do not recurse.
        m_size = size;
        m_view->onSize(newSize);
        m_sizeChangedEvent.Notify();
    }
    return kResultOk;
}

// A second call, such as the destructor's after an explicit one, finds view and parent null and
// makes no view call.
void CVST3EditorAdapter::ReleaseView()
{
    const auto inside = EnterPlugin(m_gate);
    if (m_parent && m_view)
        m_view->removed();
    m_parent = nullptr;
    SetSize(0, 0);
    if (m_view)
    {
        // A view the plug-in keeps alive must not call a frame that is gone.
        m_view->setFrame(nullptr);
        m_view->release();
        m_view = nullptr;
    }
    m_gate = nullptr;
}

void CVST3EditorAdapter::ReadSize()
{
    ViewRect rect{};
    if (m_view->getSize(&rect) == kResultOk)
        SetSize(Extent(rect.left, rect.right), Extent(rect.top, rect.bottom));
}

void CVST3EditorAdapter::SetSize(int width, int height)
{
    const Core::C2DSize size(std::max(width, 0), std::max(height, 0));
    if (size == m_size)
        return;
    m_size = size;
    m_sizeChangedEvent.Notify();
}

} // namespace Orrin::Audio::VST3Host
