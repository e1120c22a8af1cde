#include "product/player/player_definition.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "audio/plugin/plugin_skin_gui_creator.h"
#include "core/system/message_box.h"
#include "core/text/value_to_string.h"
#include "product/player/korvane_dummy_action.h"
#include "product/player/korvane_player.h"
#include "product/filter/script_limits.h"
#include "product/player/player_package.h"

namespace PluginsFilters {

namespace {

// The global project lies in the binary's own storage rather than on the
// heap: the package key digests the module file that holds it, and that
// must be the plug-in binary.
alignas(CKvxPlayerProject) unsigned char g_projectStorage[sizeof(CKvxPlayerProject)];
CKvxPlayerProject* g_project = nullptr;
bool g_packageLoaded = false;
bool g_defaultSkinExists = false;
// Which package file could not be read and why; empty when the files read
// but their content was bad.
Orrin::Core::CCharString g_packageFailure;

void DestroyPlayerProject()
{
    if (g_project)
        g_project->~CKvxPlayerProject();
    g_project = nullptr;
}

const char* const kDummyActionTypes[] = {"DisplayKorvaneMenu", "ExportKorvanePlugin", "GenerateKorvaneGUID"};

void SetCount(Orrin::AppEngine::ICustomAppModel& model, const char* name, int count)
{
    Orrin::Core::CCharString text;
    Orrin::Core::ValueToString(count, text);
    model.SetVariable(name, text.GetString());
}

// Runs when the binary is loaded.
[[maybe_unused]] const bool g_initialised = (InitPlayerPackage(), true);

} // namespace

void InitPlayerPackage()
{
    InitPlayerPackage(nullptr);
}

void InitPlayerPackage(const char* modulePath)
{
    const bool ownModule = !modulePath || !*modulePath;
    SetPackageModulePath(ownModule ? nullptr : modulePath);

    DestroyPlayerProject();
    g_project = new (g_projectStorage) CKvxPlayerProject();
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(DestroyPlayerProject); });

    g_packageFailure.Clear();
    g_packageLoaded = ownModule ? LoadPlayerPackage(*g_project, &g_packageFailure)
                                : LoadPlayerPackage(*g_project, modulePath, &g_packageFailure);
    g_defaultSkinExists = HasDefaultSkin();
}

bool CheckPlayerPackage()
{
    if (!g_packageLoaded)
    {
        Orrin::GUI::ShowInformationMessageBox(nullptr, "Failed to load plug-in: detected corrupted plug-in data.",
                                              "Load Plugin Error");
        // The box cannot tell a broken download from a file the user may not
        // read; the file and the system's reason can.
        if (!g_packageFailure.IsEmpty())
            std::fprintf(stderr, "Load Plugin Error: %s\n", g_packageFailure.GetString());
    }
    return g_packageLoaded;
}

const CKvxPlayerProject& GetPlayerProject()
{
    return *g_project;
}

Orrin::Audio::DSP::IFilter* CreatePluginFilter()
{
    return new CKorvanePlayer(*g_project);
}

Orrin::Audio::Plugin::ICustomPluginGUI* CreatePluginGUI()
{
    return g_defaultSkinExists ? CreatePlayerSkinGUI(*g_project) : nullptr;
}

const Orrin::Audio::DSP::IConstFilterProductInfo* GetPluginProductInfo()
{
    return &g_project->metadata.productInfo;
}

const Orrin::Audio::Plugin::IPackageInfo* GetPluginPackageInfo()
{
    return &g_project->metadata.packageInfo;
}

double GetDefaultOutputDataRate()
{
    return g_project->config.defaultOutputDataRate;
}

void GetPluginOptions(Orrin::Audio::Plugin::CAudioPluginOptions& options)
{
    options.presetsSavingEnabled = true;
    options.undoHistorySize = 128;
    options.skinOptionsEnabled = false;
    // Decided when the instance is built.
    options.factoryPresetsSubfolderMode = 2;
    options.cpuMeterEnabled = true;
    options.guiFlag1 = true;
    options.guiFlag2 = true;
    options.guiFlag3 = true;
    options.guiFlag4 = false;
    options.guiFlag5 = false;
    options.customPropertiesOnMainThread = false;
    options.midiPresetRequestsOnMainThread = false;
    options.selectableIOConfiguration = false;
    options.extra = nullptr;
}

bool HasExtraMonoConfiguration()
{
    return false;
}

Orrin::Audio::Plugin::ICustomPluginGUI* CreatePlayerSkinGUI(const CKvxPlayerProject& project)
{
    const Orrin::Audio::Plugin::PluginSkinGUICreator create = Orrin::Audio::Plugin::GetPluginSkinGUICreator();
    if (!create)
        return nullptr;
    Orrin::Audio::Plugin::ICustomPluginGUI* gui = create();
    if (auto* model = dynamic_cast<Orrin::AppEngine::ICustomAppModel*>(gui))
        SetUpPlayerSkinModel(*model, project);
    return gui;
}

void SetUpPlayerSkinModel(Orrin::AppEngine::ICustomAppModel& model, const CKvxPlayerProject& project)
{
    for (const char* type : kDummyActionTypes)
        model.AddCustomActionFactory(type, new CKorvaneDummyActionFactory(), true);
    model.SetVariable("SCRIPT_EDIT_MODE", "false");

    // The slot counts are the limits a player sizes its lists from. No player
    // is built for them: one that uses the script's own parameters would load
    // the script, and a script that hangs would hold the editor's opening.
    const ScriptLimits& limits = GetProcessScriptLimits(project.metadata.packageInfo.GetManufacturer(),
                                                        project.metadata.packageInfo.GetName());
    SetCount(model, "SCRIPT_PARAMS_COUNT", limits.maxInputParamsCount);
    SetCount(model, "SCRIPT_OUT_PARAMS_COUNT", limits.maxOutputParamsCount);
    SetCount(model, "SCRIPT_STRINGS_COUNT", limits.maxInputStringsCount);
    SetCount(model, "SCRIPT_OUT_STRINGS_COUNT", limits.maxOutputStringsCount);
    std::string dataPath = GetDefaultScriptPath().GetString();
    const size_t dot = dataPath.rfind('.');
    if (dot != std::string::npos)
        dataPath.erase(dot);
    dataPath += "-data";
    model.SetVariable("SCRIPT_DATA_PATH", dataPath.c_str());
}

} // namespace PluginsFilters
