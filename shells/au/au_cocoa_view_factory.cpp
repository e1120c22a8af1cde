/*
 * Gives an Audio Unit host the plug-in's editor as a Cocoa view, through an Objective-C class
 * built at run time. GetCocoaViewInfo has that class made on first use and fills in its name and
 * the URL of its bundle. When the host later sends an instance uiViewForAudioUnit:withSize:,
 * ViewForAudioUnit fetches the GUI object from the unit through a property and CreateEditorView
 * turns it into a detached view. The bundle path comes from a lookup held in an atomic, which
 * SetBundlePathLookup can replace.
 */
#include "shells/au/au_cocoa_view_factory.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "audio/plugin/custom_plugin_gui.h"
#include "audio/plugin/plugin_gui.h"
#include "core/system/objc_classes.h"
#include "platform/audiounit/audio_toolbox.h"
#include "platform/cocoa/ns_geometry.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/corefoundation/cf_url.h"
#include "platform/objc/autorelease_pool.h"

namespace OrrinExt::AUPlugin {

namespace {

namespace Private = Orrin::GUI::Private;

constexpr const char* kFactoryBaseName = "OrrinAUCocoaViewFactory";
constexpr const char* kProtocolName = "AUCocoaUIBase";
// Type encoding shared by the protocol's description and the class's method, so the two agree:
// returns an object; takes self, the selector, a pointer to a struct and a size of two doubles.
constexpr const char* kViewMethodTypes = "@@:^{ComponentInstanceRecord=[1q]}{CGSize=dd}";
// The plug-in GUI object behind the unit (the internals' ICustomPluginGUI*).
constexpr AudioUnitPropertyID kPluginGUIProperty = 64000;

SEL Sel(const char* name)
{
    return sel_registerName(name);
}

char* CopyText(const char* text)
{
    if (!text)
        return nullptr;
    // Counts the terminator: "abc" takes 4 bytes. The caller frees the copy with delete[].
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}

char* NSBundlePathOf(Class cls)
{
    // The path string is autoreleased; hosts may ask outside any pool.
    void* pool = objc_autoreleasePoolPush();
    id bundle = objc_msgSend<id, Class>(reinterpret_cast<id>(objc_getClass("NSBundle")), Sel("bundleForClass:"), cls);
    id path = objc_msgSend<id>(bundle, Sel("bundlePath"));
    // Copied before the pool is popped, as the bytes of UTF8String go with the string.
    char* copy = CopyText(objc_msgSend<const char*>(path, Sel("UTF8String")));
    objc_autoreleasePoolPop(pool);
    return copy;
}

std::atomic<BundlePathLookup> g_bundlePathLookup{&NSBundlePathOf};

int InterfaceVersion(id, SEL)
{
    return 0;
}

id Description(id, SEL)
{
    // A CFSTR constant is bridged to NSString and never freed, so it is returned without a retain.
    return reinterpret_cast<id>(const_cast<void*>(static_cast<const void*>(CFSTR("Editor"))));
}

id ViewForAudioUnit(id, SEL, AudioUnit unit, CGSize)
{
    Orrin::Audio::Plugin::ICustomPluginGUI* gui = nullptr;
    UInt32 size = sizeof(gui);
    // The size is read back too: anything but one whole pointer is refused before it is used.
    if (AudioUnitGetProperty(unit, kPluginGUIProperty, kAudioUnitScope_Global, 0, &gui, &size) != noErr ||
        size != sizeof(gui) || !gui)
        return nil;
    // The editor side of the GUI object; a GUI without one has no view to give.
    auto* editor = dynamic_cast<Orrin::Audio::Plugin::IPluginGUI*>(gui);
    if (!editor)
        return nil;
    // CreateEditorView returns a reference the caller owns; autoreleasing it follows the Cocoa
    // rule for such a method. Nil passes through.
    return objc_autorelease(CreateEditorView(*editor));
}

// The host may have declared the protocol already; its declaration is kept.
Protocol* FindOrMakeProtocol()
{
    if (Protocol* existing = objc_getProtocol(kProtocolName))
        return existing;
    Protocol* protocol = objc_allocateProtocol(kProtocolName);
    // Allocation gives null when the name is taken, so a protocol registered by another thread
    // since the first lookup is picked up here.
    if (!protocol)
        return objc_getProtocol(kProtocolName);
    protocol_addMethodDescription(protocol, Sel("interfaceVersion"), "I@:", YES, YES);
    protocol_addMethodDescription(protocol, Sel("uiViewForAudioUnit:withSize:"), kViewMethodTypes, YES, YES);
    // Methods can be added only before registration; after it the protocol is fixed.
    objc_registerProtocol(protocol);
    return protocol;
}

Class MakeFactoryClass(const char* name)
{
    Class cls = Private::AllocateObjCClass(name, "NSObject");
    if (!cls)
        return nullptr;
    Private::AddObjCMethod(cls, Sel("interfaceVersion"), &InterfaceVersion, "i@:");
    Private::AddObjCMethod(cls, Sel("uiViewForAudioUnit:withSize:"), &ViewForAudioUnit,
                           kViewMethodTypes);
    Private::AddObjCMethod(cls, Sel("description"), &Description, "@@:");
    if (FindOrMakeProtocol())
        Private::AddObjCProtocol(cls, kProtocolName);
    // Registered last, so the class can't be found by name until its methods are in place.
    Private::RegisterObjCClass(cls);
    return cls;
}

} // namespace

char* GetViewFactoryClassName()
{
    // Hosts may ask for the property from more than one thread.
    static std::mutex creation;
    char* name = Private::MakeUniqueObjCClassName(kFactoryBaseName);
    const std::lock_guard<std::mutex> lock(creation);
    // Looked up under the lock, so of two threads asking at once the second finds the class the
    // first made. The name is returned even if making it failed; GetCocoaViewInfo looks the class
    // up again for that reason.
    if (!Private::FindObjCClass(name))
        MakeFactoryClass(name);
    return name;
}

BundlePathLookup SetBundlePathLookup(BundlePathLookup lookup)
{
    // Null puts NSBundlePathOf back, so the stored pointer can always be called. The previous
    // lookup is returned for restoring later.
    return g_bundlePathLookup.exchange(lookup ? lookup : &NSBundlePathOf);
}

bool GetCocoaViewInfo(AudioUnitCocoaViewInfo& info)
{
    const std::unique_ptr<char[]> name(GetViewFactoryClassName());
    Class cls = Private::FindObjCClass(name.get());
    if (!cls)
        return false;
    // The lookup must return an array made with new[], or null.
    const std::unique_ptr<char[]> path(g_bundlePathLookup.load()(cls));
    if (!path || !path[0])
        return false;
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.get()), static_cast<CFIndex>(std::strlen(path.get())),
        false);
    if (!url)
        return false;
    CFStringRef className = CFStringCreateWithCString(kCFAllocatorDefault, name.get(), kCFStringEncodingUTF8);
    if (!className)
    {
        CFRelease(url);
        return false;
    }
    // Written only once both objects exist, so a failure leaves info untouched. Both references
    // pass to the caller, who releases them.
    info.mCocoaAUViewBundleLocation = url;
    info.mCocoaAUViewClass[0] = className;
    return true;
}

id CreateEditorView(Orrin::Audio::Plugin::IPluginGUI& gui)
{
    // A temporary parent, needed because the GUI opens into a view; it is released below whether
    // or not opening worked.
    id container = objc_msgSend<id, NSRect>(objc_msgSend<id>(reinterpret_cast<id>(objc_getClass("NSView")), Sel("alloc")),
                                            Sel("initWithFrame:"), NSZeroRect);
    id view = nil;
    if (gui.Open(container))
    {
        gui.SetVisible(true);
        view = static_cast<id>(gui.GetNativeView());
    }
    if (view)
    {
        objc_msgSend<void, NSPoint>(view, Sel("setFrameOrigin:"), NSPoint{0, 0});
        // The superview holds a reference that removal drops, so the view is retained first. This
        // is the reference the caller receives.
        objc_retain(view);
        objc_msgSend<void>(view, Sel("removeFromSuperview"));
        // Hosts resize the view they are given; the skin keeps its place.
        static const SEL keepPlace = Sel("qnaExtSetShouldNotMoveWhileResize:");
        // Asked first, since sending a selector the class lacks would raise an exception.
        if (class_respondsToSelector(object_getClass(view), keepPlace))
            objc_msgSend<void, BOOL>(view, keepPlace, YES);
    }
    objc_release(container);
    return view;
}

} // namespace OrrinExt::AUPlugin
