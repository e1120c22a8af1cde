// The editor as a host reaches it: the factory class named by property 31,
// its methods and protocol, and the view it makes of a unit's GUI object.
#include "shells/au/au_cocoa_view_factory.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/plugin/custom_plugin_gui.h"
#include "audio/plugin/plugin_gui.h"
#include "core/events/event_provider.h"
#include "platform/audiounit/host/au_host.h"
#include "platform/cocoa/ns_geometry.h"
#include "platform/objc/autorelease_pool.h"
#include "platform/objc/stand_in.h"

namespace {

using namespace OrrinExt::AUPlugin;
using Orrin::Audio::Plugin::ICustomPluginGUI;
using Orrin::Audio::Plugin::IPluginGUI;

// Object result, self and selector, then a pointer to a struct holding one long long, then a size
// of two doubles. The class's method and the protocol's declaration are both compared with this
// one string.
constexpr const char* kViewMethodTypes = "@@:^{ComponentInstanceRecord=[1q]}{CGSize=dd}";

SEL Sel(const char* name)
{
    return sel_registerName(name);
}

// A class is an object too, so the cast lets class messages such as alloc go through the same
// objc_msgSend calls as messages to instances.
id ClassObject(const char* name)
{
    return reinterpret_cast<id>(objc_getClass(name));
}

// Copies the characters, so the result stays usable after the pool that may own the string is
// popped.
std::string Text(id string)
{
    const char* text = objc_msgSend<const char*>(string, Sel("UTF8String"));
    return text ? text : "<nil>";
}

// The name comes as an array that the caller must delete, which the unique_ptr does. A null name
// becomes an empty string.
std::string TakeName()
{
    const std::unique_ptr<char[]> name(GetViewFactoryClassName());
    return name ? name.get() : "";
}

std::string MethodTypes(Class cls, const char* selector)
{
    Method method = class_getInstanceMethod(cls, Sel(selector));
    return method ? method_getTypeEncoding(method) : "<none>";
}

TEST(AUCocoaViewFactoryTest, TheClassIsMadeOnceWithItsThreeMethodsAndTheProtocol)
{
    const std::string name = TakeName();
    // rfind with position 0 can match only at the start, so this is a prefix test; what follows
    // the prefix is left open. The second TakeName must give the same name, as a class made anew
    // could not reuse it.
    EXPECT_EQ(name.rfind("OrrinAUCocoaViewFactory_0x", 0), 0u) << name;
    EXPECT_EQ(TakeName(), name);
    Class cls = objc_getClass(name.c_str());
    ASSERT_NE(cls, nullptr);
    unsigned int count = 0;
    // Only the count matters, but the runtime allocates the list with malloc and leaves it to the
    // caller to free. Inherited methods are not in it, so 3 means the class's own methods.
    std::free(class_copyMethodList(cls, &count));
    EXPECT_EQ(count, 3u);

    EXPECT_EQ(MethodTypes(cls, "interfaceVersion"), "i@:");
    EXPECT_EQ(MethodTypes(cls, "uiViewForAudioUnit:withSize:"), kViewMethodTypes);
    EXPECT_EQ(MethodTypes(cls, "description"), "@@:");

    // alloc and init leave the test with one reference, which it gives back once the last message
    // to the factory has been sent.
    id factory = objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(cls), Sel("alloc")), Sel("init"));
    EXPECT_EQ(objc_msgSend<int>(factory, Sel("interfaceVersion")), 0);
    EXPECT_EQ(Text(objc_msgSend<id>(factory, Sel("description"))), "Editor");

    Protocol* protocol = objc_getProtocol("AUCocoaUIBase");
    ASSERT_NE(protocol, nullptr);
    EXPECT_TRUE((objc_msgSend<BOOL, Protocol*>(factory, Sel("conformsToProtocol:"), protocol)));
    objc_release(factory);
    // The two YES flags ask for a required instance method. One declared optional, or as a class
    // method, would come back with null types, which the assertions below catch before the strings
    // are compared.
    const objc_method_description version =
        protocol_getMethodDescription(protocol, Sel("interfaceVersion"), YES, YES);
    const objc_method_description view =
        protocol_getMethodDescription(protocol, Sel("uiViewForAudioUnit:withSize:"), YES, YES);
    ASSERT_NE(version.types, nullptr);
    ASSERT_NE(view.types, nullptr);
    // The protocol declares an unsigned result (I), while the class's own method is encoded with a
    // signed one (i). Both encodings are pinned, so changing either one fails here.
    EXPECT_STREQ(version.types, "I@:");
    EXPECT_STREQ(view.types, kViewMethodTypes);
}

// Runs in a process of its own, where nothing has made the protocol yet.
TEST(AUCocoaViewFactoryDeathTest, AHostsProtocolIsAdoptedAndNoSecondOneIsMade)
{
    // The threadsafe style starts the test binary again for the child and runs only this test
    // there, so classes and protocols registered by other tests do not exist in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The host's protocol has to be registered before TakeName, which brings the factory class
    // into being. Exit code 2 means the name was already taken, 1 that the host's protocol was not
    // adopted or no longer answers to its name, and 0 that both held.
    EXPECT_EXIT(
        {
            if (objc_getProtocol("AUCocoaUIBase"))
                std::exit(2);
            Protocol* host = objc_allocateProtocol("AUCocoaUIBase");
            // A method only the host's declaration has.
            protocol_addMethodDescription(host, Sel("hostOnly"), "v@:", NO, YES);
            objc_registerProtocol(host);
            Class cls = objc_getClass(TakeName().c_str());
            const bool adopted = cls && class_conformsToProtocol(cls, host);
            const bool same = objc_getProtocol("AUCocoaUIBase") == host;
            std::exit(adopted && same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(AUCocoaViewFactoryTest, TheViewInfoNamesTheBundleAsAFileURLAndTheClass)
{
    AudioUnitCocoaViewInfo info{};
    ASSERT_TRUE(GetCocoaViewInfo(info));
    char path[4096] = {};
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(info.mCocoaAUViewBundleLocation, true,
                                                 reinterpret_cast<UInt8*>(path), sizeof(path)));
    // The expected path is worked out separately by asking NSBundle for the bundle of the class.
    // TakeName runs first so that the class exists to be looked up, and the text is copied before
    // the pool goes.
    const std::unique_ptr<char[]> expected([] {
        void* pool = objc_autoreleasePoolPush();
        id bundle = objc_msgSend<id, Class>(ClassObject("NSBundle"), Sel("bundleForClass:"),
                                            objc_getClass(TakeName().c_str()));
        const std::string text = Text(objc_msgSend<id>(bundle, Sel("bundlePath")));
        objc_autoreleasePoolPop(pool);
        char* copy = new char[text.size() + 1];
        std::memcpy(copy, text.c_str(), text.size() + 1);
        return copy;
    }());
    EXPECT_STREQ(path, expected.get());
    // The URL is made without the directory mark, although a bundle is a directory on disk.
    EXPECT_FALSE(CFURLHasDirectoryPath(info.mCocoaAUViewBundleLocation));
    char name[256] = {};
    ASSERT_TRUE(CFStringGetCString(info.mCocoaAUViewClass[0], name, sizeof(name), kCFStringEncodingUTF8));
    EXPECT_EQ(name, TakeName());
    // After a successful call both references belong to the caller.
    CFRelease(info.mCocoaAUViewBundleLocation);
    CFRelease(info.mCocoaAUViewClass[0]);
}

TEST(AUCocoaViewFactoryTest, WithoutABundleTheViewInfoIsNotMade)
{
    // The lookup is shared by the whole process, so the previous one is kept and put back at the
    // end for the tests that follow.
    const BundlePathLookup previous = SetBundlePathLookup([](Class) -> char* { return nullptr; });
    AudioUnitCocoaViewInfo info{};
    EXPECT_FALSE(GetCocoaViewInfo(info));
    // A failed call leaves both fields null, so the caller has nothing to release.
    EXPECT_EQ(info.mCocoaAUViewBundleLocation, nullptr);
    EXPECT_EQ(info.mCocoaAUViewClass[0], nullptr);
    SetBundlePathLookup(previous);
}

// A GUI object that opens a view of its own inside the parent it is given.
class CTestGUI : public ICustomPluginGUI, public IPluginGUI
{
public:
    // Gives back the reference that alloc took in Open. If Open never made a view this is a
    // release of nil, which does nothing.
    ~CTestGUI() override { objc_release(m_view); }

    // ICustomPluginGUI
    void Connect(const Orrin::Audio::Plugin::IPluginGUIConnections*) override {}
    void BeginStateLoading() override {}
    void EndStateLoading() override {}
    bool Serialize(Orrin::Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Orrin::Serialization::IReadDataStream&) override { return true; }

    // IPluginGUI
    bool Open(void* parent) override
    {
        // Recorded before the refusal, so that a refused attempt can be seen in the list as well.
        calls.push_back("Open");
        if (!opens)
            return false;
        // The view is made once and used again by a later Open. Its origin of (10, 20) is
        // deliberately not zero, so a test can tell whether the view was moved to (0, 0).
        if (!m_view)
            m_view = objc_msgSend<id, NSRect>(objc_msgSend<id>(ClassObject(viewClass), Sel("alloc")),
                                              Sel("initWithFrame:"), NSMakeRect(10, 20, 200, 100));
        // Kept without a retain, so it is good only for a comparison with nil once the request is
        // over.
        parentSeen = static_cast<id>(parent);
        objc_msgSend<void, id>(parentSeen, Sel("addSubview:"), m_view);
        return true;
    }
    void Close() override { calls.push_back("Close"); }
    bool SetScaleFactor(double) override { return true; }
    void SetVisible(bool visible) override { calls.push_back(visible ? "SetVisible(true)" : "SetVisible(false)"); }
    Orrin::Core::C2DSize GetSize() const override { return {}; }
    Orrin::Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeChanged; }
    void* GetNativeView() const override { return m_view; }

    id View() const { return m_view; }

    const char* viewClass = "NSView";
    bool opens = true;
    id parentSeen = nil;
    std::vector<std::string> calls;

private:
    id m_view = nil;
    Orrin::Core::CEventProvider m_sizeChanged;
};

// A unit whose only answer is property 64000, as set by the test.
struct FakeUnit
{
    // Static because the plug-in interface calls plain functions, which carry no pointer to the
    // test. SetUp resets both values before each test.
    static inline OSStatus status = noErr;
    static inline ICustomPluginGUI* gui = nullptr;

    static OSStatus GetProperty(void*, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                void* outData, UInt32* ioSize)
    {
        // The buffer must be exactly one pointer in size, so a request with the wrong type is
        // refused just like one for another property, scope or element.
        if (id != 64000 || scope != kAudioUnitScope_Global || element != 0 || !ioSize || *ioSize != sizeof(gui))
            return kAudioUnitErr_InvalidProperty;
        if (status != noErr)
            return status;
        // Copies the pointer, not the object; the GUI stays owned by the test that set it.
        std::memcpy(outData, &gui, sizeof(gui));
        return noErr;
    }
    static AudioComponentPlugInInterface* Factory(const AudioComponentDescription*)
    {
        static AudioComponentPlugInInterface record{
            [](void*, AudioComponentInstance) -> OSStatus { return noErr; },
            [](void*) -> OSStatus { return noErr; },
            [](SInt16 selector) -> AudioComponentMethod {
                // Property reads are the one selector with a function behind it; the others get
                // null, the answer for an unsupported call.
                return selector == kAudioUnitGetPropertySelect ? reinterpret_cast<AudioComponentMethod>(&GetProperty)
                                                               : nullptr;
            },
            nullptr};
        return &record;
    }
};

class AUCocoaViewRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_host.Open({kAudioUnitType_Effect, 0x56696577, 0x54657374, 0, 0}, &FakeUnit::Factory), noErr);
        FakeUnit::status = noErr;
        FakeUnit::gui = nullptr;
        // TakeName also makes sure the class is registered before it is looked up and allocated.
        m_factory = objc_msgSend<id>(
            objc_msgSend<id>(ClassObject(TakeName().c_str()), Sel("alloc")), Sel("init"));
    }
    void TearDown() override
    {
        objc_release(m_factory);
        m_host.Close();
    }

    // The view request, inside a pool that the caller pops.
    id RequestView(CGSize size = {300, 200})
    {
        // The argument types are spelled out because the size travels by value, and the call must
        // match the signature of the method that receives it.
        return objc_msgSend<id, AudioUnit, CGSize>(m_factory, Sel("uiViewForAudioUnit:withSize:"), m_host.GetUnit(),
                                                   size);
    }

    StandIn::AUHost m_host;
    id m_factory = nil;
};

TEST_F(AUCocoaViewRequestTest, NoGUIObjectGivesNoView)
{
    // A GUI object without the editor side (a core-only GUI).
    class CCoreOnlyGUI : public ICustomPluginGUI
    {
        // This class has no IPluginGUI base, so there is nothing on it to open or show.
        void Connect(const Orrin::Audio::Plugin::IPluginGUIConnections*) override {}
        void BeginStateLoading() override {}
        void EndStateLoading() override {}
        bool Serialize(Orrin::Serialization::IWriteDataStream&) const override { return true; }
        bool DeSerialize(const Orrin::Serialization::IReadDataStream&) override { return true; }
    } coreOnly;
    CTestGUI refusing;
    refusing.opens = false;

    // The failed read still has a usable GUI set, so that case shows the status is what counts.
    // The refusing GUI comes again last, where the read succeeds and Open itself says no.
    const struct
    {
        const char* what;
        OSStatus status;
        ICustomPluginGUI* gui;
    } cases[] = {
        {"a failed read", kAudioUnitErr_InvalidProperty, &refusing},
        {"a package without a skin", noErr, nullptr},
        {"a GUI without an editor side", noErr, &coreOnly},
        {"a GUI that does not open", noErr, &refusing},
    };
    for (const auto& c : cases)
    {
        FakeUnit::status = c.status;
        FakeUnit::gui = c.gui;
        void* pool = objc_autoreleasePoolPush();
        EXPECT_EQ(RequestView(), nil) << c.what;
        objc_autoreleasePoolPop(pool);
    }
    // One Open over all four cases: the failed read never reached the GUI, and after the refusal
    // neither SetVisible nor Close was called.
    EXPECT_EQ(refusing.calls, (std::vector<std::string>{"Open"}));
}

TEST_F(AUCocoaViewRequestTest, TheGUIsViewIsOpenedShownAndHandedOverAutoreleased)
{
    CTestGUI gui;
    FakeUnit::gui = &gui;
    void* pool = objc_autoreleasePoolPush();
    // The size asked for is far from the GUI's own, and the frame checked below is still 200 by
    // 100, so the host's wish does not resize the view.
    id view = RequestView({1234, 5678});
    ASSERT_NE(view, nil);
    EXPECT_EQ(view, gui.View());
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"Open", "SetVisible(true)"}));
    // Opened in a container of its own that is gone now.
    EXPECT_NE(gui.parentSeen, nil);
    EXPECT_EQ(objc_msgSend<id>(view, Sel("superview")), nil);
    const NSRect frame = objc_msgSend<NSRect>(view, Sel("frame"));
    EXPECT_EQ(frame.origin.x, 0);
    EXPECT_EQ(frame.origin.y, 0);
    EXPECT_EQ(frame.size.width, 200);
    EXPECT_EQ(frame.size.height, 100);
    // One reference is the GUI's own and the other waits in the pool. Popping the pool drops the
    // second, and the view lives on through the GUI.
    EXPECT_EQ(StandIn::ObjC::GetRetainCount(view), 2);
    objc_autoreleasePoolPop(pool);
    EXPECT_EQ(StandIn::ObjC::GetRetainCount(view), 1);
}

// The skin's views answer the resize message; a plain view is not sent it.
TEST_F(AUCocoaViewRequestTest, OnlyAViewThatAnswersIsToldToKeepItsPlace)
{
    // Static, so that the lambda below can reach them without a capture; only a lambda without
    // captures converts to the function pointer an IMP needs.
    static int told = 0;
    static BOOL value = NO;
    // The name must be free in the runtime, as objc_allocateClassPair gives Nil for one already in
    // use.
    Class keeping = objc_allocateClassPair(objc_getClass("NSView"), "KeepingPlaceTestView", 0);
    class_addMethod(keeping, Sel("qnaExtSetShouldNotMoveWhileResize:"),
                    reinterpret_cast<IMP>(+[](id, SEL, BOOL yes) {
                        ++told;
                        value = yes;
                    }),
                    "v@:c");
    objc_registerClassPair(keeping);

    for (const char* viewClass : {"NSView", "KeepingPlaceTestView"})
    {
        CTestGUI gui;
        gui.viewClass = viewClass;
        FakeUnit::gui = &gui;
        void* pool = objc_autoreleasePoolPush();
        EXPECT_NE(RequestView(), nil);
        objc_autoreleasePoolPop(pool);
    }
    // Two views were requested and one message arrived, so the plain NSView was skipped.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(value, YES);
}

} // namespace
