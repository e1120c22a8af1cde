/*
 * Publishes CASScriptThread to scripts in two parts: a garbage-collected type with its methods,
 * then free functions in a namespace of the same name. The order matters: the funcdef and the type
 * come first because later declarations name them, and PrepareEngine receives the type's info once
 * its behaviours and methods are in place.
 */
#include "script/thread_script_api.h"

#include "script/as_script_thread.h"

using namespace AngelScript;

namespace Orrin::AngelScriptEngine {

void RegisterThreadScriptAPI(asIScriptEngine* engine)
{
    using T = CASScriptThread;
    engine->RegisterFuncdef("void ThreadFunction()");
    // asOBJ_GC obliges the type to supply the five collector behaviours below (set and get flag,
    // count, enumerate and release references). They let the engine find threads caught in
    // reference cycles, which counting alone would never free.
    const int typeId = engine->RegisterObjectType("Thread", 0, asOBJ_REF | asOBJ_GC);
    engine->RegisterObjectBehaviour("Thread", asBEHAVE_ADDREF, "void f()", asMETHOD(T, AddRef), asCALL_THISCALL);
    engine->RegisterObjectBehaviour("Thread", asBEHAVE_RELEASE, "void f()", asMETHOD(T, Release), asCALL_THISCALL);
    engine->RegisterObjectBehaviour("Thread", asBEHAVE_SETGCFLAG, "void f()", asMETHOD(T, SetGCFlag),
                                    asCALL_THISCALL);
    engine->RegisterObjectBehaviour("Thread", asBEHAVE_GETGCFLAG, "bool f()", asMETHOD(T, GetGCFlag),
                                    asCALL_THISCALL);
    engine->RegisterObjectBehaviour("Thread", asBEHAVE_GETREFCOUNT, "int f()", asMETHOD(T, GetRefCount),
                                    asCALL_THISCALL);
    engine->RegisterObjectBehaviour("Thread", asBEHAVE_ENUMREFS, "void f(int&in)", asMETHOD(T, EnumReferences),
                                    asCALL_THISCALL);
    engine->RegisterObjectBehaviour("Thread", asBEHAVE_RELEASEREFS, "void f(int&in)",
                                    asMETHOD(T, ReleaseReferences), asCALL_THISCALL);
    engine->RegisterObjectMethod("Thread", "bool run()", asMETHOD(T, Run), asCALL_THISCALL);
    engine->RegisterObjectMethod("Thread", "bool isRunning()", asMETHOD(T, IsRunning), asCALL_THISCALL);
    // `any` is not registered here, so the engine has to know that type before this function runs.
    engine->RegisterObjectMethod("Thread", "void send(any &in)", asMETHOD(T, Send), asCALL_THISCALL);
    engine->RegisterObjectMethod("Thread", "any@ receiveForever()", asMETHOD(T, ReceiveForever), asCALL_THISCALL);
    engine->RegisterObjectMethod("Thread", "any@ receive(int64 timeout=-1)", asMETHOD(T, Receive), asCALL_THISCALL);
    engine->RegisterObjectMethod("Thread", "int wait(int64 timeout=-1)", asMETHOD(T, Wait), asCALL_THISCALL);
    T::PrepareEngine(engine, engine->GetTypeInfoById(typeId));

    engine->SetDefaultNamespace("Thread");
    engine->RegisterGlobalFunction("any@ Receive(int64 timeout=-1)", asFUNCTION(T::ReceiveInThread), asCALL_CDECL);
    engine->RegisterGlobalFunction("any@ ReceiveForever()", asFUNCTION(T::ReceiveForeverInThread), asCALL_CDECL);
    engine->RegisterGlobalFunction("void Send(any& in)", asFUNCTION(T::SendFromThread), asCALL_CDECL);
    // The type has no factory behaviour, so script code gets a new thread from this function and
    // not from `Thread()`.
    engine->RegisterGlobalFunction("Thread@ CreateThread(ThreadFunction @func)", asFUNCTION(T::CreateThread),
                                   asCALL_CDECL);
    engine->SetDefaultNamespace("");
}

} // namespace Orrin::AngelScriptEngine
