/*
 * Gives scripts a stop watch held by handle: a small counted object wraps the CPU watch, and the
 * registration exposes its creation, counting, reading and control. The same script interface is
 * registered in one of two forms, generic wrappers or native calls, so a change to one list has to
 * be made in the other too.
 */
#include "script/stop_watch_script_class.h"

#include "core/system/precise_cpu_watch.h"
#include "script/calling_convention.h"
#include "script/generic_wrappers.h"

using namespace AngelScript;

namespace Orrin::System {

namespace {

// Objects stay on the thread of the script that holds them: a plain count.
class CScriptStopWatch
{
public:
    // The new object already counts 1, and that reference belongs to the handle the script
    // receives; another AddRef here would keep the object alive forever.
    static CScriptStopWatch* Create() { return new CScriptStopWatch; }

    void AddRef() { ++m_refCount; }
    void Release()
    {
        if (--m_refCount == 0)
            delete this;
    }
    double GetElapsed() const { return m_watch.GetElapsed(); }
    void Start() { m_watch.Start(); }
    void Stop() { m_watch.Stop(); }

private:
    // Private, so that outside code goes through Create: Release ends in `delete this`, which
    // needs an object made with new.
    CScriptStopWatch() = default;

    int m_refCount = 1;
    CPreciseCPUWatch m_watch;
};

} // namespace

void RegisterStopWatchScriptClass(asIScriptEngine* engine)
{
    // The size is 0 because the engine handles a reference type by pointer and leaves allocation
    // to the factory. The type must exist before the behaviours and methods below can name it.
    engine->RegisterObjectType("StopWatch", 0, asOBJ_REF);
    if (AngelScriptEngine::UseGenericCallingConvention())
    {
        engine->RegisterObjectBehaviour("StopWatch", asBEHAVE_FACTORY, "StopWatch@ f()",
                                        WRAP_FN(CScriptStopWatch::Create), asCALL_GENERIC);
        engine->RegisterObjectBehaviour("StopWatch", asBEHAVE_ADDREF, "void f()",
                                        WRAP_MFN(CScriptStopWatch, AddRef), asCALL_GENERIC);
        engine->RegisterObjectBehaviour("StopWatch", asBEHAVE_RELEASE, "void f()",
                                        WRAP_MFN(CScriptStopWatch, Release), asCALL_GENERIC);
        // The get_ prefix together with `property` lets scripts read this as `watch.elapsed`,
        // without parentheses.
        engine->RegisterObjectMethod("StopWatch", "double get_elapsed() const property",
                                     WRAP_MFN(CScriptStopWatch, GetElapsed), asCALL_GENERIC);
        engine->RegisterObjectMethod("StopWatch", "void Start()", WRAP_MFN(CScriptStopWatch, Start), asCALL_GENERIC);
        engine->RegisterObjectMethod("StopWatch", "void Stop()", WRAP_MFN(CScriptStopWatch, Stop), asCALL_GENERIC);
        return;
    }
    engine->RegisterObjectBehaviour("StopWatch", asBEHAVE_FACTORY, "StopWatch@ f()",
                                    asFUNCTION(CScriptStopWatch::Create), asCALL_CDECL);
    engine->RegisterObjectBehaviour("StopWatch", asBEHAVE_ADDREF, "void f()",
                                    asMETHOD(CScriptStopWatch, AddRef), asCALL_THISCALL);
    engine->RegisterObjectBehaviour("StopWatch", asBEHAVE_RELEASE, "void f()",
                                    asMETHOD(CScriptStopWatch, Release), asCALL_THISCALL);
    engine->RegisterObjectMethod("StopWatch", "double get_elapsed() const property",
                                 asMETHOD(CScriptStopWatch, GetElapsed), asCALL_THISCALL);
    engine->RegisterObjectMethod("StopWatch", "void Start()", asMETHOD(CScriptStopWatch, Start), asCALL_THISCALL);
    engine->RegisterObjectMethod("StopWatch", "void Stop()", asMETHOD(CScriptStopWatch, Stop), asCALL_THISCALL);
}

} // namespace Orrin::System
