// Whether compiled script loops end when their context is aborted. Tests of
// endless loops run compiled only when they do: otherwise such a test would
// never end. Needs the JIT factory installed.
#pragma once

#include <atomic>
#include <thread>

#include "script/as_engine.h"

namespace Orrin::AngelScriptEngine::Testing {

// A bounded loop, aborted from this thread once it runs: true when it ends
// aborted rather than finished.
inline bool CompiledLoopsNoticeAborts()
{
    static const bool notice = [] {
        CASEngine engine;
        if (!engine.CreateEngine(nullptr, true, true) ||
            !engine.AddScriptSection("probe",
                                     "int progress = -1;\n"
                                     "void spin() { for (int i = 0; i < 400000000; ++i) progress = i; }\n",
                                     nullptr, 0) ||
            !engine.BuildModule(nullptr))
            return false;
        AngelScript::asIScriptModule* module = engine.GetModule();
        int* progress = static_cast<int*>(module->GetAddressOfGlobalVar(module->GetGlobalVarIndexByName("progress")));
        bool finished = true;
        std::thread run([&] {
            finished = engine.ExecuteScript("spin();", nullptr);
            AngelScript::asThreadCleanup();
        });
        // The script writes it with code the sanitizers do not see.
        while (std::atomic_ref<int>(*progress).load(std::memory_order_relaxed) < 0)
            std::this_thread::yield();
        engine.AbortScripts();
        run.join();
        return !finished;
    }();
    return notice;
}

} // namespace Orrin::AngelScriptEngine::Testing
