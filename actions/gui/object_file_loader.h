// Loads a file into a model object: the object's own file loader when it has
// one, else an export file written by SaveObjectToFile whose applicative type
// and kind fit the object (a "system::filepath" string takes the path
// itself). The load action and the file drops of skin widgets use it. A load
// that fails leaves the object as it was.
#pragma once

#include "actions/gui/object_transfer.h"
#include "core/events/notify.h"
#include "core/runtime/dynamic_object.h"
#include "datamodel/objects/capture_object.h"

namespace Orrin::AppEngine::GUIActions {

class CObjectFileLoader : public Core::IDisconnect
{
public:
    CObjectFileLoader(const char* applicativeType, const char* context);

    // Forgets the target and the "alive" parameter.
    void ClearObject();
    void Disconnect() override { ClearObject(); }
    // Not owned.
    void SetObject(Runtime::IDynamicObject* object) { m_target = object; }
    void SetAliveParam(DataModel::ICaptureParam* alive) { m_alive = alive; }
    // `path` is what a string target or the object's own loader receives;
    // `readPath` (null: the same) is the file an export file is read from, so
    // a path reported relative to a root folder is never read against the
    // working directory.
    bool LoadFile(const char* path, const char* readPath = nullptr);

    const char* GetApplicativeType() const { return m_applicativeType; }
    const char* GetContext() const { return m_context.GetText(); }

private:
    // The export file's checks and content.
    bool LoadExportFile(const char* readPath, CObjectLoadScope& scope);

    Core::CCharString m_applicativeType;
    CTransferContext m_context;
    Runtime::IDynamicObject* m_target = nullptr;
    DataModel::ICaptureParam* m_alive = nullptr;
};

// Saves the object through its own file saver when it has one, else as an
// export file: root "Export" holding "applicative_type", "data_type" (the
// type name of the object's kind) and "content", written only when all three
// were. False when nothing was saved.
bool SaveObjectToFile(Runtime::IDynamicObject& object, const char* path, const char* applicativeType,
                      const char* context);

} // namespace Orrin::AppEngine::GUIActions
