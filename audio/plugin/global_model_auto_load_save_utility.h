// Keeps a global model's persistent state in its own file: read once when it
// is made, written again at every change of a persistent object. Owned by
// the model (which destroys it with itself); saves on the thread that raises
// the model's persistent-data event.
#pragma once

#include "core/events/notify.h"
#include "core/text/char_string.h"
#include "datamodel/wrappers/skin_model.h"

namespace Orrin::Audio::Plugin {

class CGlobalModelAutoLoadSaveUtility
{
public:
    static constexpr const char* kRootName = "Global";

    // Reads the file when it loads and listens to the model's changes. The
    // object name is the model's name, or the file's name without extension.
    CGlobalModelAutoLoadSaveUtility(AppEngine::ISkinModel& model, const char* path);
    // Stops listening; saves nothing.
    ~CGlobalModelAutoLoadSaveUtility();
    CGlobalModelAutoLoadSaveUtility(const CGlobalModelAutoLoadSaveUtility&) = delete;
    CGlobalModelAutoLoadSaveUtility& operator=(const CGlobalModelAutoLoadSaveUtility&) = delete;

    const char* GetObjectName() const { return m_objectName.GetString(); }
    // Writes the model into a new document, then replaces the file with it
    // (written beside it, then renamed over it). Nothing is saved when the
    // model cannot be written.
    bool Save();

    // The state file's name in the preferences folder for a model: its name
    // with ".xml", or the model file's name with ".xml" when the name is
    // empty or could lead out of the folder.
    static Core::CCharString MakeFileName(const char* modelName, const char* modelFilePath);

private:
    void OnChanged();

    AppEngine::ISkinModel& m_model;
    Core::CCharString m_path;
    Core::CCharString m_objectName;
    bool m_dirty = false;
    Core::TCommandListener<Core::TCommand<CGlobalModelAutoLoadSaveUtility>> m_listener{
        &CGlobalModelAutoLoadSaveUtility::OnChanged, this};
};

} // namespace Orrin::Audio::Plugin
