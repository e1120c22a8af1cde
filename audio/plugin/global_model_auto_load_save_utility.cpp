/*
 * Mirrors a model's persistent state in an XML file. The constructor reads the model's object from
 * the file and then subscribes to its change event; each event marks the state dirty and saves at
 * once. Reading and writing share one root and one object name, which is fixed at construction.
 */
#include "audio/plugin/global_model_auto_load_save_utility.h"

#include <cstring>
#include <memory>

#include "core/files/file_path.h"
#include "core/serialization/xml_data_object.h"

namespace Orrin::Audio::Plugin {

namespace {

// A name that could name another folder than the preferences one.
bool IsPlainFileName(const char* name)
{
    // The dots are refused anywhere in the name, so "a..b" is turned down as well as "../b".
    return std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr && std::strstr(name, "..") == nullptr;
}

} // namespace

Core::CCharString CGlobalModelAutoLoadSaveUtility::MakeFileName(const char* modelName, const char* modelFilePath)
{
    Core::CCharString name;
    if (modelName && *modelName && IsPlainFileName(modelName))
        name.Set(modelName);
    else
    {
        // The extension stays in the name here: "skins/main.abc" gives "main.abc.xml".
        std::unique_ptr<char[]> fileName(System::CFilePath(modelFilePath).GetFileName());
        name.Set(fileName ? fileName.get() : "");
    }
    name.Append(".xml");
    return name;
}

CGlobalModelAutoLoadSaveUtility::CGlobalModelAutoLoadSaveUtility(AppEngine::ISkinModel& model, const char* path)
    : m_model(model), m_path(path)
{
    const char* name = model.GetName();
    if (name && *name)
        m_objectName.Set(name);
    else
    {
        std::unique_ptr<char[]> stem(System::CFilePath(path).GetFileNameWithoutExtension());
        m_objectName.Set(stem ? stem.get() : "");
    }
    Serialization::CXmlDataObject document(kRootName, Serialization::CXmlBaseDataObject::kAttributes);
    // If the file does not load, the model keeps the state it came with.
    if (document.LoadFromFile(path))
        document.ReadObject(m_objectName.GetString(), model);
    // Subscribed only after the read, so changes raised by loading do not write the file back.
    if (Core::IEventProvider* event = model.GetPersistentChangedEvent())
        event->AddListener(&m_listener);
}

CGlobalModelAutoLoadSaveUtility::~CGlobalModelAutoLoadSaveUtility()
{
    if (Core::IEventProvider* event = m_model.GetPersistentChangedEvent())
        event->RemoveListener(&m_listener);
}

void CGlobalModelAutoLoadSaveUtility::OnChanged()
{
    m_dirty = true;
    Save();
}

bool CGlobalModelAutoLoadSaveUtility::Save()
{
    // With no change marked, the file is left untouched and the call counts as a success.
    if (!m_dirty)
        return true;
    m_dirty = false;
    Serialization::CXmlDataObject document(kRootName, Serialization::CXmlBaseDataObject::kAttributes);
    if (!document.WriteObject(m_objectName.GetString(), m_model))
        return false;
    // A save cut short leaves the previous state intact.
    return document.SaveToFile(m_path);
}

} // namespace Orrin::Audio::Plugin
