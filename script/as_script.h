// IASScript: a piece of script compiled once into a local function of a
// script engine wrapper's module, then run or evaluated in the wrapper's
// context as often as needed (a DSP callback per block, a skin action per
// click). Scripts made by a wrapper must be deleted before the wrapper is
// released, re-created or destroyed.
#pragma once

#include "core/files/message_log.h"

namespace Orrin::AngelScriptEngine {

class IASScript
{
public:
    // A non-null listener receives the messages of this call only.
    virtual bool Execute(Core::IMessageLog* listener) = 0;
    // True only when the script ran to its end and its result type is
    // `resultTypeId`; then the result is copied to `result` (when given).
    virtual bool Evaluate(void* result, int resultTypeId, Core::IMessageLog* listener) = 0;
    virtual ~IASScript() = default;
};

} // namespace Orrin::AngelScriptEngine
