// IScriptLoader: what a skin model asks of its script engine while a skin
// loads: script files, script sections and named script APIs go into the
// engine's module, inline scripts become commands, and Build compiles it all.
#pragma once

#include "core/command.h"
#include "core/files/message_log.h"

namespace Orrin::AppEngine {

class IScriptLoader
{
public:
    virtual bool AddScriptFile(const char* path, Core::IMessageLog* log) = 0;
    virtual bool AddScriptSection(const char* sectionName, const char* code, Core::IMessageLog* log,
                                  int lineOffset) = 0;
    // "OpenGL", "Orn::Graphics" or "Orn::GUI", each registered once.
    virtual bool RegisterModule(const char* name) = 0;
    // A command that runs `code` once Build has compiled it, "this" standing
    // for `thisId`. The caller owns it; it must live until the next Build or
    // Disconnect of the engine.
    virtual Core::ICommand* CreateScriptCommand(const char* code, const char* thisId, const char* sectionName,
                                                int lineOffset) = 0;
    virtual bool Build(Core::IMessageLog* log) = 0;
    virtual ~IScriptLoader() = default;
};

} // namespace Orrin::AppEngine
