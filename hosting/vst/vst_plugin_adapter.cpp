#include "hosting/vst/vst_plugin_adapter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/files/file_path.h"
#include "core/system/dynamic_library.h"
#include "core/system/message_box.h"
#include "hosting/plugin_channel_limit.h"
#include "hosting/plugin_file_loader.h"
#include "hosting/vst/sanitize_utf8.h"
#include "hosting/vst/vst_host_callback.h"
#include "hosting/vst/vst_plugin_calls.h"

namespace Orrin::Audio::VSTHost {

namespace {

constexpr int32_t kCategoryInstrument = 1;
constexpr int32_t kCategoryUndefined = 13;
constexpr int32_t kCategoryOther = 14;
// A count no real plug-in reaches; more would have the host allocate
// without bound.
constexpr int kMaxPrograms = 65536;

// Product categories for the answers of effGetPlugCategory 0 to 11.
constexpr int32_t kCategories[] = {kCategoryUndefined, 0, kCategoryInstrument, 3, 4, kCategoryOther, 9,
                                   kCategoryOther,     kCategoryOther, kCategoryOther, kCategoryOther, 12};

int32_t ProductCategory(intptr_t answer)
{
    return answer >= 0 && answer < static_cast<intptr_t>(std::size(kCategories)) ? kCategories[answer]
                                                                                   : kCategoryOther;
}

// LoadBundle hands out two references.
void ReleaseBothReferences(CFBundleRef bundle)
{
    if (!bundle)
        return;
    System::ReleaseBundle(bundle);
    System::ReleaseBundle(bundle);
}

VSTPluginMainProc FindEntry(CFBundleRef bundle)
{
    void* entry = System::GetBundleFunction(bundle, "VSTPluginMain");
    if (!entry)
        entry = System::GetBundleFunction(bundle, "main");
    return reinterpret_cast<VSTPluginMainProc>(entry);
}

Core::CCharString FileNameWithoutExtension(const char* path)
{
    Core::CCharString name;
    char* text = System::CFilePath(path).GetFileNameWithoutExtension();
    name = text;
    delete[] text;
    return name;
}

// A text the plug-in writes into a zeroed 256-byte buffer, terminated and
// made valid UTF-8.
Core::CCharString PluginText(AEffect* plugin, int32_t opcode)
{
    char buffer[256];
    DispatchForText(plugin, opcode, 0, 0, buffer);
    Core::CCharString text = buffer;
    SanitizeUTF8(text);
    return text;
}

// An adapter for the plug-in the entry made, taking it and both bundle
// references; null, with the reason set, when it is refused.
CVSTPluginAdapter* AdoptPlugin(AEffect* plugin, CFBundleRef bundle, const char* path)
{
    const Core::CCharString defaultName = FileNameWithoutExtension(path);
    auto* adapter = new CVSTPluginAdapter(plugin, bundle, defaultName.GetString());
    if (!adapter->IsRefused())
        return adapter;
    if (!adapter->GetPlugin())
        PluginHost::SetPluginLoadFailure("The plug-in handed out an instance that is already in use.");
    else
        PluginHost::SetPluginLoadFailure(
            PluginHost::PluginChannelLimitReason(plugin->numInputs, plugin->numOutputs).c_str());
    delete adapter;
    return nullptr;
}

Core::CCharString ParamKey(int index)
{
    char key[16];
    std::snprintf(key, sizeof(key), "p%d", index);
    return Core::CCharString(key);
}

} // namespace

namespace {

// The gates of the living adapters, by plug-in. A plug-in's own resvd1 is not
// trusted for this: processors are also made for plug-ins no adapter owns.
std::mutex g_gatesLock;
std::unordered_map<AEffect*, std::recursive_mutex*> g_gates;

// False when another adapter's gate holds the plug-in: an entry may hand out
// an instance it made before, which that adapter still runs.
bool ClaimCallGate(AEffect* plugin, std::recursive_mutex* gate)
{
    if (!plugin)
        return true;
    const std::lock_guard<std::mutex> guard(g_gatesLock);
    return g_gates.try_emplace(plugin, gate).second;
}

void ReleaseCallGate(AEffect* plugin, std::recursive_mutex* gate)
{
    const std::lock_guard<std::mutex> guard(g_gatesLock);
    const auto found = g_gates.find(plugin);
    if (found != g_gates.end() && found->second == gate)
        g_gates.erase(found);
}

} // namespace

std::recursive_mutex* PluginCallGate(AEffect* plugin)
{
    if (!plugin)
        return nullptr;
    const std::lock_guard<std::mutex> guard(g_gatesLock);
    const auto found = g_gates.find(plugin);
    return found == g_gates.end() ? nullptr : found->second;
}

// CVSTPreset

void CVSTPreset::Setup(int index, AEffect* plugin)
{
    m_index = index;
    m_plugin = plugin;
}

const char* CVSTPreset::GetName() const
{
    char buffer[96];
    buffer[0] = 0;
    // Whatever the plug-in leaves past its text stays in the buffer; the
    // last byte ends it.
    std::memset(buffer, 0, sizeof(buffer));
    // The kept name is written under the gate too: two threads may ask.
    const auto guard = HoldPluginCallGate(m_plugin);
    DispatchWithBuffer(m_plugin, effGetProgramNameIndexed, m_index, 0, buffer);
    m_name = buffer;
    SanitizeUTF8(m_name);
    return m_name.GetString();
}

bool CVSTPreset::Load()
{
    if (!m_plugin || m_index >= m_plugin->numPrograms)
        return false;
    Dispatch(m_plugin, effSetProgram, 0, m_index);
    return true;
}

// CVSTPluginAdapter

CVSTPluginAdapter::CVSTPluginAdapter(AEffect* plugin, CFBundleRef bundle, const char* defaultName)
    : m_productInfo(nullptr, nullptr, nullptr, nullptr, nullptr, kCategoryUndefined)
{
    m_bundle = bundle;
    // An instance another adapter runs is not touched: it stays that
    // adapter's, and this one is refused without a plug-in.
    if (!ClaimCallGate(plugin, &m_callLock))
        return;
    m_plugin = plugin;
    if (m_plugin)
    {
        m_plugin->resvd1 = reinterpret_cast<intptr_t>(this);
        m_plugin->resvd2 = 0;
    }
    Dispatch(m_plugin, effOpen);
    // Open, the plug-in tells its pin counts (set-ups check them again).
    if (m_plugin && !PluginHost::FitsPluginChannelLimit(m_plugin->numInputs, m_plugin->numOutputs))
        return;
    m_processor = std::make_unique<CVSTAudioProcessor>(m_plugin, &VSTHostCallback);
    m_presetFile = std::make_unique<CVSTPresetFile>(m_plugin, &m_callLock);
    m_loaded.store(true, std::memory_order_release);

    Core::CCharString name = PluginText(m_plugin, effGetEffectName);
    m_productInfo.SetName(name.GetString()[0] ? name.GetString() : (defaultName ? defaultName : ""));
    const Core::CCharString vendor = PluginText(m_plugin, effGetVendorString);
    m_productInfo.SetCopyright(vendor.GetString());
    m_productInfo.SetManufacturer(vendor.GetString());
    m_productInfo.SetDescription(PluginText(m_plugin, effGetProductString).GetString());

    const bool synth = m_plugin && (m_plugin->flags & effFlagsIsSynth);
    const int32_t category = ProductCategory(Dispatch(m_plugin, effGetPlugCategory));
    m_productInfo.SetKind(synth ? kCategoryInstrument : category);

    if (m_plugin && (m_plugin->flags & effFlagsHasEditor))
        m_editor = std::make_unique<CVSTEditorAdapter>(m_plugin);

    const int programs = m_plugin ? std::clamp(m_plugin->numPrograms, 0, kMaxPrograms) : 0;
    m_presets.SetSize(programs);
    for (int i = 0; i < programs; ++i)
        m_presets.GetVector()[i].Setup(i, m_plugin);
}

CVSTPluginAdapter::~CVSTPluginAdapter()
{
    // From here on the host callback finds no adapter.
    if (m_plugin)
        m_plugin->resvd1 = 0;
    m_editor.reset();
    // The last call, effClose, needs no gate: the adapter has no other user.
    ReleaseCallGate(m_plugin, &m_callLock);
    Dispatch(m_plugin, effClose);
    ReleaseBothReferences(m_bundle);
    m_bundle = nullptr;
    m_presetFile.reset();
    m_presets.SetSize(0, true);
    m_processor.reset();
}

bool CVSTPluginAdapter::Serialize(Serialization::IWriteDataStream& stream) const
{
    // A modal box must not keep the plug-in from other threads: it is shown
    // once the call lock is released.
    std::string refusal;
    const bool ok = SerializeLocked(stream, refusal);
    if (!refusal.empty())
        GUI::ShowErrorMessageBox(nullptr, refusal.c_str(), "Error Saving the Plug-In State");
    return ok;
}

bool CVSTPluginAdapter::SerializeLocked(Serialization::IWriteDataStream& stream, std::string& refusal) const
{
    const std::lock_guard<std::recursive_mutex> guard(m_callLock);
    bool ok = stream.WriteInt32("version", 2);
    ok = stream.WriteBool("bypassed", m_processor->IsBypassed()) && ok;
    ok = stream.WriteInt32("uniqueID", GetUniqueID()) && ok;
    if (m_plugin && (m_plugin->flags & effFlagsProgramChunks))
    {
        void* data = nullptr;
        const intptr_t size = Dispatch(m_plugin, effGetChunk, 0, 0, &data);
        // A negative size is the plug-in's failure and a size without bytes a
        // promise the state cannot keep: neither is stored, and the save
        // fails. So does a chunk past the bound, with a message, rather than
        // the host running out of memory.
        if (size > kMaxStateChunkBytes)
        {
            refusal = "The state of \"" + std::string(m_productInfo.GetName()) + "\" is " +
                      std::to_string(size >> 20) + " MiB; states above " + std::to_string(kMaxStateChunkBytes >> 20) +
                      " MiB are not saved, and the previous save is kept.";
            ok = false;
        }
        else if (size > 0 && data)
            ok = stream.WriteData("chunk", data, static_cast<size_t>(size)) && ok;
        else
            ok = stream.WriteData("chunk", nullptr, 0) && size == 0 && ok;
    }
    else
    {
        const CVSTHostParamsAdapter& params = m_processor->GetParamsAdapter();
        for (int i = 0; i < params.GetCount(); ++i)
            ok = stream.WriteDouble(ParamKey(i).GetString(), params.GetAdapter(i).GetValue()) && ok;
    }
    ok = stream.WriteInt32("programNumber", static_cast<int32_t>(Dispatch(m_plugin, effGetProgram))) && ok;
    ok = stream.WriteString("programName", PluginText(m_plugin, effGetProgramName).GetString()) && ok;
    return ok;
}

bool CVSTPluginAdapter::DeSerialize(const Serialization::IReadDataStream& stream)
{
    const std::lock_guard<std::recursive_mutex> guard(m_callLock);
    const bool partial = stream.IsPartialData();
    int32_t version = m_stateVersion;
    if (stream.ReadInt32("version", version))
        m_stateVersion = version;
    else if (!partial)
        m_stateVersion = 1;

    bool bypassed = m_processor->IsBypassed();
    const bool bypassRead = stream.ReadBool("bypassed", bypassed);
    if (bypassRead)
        m_processor->SetBypass(bypassed);

    int32_t uniqueID = 0;
    const bool idRead = stream.ReadInt32("uniqueID", uniqueID);
    if (idRead && uniqueID != GetUniqueID())
        return false;
    bool ok = bypassRead && idRead;

    const bool chunks = m_plugin && (m_plugin->flags & effFlagsProgramChunks);
    if (chunks)
    {
        void* data = nullptr;
        int32_t size = 0;
        const bool chunkRead = stream.ReadData("chunk", data, size);
        if (chunkRead && size > 0 && data)
            Dispatch(m_plugin, effSetChunk, m_stateVersion < 2 ? 1 : 0, size, data);
        delete[] static_cast<char*>(data);
        ok = ok && chunkRead;
    }

    if (m_stateVersion >= 2)
    {
        // A saved state may come from another version of the plug-in, or from
        // anywhere: a program it does not have is not asked for.
        int32_t program = 0;
        if (stream.ReadInt32("programNumber", program) && m_plugin && program >= 0 && program < m_plugin->numPrograms)
            Dispatch(m_plugin, effSetProgram, 0, program);
        char* name = nullptr;
        if (stream.ReadString("programName", name) && name)
            Dispatch(m_plugin, effSetProgramName, 0, 0, SanitizedProgramName(name).data());
        delete[] name;
    }

    if (!chunks)
    {
        CVSTHostParamsAdapter& params = m_processor->GetParamsAdapter();
        for (int i = 0; i < params.GetCount(); ++i)
        {
            double value = 0.0;
            if (stream.ReadDouble(ParamKey(i).GetString(), value))
                params.GetAdapter(i).SetValue(value);
            else if (!partial)
                params.GetAdapter(i).SetValue(params.GetAdapter(i).GetInfo().GetDefault());
        }
    }
    return ok || partial;
}

// CVSTShellIterator

CVSTPluginAdapter::CVSTShellIterator::CVSTShellIterator(const char* path) : m_path(path) {}

CVSTPluginAdapter::CVSTShellIterator::~CVSTShellIterator()
{
    CVSTShellIterator::SetEnd();
}

void CVSTPluginAdapter::CVSTShellIterator::SetEnd()
{
    if (m_shellPlugin)
    {
        Dispatch(m_shellPlugin, effClose);
        m_shellPlugin = nullptr;
    }
    ReleaseBothReferences(m_bundle);
    m_bundle = nullptr;
    currentID = -1;
    currentAdapter.reset();
}

void CVSTPluginAdapter::CVSTShellIterator::First()
{
    // A shell's listing cannot be rewound, and an instance is opened once:
    // starting again takes a new instance.
    if (m_shellPlugin)
    {
        Dispatch(m_shellPlugin, effClose);
        m_shellPlugin = nullptr;
    }
    currentAdapter.reset();
    if (!m_bundle)
        m_bundle = PluginHost::LoadPluginBundle(m_path.GetString());
    const VSTPluginMainProc entry = m_bundle ? FindEntry(m_bundle) : nullptr;
    if (!m_shellPlugin && entry)
        m_shellPlugin = CallVSTPluginEntry(entry, 0);
    // An instance an adapter runs is neither listed nor closed here.
    if (m_shellPlugin && PluginCallGate(m_shellPlugin))
        m_shellPlugin = nullptr;
    if (!m_shellPlugin)
    {
        // Nothing to list: nothing stays loaded.
        SetEnd();
        return;
    }
    m_shellPlugin->resvd1 = 0;
    m_shellPlugin->resvd2 = 0;
    m_isShell = Dispatch(m_shellPlugin, effGetPlugCategory) == kPlugCategShell;
    m_listed.clear();
    if (m_isShell)
    {
        Next();
        return;
    }
    // An ordinary plug-in is opened once, listed and kept for the load: its
    // entry may take long, and runs once per load.
    CVSTPluginAdapter* adapter = AdoptPlugin(m_shellPlugin, m_bundle, m_path.GetString());
    m_shellPlugin = nullptr;
    m_bundle = nullptr;
    if (!adapter)
    {
        SetEnd();
        return;
    }
    currentAdapter = std::make_shared<std::unique_ptr<CVSTPluginAdapter>>(adapter);
    currentName = adapter->GetProductInfo().GetName();
    currentID = 0;
}

void CVSTPluginAdapter::CVSTShellIterator::Next()
{
    currentAdapter.reset();
    if (!m_isShell || !m_shellPlugin)
    {
        currentID = -1;
        return;
    }
    char buffer[128];
    const intptr_t id = DispatchForText(m_shellPlugin, effShellGetNextPlugin, 0, 0, buffer);
    currentID = static_cast<int32_t>(id);
    if (currentID == 0)
    {
        currentID = -1;
        return;
    }
    // A listing that repeats itself or never ends would hold the load.
    const bool full = m_listed.size() >= static_cast<size_t>(PluginHost::kMaxShellPlugins);
    if (full || !m_listed.insert(currentID).second)
    {
        const std::string text =
            "The plug-in shell \"" + std::string(FileNameWithoutExtension(m_path.GetString()).GetString()) +
            (full ? "\" lists more than " + std::to_string(PluginHost::kMaxShellPlugins) + " plug-ins"
                  : "\" lists the plug-in " + std::to_string(currentID) + " twice") +
            "; only the plug-ins listed before are offered.";
        GUI::ShowWarningMessageBox(nullptr, text.c_str(), "Plug-In Shell");
        SetEnd();
        return;
    }
    currentName = buffer;
    SanitizeUTF8(currentName);
}

// Creation

CVSTPluginAdapter* CreateVSTPluginAdapter(const char* path, int32_t shellPluginID)
{
    CFBundleRef bundle = PluginHost::LoadPluginBundle(path);
    if (!bundle)
        return nullptr;
    const VSTPluginMainProc entry = FindEntry(bundle);
    AEffect* plugin = entry ? CallVSTPluginEntry(entry, shellPluginID) : nullptr;
    if (!plugin)
    {
        ReleaseBothReferences(bundle);
        return nullptr;
    }
    return AdoptPlugin(plugin, bundle, path);
}

bool CheckVSTPluginID(const char* path, int32_t id)
{
    std::unique_ptr<CVSTPluginAdapter> adapter(CreateVSTPluginAdapter(path, id));
    return adapter && adapter->GetUniqueID() == id;
}

} // namespace Orrin::Audio::VSTHost
