// Takes data from a clipboard into a model object, in the format its
// applicative type selects (see object_transfer.h): the paste action and the
// drop targets of skin widgets use it. A load that fails leaves the object as
// it was.
#pragma once

#include "actions/gui/object_transfer.h"
#include "core/events/notify.h"
#include "core/runtime/dynamic_object.h"
#include "datamodel/objects/capture_object.h"
#include "gui/drag_drop.h"

namespace Orrin::AppEngine::GUIActions {

class CObjectDataReceiver : public GUI::IClipboardDataReceiver, public Core::IDisconnect
{
public:
    CObjectDataReceiver(const char* applicativeType, const char* context);

    // Over the one type accepted.
    GUI::CTypeNamesIterator* GetDataTypes() override;
    bool CanLoadData(System::IClipboard& clipboard) override;
    // False without a target or when the data does not fit it.
    bool LoadData(System::IClipboard& clipboard) override;
    ~CObjectDataReceiver() override = default;
    // Not owned; null forgets it.
    virtual void SetObject(Runtime::IDynamicObject* object);
    // Forgets the target and the "alive" parameter.
    virtual void ClearObject();
    void Disconnect() override { ClearObject(); }

    // The model's "alive" parameter, which reads 0 while data is loaded.
    void SetAliveParam(DataModel::ICaptureParam* alive) { m_alive = alive; }

    const char* GetAcceptedType() const { return m_acceptedType; }

private:
    CTransferContext m_context;
    Core::CCharString m_applicativeType;
    DataModel::ICaptureParam* m_alive = nullptr;
    Runtime::IDynamicObject* m_target = nullptr;
    Core::CCharString m_acceptedType;
};

} // namespace Orrin::AppEngine::GUIActions
