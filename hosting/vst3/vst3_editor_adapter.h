// The view of a hosted VST 3 plug-in as the system's plug-in editor, and the
// frame through which the view resizes itself. The editor window opens it in
// a native view ("NSView"), follows its size through the size-changed event
// and closes it. Sizes are never negative: a width or height below 0, from
// the view or from its resize request, counts as 0.
//
// Main thread only, like the view; every call into the view passes the
// plug-in's gate, since a save or a program change on another thread may be
// inside the plug-in meanwhile.
#pragma once

#include "audio/plugin/plugin_editor.h"
#include "core/events/event_provider.h"
#include "hosting/vst3/fobject.h"
#include "hosting/vst3/vst3_call_gate.h"

namespace Orrin::Audio::VST3Host {

class CVST3EditorAdapter : public FObject, public OrrinVST3::IPlugFrame, public Plugin::IPluginEditor
{
public:
    // One reference, the creator's; closed, 0 x 0. Takes a reference on the
    // view and makes itself the view's frame. `gate` is the plug-in's, or
    // null for a view no adapter owns.
    explicit CVST3EditorAdapter(OrrinVST3::IPlugView* view, CVST3CallGate* gate = nullptr);

    // Whether `view` can open in an "NSView"; false for null.
    static bool IsNSViewSupported(OrrinVST3::IPlugView* view);

    OrrinVST3::tresult queryInterface(const OrrinVST3::TUID _iid, void** obj) override;
    OrrinVST3::uint32 addRef() override { return FObject::addRef(); }
    OrrinVST3::uint32 release() override { return FObject::release(); }

    using FObject::isA;
    const char* isA() const override { return getFClassID(); }
    bool isTypeOf(const char* className, bool askBaseClass = true) const override
    {
        return IsClassName(className, getFClassID(), askBaseClass);
    }
    static const char* getFClassID() { return "CVST3EditorAdapter"; }

    // Closes an earlier attachment, then attaches the view to the parent;
    // false without a view, for a null parent, when the view refuses
    // "NSView" (nothing attached) or when its `attached` fails (the parent is
    // kept, so Close still sends `removed`).
    bool Open(void* nativeParentView) override;
    // `removed` when attached; the size becomes 0 x 0.
    void Close() override;
    // Not supported.
    bool SetZoomFactor(double factor) override;
    Core::C2DSize GetSize() const override { return m_size; }
    Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeChangedEvent; }
    void Idle() override {}

    // The view asks for a new size: kInvalidArgument for another view or
    // without a rectangle; otherwise kResultOk, and for a new size the view's
    // onSize and the size-changed event.
    OrrinVST3::tresult resizeView(OrrinVST3::IPlugView* view, OrrinVST3::ViewRect* newSize) override;

    // What the destructor does: detaches, lets go of the view. Afterwards
    // Open answers false and resizeView kInvalidArgument.
    void ReleaseView();

    bool IsOpen() const { return m_parent != nullptr; }

private:
    ~CVST3EditorAdapter() override;

    // Takes the view's size when it gives one.
    void ReadSize();
    void SetSize(int width, int height);

    OrrinVST3::IPlugView* m_view;
    // Null once the view is let go: the editor may outlive its adapter.
    CVST3CallGate* m_gate;
    Core::CEventProvider m_sizeChangedEvent;
    Core::C2DSize m_size{0, 0};
    void* m_parent = nullptr;
};

} // namespace Orrin::Audio::VST3Host
