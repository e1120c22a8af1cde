// Every file and folder the plug-in core reads or writes outside the host's
// project: factory content in the plug-in's data folder, the global settings
// in the user's preferences folder, user presets and skins in the user's
// documents folder. Texts stay valid as long as the object, never null; an
// unset path is "". Folders noted so end with "/".
#pragma once

#include "core/text/char_string.h"

namespace Orrin::Audio::Plugin {

class IAudioPluginDataPath
{
public:
    virtual const char* GetModelFilePath() const = 0;
    virtual const char* GetSharedModelFilePath() const = 0;
    virtual const char* GetGlobalModelFilePath() const = 0;
    virtual const char* GetManualFilePath() const = 0;
    virtual const char* GetAboutFilePath() const = 0;
    virtual const char* GetDefaultSkinFilePath() const = 0;
    virtual const char* GetDataFolder() const = 0;
    // Ends with "/".
    virtual const char* GetFactoryPresetsFolder() const = 0;
    // Ends with "/".
    virtual const char* GetFactorySkinsFolder() const = 0;
    // Ends with "/".
    virtual const char* GetLegalFolder() const = 0;
    // "global.pref".
    virtual const char* GetPreferencesFilePath() const = 0;
    // Ends with "/".
    virtual const char* GetPreferencesFolder() const = 0;
    // Ends with "/"; "" when the user has no documents folder.
    virtual const char* GetUserDataFolder() const = 0;
    virtual const char* GetUserPresetsFolder() const = 0;
    virtual const char* GetUserSkinsFolder() const = 0;
    // Manufacturer, "_", package name, "_", component name.
    virtual const char* GetIdentifier() const = 0;
    virtual ~IAudioPluginDataPath() = default;
};

// The paths as plain fields, all empty until a subclass fills them.
class CAudioPluginFilePathsBase : public IAudioPluginDataPath
{
public:
    const char* GetModelFilePath() const override { return m_modelFile; }
    const char* GetSharedModelFilePath() const override { return m_sharedModelFile; }
    const char* GetGlobalModelFilePath() const override { return m_globalModelFile; }
    const char* GetManualFilePath() const override { return m_manualFile; }
    const char* GetAboutFilePath() const override { return m_aboutFile; }
    const char* GetDefaultSkinFilePath() const override { return m_defaultSkinFile; }
    const char* GetDataFolder() const override { return m_dataFolder; }
    const char* GetFactoryPresetsFolder() const override { return m_factoryPresetsFolder; }
    const char* GetFactorySkinsFolder() const override { return m_factorySkinsFolder; }
    const char* GetLegalFolder() const override { return m_legalFolder; }
    const char* GetPreferencesFilePath() const override { return m_preferencesFile; }
    const char* GetPreferencesFolder() const override { return m_preferencesFolder; }
    const char* GetUserDataFolder() const override { return m_userDataFolder; }
    const char* GetUserPresetsFolder() const override { return m_userPresetsFolder; }
    const char* GetUserSkinsFolder() const override { return m_userSkinsFolder; }
    const char* GetIdentifier() const override { return m_identifier; }

protected:
    Core::CCharString m_modelFile;
    Core::CCharString m_sharedModelFile;
    Core::CCharString m_globalModelFile;
    Core::CCharString m_manualFile;
    Core::CCharString m_aboutFile;
    Core::CCharString m_defaultSkinFile;
    Core::CCharString m_dataFolder;
    Core::CCharString m_factoryPresetsFolder;
    Core::CCharString m_factorySkinsFolder;
    Core::CCharString m_legalFolder;
    Core::CCharString m_preferencesFile;
    Core::CCharString m_preferencesFolder;
    Core::CCharString m_userDataFolder;
    Core::CCharString m_userPresetsFolder;
    Core::CCharString m_userSkinsFolder;
    Core::CCharString m_identifier;
};

} // namespace Orrin::Audio::Plugin
