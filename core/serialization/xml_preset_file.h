// One preset file of the plug-in's preset lists: its path, its name as shown
// (the file name without extension) and its position in its list. Loading goes
// through the owner, the plug-in's preset file loader.
#pragma once

#include <cstdint>

#include "core/text/char_string.h"
#include "core/files/file_path.h"
#include "core/serialization/preset.h"

namespace Orrin::Audio::Plugin {

class CXMLPresetFile : public IPreset
{
public:
    // Empty path and name, index -1 (not a listed preset), no owner.
    CXMLPresetFile() = default;

    const char* GetName() const override { return m_name.GetString(); }
    bool Load() override { return Load(nullptr); }
    // The owner's LoadPresetFile with the path, the context name and the index.
    // An owner must be set; without one nothing loads and the result is false.
    bool Load(const char* contextName) override;

    // The loader is not owned.
    void SetOwner(IPresetFileLoader* owner) { m_owner = owner; }
    // Copies the path; the name becomes the last non-empty component of the
    // path without its last "." and what follows ("dir/My Preset.preset" is
    // "My Preset").
    void SetFile(int32_t index, const char* path);
    const char* GetPath() const { return m_path.GetString(); }
    int32_t GetIndex() const { return m_index; }

private:
    System::CFilePath m_path;
    Core::CCharString m_name;
    int32_t m_index = -1;
    IPresetFileLoader* m_owner = nullptr;
};

} // namespace Orrin::Audio::Plugin
