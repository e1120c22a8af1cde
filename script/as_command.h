// CASCommand: runs a compiled script as a plain command, so that timers,
// menus and actions can hold scripts. A command can be made empty and given
// its script later, once the scripts it refers to are built.
#pragma once

#include "core/command.h"
#include "core/files/message_log.h"
#include "core/ownership.h"
#include "script/as_script.h"

namespace Orrin::AngelScriptEngine {

class CASCommand : public Core::ICommand
{
public:
    // `listener` (not owned) receives the messages of every run.
    explicit CASCommand(IASScript* script = nullptr, bool owned = false, Core::IMessageLog* listener = nullptr);

    // The script's result is ignored; without a script nothing happens.
    void Execute() override;
    // An owned current script is deleted unless it is the one passed in.
    void SetScript(IASScript* script, bool owned);
    bool HasScript() const { return m_script.Get() != nullptr; }
    // The key of the model the script runs in (see DataModel::CModelWork).
    void SetModelKey(const void* key) { m_modelKey = key; }

private:
    Core::TOwnership<IASScript> m_script;
    Core::IMessageLog* m_listener;
    const void* m_modelKey = nullptr;
};

} // namespace Orrin::AngelScriptEngine
