/*
 * Loads a DSP script for a filter, swaps it when properties ask for another, and keeps a script
 * that does not return from holding up the host. ApplyProperties decides on a load and posts it to
 * the script thread, which removes the old script and has the new one built on a detached thread.
 * The load's time limit starts when the build ends; past it, the waiting side asks the script to
 * abort. m_abortableMutex guards what can be aborted or abandoned from another thread. The
 * constructors also build the parameter and string descriptions, whose index layout the loads rely
 * on.
 */
#include "product/filter/korvane_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "audio/dsp/filter_properties.h"
#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/system/standard_folders.h"
#include "core/text/string_functions.h"
#include "datamodel/objects/common_properties.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/objects/mt_shared_metadata.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/param_value_to_text.h"
#include "datamodel/values/string_info.h"
#include "product/filter/native_impl.h"
#include "product/filter/product_documents_path.h"
#include "product/filter/script_limits.h"
#include "product/filter/script_log_file.h"
#include "product/player/player_package.h"
#include "script/build_threads.h"

namespace PluginsFilters {

using Orrin::Core::CCharString;
using Orrin::DataModel::Objects::CEnumToText;
using Orrin::DataModel::Objects::CMTSharedMetadata;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::CParamValueToText;
using Orrin::DataModel::Objects::CStringInfo;
using Orrin::System::CFilePath;
namespace BuildThreads = Orrin::AngelScriptEngine::BuildThreads;
namespace DSP = Orrin::Audio::DSP;

namespace {

// These numbers go to CParamInfo as its type, so their values matter and not just their order.
enum EParamType : unsigned
{
    kBooleanType = 0,
    kIntegerType = 1,
    kContinuousType = 2,
    kBooleanLikeType = 3
};

// Both placeholders include the slash because the folders that replace them end with one: with the
// factory folder "/opt/fx/", "%FACTORY_SCRIPTS_PATH%/gate.cxx" becomes "/opt/fx/gate.cxx".
constexpr const char* kFactoryPlaceholder = "%FACTORY_SCRIPTS_PATH%/";
constexpr const char* kUserPlaceholder = "%USER_SCRIPTS_PATH%/";
constexpr double kRangeLimit = 99999999.0;
// Room kept in output string values so that the audio path rarely grows them.
constexpr int kOutputStringRoom = 256;
// Room reserved in the path members at construction. Load requests may come from the render
// thread, and setting a path that fits then needs no allocation.
constexpr int kPathRoom = 1024;

// The format has to hold exactly one integer conversion. A result of 64 characters or more is cut
// off by snprintf, not written past the buffer.
std::string Formatted(const char* format, int index)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, index);
    return text;
}

// The stand-by description of a script parameter: 0 to 100 percent, default 0. It serves as long
// as no script declaration replaces it in ApplyScriptDescriptions.
CParamInfo PercentInfo(const std::string& name)
{
    return CParamInfo(kContinuousType, name.c_str(), "%", "", new CParamValueToText("%.1f", false, "{value}"), 0.0,
                      100.0, 0.0);
}

CParamInfo StatusInfo(unsigned type, const std::string& name, double min, double max, double defaultValue,
                      Orrin::DataModel::Objects::IParamValueToText* valueToText, const char* unit = "")
{
    return CParamInfo(type, name.c_str(), unit, "", valueToText, min, max, defaultValue);
}

CParamValueToText* Format(const char* format)
{
    return new CParamValueToText(format, false, "{value}");
}

// A folder path normalized and ending with '/'; empty stays empty.
CCharString AsFolder(const char* path)
{
    CFilePath folder(path);
    // An empty path is returned before the separator is added, as it could otherwise turn into "/"
    // and name the root folder.
    if (folder.IsEmpty())
        return CCharString();
    folder.Normalize();
    folder.EnsureTrailingSeparator();
    return CCharString(folder.GetString());
}

bool IsNativeExtension(const char* extension)
{
    // Exact comparison: ".X64" is script source.
    return std::strcmp(extension, ".bin") == 0 || std::strcmp(extension, ".x86") == 0 ||
           std::strcmp(extension, ".x64") == 0;
}

// A null text gives an empty string, so callers can use the result without a test of their own.
CCharString TakeText(char* text)
{
    return text ? CCharString(text, true) : CCharString();
}

// The test for a finite value is needed because floor of infinity equals infinity. So 3.0 is
// whole, while 2.5, infinity and NaN are not.
bool IsWhole(double value)
{
    return std::isfinite(value) && std::floor(value) == value;
}

} // namespace

int CKorvaneFilter::GetRunningBuildsCount()
{
    return BuildThreads::GetRunningCount();
}

// One build of a script, shared by the script thread that waits for it and the detached thread
// that runs it; the last of them to let go destroys it. Its central rule is decided under m_mutex:
// either the build passes its gate first and can no longer be abandoned, or it is abandoned first
// and must not touch the filter again.
class CKorvaneFilter::CScriptBuild final : public IDSPScriptImpl::IBuildGate, public Orrin::Core::IMessageLog
{
public:
    CScriptBuild(CKorvaneFilter& filter, IDSPScriptImpl* impl) : m_filter(filter), m_impl(impl)
    {
        // The gate has to be set before Init, which asks it. The implementation keeps a pointer to
        // this object, so the build has to live as long as the implementation can use it.
        m_impl->SetBuildGate(this);
    }
    // An implementation never taken goes with the build, on the thread that
    // drops the build last.
    ~CScriptBuild() { delete m_impl; }
    CScriptBuild(const CScriptBuild&) = delete;
    CScriptBuild& operator=(const CScriptBuild&) = delete;

    // Build thread: whether it had its turn to build (see build_threads.h).
    bool Run(const std::string& path)
    {
        // The wait watches m_abandoned, so a build that nobody wants any more can give up its
        // place. Without a turn Init is not called and the result is false.
        const bool turn = BuildThreads::WaitForTurn(m_abandoned);
        m_building.store(turn);
        const bool result = turn && m_impl->Init(path.c_str(), this);
        // The result and m_ended change under one lock and before the wake-up, so a thread that
        // returns from WaitForEnd finds the result in place.
        std::lock_guard lock(m_mutex);
        m_result = result;
        m_ended = true;
        m_changed.notify_all();
        return turn;
    }

    // Build thread, once Run returned: no abandon comes later.
    bool WasAbandoned() const { return m_abandoned.load(); }
    // Any thread: it had its turn and has not ended.
    bool IsBuilding()
    {
        std::lock_guard lock(m_mutex);
        return m_building.load() && !m_ended;
    }

    // Build thread, inside Init. Once past here the filter waits for the
    // build as for any load, so it may be touched.
    bool OnBuilt() override
    {
        {
            // This and the test in Abandon exclude each other through the lock. If the abandon
            // came first, Init is told to stop; if this comes first, Abandon returns false and its
            // caller has to wait for the load.
            std::lock_guard lock(m_mutex);
            if (m_abandoned)
                return false;
            m_built = true;
        }
        // Called with the lock released, so that threads asking IsBuilding or Abandon are not held
        // up while the filter logs and signals.
        m_filter.OnScriptBuilt();
        return true;
    }

    // The implementation's log: the filter's, until the build is abandoned.
    void LogMessage(int type, const char* text, unsigned level) override
    {
        // The lock is held for the whole call. Abandon takes the same lock to cut the log off, so
        // it cannot return while a message is still being written to the filter's log.
        std::lock_guard lock(m_logMutex);
        if (m_log)
            m_log->LogMessage(type, text, level);
    }

    // Script thread: false when the build was abandoned before Init ended.
    bool WaitForEnd()
    {
        // The condition is tested under the lock before sleeping, so an end or abandon that came
        // before this call is not missed. An abandoned build counts as such even if it has ended
        // since.
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ended || m_abandoned; });
        return !m_abandoned;
    }

    // Script thread, once Init ended: the implementation and Init's result.
    IDSPScriptImpl* Take(bool& result)
    {
        // Ownership passes to the caller. With m_impl null, the destructor has nothing left to
        // delete.
        std::lock_guard lock(m_mutex);
        result = m_result;
        IDSPScriptImpl* impl = m_impl;
        m_impl = nullptr;
        return impl;
    }

    // Any thread: a build still going is left to end on its own; true when
    // it was.
    bool Abandon()
    {
        {
            // The answer for a build already built or ended is m_abandoned: false when it finished
            // in the normal way, true when an earlier call had abandoned it. Repeating the call is
            // therefore harmless.
            std::lock_guard lock(m_mutex);
            if (m_built || m_ended || m_abandoned)
                return m_abandoned;
            m_abandoned = true;
            // Wakes WaitForEnd, so the script thread returns at once although the build is still
            // running.
            m_changed.notify_all();
        }
        BuildThreads::Abandoned();
        // Once this lock has been held, no message is on its way to the filter's log. The filter
        // may then be destroyed while the build goes on.
        std::lock_guard lock(m_logMutex);
        m_log = nullptr;
        return true;
    }

private:
    // May dangle after an abandon. The build thread uses it only in OnBuilt, after the gate has
    // shown that the filter still waits.
    CKorvaneFilter& m_filter;
    // Owned until Take hands it over; deleted by the destructor if that never happens.
    IDSPScriptImpl* m_impl;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_built = false;
    bool m_ended = false;
    // Written under m_mutex; atomic for the wait for a turn, which holds
    // another lock.
    std::atomic<bool> m_abandoned{false};
    // Set once the turn is known, so a build still queued does not count as building.
    std::atomic<bool> m_building{false};
    bool m_result = false;
    // Apart from m_mutex, so that logging in a long Init does not block those who ask for the
    // state of the build.
    std::mutex m_logMutex;
    // Initialized from m_filter, which therefore has to be declared earlier in the class.
    Orrin::Core::IMessageLog* m_log = &m_filter.m_scriptLog;
};

bool CKorvaneFilter::IsBuilding()
{
    // The script thread resets m_runningBuild under this lock. Without it the pointer could go
    // away between the test and the call.
    std::lock_guard lock(m_abortableMutex);
    return m_runningBuild && m_runningBuild->IsBuilding();
}

CKorvaneFilter::Settings::Settings() : defaultScriptName("default.cxx")
{
    std::memset(cipherKeyText, 0, sizeof(cipherKeyText));
}

// The fields are listed by hand because of the key array. A field added to the struct has to be
// added here and in the assignment operator as well.
CKorvaneFilter::Settings::Settings(const Settings& other)
    : scriptsFolder(other.scriptsFolder),
      defaultScriptName(other.defaultScriptName),
      manufacturer(other.manufacturer),
      productName(other.productName),
      useCustomParameters(other.useCustomParameters),
      hideUnusedParameters(other.hideUnusedParameters),
      enableMeters(other.enableMeters),
      processInfo(other.processInfo)
{
    std::memcpy(cipherKeyText, other.cipherKeyText, sizeof(cipherKeyText));
}

CKorvaneFilter::Settings& CKorvaneFilter::Settings::operator=(const Settings& other)
{
    // Self-assignment is skipped, as memcpy must not be given overlapping buffers.
    if (this != &other)
    {
        scriptsFolder = other.scriptsFolder;
        defaultScriptName = other.defaultScriptName;
        manufacturer = other.manufacturer;
        productName = other.productName;
        useCustomParameters = other.useCustomParameters;
        hideUnusedParameters = other.hideUnusedParameters;
        enableMeters = other.enableMeters;
        std::memcpy(cipherKeyText, other.cipherKeyText, sizeof(cipherKeyText));
        processInfo = other.processInfo;
    }
    return *this;
}

// The host block gets its sizes from the limits for this manufacturer and product, and the
// descriptions follow those sizes. The order of the body matters: folders first, then the user
// library that is copied between them, then the script if it decides the descriptions, then the
// descriptions and the rest that depends on their counts. Negative meter counts are taken as 0.
CKorvaneFilter::CKorvaneFilter(const Settings& settings, int32_t meteredInputChannels, int32_t meteredOutputChannels)
    : m_scriptInvoker(1.0f),
      m_reloadCommand(&CKorvaneFilter::RunLoad, this),
      m_flushLogCommand(&CKorvaneFilter::FlushLog, this),
      m_deleteScriptCommand(&CKorvaneFilter::DeleteScriptImpl, this),
      m_hostData(GetProcessScriptLimits(settings.manufacturer, settings.productName).maxInputParamsCount,
                 GetProcessScriptLimits(settings.manufacturer, settings.productName).maxOutputParamsCount,
                 GetProcessScriptLimits(settings.manufacturer, settings.productName).maxInputStringsCount,
                 GetProcessScriptLimits(settings.manufacturer, settings.productName).maxOutputStringsCount),
      m_meteredInputChannels(std::max(meteredInputChannels, 0)),
      m_meteredOutputChannels(std::max(meteredOutputChannels, 0)),
      m_manufacturer(settings.manufacturer),
      m_productName(settings.productName),
      m_metersAllowed(settings.enableMeters)
{
    std::memcpy(m_cipherKeyText, settings.cipherKeyText, sizeof(m_cipherKeyText));
    // The last byte is forced to zero, so the text ends within the array whatever the settings
    // held.
    m_cipherKeyText[CASImpl::kKeyTextLength] = '\0';
    // A copy of its own, deleted by the destructor; the caller's object need not outlive the
    // settings.
    if (settings.processInfo)
        m_ownProcessInfo = new DSP::CProcessInfo(*settings.processInfo);
    m_hostData.customParameters = settings.useCustomParameters;

    m_factoryScriptsFolder = AsFolder(settings.scriptsFolder.IsEmpty() ? GetPackageScriptsFolder().GetString()
                                                                       : settings.scriptsFolder.GetString());
    // The user scripts are shared by every product: always the default names.
    CFilePath userScripts(GetProductDocumentsPath(nullptr, nullptr, false).GetString());
    // An empty documents path has to stay empty. With "Scripts" added it would become a relative
    // folder.
    if (!userScripts.IsEmpty())
        userScripts.AppendComponent("Scripts");
    m_userScriptsFolder = AsFolder(userScripts.GetString());

    InstallUserLibrary(settings);

    // Has to come before the load and BuildInfos, which both work from this count. With 0, the
    // script's parameters start at index 0, with no "Reload" or "Enable Meters" ahead of them.
    if (settings.useCustomParameters && settings.hideUnusedParameters)
        m_hostData.reservedParametersCount = 0;

    if (settings.useCustomParameters)
    {
        // The script's declarations decide the infos, so it is loaded first,
        // under a provisional set-up.
        CFilePath path(m_factoryScriptsFolder.GetString());
        path.AppendComponent(settings.defaultScriptName.GetString());
        DSP::FilterSetupData setup;
        setup.applyDefaults = false;
        setup.maximumBlockSize = 64;
        setup.maximumVariations = 2;
        setup.ioConfigurationIndex = -1;
        setup.inputChannels = -1;
        setup.outputChannels = -1;
        setup.offline = false;
        Setup(setup, 44100.0);
        // Waits for the load to end, because the code below reads the names and ranges that the
        // script has written into the host block.
        RequestLoad(path.GetString(), true);
    }

    BuildInfos(settings);
    // Replaces the general descriptions with what the script declared. BuildInfos has to run
    // first, as it creates the entries and sets the output string index used there.
    if (settings.useCustomParameters)
        ApplyScriptDescriptions();
    CompleteConstruction();
}

// Copies descriptions, values and paths, but no running objects: the three commands are bound to
// this filter, and the host block is made anew from the limits and then given the two settings
// that shape the parameter list. The requested path starts out empty, which is what makes the
// first ApplyProperties load a script.
CKorvaneFilter::CKorvaneFilter(const CKorvaneFilter& other)
    : IFilter(),
      CKorvaneFilterScriptTypes(other),
      CBaseCoreDSPFilter(other),
      m_inputLevelIndex(other.m_inputLevelIndex),
      m_inputHoldIndex(other.m_inputHoldIndex),
      m_scriptInvoker(1.0f),
      m_reloadCommand(&CKorvaneFilter::RunLoad, this),
      m_flushLogCommand(&CKorvaneFilter::FlushLog, this),
      m_deleteScriptCommand(&CKorvaneFilter::DeleteScriptImpl, this),
      m_hostData(GetProcessScriptLimits(other.m_manufacturer, other.m_productName).maxInputParamsCount,
                 GetProcessScriptLimits(other.m_manufacturer, other.m_productName).maxOutputParamsCount,
                 GetProcessScriptLimits(other.m_manufacturer, other.m_productName).maxInputStringsCount,
                 GetProcessScriptLimits(other.m_manufacturer, other.m_productName).maxOutputStringsCount),
      m_meteredInputChannels(other.m_meteredInputChannels),
      m_meteredOutputChannels(other.m_meteredOutputChannels),
      m_outputLevelIndex(other.m_outputLevelIndex),
      m_outputHoldIndex(other.m_outputHoldIndex),
      m_inStringsCountIndex(other.m_inStringsCountIndex),
      m_outStringsCountIndex(other.m_outStringsCountIndex),
      m_sourceTypeIndex(other.m_sourceTypeIndex),
      m_statusOutputsCount(other.m_statusOutputsCount),
      m_firstOutputStringIndex(other.m_firstOutputStringIndex),
      m_metersEnabled(other.m_metersEnabled),
      m_hostParamValues(other.m_hostParamValues),
      m_reloadButtonState(other.m_reloadButtonState),
      m_scriptInfoChanged(other.m_scriptInfoChanged),
      m_outputInfosChanged(other.m_outputInfosChanged),
      m_factoryScriptsFolder(other.m_factoryScriptsFolder),
      m_userScriptsFolder(other.m_userScriptsFolder),
      m_loadedScriptPath(other.m_loadedScriptPath),
      m_documentationFile(other.m_documentationFile),
      m_guiFile(other.m_guiFile),
      m_outputCurvesDirty(other.m_outputCurvesDirty),
      m_outputStringsDirty(other.m_outputStringsDirty),
      m_outputParamsValues(other.m_outputParamsValues),
      m_statusValues(other.m_statusValues),
      m_outputStringsValues(other.m_outputStringsValues),
      m_manufacturer(other.m_manufacturer),
      m_productName(other.m_productName),
      m_metersAllowed(other.m_metersAllowed)
{
    // The copy has no script: it does not inherit the other's load in
    // progress, nor its running state, until its first ApplyProperties loads
    // the script its own properties name.
    std::memcpy(m_cipherKeyText, other.m_cipherKeyText, sizeof(m_cipherKeyText));
    // Each filter deletes its own process info, so sharing the pointer would free it twice.
    if (other.m_ownProcessInfo)
        m_ownProcessInfo = new DSP::CProcessInfo(*other.m_ownProcessInfo);
    m_hostData.customParameters = other.m_hostData.customParameters;
    m_hostData.reservedParametersCount = other.m_hostData.reservedParametersCount;
    // Gives the copy its own log file and its own metadata values, taken from the copied
    // descriptions.
    CompleteConstruction();
    // The copy runs under the other's set-up until it gets its own.
    if (other.m_hasSetup)
        OnSetup(other.m_setup, true);
}

// The order is what counts: blocks end first because they use the script, then a load, then the
// script itself. Only with the script thread idle may the log be closed and the members go.
CKorvaneFilter::~CKorvaneFilter()
{
    StopBlocksInProgress();
    // A load in progress is not waited out: the script it makes never runs.
    StopLoadInProgress();
    // The script's shutdown runs on the thread that ran it.
    PostWatched(&m_deleteScriptCommand, "shutdown", kCallTimeLimit);
    // PostWatched returns at once. This wait applies the time limit to the shutdown and keeps the
    // members alive until the script is deleted.
    WaitForScriptThread();
    // The log lets go of its file before the file is deleted.
    m_scriptLog.Open(nullptr);
    if (!m_logFilePath.IsEmpty())
        Orrin::System::DeleteFile(m_logFilePath.GetString());
    delete m_inputMeter;
    delete m_outputMeter;
    delete m_ownProcessInfo;
    // The values go back to factories reached through the parameter and string infos, so this has
    // to happen while those members still exist.
    ReleaseMetadataValues();
}

void CKorvaneFilter::StopBlocksInProgress()
{
    if (m_blocksInProgress.load() == 0)
        return;
    // During a load the script thread replaces m_scriptImpl, so the pointer may be used here only
    // when no load is running. The abort makes a block that is stuck in the script return.
    if (!IsLoading() && m_scriptImpl)
        m_scriptImpl->AbortCalls();
    // A block signalling its end would touch the filter after the drop of the
    // count that lets it be freed; the wait lasts the rest of one block.
    while (m_blocksInProgress.load() != 0)
        std::this_thread::yield();
}

DSP::IFilter* CKorvaneFilter::Clone() const
{
    return new CKorvaneFilter(*this);
}

const DSP::IConstFilterProductInfo& CKorvaneFilter::GetProductInfo() const
{
    static const DSP::CFilterProductInfo info(kDefaultManufacturerName, kDefaultProductName, "2.0",
                                              "Copyright Quenlo Audio. All rights reserved.", "Scripting DSP Filter",
                                              DSP::kUndefinedCategory, "");
    return info;
}

const DSP::IProcessInfo& CKorvaneFilter::GetProcessInfo() const
{
    if (m_ownProcessInfo)
        return *m_ownProcessInfo;
    // Built on first use and shared by the filters that were given no process info of their own.
    // C++ runs the initializer of a local static once, even with several threads.
    static const DSP::CProcessInfo defaultInfo = [] {
        const DSP::CIOConfiguration configurations[] = {
            DSP::CIOConfiguration(1, 1, "Mono"),     DSP::CIOConfiguration(2, 2, "Stereo"),
            DSP::CIOConfiguration(3, 3, "Surround"), DSP::CIOConfiguration(4, 4, "Surround"),
            DSP::CIOConfiguration(5, 5, "Surround"), DSP::CIOConfiguration(6, 6, "Surround"),
            DSP::CIOConfiguration(7, 7, "Surround"), DSP::CIOConfiguration(8, 8, "Surround"),
            DSP::CIOConfiguration(1, 2, "M2S"),
        };
        return DSP::CProcessInfo(static_cast<int32_t>(std::size(configurations)), configurations, 1);
    }();
    return defaultInfo;
}

// A load put off earlier is posted first, so the decision below sees the current state. Reloads
// are considered only when something is dirty, while values are applied each time. A pending
// synchronous load holds for this one call and is cleared at the end.
void CKorvaneFilter::ApplyProperties(const DSP::IConstFilterProperties& properties)
{
    PostPendingLoad();
    const bool anyDirty = DSP::IsAnyDirty(properties);
    if (anyDirty)
        DecideReload(properties);
    ApplyValues(properties, anyDirty);
    m_synchronousLoadPending = false;
}

// The first input string is the script file, as BuildInfos lays them out. Without strings, or with
// a null value, the path is "".
const char* CKorvaneFilter::GetScriptPath(const DSP::IConstFilterProperties& properties)
{
    const auto& strings = properties.GetStringsValues();
    if (strings.GetCount() < 1)
        return "";
    return Orrin::Core::NonNullString(strings.GetValue(0).GetValue());
}

// Two things ask for a load: a change of the reload button and a changed script path. A filter
// that has requested nothing yet also loads the path it finds, unless that script hung before and
// is unchanged since.
void CKorvaneFilter::DecideReload(const DSP::IConstFilterProperties& properties)
{
    bool asked = false;
    // Without reserved parameters, parameter 0 belongs to the script and must not be read as the
    // reload button.
    if (m_hostData.reservedParametersCount >= 1 && properties.GetParamsValues().GetCount() >= 1)
    {
        const bool state = properties.GetParamsValues().GetValue(0) + 0.5 > 0.5;
        // The button acts on a change in either direction, so going from off to on and from on to
        // off both reload the script.
        if (state != m_reloadButtonState)
        {
            m_reloadButtonState = state;
            asked = true;
        }
    }
    const char* path = GetScriptPath(properties);
    const auto& stringFlags = properties.GetDirtyFlags(DSP::kStringsKind);
    const bool pathDirty = stringFlags.GetCount() >= 1 && stringFlags.GetItem(0).IsDirty();
    // Compared with the path as requested, placeholders included. m_loadedScriptPath would not do,
    // since a load overwrites it with the resolved path.
    if (pathDirty && !m_requestedScriptPath.IsEmpty() && m_requestedScriptPath != path)
        asked = true;
    const bool setUpAnew = m_requestedScriptPath.IsEmpty();
    if (!asked && setUpAnew && IsHungScript(path))
    {
        // Noting the path ends the fresh state, so the next call does not report the same script
        // again. A press of the reload button sets asked and gets past this test.
        m_requestedScriptPath.Set(path);
        // The script thread has to be idle before this thread writes to the script log.
        WaitForScriptThread();
        // The log may have been opened since the load that hung: it says why
        // nothing runs.
        const std::string line = "Error: the script's " + m_hungScriptCode + " did not return within " +
                                 std::to_string(m_loadTimeLimit / 1000) +
                                 " s when last loaded: aborted, and not loaded again until the script changes or is "
                                 "reloaded";
        m_scriptLog.LogMessage(Orrin::Core::IMessageLog::kError, line.c_str(), 0);
        return;
    }
    if (asked || (setUpAnew && m_requestedScriptPath != path))
        RequestLoad(path, m_synchronousLoadPending);
}

// With the user folder "/home/u/Scripts/", "%USER_SCRIPTS_PATH%/fx/gate.cxx" gives
// "/home/u/Scripts/fx/gate.cxx"; a path without placeholder is only normalized. It reads nothing
// but the two folders, so both the script thread and the callers of IsHungScript can use it.
CCharString CKorvaneFilter::ResolveScriptPath(const char* path) const
{
    CFilePath resolved(path);
    resolved.Replace(kFactoryPlaceholder, m_factoryScriptsFolder.GetString());
    resolved.Replace(kUserPlaceholder, m_userScriptsFolder.GetString());
    resolved.Normalize();
    return CCharString(resolved.GetString());
}

namespace {

// Enough to tell a file that was edited or replaced from the one that hung.
std::string FileStamp(const char* path)
{
    struct stat info{};
    // A file that cannot be read gives an empty stamp, so deleting it or bringing it back counts
    // as a change as well.
    if (::stat(path, &info) != 0)
        return {};
    // Device, inode, size and modification time, as in "64:1201:900:55.7". Replacing the file
    // changes the inode, and editing it in place changes the time.
    return std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino) + ':' + std::to_string(info.st_size) +
           ':' + std::to_string(info.st_mtim.tv_sec) + '.' + std::to_string(info.st_mtim.tv_nsec);
}

// Every file of the script: mending an included one brings it back too.
std::string ScriptStamp(const char* path, const std::vector<std::string>& files)
{
    // The main file may be in the list as well and then appears twice. This does no harm, as
    // stamps are only compared with others built from the same list.
    std::string stamp = FileStamp(path);
    for (const std::string& file : files)
        stamp += '|' + FileStamp(file.c_str());
    return stamp;
}

} // namespace

// True only if the resolved path is the one that hung and none of its files has changed since. The
// list saved at the time of the hang is used, because the script is not built here.
bool CKorvaneFilter::IsHungScript(const char* path) const
{
    // Nothing is resolved or read from disk unless a script hung.
    if (m_hungScriptPath.IsEmpty())
        return false;
    const CCharString resolved = ResolveScriptPath(path);
    return m_hungScriptPath == resolved &&
           ScriptStamp(resolved.GetString(), m_hungScriptFiles) == m_hungScriptStamp;
}

bool CKorvaneFilter::IsLoadInFlight()
{
    // Other watched commands, such as the shutdown, do not count as a load.
    if (!m_watchedEntry || m_watchedCommand.command != &m_reloadCommand)
        return false;
    // Asked without waiting, not even for an event's time-out: the render
    // thread asks before every block.
    if (!m_scriptInvoker.TryWaitPending())
        return true;
    // The load's own signal came before the invoker's end.
    m_watchedCommand.done.TryWait();
    // The signal has been taken above, so the watch has to end here too. Otherwise
    // WaitForScriptThread would wait for a signal that does not come again.
    m_watchedEntry = nullptr;
    return false;
}

void CKorvaneFilter::PostPendingLoad()
{
    // Block work posts nothing to the thread it runs on: RunBlockWork posts
    // the load once the block has run.
    if (!m_loadPending || InBlockWork() || IsLoadInFlight())
        return;
    // Cleared before the request, which takes the direct way to the script thread now that no load
    // is in flight and no block work is running.
    m_loadPending = false;
    RequestLoad(m_pendingScriptPath.GetString(), false);
}

// Ends in one of two ways: the path is put aside for PostPendingLoad, or the load is posted now.
// With wait set it is not put off, and the call returns when the load has ended or was aborted.
// Put-off requests keep only the latest path.
void CKorvaneFilter::RequestLoad(const char* path, bool wait)
{
    // Recorded even when the load is put off, so DecideReload does not ask again for the same path
    // in the meantime.
    m_requestedScriptPath.Set(path);
    if (!wait && InBlockWork())
    {
        // Block work never runs while a load is in flight: this one is
        // posted when the block has run.
        m_pendingScriptPath.Set(path);
        m_loadPending = true;
        return;
    }
    if (!wait && IsLoadInFlight())
    {
        // The caller may be the render thread: the load in progress is asked
        // to stop, a build of it abandoned, and this one is posted once it
        // has (see PostPendingLoad), without waiting for that build.
        // Requests meanwhile replace each other; the first one asks.
        if (!m_loadPending)
            AbandonBuildingLoad();
        m_pendingScriptPath.Set(path);
        m_loadPending = true;
        return;
    }
    m_loadPending = false;
    // The slot takes one command at a time, and a running load still reads
    // the paths written below; a load this one replaces need not finish.
    StopLoadInProgress();
    // Set before the command is posted, so the filter counts as loading before the script thread
    // starts to replace the script.
    m_loading.store(true, std::memory_order_release);
    // The new script has not seen any input values yet, so they have to be sent to it in full.
    m_inputsPushed = false;
    m_loadedScriptPath.Set(path);
    PostWatched(&m_reloadCommand, "initialize", m_loadTimeLimit);
    if (wait)
        WaitForScriptThread();
}

// Posts a command to the script thread together with what WaitForScriptThread needs to watch it:
// its name for the log, its limit and its start. A non-null m_watchedEntry means that a command is
// being watched. The name is kept as a pointer, so it has to be a literal or live as long.
void CKorvaneFilter::PostWatched(Orrin::Core::ICommand* command, const char* entry, int milliseconds)
{
    WaitForScriptThread();
    {
        // Cleared only now that the former command has ended. Earlier, this could wipe out an
        // abort request that was still meant for it.
        std::lock_guard lock(m_abortableMutex);
        m_abortRequested = false;
        m_abortableIsNew = false;
    }
    // The script thread is idle: a build signal left by the last load goes.
    m_scriptBuilt.TryWait();
    // Only a load has a build phase. For other commands the limit runs from the moment they are
    // posted.
    m_watchedBuilt = command != &m_reloadCommand;
    m_watchedCommand.command = command;
    m_watchedEntry = entry;
    m_watchedLimit = milliseconds;
    m_watchedSince = std::chrono::steady_clock::now();
    m_scriptInvoker.InvokeAsync(&m_watchedCommand, false);
}

// Waits for the command in flight and enforces its limit. When the time is up it asks for an
// abort, waits for the call to end, and logs which part of the script did not return. A load that
// had to be aborted is also remembered, so the unchanged script is not loaded again by itself.
void CKorvaneFilter::WaitForScriptThread()
{
    // Block work is the script thread's only call in flight.
    if (InBlockWork())
        return;
    if (m_watchedEntry)
    {
        if (!m_watchedBuilt)
        {
            // A load's limit counts the script's own code only: its build,
            // however long, is waited for (a close abandons it sooner).
            m_scriptBuilt.Wait(-1);
            // The signal has been used up, so this has to be noted. The clock starts at the end of
            // the build, not at this wait, which may come later.
            m_watchedBuilt = true;
            m_watchedSince = m_builtAt;
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  m_watchedSince);
        // With a limit of 5000 ms and 1200 ms gone, 3800 ms are left. After 6000 ms the result is
        // 0 and not negative, since Wait takes -1 as no limit.
        const int left = std::max(0, m_watchedLimit - static_cast<int>(elapsed.count()));
        if (!m_watchedCommand.done.Wait(left))
        {
            // Compiled loops test the request at their back edge; the call
            // then ends as one that raised an exception. A load that has not
            // yet made its implementation finds the request when it does.
            {
                std::lock_guard lock(m_abortableMutex);
                m_abortRequested = true;
                if (m_abortable)
                    m_abortable->AbortCalls();
            }
            // No limit here: the script thread cannot be used again before the call ends. An
            // implementation that ignores the abort is waited for until it returns by itself.
            m_watchedCommand.done.Wait(-1);
            // The script thread is idle again: the log is ours. A load names
            // what of the script's code it ran last.
            const bool load = m_watchedCommand.command == &m_reloadCommand;
            // There is no implementation if the load was dropped before one was installed; the
            // name of the entry is used then.
            const std::string code = load && m_scriptImpl ? std::string(m_scriptImpl->GetLastInitCode())
                                                          : std::string(m_watchedEntry) + "()";
            const std::string line = "Error: the script's " + code + " did not return within " +
                                     std::to_string(m_watchedLimit / 1000) + " s: aborted";
            m_scriptLog.LogMessage(Orrin::Core::IMessageLog::kError, line.c_str(), 0);
            if (load)
            {
                // IsHungScript compares against these. The path is the resolved one by now,
                // because the load has written it back.
                m_hungScriptCode = code;
                m_hungScriptPath = m_loadedScriptPath;
                m_hungScriptFiles = m_scriptImpl ? m_scriptImpl->GetSourceFiles() : std::vector<std::string>();
                m_hungScriptStamp = ScriptStamp(m_hungScriptPath.GetString(), m_hungScriptFiles);
            }
        }
        m_watchedEntry = nullptr;
    }
    // The command signals its end from within, while the invoker still has a little to do. Its
    // slot is free only after this wait.
    m_scriptInvoker.WaitPending();
}

// A look without waiting: true while the watched load has not yet signalled the end of its build.
bool CKorvaneFilter::IsLoadBuilding()
{
    if (!m_watchedEntry || m_watchedBuilt)
        return false;
    // TryWait takes the signal if there is one. The lines below then have to record it, or
    // WaitForScriptThread would wait for it without end.
    if (!m_scriptBuilt.TryWait())
        return true;
    // As WaitForScriptThread would have it.
    m_watchedBuilt = true;
    m_watchedSince = m_builtAt;
    return false;
}

// Whatever became of the abandon, the script thread is idle afterwards. An abandoned build makes
// it return early; a load past its build is waited for within its limit.
void CKorvaneFilter::StopLoadInProgress()
{
    if (m_watchedEntry && m_watchedCommand.command == &m_reloadCommand)
        AbandonBuildingLoad();
    WaitForScriptThread();
}

// Returns true when a build was left to its own thread. False means there was none, or it had
// passed its gate, and the load has to be waited for.
bool CKorvaneFilter::AbandonBuildingLoad()
{
    // Only the script the load makes: the one before still gets its
    // shutdown, within the load's time. A build, which nothing stops, is
    // left to its thread.
    std::lock_guard lock(m_abortableMutex);
    // Also reaches a load that is still shutting down the old script: LoadScriptFile finds the
    // request under this lock and does not start its build.
    m_abortRequested = true;
    // m_abortable may still be the old script in its shutdown. m_abortableIsNew tells the two
    // apart, so that the old one is not cut short.
    if (m_abortable && m_abortableIsNew)
        m_abortable->AbortCalls();
    if (!m_runningBuild || !m_runningBuild->Abandon())
        return false;
    m_runningBuild.reset();
    // The implementation now belongs to the build thread, which may delete it at any time, so no
    // later abort may go through this pointer.
    m_abortable = nullptr;
    return true;
}

// The load command, run on the script thread. The marks are reset before the build thread starts,
// which may call OnScriptBuilt.
void CKorvaneFilter::RunLoad()
{
    m_builtSignalled = false;
    m_loadStartedAt = std::chrono::steady_clock::now();
    LoadScriptFile();
    // WaitForScriptThread waits for this signal without a limit, so it has to come even if Init
    // never asked its gate or no build was started. If it was already given, the call does
    // nothing.
    OnScriptBuilt();
}

void CKorvaneFilter::OnScriptBuilt()
{
    // One signal for each load. A second would stay behind and make a later wait end too early.
    if (m_builtSignalled)
        return;
    m_builtSignalled = true;
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - m_loadStartedAt).count();
    // The limit is in milliseconds: a build of 7.5 s counts as 7500, and with a limit of 5000 it
    // is mentioned in the log. It is information only, as a slow build is not aborted.
    if (seconds * 1000.0 > m_loadTimeLimit)
    {
        char line[128];
        std::snprintf(line, sizeof(line), "Building the script took %.1f s", seconds);
        m_scriptLog.LogMessage(Orrin::Core::IMessageLog::kInfo, line, 0);
    }
    // Written before the signal, so the thread that the signal wakes reads the finished value.
    m_builtAt = now;
    m_scriptBuilt.Signal();
}

// Replaces the current script, on the script thread: resolve the path, remove the old script,
// describe the new one in the host block, have it built on a thread of its own, then install it
// and publish its names. m_scriptOK is false from the removal on and becomes true only if both
// Init and Reset succeed.
void CKorvaneFilter::LoadScriptFile()
{
    // Set ahead of the work, so that a load that fails is shown as well.
    m_scriptInfoChanged = true;
    m_outputInfosChanged = true;

    CFilePath path(ResolveScriptPath(m_loadedScriptPath.GetString()).GetString());
    const CCharString extension = TakeText(path.GetExtension());
    // Writes the resolved path back, as it is also what a hung script is remembered by.
    if (m_loadedScriptPath != path)
        m_loadedScriptPath.Set(path.GetString());

    const CCharString base = TakeText(path.RemoveExtension());
    // Set, not assigned, so the members keep the room reserved for them.
    auto companion = [&base](CCharString& member, std::initializer_list<const char*> suffixes) {
        // The first suffix with an existing file wins: for "/fx/gate.cxx", "/fx/gate.html" is
        // taken before "/fx/gate.pdf". If there is none, the member stays empty and does not keep
        // the last script's file.
        member.Clear();
        for (const char* suffix : suffixes)
        {
            CCharString file(base);
            file.Append(suffix);
            if (Orrin::System::FileExists(file.GetString()))
            {
                member.Set(file.GetString());
                return;
            }
        }
    };
    companion(m_documentationFile, {".html", ".pdf"});
    companion(m_guiFile, {".ouiml"});

    // The old script has to go before the host block is rewritten, since its shutdown may still
    // use it. The log is reset afterwards, so the old script's last messages do not count for the
    // new one.
    DeleteScriptImpl();
    m_scriptOK = false;
    m_scriptLog.Reset();

    m_hostData.name = TakeText(path.GetFileNameWithoutExtension());
    m_hostData.description = TakeText(path.GetFileName());
    m_hostData.scriptFilePath = path.GetString();
    // For "/fx/gate.cxx" the data folder is "/fx/gate-data".
    m_hostData.scriptDataPath = std::string(base.GetString()) + "-data";

    const bool native = IsNativeExtension(extension.GetString());
    CCharString line(native ? "Loading native script file: " : "Loading script file: ");
    line.Append(path.GetString());
    m_scriptLog.LogMessage(Orrin::Core::IMessageLog::kInfo, line.GetString(), 0);
    // Tells the two kinds apart in the host block and has to agree with the implementation chosen
    // below.
    m_hostData.nativeModule = native ? 1 : 0;
    IDSPScriptImpl* impl = nullptr;
    if (native)
        impl = new CNativeImpl(&m_hostData);
    else
        impl = new CASImpl(&m_hostData, m_cipherKeyText);
    // Init runs on a thread of its own, which a close or a new set-up leaves
    // to build on its own while the script thread returns.
    auto build = std::make_shared<CScriptBuild>(*this, impl);
    bool replaced;
    {
        // The test and the registration share one lock. A stop request therefore either is seen
        // here, before anything starts, or finds the registered build and can abandon it.
        std::lock_guard lock(m_abortableMutex);
        replaced = m_abortRequested;
        if (!replaced)
        {
            m_abortable = impl;
            m_abortableIsNew = true;
            m_runningBuild = build;
        }
    }
    bool ended = false;
    if (!replaced)
    {
        BuildThreads::Started();
        // The thread gets its own copy of the path and its own share in the build. It may outlive
        // this call and the filter, so it must not refer to anything local.
        std::thread([build, file = std::string(path.GetString())]() mutable {
            const bool hadTurn = build->Run(file);
            const bool abandoned = build->WasAbandoned();
            // Dropping the build may delete an abandoned implementation on this thread, which can
            // use the script library again. The cleanup for the thread therefore comes after it.
            build.reset();
            // The script library keeps data for each thread that used it.
            AngelScript::asThreadCleanup();
            // Comes last, so the thread is reported as ended only after the build and the
            // library's thread data are gone.
            BuildThreads::Ended(abandoned, hadTurn);
        }).detach();
        ended = build->WaitForEnd();
    }
    {
        std::lock_guard lock(m_abortableMutex);
        m_runningBuild.reset();
        // A build left on its own keeps its implementation. If Init has ended, the pointer stays,
        // so that the calls below can still be aborted.
        if (!ended)
            m_abortable = nullptr;
    }
    // Reached when the load was replaced before its start or abandoned during the build. There is
    // no script then: m_scriptImpl is null since the deletion above, and m_scriptOK is false.
    if (!ended)
    {
        // Its result is dropped where it ends.
        m_loading.store(false, std::memory_order_release);
        return;
    }
    m_scriptImpl = build->Take(m_scriptOK);
    // The implementation holds this object as its log, so the build is kept as long as the script
    // is installed.
    m_installedBuild = build;
    if (!m_scriptOK)
    {
        // The implementation stays until the next load or the destructor.
        m_scriptLog.LogMessage(Orrin::Core::IMessageLog::kError, "Error: failed to initialize script", 0);
    }
    else
    {
        m_scriptLog.LogMessage(Orrin::Core::IMessageLog::kInfo,
                               m_scriptLog.HasMessageOfType(Orrin::Core::IMessageLog::kWarning)
                                   ? "Script successfully loaded with warnings"
                                   : "Script successfully loaded",
                               0);
        // A script whose Reset fails counts as not loaded, although the log has already reported
        // the load.
        m_scriptOK = m_scriptImpl->Reset() && m_scriptOK;
        ReserveOutputStrings();
        PublishDisplayNames();
        PublishPersistency();
    }
    // The release order makes what this load has written visible to a thread that sees the flag
    // cleared with an acquiring read.
    m_loading.store(false, std::memory_order_release);
}

// Clears the script's output strings and makes room for the lengths it declares, so that later
// updates seldom allocate. A negative index means there is no place for them yet.
void CKorvaneFilter::ReserveOutputStrings()
{
    if (!m_scriptImpl->HasOutputStrings() || m_firstOutputStringIndex < 0)
        return;
    const int count = m_hostData.outputStringNames.GetCount();
    const int used = std::min(m_scriptImpl->GetOutputStringsCount(), count);
    for (int k = 0; k < count; ++k)
    {
        const int index = m_firstOutputStringIndex + k;
        // The value list may be shorter than the host block's count, so the loop stops at its end.
        if (index >= m_outputStringsValues.GetCount())
            break;
        CCharString& value = m_outputStringsValues.GetString(index);
        value.Clear();
        if (k < used)
        {
            int length = 0;
            // A script that gives no length, or one that is not positive, gets the general room of
            // 256.
            if (!m_scriptImpl->GetOutputStringMaxLength(k, length) || length <= 0)
                length = kOutputStringRoom;
            value.Reserve(length);
        }
    }
}

void CKorvaneFilter::PublishDisplayNames()
{
    auto publish = [](std::vector<SDisplayName>& names, int scriptCount,
                      const Orrin::Core::TDynamicVector<ScriptParamInfo>& infos) {
        // The smallest of the three counts limits the access. With 10 names and a script of 3
        // parameters, names 0 to 2 come from the script and 3 to 9 return to their defaults, so
        // nothing remains of the script before.
        const int used = std::min({static_cast<int>(names.size()), scriptCount, infos.GetCount()});
        for (int i = 0; i < static_cast<int>(names.size()); ++i)
        {
            auto* value = names[static_cast<size_t>(i)].value;
            if (i < used)
                value->SetValue(infos[i].name.GetString());
            else
                value->SetValue(value->GetInfo().GetDefaultValue());
        }
    };
    publish(m_inputDisplayNames, m_scriptImpl->GetInputParametersCount(), m_hostData.inputParameterInfos);
    publish(m_outputDisplayNames, m_scriptImpl->GetOutputParametersCount(), m_hostData.outputParameterInfos);
}

// Sets the "persistent" switch of the strings the script has: 1.0 for saved, 0.0 for not. Switches
// beyond that count keep their value.
void CKorvaneFilter::PublishPersistency()
{
    const int used = std::min({static_cast<int>(m_stringPersistenceObjects.size()),
                               m_scriptImpl->GetInputStringsCount(), m_hostData.inputStringPersistency.GetCount()});
    for (int k = 0; k < used; ++k)
        m_stringPersistenceObjects[static_cast<size_t>(k)].value->SetValue(
            m_hostData.inputStringPersistency[k] ? 1.0 : 0.0);
}

// Runs on the script thread, for a new load and for the destructor. m_abortable stays set during
// Shutdown, so that a script stuck there can be stopped.
void CKorvaneFilter::DeleteScriptImpl()
{
    // The shutdown may be aborted; the rest of the deletion may not.
    if (m_scriptImpl)
        m_scriptImpl->Shutdown();
    {
        // Cleared between shutdown and delete. An abort from another thread calls through the
        // pointer under this lock and so never meets a deleted object.
        std::lock_guard lock(m_abortableMutex);
        m_abortable = nullptr;
    }
    delete m_scriptImpl;
    m_scriptImpl = nullptr;
    // Released after the implementation, whose destructor may still write to the log that this
    // object provides.
    m_installedBuild.reset();
}

void CKorvaneFilter::FlushLog()
{
    m_scriptLog.Flush();
}

void CKorvaneFilter::InstallUserLibrary(const Settings& settings)
{
    // Once per process, by the first filter.
    static std::once_flag installed;
    // Other filters created at the same time wait here until the first has finished. Later ones
    // skip it, even if their names differ.
    std::call_once(installed, [&] {
        // Without names this is the scripting product itself, which brings
        // its script library to the user's folder.
        const bool tool = settings.manufacturer.IsEmpty() && settings.productName.IsEmpty();
        const CCharString folder = GetProductDocumentsPath(settings.manufacturer, settings.productName, tool);
        if (folder.IsEmpty())
            return;
        // A product with names of its own gets only its folder; the script library is not copied
        // for it.
        if (!tool)
        {
            Orrin::System::CreateDirectory(folder.GetString());
            return;
        }
        // Both folders are needed for the copy. An empty one would turn "library" into a relative
        // path.
        if (m_userScriptsFolder.IsEmpty() || m_factoryScriptsFolder.IsEmpty())
            return;
        Orrin::System::CreateDirectory(m_userScriptsFolder.GetString());
        CFilePath from(m_factoryScriptsFolder.GetString());
        from.AppendComponent("library");
        CFilePath to(m_userScriptsFolder.GetString());
        to.AppendComponent("library");
        // A failed copy only leaves the user without the library.
        Orrin::System::CopyDirectory(from.GetString(), to.GetString());
    });
}

// Creates the descriptions and the values that go with them, sized by the host block and not by a
// script, so the indices stay the same when scripts change. The index members set here are used
// wherever status values and strings are written.
void CKorvaneFilter::BuildInfos(const Settings& settings)
{
    const int reserved = m_hostData.reservedParametersCount;
    const int in = m_hostData.inputParameterInfos.GetCount();
    const int out = m_hostData.outputParameterInfos.GetCount();
    const int inStr = m_hostData.inputStringNames.GetCount();
    const int outStr = m_hostData.outputStringNames.GetCount();

    m_inputParamsInfos.Resize(reserved + in);
    m_outputParamsInfos.Resize(out);
    m_outputParamsValues.SetCount(out);
    for (int j = 0; j < out; ++j)
        m_outputParamsValues.SetValue(j, 0.0);
    m_hostParamValues.SetSize(in, false);
    for (int i = 0; i < in; ++i)
        m_hostParamValues[i] = 0.0;

    // The order is status, two counts, 4 entries per input, 3 per output, 2 per metered channel,
    // then three more. For 2 inputs, 1 output and 2 metered channels each way: 6 + 8 + 3 + 8 = 25
    // entries, input levels from 14, output levels from 18, string counts at 22 and 23, source
    // type at 24.
    m_statusOutputsCount = 6 + 4 * in + 3 * out + 2 * (m_meteredInputChannels + m_meteredOutputChannels);
    m_inputLevelIndex = 3 + 4 * in + 3 * out;
    m_inputHoldIndex = m_inputLevelIndex + 1;
    m_outputLevelIndex = m_inputLevelIndex + 2 * m_meteredInputChannels;
    m_outputHoldIndex = m_outputLevelIndex + 1;
    m_inStringsCountIndex = m_outputLevelIndex + 2 * m_meteredOutputChannels;
    m_outStringsCountIndex = m_inStringsCountIndex + 1;
    m_sourceTypeIndex = m_outStringsCountIndex + 1;

    // Reserved parameters, then the script's.
    CParamInfo* inputs = m_inputParamsInfos.GetVector().GetItems();
    if (reserved >= 1)
        inputs[0] = CParamInfo(kBooleanLikeType, "Reload", "", "", nullptr, 0.0, 1.0, 0.0);
    if (reserved >= 2)
    {
        CMTSharedMetadata metadata;
        Orrin::DataModel::Objects::AddLockedProperty(metadata, false);
        inputs[1] = CParamInfo(kBooleanType, "Enable Meters", "", "", nullptr, 0.0, 1.0, 1.0, nullptr, &metadata);
    }
    // Starts at 2 because the first two reserved places have names of their own. With fewer than
    // three reserved parameters it does nothing.
    for (int i = 2; i < reserved; ++i)
        inputs[i] = PercentInfo(Formatted("Reserved %d", i));
    for (int i = 0; i < in; ++i)
        inputs[reserved + i] = PercentInfo(Formatted("Param %d", i));

    // Status outputs.
    m_meterParamsInfos.Resize(m_statusOutputsCount);
    m_statusValues.SetCount(m_statusOutputsCount);
    for (int s = 0; s < m_statusOutputsCount; ++s)
        m_statusValues.SetValue(s, 0.0);
    CParamInfo* status = m_meterParamsInfos.GetVector().GetItems();
    status[0] = StatusInfo(kIntegerType, "Status", 0, 3, 0, new CEnumToText("Running;Warning;Error;Loading", 0));
    status[1] = StatusInfo(kIntegerType, "In Params Count", 0, in, 0, Format("%.0f"));
    status[2] = StatusInfo(kIntegerType, "Out Params Count", 0, out, 0, Format("%.0f"));
    for (int i = 0; i < in; ++i)
    {
        // Input i has entries 3 + 4i to 6 + 4i, so input 1 has 7 to 10: minimum, maximum, default
        // and steps.
        CParamInfo* range = status + 3 + 4 * i;
        range[0] = StatusInfo(kContinuousType, Formatted("Input Min %d", i), -kRangeLimit, kRangeLimit, 0,
                              Format("%.1f"));
        range[1] = StatusInfo(kContinuousType, Formatted("Input Max %d", i), -kRangeLimit, kRangeLimit, 1,
                              Format("%.1f"));
        range[2] = StatusInfo(kContinuousType, Formatted("Input Default %d", i), -kRangeLimit, kRangeLimit, 0,
                              Format("%.1f"));
        range[3] = StatusInfo(kIntegerType, Formatted("Input Steps %d", i), -1, 999999999, -1, nullptr);
    }
    for (int j = 0; j < out; ++j)
    {
        // The output ranges follow all input ranges. With 2 inputs, output 0 starts at 3 + 8 = 11.
        CParamInfo* range = status + 3 + 4 * in + 3 * j;
        range[0] = StatusInfo(kContinuousType, Formatted("Output Min %d", j), -kRangeLimit, kRangeLimit, 0,
                              Format("%.1f"));
        range[1] = StatusInfo(kContinuousType, Formatted("Output Max %d", j), -kRangeLimit, kRangeLimit, 1,
                              Format("%.1f"));
        range[2] = StatusInfo(kContinuousType, Formatted("Output Default %d", j), -kRangeLimit, kRangeLimit, 0,
                              Format("%.1f"));
    }
    // Level and hold alternate by channel: with the first index 14, channel 1 has its level at 16
    // and its hold at 17. The hold index members thus point one past the level index and are to be
    // advanced by 2.
    auto levels = [&](int first, int channels) {
        for (int c = 0; c < channels; ++c)
        {
            status[first + 2 * c] = StatusInfo(kContinuousType, "Level", -60, 0, -60, Format("%+.2f"), "dB");
            status[first + 2 * c + 1] = StatusInfo(kContinuousType, "Level Hold", -60, 0, -60, Format("%+.2f"), "dB");
        }
    };
    levels(m_inputLevelIndex, m_meteredInputChannels);
    levels(m_outputLevelIndex, m_meteredOutputChannels);
    status[m_inStringsCountIndex] = StatusInfo(kIntegerType, "In Strings Count", 0, inStr, 0, Format("%.0f"));
    status[m_outStringsCountIndex] = StatusInfo(kIntegerType, "Out Strings Count", 0, outStr, 0, Format("%.0f"));
    status[m_sourceTypeIndex] = StatusInfo(kIntegerType, "Source Type", 0, 1, 0, new CEnumToText("text;binary", 0));

    // Output parameters.
    CParamInfo* outputs = m_outputParamsInfos.GetVector().GetItems();
    for (int j = 0; j < out; ++j)
        outputs[j] = PercentInfo(Formatted("Param %d", j));

    // Input strings: the script file, then the script's, each with a
    // "persistent" switch that is itself never saved.
    m_inputStringsInfos.Resize(inStr + 1);
    // Entry 0 is the script file, so script string k is at k + 1. The default path keeps its
    // placeholder and is resolved at load time.
    CStringInfo* strings = m_inputStringsInfos.GetVector().GetItems();
    CCharString defaultPath(kFactoryPlaceholder);
    defaultPath.Append(settings.defaultScriptName);
    strings[0] = CStringInfo("Script File", "Location (path) of the script file", defaultPath.GetString());
    CMTSharedMetadata switchMetadata;
    Orrin::DataModel::Objects::AddPersistentProperty(switchMetadata, false);
    const CParamInfo persistentInfo(kBooleanType, "Persistent", "", "Object not saved if false",
                                    new CEnumToText("No;Yes", 0), 0.0, 1.0, 1.0, nullptr, &switchMetadata);
    CMTSharedMetadata stringMetadata;
    stringMetadata.AddParamProperty("persistent", persistentInfo);
    for (int k = 0; k < inStr; ++k)
        strings[k + 1] = CStringInfo(Formatted("Input String %d", k).c_str(), nullptr, nullptr, &stringMetadata);

    // Output strings.
    const int outputStringsCount = kInfoStringsCount + 4 * in + 4 * out + inStr + 2 * outStr;
    m_firstOutputStringIndex = FirstScriptOutputStringIndex(in, out, inStr, outStr);
    m_outputStringsInfos.Resize(outputStringsCount);
    m_outputStringsDirty.Resize(outputStringsCount);
    m_outputStringsValues.SetCount(outputStringsCount);
    CStringInfo* texts = m_outputStringsInfos.GetVector().GetItems();
    texts[kStatusString] = CStringInfo("Status", "Last Error Message");
    texts[kDescriptionString] = CStringInfo("Description", "Script description");
    texts[kAuthorString] = CStringInfo("Author", "Script author");
    texts[kScriptFileString] = CStringInfo("Script File", "Path to script file");
    texts[kLogFileString] = CStringInfo("Log File", "Path to log file");
    texts[kDocumentationFileString] = CStringInfo("Documentation File", "Path to doc file for the script");
    texts[kGUIFileString] = CStringInfo("GUI File", "Path to GUI file for the script");
    // The loops below fix the order, and the texts of the output strings come last.
    // m_firstOutputStringIndex has to name the first of those, so a change in order or number has
    // to be made in both places.
    int index = kInfoStringsCount;
    for (const char* kind : {"Input", "Output"})
    {
        const int count = std::strcmp(kind, "Input") == 0 ? in : out;
        const std::string prefix = std::string(kind) + " Param ";
        for (int i = 0; i < count; ++i)
            for (const char* field : {"Name", "Unit", "Enum Values", "Value Format"})
                texts[index++] = CStringInfo((prefix + field).c_str());
    }
    for (int k = 0; k < inStr; ++k)
        texts[index++] = CStringInfo("Input String Name");
    for (int k = 0; k < outStr; ++k)
        texts[index++] = CStringInfo("Output String Name");
    for (int k = 0; k < outStr; ++k)
        texts[index++] = CStringInfo("Output String");

    if (!settings.useCustomParameters)
    {
        // Each script parameter gets a "display_name" that a load sets to the
        // script's name for it; presets leave it alone.
        CMTSharedMetadata context;
        Orrin::DataModel::Objects::AddPersistenceContextProperty(context, "-Preset;Init");
        auto addDisplayName = [&context](CParamInfo& info) {
            CMTSharedMetadata metadata;
            // The name given in the description becomes the default, which PublishDisplayNames
            // returns to for parameters the script does not use.
            metadata.AddStringProperty("display_name", CStringInfo("Display Name", nullptr, info.GetName(), &context));
            info.SetObjectsFactory(&metadata);
        };
        for (int i = 0; i < in; ++i)
            addDisplayName(inputs[reserved + i]);
        for (int j = 0; j < out; ++j)
            addDisplayName(outputs[j]);
    }
}

// Puts the loaded script's declarations over the general descriptions. Loops stop at the shorter
// of the two lists, and entries the script did not declare a name for keep the general name where
// strings are concerned.
void CKorvaneFilter::ApplyScriptDescriptions()
{
    const int reserved = m_hostData.reservedParametersCount;
    auto apply = [](CParamInfo& info, const ScriptParamInfo& d) {
        if (d.customRange)
        {
            info.ResetPositionMapper();
            info.SetMin(d.min);
            info.SetMax(d.max);
            info.SetDefault(d.defaultValue);
            // The steps have to match a whole range exactly. From 0 to 3 with 4 steps, |3 - 0| + 1
            // = 4 makes an integer, and 0 to 1 with 2 steps a boolean. From 0 to 1 with 11 steps
            // the type stays continuous.
            if (d.steps != 0 && IsWhole(d.min) && IsWhole(d.max) && d.steps == std::fabs(d.max - d.min) + 1)
                info.SetType(d.steps == 2 ? kBooleanType : kIntegerType);
        }
        else
        {
            // Without a range of its own the parameter keeps 0 to 100 percent, while the script
            // gives the default as a fraction: 0.25 becomes 25.
            info.SetDefault(d.defaultValue * 100.0);
        }
        info.SetName(d.name.GetString());
        info.SetUnit(d.unit.GetString());
        if (!d.enums.IsEmpty())
        {
            // The first text stands for the minimum: with minimum 1, "Low;High" covers 1 and 2.
            // Texts take precedence over a number format.
            info.SetValueToText(new CEnumToText(d.enums.GetString(), static_cast<int>(d.min)), true);
        }
        else if (!d.format.IsEmpty())
        {
            // The converter checks the format: a script's text never reaches
            // printf unless it is one plain number conversion.
            CCharString format("%");
            // A declared format of ".2" becomes "%.2f".
            format.Append(d.format);
            format.Append("f");
            info.SetValueToText(new CParamValueToText(format.GetString(), false, "{value}"), true);
        }
    };
    CParamInfo* inputs = m_inputParamsInfos.GetVector().GetItems();
    const int in = std::min(m_inputParamsInfos.GetCount() - reserved, m_hostData.inputParameterInfos.GetCount());
    for (int i = 0; i < in; ++i)
        apply(inputs[reserved + i], m_hostData.inputParameterInfos[i]);
    CParamInfo* outputs = m_outputParamsInfos.GetVector().GetItems();
    const int out = std::min(m_outputParamsInfos.GetCount(), m_hostData.outputParameterInfos.GetCount());
    for (int j = 0; j < out; ++j)
        apply(outputs[j], m_hostData.outputParameterInfos[j]);

    CStringInfo* strings = m_inputStringsInfos.GetVector().GetItems();
    // One less than the list, as entry 0 is the script file and does not belong to the script.
    const int inStr = std::min(m_inputStringsInfos.GetCount() - 1, m_hostData.inputStringNames.GetCount());
    for (int k = 0; k < inStr; ++k)
        if (!m_hostData.inputStringNames[k].IsEmpty())
            strings[k + 1].SetName(m_hostData.inputStringNames[k].GetString());
    CStringInfo* texts = m_outputStringsInfos.GetVector().GetItems();
    const int outStr = std::min(m_outputStringsInfos.GetCount() - m_firstOutputStringIndex,
                                m_hostData.outputStringNames.GetCount());
    for (int k = 0; k < outStr; ++k)
        if (!m_hostData.outputStringNames[k].IsEmpty())
            texts[m_firstOutputStringIndex + k].SetName(m_hostData.outputStringNames[k].GetString());
}

// The part both constructors share. It needs the descriptions and value lists in their final size,
// whether built or copied.
void CKorvaneFilter::CompleteConstruction()
{
    const int values = m_inputParamsInfos.GetCount();
    for (auto& array : m_scriptParamValues)
    {
        array.SetSize(values, false);
        for (int i = 0; i < values; ++i)
            array[i] = 0.0;
    }
    OpenScriptLog();

    char* documents = nullptr;
    Orrin::System::GetUserDocumentsDirectory(&documents);
    m_hostData.userDocumentsPath = AsFolder(TakeText(documents).GetString()).GetString();
    // Points into the array sized above. The sizes must not change afterwards, or the script would
    // be reading from the wrong memory.
    m_hostData.inputParameterValues = m_scriptParamValues[0].GetItems();

    for (CCharString* path :
         {&m_loadedScriptPath, &m_requestedScriptPath, &m_pendingScriptPath, &m_documentationFile, &m_guiFile})
        path->Reserve(kPathRoom);
    // Everything gets the general room first, then the texts that hold messages or paths get more.
    // Strings published later from the audio side then seldom have to grow.
    for (int k = 0; k < m_outputStringsValues.GetCount(); ++k)
        m_outputStringsValues.GetString(k).Reserve(kOutputStringRoom);
    for (int k : {static_cast<int>(kStatusString), static_cast<int>(kScriptFileString),
                  static_cast<int>(kLogFileString), static_cast<int>(kDocumentationFileString),
                  static_cast<int>(kGUIFileString)})
        if (k < m_outputStringsValues.GetCount())
            m_outputStringsValues.GetString(k).Reserve(kPathRoom);
    if (kDescriptionString < m_outputStringsValues.GetCount())
        m_outputStringsValues.GetString(kDescriptionString).Reserve(512);
    if (kAuthorString < m_outputStringsValues.GetCount())
        m_outputStringsValues.GetString(kAuthorString).Reserve(200);
    m_lastLogMessage.Reserve(kPathRoom);
    m_warningText.Reserve(kOutputStringRoom);
    if (kLogFileString < m_outputStringsValues.GetCount())
    {
        // The log's path does not change after this, so it is published once here and marked dirty
        // for the host to fetch.
        m_outputStringsValues.SetValue(kLogFileString, m_logFilePath.GetString());
        m_outputStringsDirty.GetItem(kLogFileString).SetDirty();
    }

    // Comes last, since it takes its values from the finished descriptions.
    TakeMetadataValues();
}

void CKorvaneFilter::OpenScriptLog()
{
    // Every missing level of the product folder is made, then "Logs".
    CFilePath folder(GetProductDocumentsPath(m_manufacturer, m_productName, true).GetString());
    // Stays empty if any step fails. The destructor then has no file to delete.
    m_logFilePath.Clear();
    if (!folder.IsEmpty())
    {
        folder.AppendComponent("Logs");
        if (Orrin::System::CreateDirectory(folder.GetString()))
            m_logFilePath = CreateScriptLogFile(folder.GetString(), std::clock());
    }
    // Without a file the log still keeps the last message and the types.
    m_scriptLog.Open(m_logFilePath.GetString());
}

void CKorvaneFilter::TakeMetadataValues()
{
    // Gives back what an earlier call took, so a second call neither leaks nor lists values twice.
    ReleaseMetadataValues();
    const int reserved = m_hostData.reservedParametersCount;
    // With custom parameters the names are written into the descriptions themselves, and
    // BuildInfos adds no "display_name" to take.
    if (!m_hostData.customParameters)
    {
        auto take = [](const CParamInfo& info, std::vector<SDisplayName>& names) {
            const auto* factory = info.GetObjectsFactory();
            if (!factory)
                return;
            if (auto* value = Orrin::Runtime::CreateNamedObject<Orrin::DataModel::ICaptureString>(*factory,
                                                                                                 "display_name"))
                names.push_back({value, factory});
        };
        for (int i = reserved; i < m_inputParamsInfos.GetCount(); ++i)
            take(m_inputParamsInfos.GetVector()[i], m_inputDisplayNames);
        for (int j = 0; j < m_outputParamsInfos.GetCount(); ++j)
            take(m_outputParamsInfos.GetVector()[j], m_outputDisplayNames);
    }
    // Starts at 1, since the script file has no "persistent" switch.
    for (int k = 1; k < m_inputStringsInfos.GetCount(); ++k)
    {
        const auto* factory = m_inputStringsInfos.GetVector()[k].GetObjectsFactory();
        if (!factory)
            continue;
        if (auto* value = Orrin::Runtime::CreateNamedObject<Orrin::DataModel::ICaptureParam>(*factory, "persistent"))
            m_stringPersistenceObjects.push_back({value, factory});
    }
}

void CKorvaneFilter::ReleaseMetadataValues()
{
    for (auto* names : {&m_inputDisplayNames, &m_outputDisplayNames})
    {
        for (const SDisplayName& name : *names)
            Orrin::Runtime::ReleaseNamedObject(*name.factory, name.value);
        // Emptied after the release, so that a further call, as from the destructor, does not
        // release the same values again.
        names->clear();
    }
    for (const SPersistence& persistence : m_stringPersistenceObjects)
        Orrin::Runtime::ReleaseNamedObject(*persistence.factory, persistence.value);
    m_stringPersistenceObjects.clear();
}

} // namespace PluginsFilters
