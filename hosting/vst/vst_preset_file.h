// The program (".fxp") and bank (".fxb") files of a hosted VST 2 plug-in:
// programs of parameter values or of an opaque chunk, and banks of either.
//
// All integers are 32-bit big-endian and values big-endian IEEE floats. A
// file is read whole and checked whole (header, counts, sizes and the extent
// of every record) before the plug-in hears of it, so a damaged file is
// refused without changing the plug-in.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "core/text/char_string.h"
#include "datamodel/values/file_loader.h"
#include "datamodel/values/file_saver.h"
#include "platform/vst2/vst2_interface.h"

namespace Orrin::Audio::VSTHost {

class CVSTPresetFile : public DataModel::IFileLoader, public DataModel::IFileSaver
{
public:
    // The plug-in is not owned. The default folder is the user's library
    // folder + "Audio/Presets", or + "Audio" when that does not exist. Loads
    // and saves hold `callLock`, when given, while they call the plug-in.
    explicit CVSTPresetFile(AEffect* plugin, std::recursive_mutex* callLock = nullptr);
    CVSTPresetFile(const CVSTPresetFile&) = delete;
    CVSTPresetFile& operator=(const CVSTPresetFile&) = delete;

    // "*.fxp;*.fxb".
    const char* GetFileTypes() const override;
    const char* GetDefaultFolder() const override { return m_defaultFolder.GetString(); }

    bool Load(const char* path) override { return LoadFile(path); }
    bool Save(const char* path) override { return SaveFile(path); }

    // False for a file that cannot be read or is not a well-formed program
    // or bank; the plug-in is then not called.
    bool LoadFile(const char* path);
    // A bank when the path ends in ".fxb" exactly, else a program. False
    // when a write or the close fails, or the plug-in promises chunk bytes
    // it does not hand over.
    bool SaveFile(const char* path);

    // One "FxCk" record (56 + 4 x numParams bytes) of the plug-in's current
    // program.
    static std::vector<uint8_t> WriteProgram(AEffect* plugin);

private:
    std::unique_lock<std::recursive_mutex> LockCalls() const
    {
        return m_callLock ? std::unique_lock<std::recursive_mutex>(*m_callLock)
                          : std::unique_lock<std::recursive_mutex>();
    }

    AEffect* m_plugin;
    std::recursive_mutex* m_callLock;
    Core::CCharString m_defaultFolder;
};

} // namespace Orrin::Audio::VSTHost
