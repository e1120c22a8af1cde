/*
 * Hosts one class of a VST 3 bundle: it loads the module, asks its factory for the component,
 * pairs that with a controller and wraps both in helpers the host talks to. Create gathers bundle,
 * factory, component, processor and host context in that order, undoing what it holds at a
 * failure, then passes them to the private constructor; the destructor takes them down so that
 * plug-in objects go before their module. Module entry points run under one process-wide lock, and
 * a process-wide set of component pointers keeps two adapters off one instance. State travels as
 * keyed chunks under the adapter's call gate.
 */
#include "hosting/vst3/vst3_plugin_adapter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "core/system/dynamic_library.h"
#include "core/system/message_box.h"
#include "hosting/plugin_channel_limit.h"
#include "hosting/plugin_file_loader.h"
#include "hosting/vst/sanitize_utf8.h"
#include "hosting/vst3/vst3_component_handler.h"
#include "hosting/vst3/vst3_editor_adapter.h"
#include "hosting/vst3/vst3_host_application.h"
#include "hosting/vst3/vst3_io_configurations.h"
#include "hosting/vst3/vst3_streams.h"

namespace Orrin::Audio::VST3Host {

using namespace OrrinVST3;
using namespace OrrinVST3::Vst;

namespace {

// The kind a product keeps when its class is not found through IPluginFactory2, since the plain
// PClassInfo path sets the name alone.
constexpr int32_t kCategoryUndefined = 13;
// Category strings as factories write them: the shell iterator lists classes of the first,
// MakeController searches for the second when the component names no controller class.
constexpr const char* kAudioModuleClass = "Audio Module Class";
constexpr const char* kComponentControllerClass = "Component Controller Class";
// A class count no real factory reaches; more would have the host loop
// without bound.
constexpr int32 kMaxClasses = 65536;

// A plug-in's fixed-size text field, which may lack its terminator.
template <size_t N>
Core::CCharString FieldText(const char8 (&field)[N])
{
    // strnlen stops at N when there is no terminator, so a 64-character field filled to the end
    // yields all 64 and nothing behind it is read; the std::string then supplies the terminator
    // that c_str needs.
    Core::CCharString text(std::string(field, strnlen(field, N)).c_str());
    VSTHost::SanitizeUTF8(text);
    return text;
}

// Looks at no more than N characters, so an unterminated field is not overrun. A shorter field
// must match through its terminator: "Audio Module Class 2" is not equal to "Audio Module Class".
template <size_t N>
bool FieldIs(const char8 (&field)[N], const char* text)
{
    return std::strncmp(field, text, N) == 0;
}

// A non-null result carries a reference of its own, which the caller has to release. Null stands
// both for a null object and for an interface the object does not offer.
template <typename T>
T* Query(FUnknown* object)
{
    void* found = nullptr;
    if (!object || object->queryInterface(T::iid, &found) != kResultOk)
        return nullptr;
    return static_cast<T*>(found);
}

// Accepts null, so cleanup code such as Create's fail can pass on whatever it has reached so far.
void Release(FUnknown* object)
{
    if (object)
        object->release();
}

// A negative count becomes 0, which leaves the class loops without a pass; a count of 70000
// becomes 65536.
int32 ClassCount(IPluginFactory* factory)
{
    return std::clamp(factory->countClasses(), 0, kMaxClasses);
}

// The module's own calls (bundleEntry, bundleExit, GetPluginFactory, the
// factory let go of) take turns across the process, with the loads and
// releases whose counts decide them: slots opening a project load and let go
// of one bundle on several threads at once, and a module keeps its factory
// and whether it was entered in plain globals.
std::mutex& ModuleCallLock()
{
    // Made at first use, which C++ keeps thread-safe. The mutex is not recursive: code holding it
    // must not call LetGoOfBundle, GetFactory or ReleaseFactory, which lock it themselves.
    static std::mutex lock;
    return lock;
}

// Loads the bundle, calling "bundleEntry" when its executable was not loaded
// before; null (with nothing held) when either fails.
CFBundleRef LoadVST3Bundle(const char* path)
{
    const std::lock_guard<std::mutex> turn(ModuleCallLock());
    bool wasNotLoaded = false;
    CFBundleRef bundle = path && *path ? PluginHost::LoadPluginBundle(path, &wasNotLoaded) : nullptr;
    if (!bundle)
        return nullptr;
    // A module without a "bundleEntry" counts as entered; the load fails here when the function
    // exists and answers false.
    if (wasNotLoaded)
        if (auto entry = reinterpret_cast<BundleEntryFunc>(System::GetBundleFunction(bundle, "bundleEntry")))
            if (!entry(bundle))
            {
                // Both references of the load are dropped directly. LetGoOfBundle would lock the
                // mutex already held here, and would call "bundleExit" on a module that refused
                // its entry.
                System::ReleaseBundle(bundle);
                System::ReleaseBundle(bundle);
                return nullptr;
            }
    return bundle;
}

// LoadBundle hands out two references: one goes first, so that exactly one
// left means this holder is the last, which tells the module before the last
// reference goes.
void LetGoOfBundle(CFBundleRef bundle)
{
    if (!bundle)
        return;
    const std::lock_guard<std::mutex> turn(ModuleCallLock());
    // With two holders the count is 4. The first to let go brings it to 3, skips the exit call and
    // leaves 2; the second brings it to 1, calls "bundleExit" while the code is still loaded, and
    // then drops the last one.
    System::ReleaseBundle(bundle);
    auto exit = reinterpret_cast<BundleExitFunc>(System::GetBundleFunction(bundle, "bundleExit"));
    if (exit && System::GetBundleRetainCount(bundle) == 1)
        exit();
    System::ReleaseBundle(bundle);
}

// The components adapters run: a factory may hand out one it made before,
// which another adapter runs behind a gate of its own.
std::mutex g_componentsLock;
// Bare addresses, without references. An entry must leave the set before its component is
// released, or a new component made at the reused address would be refused as a duplicate.
std::unordered_set<IComponent*> g_components;

// False when the pointer is already in the set. The caller then must not call DisownComponent, as
// that would erase the other adapter's entry.
bool ClaimComponent(IComponent* component)
{
    const std::lock_guard<std::mutex> guard(g_componentsLock);
    return g_components.insert(component).second;
}

void DisownComponent(IComponent* component)
{
    const std::lock_guard<std::mutex> guard(g_componentsLock);
    g_components.erase(component);
}

// Null when the module does not export the function or the function gives none. The result goes
// back through ReleaseFactory, before the bundle is let go.
IPluginFactory* GetFactory(CFBundleRef bundle)
{
    const std::lock_guard<std::mutex> turn(ModuleCallLock());
    auto proc = reinterpret_cast<GetFactoryProc>(System::GetBundleFunction(bundle, "GetPluginFactory"));
    return proc ? proc() : nullptr;
}

void ReleaseFactory(IPluginFactory* factory)
{
    const std::lock_guard<std::mutex> turn(ModuleCallLock());
    Release(factory);
}

// Bytes of a memory stream written by the plug-in.
bool WriteStreamData(Serialization::IWriteDataStream& stream, const char* key, const CVST3MemoryStream& data)
{
    return stream.WriteData(key, data.GetData(), static_cast<size_t>(data.GetSize()));
}

// Names, vendor, version and category of the class, and whether it was found.
void ReadClassInfo(IPluginFactory* factory, const FUID& classID, DSP::CFilterProductInfo& info)
{
    const int32 count = ClassCount(factory);
    // IPluginFactory2 is asked first because PClassInfo2 also has vendor, version and
    // subcategories. The loop ends through `found` instead of returning, so that the queried
    // interface is released on both outcomes.
    if (auto* factory2 = Query<IPluginFactory2>(factory))
    {
        bool found = false;
        for (int32 i = 0; i < count && !found; ++i)
        {
            PClassInfo2 classInfo{};
            if (factory2->getClassInfo2(i, &classInfo) != kResultOk || FUID(classInfo.cid) != classID)
                continue;
            found = true;
            info.SetName(FieldText(classInfo.name).GetString());
            info.SetManufacturer(FieldText(classInfo.vendor).GetString());
            info.SetCopyright(FieldText(classInfo.vendor).GetString());
            info.SetVersion(FieldText(classInfo.version).GetString());
            info.SetKind(VST3Category(FieldText(classInfo.subCategories).GetString()));
        }
        factory2->release();
        if (found)
            return;
    }
    // Reached when the factory has no IPluginFactory2 or did not list the class there. Vendor,
    // version and kind stay as the caller set them; Create fills an empty vendor from the
    // factory's own info.
    for (int32 i = 0; i < count; ++i)
    {
        PClassInfo classInfo{};
        if (factory->getClassInfo(i, &classInfo) == kResultOk && FUID(classInfo.cid) == classID)
        {
            info.SetName(FieldText(classInfo.name).GetString());
            return;
        }
    }
}

// The controller by the first of the three ways that gives one; initialized
// with the host context.
IEditController* MakeController(IPluginFactory* factory, IComponent* component, CVST3HostApplication* host)
{
    FUnknown* context = static_cast<IHostApplication*>(host);
    // First way: the component is its own controller. The reference from Query becomes the
    // caller's, just as one from createInstance does.
    if (auto* own = Query<IEditController>(component))
    {
        own->initialize(context);
        return own;
    }
    IEditController* controller = nullptr;
    TUID controllerID{};
    // Second way: the component names the class. Once it has answered, a failing createInstance
    // leaves the controller null; the search by category below belongs to components that name
    // none.
    if (component->getControllerClassId(controllerID) == kResultOk)
    {
        void* made = nullptr;
        if (factory->createInstance(controllerID, IEditController::iid, &made) == kResultOk)
            controller = static_cast<IEditController*>(made);
    }
    else
    {
        // Only the last controller class is made: earlier ones would be made
        // only to be dropped.
        TUID lastID{};
        bool any = false;
        const int32 count = ClassCount(factory);
        for (int32 i = 0; i < count; ++i)
        {
            PClassInfo classInfo{};
            if (factory->getClassInfo(i, &classInfo) == kResultOk &&
                FieldIs(classInfo.category, kComponentControllerClass))
            {
                // Later matches overwrite earlier ones, so for controller classes at indices 1 and
                // 3 the ID of index 3 remains after the loop.
                std::memcpy(lastID, classInfo.cid, sizeof(TUID));
                any = true;
            }
        }
        void* made = nullptr;
        if (any && factory->createInstance(lastID, IEditController::iid, &made) == kResultOk)
            controller = static_cast<IEditController*>(made);
    }
    if (controller)
        controller->initialize(context);
    return controller;
}

// Links or unlinks the two objects in both directions, so they can send each other messages.
// Nothing happens unless both offer IConnectionPoint; the one that was found is still released.
void Connect(IEditController* controller, IComponent* component, bool connect)
{
    auto* controllerPoint = Query<IConnectionPoint>(controller);
    auto* componentPoint = Query<IConnectionPoint>(component);
    if (controllerPoint && componentPoint)
    {
        if (connect)
        {
            controllerPoint->connect(componentPoint);
            componentPoint->connect(controllerPoint);
        }
        else
        {
            controllerPoint->disconnect(componentPoint);
            componentPoint->disconnect(controllerPoint);
        }
    }
    Release(controllerPoint);
    Release(componentPoint);
}

} // namespace

// ---- creation ----------------------------------------------------------------

CVST3PluginAdapter* CVST3PluginAdapter::Create(const char* bundlePath, const FUID& classID)
{
    CFBundleRef bundle = LoadVST3Bundle(bundlePath);
    if (!bundle)
        return nullptr;
    IPluginFactory* factory = GetFactory(bundle);
    IComponent* component = nullptr;
    bool claimed = false;
    Vst::IAudioProcessor* processor = nullptr;
    // Captures by reference and so undoes what has been reached at the time of the call. The
    // bundle goes last because the release code of the other objects lives in its module. The host
    // context and the component's terminate are not covered: failures after initialize see to
    // those first.
    auto fail = [&]() -> CVST3PluginAdapter* {
        if (claimed)
            DisownComponent(component);
        Release(processor);
        Release(component);
        ReleaseFactory(factory);
        LetGoOfBundle(bundle);
        return nullptr;
    };
    if (!factory)
        return fail();

    void* made = nullptr;
    if (factory->createInstance(classID.toTUID(), IComponent::iid, &made) != kResultOk || !made)
        return fail();
    component = static_cast<IComponent*>(made);
    // Claimed before initialize, so an instance that another adapter is running is never set up a
    // second time.
    claimed = ClaimComponent(component);
    if (!claimed)
    {
        // Neither initialized nor terminated here: it is the other adapter's.
        PluginHost::SetPluginLoadFailure("The plug-in handed out an instance that is already in use.");
        return fail();
    }
    processor = Query<Vst::IAudioProcessor>(component);
    if (!processor)
        return fail();

    DSP::CFilterProductInfo info;
    info.SetKind(kCategoryUndefined);
    ReadClassInfo(factory, classID, info);
    // Many factories state the vendor once for the whole bundle, so an empty class vendor is taken
    // from there.
    if (!info.GetManufacturer()[0])
    {
        PFactoryInfo factoryInfo{};
        if (factory->getFactoryInfo(&factoryInfo) == kResultOk)
        {
            info.SetManufacturer(FieldText(factoryInfo.vendor).GetString());
            info.SetCopyright(FieldText(factoryInfo.vendor).GetString());
        }
    }

    // The first reference is released by the failure paths below or, after success, by the
    // adapter's destructor.
    auto* host = new CVST3HostApplication;
    if (component->initialize(static_cast<IHostApplication*>(host)) != kResultOk)
    {
        // Terminate comes before the host's release, so that the context passed to initialize is
        // still there while the component shuts down.
        component->terminate();
        host->release();
        return fail();
    }
    // Buses of more channels than the host takes are refused before any
    // buffer is made for them.
    int64_t channels = 0;
    if (!CVST3IOConfigurations::FitsChannelLimit(component, channels))
    {
        const std::string reason = "The plug-in has " + std::to_string(channels) + " channels on a side; at most " +
                                   std::to_string(PluginHost::kMaxPluginChannels) + " are supported.";
        PluginHost::SetPluginLoadFailure(reason.c_str());
        component->terminate();
        host->release();
        return fail();
    }
    // May be null: the plug-in is then hosted without editor, parameter handler or controller
    // state.
    IEditController* controller = MakeController(factory, component, host);

    // The constructor has added its own references to component and controller, so the local ones
    // go. Bundle and host are not released here, as the adapter took them over. The factory has
    // done its work once the objects exist.
    auto* adapter = new CVST3PluginAdapter(classID, bundle, component, processor, controller, host, info);
    Release(controller);
    Release(processor);
    Release(component);
    ReleaseFactory(factory);
    return adapter;
}

// Loads the module and runs its entry like Create, but makes no instance. False also stands for a
// bundle that does not load or has no factory.
bool CVST3PluginAdapter::HasClass(const char* bundlePath, const FUID& classID)
{
    CFBundleRef bundle = LoadVST3Bundle(bundlePath);
    if (!bundle)
        return false;
    bool found = false;
    if (IPluginFactory* factory = GetFactory(bundle))
    {
        const int32 count = ClassCount(factory);
        for (int32 i = 0; i < count && !found; ++i)
        {
            PClassInfo classInfo{};
            found = factory->getClassInfo(i, &classInfo) == kResultOk && FUID(classInfo.cid) == classID;
        }
        ReleaseFactory(factory);
    }
    LetGoOfBundle(bundle);
    return found;
}

// ---- construction and teardown -------------------------------------------------

CVST3PluginAdapter::CVST3PluginAdapter(const FUID& classID, CFBundleRef bundle, IComponent* component,
                                       Vst::IAudioProcessor* processor, IEditController* controller,
                                       CVST3HostApplication* host, const DSP::CFilterProductInfo& productInfo)
    : m_bundle(bundle), m_component(component), m_controller(controller), m_host(host)
{
    m_productInfo.SetKind(kCategoryUndefined);
    // The helpers are made in the body, not in the initializer list: they take the address of
    // m_callGate, which is declared last and is constructed by now.
    m_presetFile = std::make_unique<CVST3PresetFile>(classID, component, controller, &m_callGate);
    component->addRef();
    if (controller)
    {
        controller->addRef();
        Connect(controller, component, true);
        // Hands the component's initial state to the controller, so that its parameters start from
        // the same values. getState leaves the position behind the written bytes; without the seek
        // to 0 the controller would read from the end.
        auto* state = new CVST3MemoryStream;
        // A state cut short at the bound is not handed on.
        if (component->getState(state) == kResultOk && !state->RefusedAWrite() &&
            state->seek(0, IBStream::kIBSeekSet, nullptr) == kResultOk)
            controller->setComponentState(state);
        state->release();
    }
    // Has to precede the component handler, which is given this processor's parameter adapter.
    m_processor = std::make_unique<CVST3AudioProcessor>(processor, component, controller, &m_callGate);
    m_productInfo.Copy(productInfo);
    if (controller)
    {
        m_handler = new CVST3ComponentHandler(&m_processor->GetParamsAdapter());
        controller->setComponentHandler(static_cast<IComponentHandler*>(m_handler));
        if (auto* controller2 = Query<IEditController2>(controller))
        {
            controller2->setKnobMode(kLinearMode);
            controller2->release();
        }
        // A view that cannot sit in an NSView is dropped, and m_editor stays null.
        if (IPlugView* view = controller->createView("editor"))
        {
            if (CVST3EditorAdapter::IsNSViewSupported(view))
                m_editor = new CVST3EditorAdapter(view, &m_callGate);
            view->release();
        }
    }
    BuildVST3Presets(controller, m_handler ? static_cast<IComponentHandler*>(m_handler) : nullptr, m_presets,
                     &m_callGate);
}

// The order matters. The two halves are unlinked and the helpers detached while the plug-in's
// objects still live; then the controller and the component are terminated and released; then the
// bundle goes. After that no plug-in code may be called, so what remains is the host's own
// objects. The host context goes last, having outlived both terminate calls.
CVST3PluginAdapter::~CVST3PluginAdapter()
{
    if (m_controller)
        Connect(m_controller, m_component, false);
    m_presetFile->ClearPlugin();
    m_processor->ReleasePlugin();
    if (m_editor)
        m_editor->ReleaseView();
    if (m_handler)
        m_handler->Clear();
    if (m_controller)
    {
        m_controller->terminate();
        m_controller->release();
    }
    m_component->terminate();
    // After terminate, so no other adapter can claim a component still running here, and before
    // release, so its address is free again when the memory is.
    DisownComponent(m_component);
    m_component->release();
    LetGoOfBundle(m_bundle);
    if (m_handler)
        m_handler->release();
    if (m_editor)
        m_editor->release();
    m_processor.reset();
    m_host->release();
}

// Null without a controller, without a view or with an unsupported one. The adapter keeps its
// reference, so the caller does not own the result.
Plugin::IPluginEditor* CVST3PluginAdapter::GetEditor()
{
    return m_editor;
}

// ---- state -----------------------------------------------------------------------

bool CVST3PluginAdapter::Serialize(Serialization::IWriteDataStream& stream) const
{
    // A state cut short is no state: whenever the stream refused a write the
    // save fails, whatever getState answers, since plug-ins often ignore what
    // each write answers. The box is shown once the plug-in is free again.
    std::string refusal;
    bool result = true;
    {
        const std::lock_guard<CVST3CallGate> guard(m_callGate);
        const std::string name = m_productInfo.GetName() ? m_productInfo.GetName() : "";
        result = stream.WriteInt32("version", 1);
        // The call stands before `&& result`, so "bypassed" is written even if "version" failed,
        // while the failure is still kept.
        result = stream.WriteBool("bypassed", m_processor->IsBypassed()) && result;
        auto* state = new CVST3MemoryStream;
        const bool gotState = m_component->getState(state) == kResultOk;
        if (state->RefusedAWrite())
            refusal = RefusedStateText(*state, name);
        // Here the order is the reverse on purpose: an unread or cut-short state must not reach
        // the stream as a "chunk".
        result = gotState && refusal.empty() && WriteStreamData(stream, "chunk", *state) && result;
        state->release();
        // A controller that gives no state is no failure; its key is left out and the result
        // stands. After a refusal for the component the controller is not asked at all.
        if (m_controller && refusal.empty())
        {
            auto* controllerState = new CVST3MemoryStream;
            const bool gotControllerState = m_controller->getState(controllerState) == kResultOk;
            if (controllerState->RefusedAWrite())
            {
                refusal = RefusedStateText(*controllerState, name);
                result = false;
            }
            else if (gotControllerState)
                result = WriteStreamData(stream, "controllerChunk", *controllerState) && result;
            controllerState->release();
        }
    }
    if (!refusal.empty())
        GUI::ShowErrorMessageBox(nullptr, refusal.c_str(), "Error Saving the Plug-In State");
    return result;
}

bool CVST3PluginAdapter::DeSerialize(const Serialization::IReadDataStream& stream)
{
    const std::lock_guard<CVST3CallGate> guard(m_callGate);
    int32_t version = 0;
    const bool versionRead = stream.ReadInt32("version", version);
    // Preset with the current value, and applied only if the key was read, so a stream without it
    // leaves the bypass alone.
    bool bypassed = m_processor->IsBypassed();
    const bool bypassRead = stream.ReadBool("bypassed", bypassed);
    if (bypassRead)
        m_processor->SetBypass(bypassed);

    void* data = nullptr;
    int32_t size = 0;
    const bool chunkRead = stream.ReadData("chunk", data, size);
    // The component gets its state first, then the controller gets the same bytes, rewound because
    // setState has moved the position.
    if (chunkRead && data && size > 0)
    {
        auto* state = new CVST3MemoryStream(data, static_cast<size_t>(size));
        m_component->setState(state);
        if (m_controller && state->seek(0, IBStream::kIBSeekSet, nullptr) == kResultOk)
            m_controller->setComponentState(state);
        state->release();
    }
    // ReadData hands over a char array that this function must delete; null is fine here. It goes
    // after the stream built on it has been released.
    delete[] static_cast<char*>(data);

    // Comes after setComponentState, so the controller's own saved settings are applied on top of
    // the component's.
    if (m_controller)
    {
        void* controllerData = nullptr;
        int32_t controllerSize = 0;
        if (stream.ReadData("controllerChunk", controllerData, controllerSize) && controllerData &&
            controllerSize > 0)
        {
            auto* state = new CVST3MemoryStream(controllerData, static_cast<size_t>(controllerSize));
            m_controller->setState(state);
            state->release();
        }
        delete[] static_cast<char*>(controllerData);
    }
    // "controllerChunk" has no say, since Serialize may leave it out. A missing one among the
    // other three keys is accepted for a stream that declares itself partial.
    if (versionRead && bypassRead && chunkRead)
        return true;
    return stream.IsPartialData();
}

// ---- shell iterator ------------------------------------------------------------

CVST3PluginAdapter::CVST3ShellIterator::CVST3ShellIterator(const char* bundlePath) : m_path(bundlePath)
{
}

// Inside a destructor the virtual call reaches this class's own SetEnd, not an override.
CVST3PluginAdapter::CVST3ShellIterator::~CVST3ShellIterator()
{
    SetEnd();
}

Core::CCharString CVST3PluginAdapter::CVST3ShellIterator::GetClassName() const
{
    return FieldText(m_info.name);
}

// Can be called repeatedly, as both helpers accept null. The factory goes before the module that
// holds its code, and the cleared pointers let a later First load again.
void CVST3PluginAdapter::CVST3ShellIterator::SetEnd()
{
    ReleaseFactory(m_factory);
    m_factory = nullptr;
    LetGoOfBundle(m_bundle);
    m_bundle = nullptr;
    m_index = -1;
}

// A bundle and factory from an earlier pass are reused. If either cannot be had, the index stays
// at -1, which IsEnd reports as the end.
void CVST3PluginAdapter::CVST3ShellIterator::First()
{
    m_index = -1;
    if (!m_bundle)
        m_bundle = LoadVST3Bundle(m_path.GetString());
    if (!m_bundle)
        return;
    if (!m_factory)
        m_factory = GetFactory(m_bundle);
    if (!m_factory)
        return;
    Next();
}

// The index counts all classes of the factory: with audio, controller, audio it goes 0, 2, -1. As
// -1 is also the starting point, a further Next with the factory still held begins again at 0, so
// callers test IsEnd first.
void CVST3PluginAdapter::CVST3ShellIterator::Next()
{
    if (!m_factory)
    {
        m_index = -1;
        return;
    }
    const int32 count = ClassCount(m_factory);
    for (int32 i = m_index + 1; i < count; ++i)
    {
        PClassInfo info{};
        if (m_factory->getClassInfo(i, &info) == kResultOk && FieldIs(info.category, kAudioModuleClass))
        {
            // Stored only for a match, so name and ID belong to the class at m_index.
            m_info = info;
            m_index = i;
            return;
        }
    }
    m_index = -1;
}

} // namespace Orrin::Audio::VST3Host
