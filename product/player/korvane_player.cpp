#include "product/player/korvane_player.h"

#include <cstring>

#include "product/player/player_package.h"

namespace PluginsFilters {

namespace DSP = Orrin::Audio::DSP;

namespace {

int32_t MainInputs(const CKvxPlayerProject& project)
{
    return project.config.audioConfig.GetInputs().GetCount();
}

int32_t MainOutputs(const CKvxPlayerProject& project)
{
    return project.config.audioConfig.GetOutputs().GetCount();
}

} // namespace

CKorvaneFilter::Settings CKorvanePlayer::MakeSettings(const CKvxPlayerProject& project)
{
    Settings settings;
    settings.scriptsFolder = GetPackageScriptsFolder();
    settings.defaultScriptName = GetDefaultScriptFileName();
    settings.manufacturer.Set(project.metadata.packageInfo.GetManufacturer());
    settings.productName.Set(project.metadata.packageInfo.GetName());
    settings.useCustomParameters = project.config.useCustomParameters;
    settings.hideUnusedParameters = project.config.hideUnusedParameters;
    settings.enableMeters = project.config.enableMeters;
    static_assert(sizeof(settings.cipherKeyText) == sizeof(project.config.cipherKey) + 1);
    std::memcpy(settings.cipherKeyText, project.config.cipherKey, sizeof(project.config.cipherKey));
    settings.cipherKeyText[sizeof(project.config.cipherKey)] = '\0';
    // The filter copies the configuration before this record goes.
    settings.processInfo = &project.config.audioConfig;
    return settings;
}

CKorvanePlayer::CKorvanePlayer(const CKvxPlayerProject& project)
    : CKorvaneFilter(MakeSettings(project), MainInputs(project), MainOutputs(project)),
      m_project(project)
{
    m_defaultScriptPath = PluginsFilters::GetDefaultScriptPath();
}

CKorvanePlayer::CKorvanePlayer(const CKorvanePlayer& other)
    : CKorvaneFilter(other),
      m_defaultScriptPath(other.m_defaultScriptPath),
      m_project(other.CopyProject())
{
}

CKorvanePlayer::~CKorvanePlayer()
{
    // A load may still be running this class's LoadScriptFile; then the
    // script goes on the thread that ran it, before the project it was
    // checked against. A build in progress is left to its own thread.
    StopLoadInProgress();
    StopBlocksInProgress();
    m_scriptInvoker.Invoke(&m_deleteScriptCommand, false);
}

CKvxPlayerProject CKorvanePlayer::CopyProject() const
{
    std::lock_guard<std::mutex> guard(m_projectLock);
    return m_project;
}

DSP::IFilter* CKorvanePlayer::Clone() const
{
    return new CKorvanePlayer(*this);
}

const DSP::IConstFilterProductInfo& CKorvanePlayer::GetProductInfo() const
{
    static const DSP::CFilterProductInfo info("Quenlo Audio", "Quenlo's Korvane Player", "1.0",
                                              "Copyright Quenlo Audio. All rights reserved.",
                                              "Scripting DSP Filter Player", DSP::kUndefinedCategory, "");
    return info;
}

const char* CKorvanePlayer::GetScriptPath(const DSP::IConstFilterProperties&)
{
    return m_defaultScriptPath.GetString();
}

void CKorvanePlayer::LoadScriptFile()
{
    bool packageOK;
    Orrin::Core::CCharString failure;
    {
        std::lock_guard<std::mutex> guard(m_projectLock);
        packageOK = LoadPlayerPackage(m_project, &failure);
    }
    if (packageOK)
    {
        CKorvaneFilter::LoadScriptFile();
        return;
    }
    // Nothing of a script loaded before may run on: the filter now works as
    // one without a script.
    DeleteScriptImpl();
    m_scriptOK = false;
    m_scriptLog.Reset();
    if (!failure.IsEmpty())
    {
        Orrin::Core::CCharString line("Error: ");
        line.Append(failure);
        m_scriptLog.LogMessage(Orrin::Core::IMessageLog::kError, line.GetString(), 0);
    }
    // Last: the status line the user reads.
    m_scriptLog.LogMessage(Orrin::Core::IMessageLog::kError, "Error: failed to initialize script - plug-in is corrupted",
                           0);
    m_loading.store(false, std::memory_order_release);
}

} // namespace PluginsFilters
