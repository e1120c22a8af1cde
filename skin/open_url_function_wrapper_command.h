// The command of an "OpenUrl" function action: it opens the current text of
// the string it is connected to with the system's default application.
#pragma once

#include "core/command.h"
#include "core/events/notify.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/values/string_info.h"

namespace Orrin::AppEngine {

class COpenUrlFunctionWrapperCommand
    : public Core::ICommand,
      public Core::IDisconnect,
      public Core::TIConnect<DataModel::TIConstCaptureObject<const char*, DataModel::Objects::IConstStringInfo>&>
{
public:
    using IString = DataModel::TIConstCaptureObject<const char*, DataModel::Objects::IConstStringInfo>;

    // Nothing without a string or with an empty text.
    void Execute() override;
    // Not owned; must stay alive until Disconnect.
    void Connect(IString& string) override { m_string = &string; }
    void Disconnect() override { m_string = nullptr; }

private:
    IString* m_string = nullptr;
};

} // namespace Orrin::AppEngine
