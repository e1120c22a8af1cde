// Offers a model object's data to a clipboard, in the format its applicative
// type selects (see object_transfer.h): the copy action and the drag sources
// of skin widgets use it.
#pragma once

#include "core/events/notify.h"
#include "core/runtime/dynamic_object.h"
#include "core/text/char_string.h"
#include "gui/drag_drop.h"
#include "actions/gui/object_transfer.h"

namespace Orrin::AppEngine {

class CObjectDataProvider : public GUI::IClipboardDataProvider, public Core::IDisconnect
{
public:
    CObjectDataProvider(const char* applicativeType, const char* context);

    // Over the one type offered.
    GUI::CTypeNamesIterator* GetDataTypes() override;
    // Writes the object's data; false without an object, for another type
    // than the one offered (null means that one), or when the object has no
    // data in the format.
    bool SaveDataForType(System::IClipboard& clipboard, const char* type) override;
    ~CObjectDataProvider() override = default;
    // Not owned; null forgets it.
    virtual void SetObject(Runtime::IDynamicObject* object);
    virtual void ClearObject();
    void Disconnect() override { ClearObject(); }

    const char* GetOfferedType() const { return m_offeredType; }
    Runtime::IDynamicObject* GetObject() const { return m_object; }

private:
    GUIActions::CTransferContext m_context;
    Core::CCharString m_applicativeType;
    Runtime::IDynamicObject* m_object = nullptr;
    Core::CCharString m_offeredType;
};

} // namespace Orrin::AppEngine
