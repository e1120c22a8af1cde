// CKorvanePlayer: the DSP filter of a packaged plug-in. It is the script
// filter set up from the package's project, and it only ever runs the
// packaged default script: whatever script path a restored state or preset
// names, the packaged one is loaded, and the package is read and checked
// again before each load, so files changed after start-up are caught there.
//
// Each player keeps a copy of its project of its own; its checks read into
// that copy on the player's script thread. The copy lives on the heap, so
// the key's module digest is the host's executable rather than the plug-in
// binary's; only the key's first group, the default script's digest, reaches
// the cipher, so both read the same package.
#pragma once

#include <mutex>

#include "core/text/char_string.h"
#include "product/filter/korvane_filter.h"
#include "product/player/kvx_player_project.h"

namespace PluginsFilters {

class CKorvanePlayer : public CKorvaneFilter
{
public:
    // Built from the project's settings; the level meters show the channels
    // of its audio configuration's main configuration.
    explicit CKorvanePlayer(const CKvxPlayerProject& project);
    CKorvanePlayer(const CKorvanePlayer& other);
    ~CKorvanePlayer() override;

    // A new player copied from this one: no script until its first
    // ApplyProperties loads the packaged one.
    Orrin::Audio::DSP::IFilter* Clone() const override;
    // The player's own product, whatever the project's "plugin" says.
    const Orrin::Audio::DSP::IConstFilterProductInfo& GetProductInfo() const override;
    // Always the packaged default script.
    const char* GetScriptPath(const Orrin::Audio::DSP::IConstFilterProperties& properties) override;
    // Script thread: checks the package, then loads the script.
    void LoadScriptFile() override;

    const char* GetDefaultScriptPath() const { return m_defaultScriptPath.GetString(); }

protected:
    static Settings MakeSettings(const CKvxPlayerProject& project);
    CKvxPlayerProject CopyProject() const;

    Orrin::Core::CCharString m_defaultScriptPath;
    // Written by the checks on the script thread, copied by Clone on the
    // host's thread: the lock keeps a copy from seeing half a read.
    mutable std::mutex m_projectLock;
    CKvxPlayerProject m_project;
};

} // namespace PluginsFilters
