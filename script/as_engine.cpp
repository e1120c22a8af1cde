#include "script/as_engine.h"

#include <angelscript/datetime.h>
#include <angelscript/scriptany.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptbuilder.h>
#include <angelscript/scriptdictionary.h>
#include <angelscript/scriptfile.h>
#include <angelscript/scriptfilesystem.h>
#include <angelscript/scripthandle.h>
#include <angelscript/scripthelper.h>
#include <angelscript/scriptmath.h>
#include <angelscript/scriptstdstring.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "script/array_growth.h"
#include "script/as_script_thread.h"
#include "script/build_threads.h"
#include "script/calling_convention.h"
#include "script/caught_exception_stack.h"
#include "script/stop_watch_script_class.h"
#include "script/thread_script_api.h"
#include "script/utf8_script_api.h"
#include "script/xml_script_api.h"

using namespace AngelScript;

namespace Orrin::AngelScriptEngine {

namespace {

std::atomic<CASEngine::JITCompilerFactory> s_jitCompilerFactory{nullptr};
std::atomic<CASEngine::ModuleRegistration> s_moduleRegistrations[3] = {};

// Passed to the JIT compiler's constructor: 2 leaves out the x87 reset before
// calls into registered functions. Compiled code does its floating point in
// SSE registers and never leaves x87 state behind, so the reset (tens of
// nanoseconds, before every array access) guarded nothing. Option 1 is not
// passed: it would drop the suspend test the engine places in every loop, and
// a compiled loop could then never be aborted (a script thread polling in
// `while (true)` would hang the engine's tear-down).
constexpr unsigned kJITCompilerOptions = 2;

// Script frames live on the heap, so endless recursion would only end when
// memory does: past these bounds the VM raises its stack-overflow exception.
// The native stack is not what they guard (compiled code bounds its own
// nesting by the thread's stack). Far above what sound scripts nest, and low
// enough for an overflow to come within milliseconds: the VM grows its call
// stack ten frames at a time, so reaching a depth costs its square.
constexpr asPWORD kMaxCallStackSize = 3000;
constexpr asPWORD kMaxContextStackBytes = asPWORD{4} << 20;

// The library is loaded at start-up and never changes after.
const std::string& LinkedLibraryMismatch()
{
    static const std::string mismatch = CASEngine::ScriptLibraryMismatch(asGetLibraryVersion());
    return mismatch;
}

// Exit tears down statics in the reverse order of their making and of
// atexit registrations: a build thread still running ends before anything
// made after this step goes.
void TearDownLibrary()
{
    BuildThreads::WaitForAll();
    asUnprepareMultithread();
}

// " in <section>(<row>:<column>)", only when a section is named (even empty).
void AppendPosition(std::string& text, const char* section, int row, int column)
{
    if (!section)
        return;
    text += " in ";
    text += section;
    text += "(";
    text += std::to_string(row);
    text += ":";
    text += std::to_string(column);
    text += ")";
}

// The full path the script builder names a file by: relative paths are
// taken from the current directory, "\\" becomes "/", and "/./" and "/../"
// steps are resolved.
std::string AbsoluteScriptPath(const std::string& file)
{
    std::string path = file;
    if (!((!path.empty() && (path[0] == '/' || path[0] == '\\')) || path.find(':') != std::string::npos))
    {
        char directory[4096];
        path = std::string(::getcwd(directory, sizeof directory) ? directory : "") + "/" + path;
    }
    for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at))
        path[at] = '/';
    for (std::size_t at = path.find("/./"); at != std::string::npos; at = path.find("/./", at))
        path.erase(at + 1, 2);
    for (std::size_t at = path.find("/../"); at != std::string::npos && at > 0; at = path.find("/../"))
    {
        const std::size_t parent = path.rfind('/', at - 1);
        if (parent == std::string::npos)
            break;
        path.erase(parent, at + 3 - parent);
    }
    return path;
}

// The script builder opens files with fopen, which waits for ever on a FIFO
// and reads a device without end: a path naming anything that exists but is
// not a regular file gets the message the builder gives a file it cannot
// open, and nothing is opened.
int AddFileSection(CScriptBuilder& builder, asIScriptEngine& engine, const char* path)
{
    struct stat status;
    if (path && ::stat(path, &status) == 0 && !S_ISREG(status.st_mode))
    {
        const std::string full = AbsoluteScriptPath(path);
        const std::string message = "Failed to open script file '" + full + "'";
        engine.WriteMessage(full.c_str(), 0, 0, asMSGTYPE_ERROR, message.c_str());
        return -1;
    }
    return builder.AddSectionFromFile(path);
}

// "#include" lines: resolved as the builder resolves them (a relative path
// from the including section's folder), then added through AddFileSection.
int IncludeFileSection(const char* include, const char* from, CScriptBuilder* builder, void* engine)
{
    std::string path = include;
    if (path.find_first_of("/\\") != 0 && path.find(':') == std::string::npos)
    {
        std::string folder = from ? from : "";
        const std::size_t slash = folder.find_last_of("/\\");
        folder.resize(slash == std::string::npos ? 0 : slash + 1);
        path = folder + path;
    }
    return AddFileSection(*builder, *static_cast<asIScriptEngine*>(engine), path.c_str());
}

asIScriptContext* RequestPooledContext(asIScriptEngine* engine, void*)
{
    asIScriptContext* context = engine->CreateContext();
    if (context)
        context->SetExceptionCallback(asFUNCTION(RestoreCaughtExceptionStack), nullptr, asCALL_CDECL);
    return context;
}

void ReturnPooledContext(asIScriptEngine*, asIScriptContext* context, void*)
{
    if (context)
        context->Release();
}

} // namespace

CASEngine::JITCompilerFactory CASEngine::SetJITCompilerFactory(JITCompilerFactory factory)
{
    return s_jitCompilerFactory.exchange(factory);
}

CASEngine::ModuleRegistration CASEngine::SetModuleRegistration(EModule module, ModuleRegistration registration)
{
    return s_moduleRegistrations[static_cast<int>(module)].exchange(registration);
}

std::string CASEngine::ScriptLibraryMismatch(const char* linked)
{
    const char* version = linked ? linked : "";
    // The library's text starts with its version and may go on with options.
    const size_t length = std::strlen(ANGELSCRIPT_VERSION_STRING);
    if (std::strncmp(version, ANGELSCRIPT_VERSION_STRING, length) == 0 &&
        (version[length] == '\0' || version[length] == ' '))
        return {};
    return std::string("Error: the script library is version ") + (*version ? version : "(unknown)") +
           ", not the " ANGELSCRIPT_VERSION_STRING " this program was built for: scripts are refused";
}

void CASEngine::PrepareLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        asPrepareMultithread(nullptr);
        LinkedLibraryMismatch();
        CatchEntryCompiler();
        std::atexit(TearDownLibrary);
    });
}

bool CASEngine::AreScriptsAborted(asIScriptEngine* engine)
{
    const auto* flag = engine ? static_cast<const std::atomic<bool>*>(engine->GetUserData(kAbortFlagUserData)) : nullptr;
    return flag && flag->load();
}

CASEngine::CASEngine()
{
    m_random.Seed();
}

CASEngine::~CASEngine()
{
    TearDown();
}

void CASEngine::Release()
{
    TearDown();
}

void CASEngine::TearDown()
{
    // Script threads run with the engine's functions and pooled contexts:
    // they end before any of it goes.
    if (m_engine)
        CASScriptThread::StopAll(m_engine);
    if (m_context)
    {
        m_context->Release();
        m_context = nullptr;
    }
    if (m_engine)
    {
        // Discards the modules first, so every JIT function goes back to the
        // compiler before the compiler is deleted below.
        m_engine->ShutDownAndRelease();
        m_engine = nullptr;
    }
    delete m_builder;
    m_builder = nullptr;
    delete m_jitCompiler;
    m_jitCompiler = nullptr;
    m_openGLRegistered = false;
    m_graphicsRegistered = false;
    m_guiRegistered = false;
    m_module = nullptr;
    asThreadCleanup();
}

void CASEngine::SetMessageListener(Core::IMessageLog* listener)
{
    m_listener = listener;
}

bool CASEngine::CreateEngine(Core::IMessageLog* listener, bool autoGarbageCollect, bool useJIT)
{
    CListenerOverride override(*this, listener);
    TearDown();
    PrepareLibrary();
    const std::string& mismatch = LinkedLibraryMismatch();
    if (!mismatch.empty())
    {
        if (m_listener)
            m_listener->LogMessage(Core::IMessageLog::kError, mismatch.c_str(), 0);
        return false;
    }
    m_engine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
    if (!m_engine)
        return false;
    if (m_engine->SetMessageCallback(asFUNCTION(OnScriptMessage), this, asCALL_CDECL) < 0)
        return false;

    m_engine->SetEngineProperty(asEP_AUTO_GARBAGE_COLLECT, autoGarbageCollect ? 1 : 0);
    m_engine->SetEngineProperty(asEP_ALLOW_UNSAFE_REFERENCES, 1);
    m_engine->SetEngineProperty(asEP_BUILD_WITHOUT_LINE_CUES, 1);
    m_engine->SetEngineProperty(asEP_OPTIMIZE_BYTECODE, 1);
    m_engine->SetEngineProperty(asEP_USE_CHARACTER_LITERALS, 1);
    m_engine->SetEngineProperty(asEP_MAX_CALL_STACK_SIZE, kMaxCallStackSize);
    m_engine->SetEngineProperty(asEP_MAX_STACK_SIZE, kMaxContextStackBytes);
    const int accessorResult = m_engine->SetEngineProperty(asEP_PROPERTY_ACCESSOR_MODE, 2);

    if (useJIT)
    {
        const JITCompilerFactory factory = s_jitCompilerFactory.load();
        if (asIJITCompiler* compiler = factory ? factory(kJITCompilerOptions) : nullptr)
        {
            // The JIT interface version property of later library versions does
            // not exist in this one.
            m_engine->SetEngineProperty(asEP_INCLUDE_JIT_INSTRUCTIONS, 1);
            m_jitCompiler = compiler;
            m_engine->SetJITCompiler(compiler);
        }
    }
    // Contexts the engine makes for itself (destructors, the garbage
    // collector, script threads) keep their stack when they catch too.
    m_engine->SetContextCallbacks(&RequestPooledContext, &ReturnPooledContext, nullptr);
    if (!m_jitCompiler)
    {
        // The VM gets its ways into catch blocks, see caught_exception_stack.h.
        m_engine->SetEngineProperty(asEP_INCLUDE_JIT_INSTRUCTIONS, 1);
        m_engine->SetJITCompiler(&CatchEntryCompiler());
    }
    if (accessorResult < 0)
        return false;

    RegisterStdString(m_engine);
    RegisterScriptArray(m_engine, true);
    RegisterGeometricArrayGrowth(m_engine);
    RegisterStdStringUtils(m_engine);
    RegisterScriptMath(m_engine);
    RegisterScriptDateTime(m_engine);
    RegisterScriptFile(m_engine);
    RegisterScriptFileSystem(m_engine);
    RegisterScriptHandle(m_engine);
    RegisterScriptAny(m_engine);
    RegisterScriptDictionary(m_engine);
    RegisterExceptionRoutines(m_engine);
    RegisterXmlScriptAPI(m_engine);
    RegisterUtf8ScriptAPI(m_engine);
    Orrin::System::RegisterStopWatchScriptClass(m_engine);
    RegisterThreadScriptAPI(m_engine);

    m_anyTypeId = m_engine->GetTypeIdByDecl("any@");
    m_stringTypeId = m_engine->GetTypeIdByDecl("string");

    const int lastResult = UseGenericCallingConvention() ? RegisterScriptFunctionsGeneric() : RegisterScriptFunctions();
    if (lastResult < 0)
        return false;

    m_context = m_engine->CreateContext();
    if (!m_context)
        return false;
    m_scriptsAborted.store(false);
    m_context->SetUserData(&m_scriptsAborted, kAbortFlagUserData);
    m_engine->SetUserData(&m_scriptsAborted, kAbortFlagUserData);
    m_context->SetExceptionCallback(asFUNCTION(OnScriptException), this, asCALL_CDECL);

    m_builder = new CScriptBuilder;
    m_builder->SetIncludeCallback(IncludeFileSection, m_engine);
    return true;
}

// "system" takes its output string as &inout: written "string& out", the
// script language reads an output-only parameter, and the function would get
// a fresh empty string and replace the caller's text instead of appending to it.
//
// Only the last registration's result is reported: the earlier ones can fail
// only when the engine itself is unusable, which the last one shows as well.
int CASEngine::RegisterScriptFunctions()
{
    asIScriptEngine* e = m_engine;
    e->RegisterGlobalFunction("void print(const string &in)", asMETHOD(CASEngine, Print),
                              asCALL_THISCALL_ASGLOBAL, this);
    e->RegisterGlobalFunction("double rand(double min=0,double max=1)", asMETHOD(CASEngine, Rand),
                              asCALL_THISCALL_ASGLOBAL, this);
    e->RegisterGlobalFunction("int system(const string &in)", asMETHOD(CASEngine, System),
                              asCALL_THISCALL_ASGLOBAL, this);
    e->RegisterGlobalFunction("int system(const string &in,string &inout)", asMETHOD(CASEngine, ExecuteShellCommand),
                              asCALL_THISCALL_ASGLOBAL, this);
    e->RegisterObjectType("bytecode", 0, asOBJ_REF);
    e->RegisterObjectBehaviour("bytecode", asBEHAVE_ADDREF, "void f()", asMETHOD(IByteCode, AddRef), asCALL_THISCALL);
    e->RegisterObjectBehaviour("bytecode", asBEHAVE_RELEASE, "void f()", asMETHOD(IByteCode, Release),
                               asCALL_THISCALL);
    e->RegisterGlobalFunction("bool exec(const string &in)", asMETHOD(CASEngine, Exec), asCALL_THISCALL_ASGLOBAL,
                              this);
    e->RegisterGlobalFunction("bool exec(const bytecode &in)", asMETHOD(CASEngine, ExecByteCode),
                              asCALL_THISCALL_ASGLOBAL, this);
    e->RegisterGlobalFunction("bytecode@ compile(const string &in)", asMETHOD(CASEngine, Compile),
                              asCALL_THISCALL_ASGLOBAL, this);
    e->RegisterGlobalFunction("any@ eval(const string &in)", asMETHOD(CASEngine, Eval), asCALL_THISCALL_ASGLOBAL,
                              this);
    e->RegisterGlobalFunction("any@ eval(const bytecode &in)", asMETHOD(CASEngine, EvalByteCode),
                              asCALL_THISCALL_ASGLOBAL, this);
    return e->RegisterGlobalFunction("bytecode@ compileEval(const string &in)", asMETHOD(CASEngine, CompileEval),
                                     asCALL_THISCALL_ASGLOBAL, this);
}

// Read the arguments from the generic interface and call the same bodies;
// the wrapper is the auxiliary object.
struct CASEngine::CGenericFunctions
{
    static CASEngine& Self(asIScriptGeneric* gen) { return *static_cast<CASEngine*>(gen->GetAuxiliary()); }
    static const std::string& Text(asIScriptGeneric* gen, int arg)
    {
        return *static_cast<const std::string*>(gen->GetArgObject(arg));
    }
    static const IByteCode& Item(asIScriptGeneric* gen)
    {
        return *static_cast<const IByteCode*>(gen->GetArgObject(0));
    }

    static void Print(asIScriptGeneric* gen) { Self(gen).Print(Text(gen, 0)); }
    static void Rand(asIScriptGeneric* gen)
    {
        gen->SetReturnDouble(Self(gen).Rand(gen->GetArgDouble(0), gen->GetArgDouble(1)));
    }
    static void System(asIScriptGeneric* gen) { gen->SetReturnDWord(Self(gen).System(Text(gen, 0))); }
    static void ExecuteShellCommand(asIScriptGeneric* gen)
    {
        std::string& out = *static_cast<std::string*>(gen->GetArgAddress(1));
        gen->SetReturnDWord(Self(gen).ExecuteShellCommand(Text(gen, 0), out));
    }
    static void AddRef(asIScriptGeneric* gen) { static_cast<IByteCode*>(gen->GetObject())->AddRef(); }
    static void Release(asIScriptGeneric* gen) { static_cast<IByteCode*>(gen->GetObject())->Release(); }
    static void Exec(asIScriptGeneric* gen) { gen->SetReturnByte(Self(gen).Exec(Text(gen, 0))); }
    static void ExecByteCode(asIScriptGeneric* gen) { gen->SetReturnByte(Self(gen).ExecByteCode(Item(gen))); }
    // Returned handles carry the reference the bodies made.
    static void Compile(asIScriptGeneric* gen) { gen->SetReturnAddress(Self(gen).Compile(Text(gen, 0))); }
    static void Eval(asIScriptGeneric* gen) { gen->SetReturnAddress(Self(gen).Eval(Text(gen, 0))); }
    static void EvalByteCode(asIScriptGeneric* gen) { gen->SetReturnAddress(Self(gen).EvalByteCode(Item(gen))); }
    static void CompileEval(asIScriptGeneric* gen) { gen->SetReturnAddress(Self(gen).CompileEval(Text(gen, 0))); }
};

int CASEngine::RegisterScriptFunctionsGeneric()
{
    using G = CGenericFunctions;
    asIScriptEngine* e = m_engine;
    e->RegisterGlobalFunction("void print(const string &in)", asFUNCTION(G::Print), asCALL_GENERIC, this);
    e->RegisterGlobalFunction("double rand(double min=0,double max=1)", asFUNCTION(G::Rand), asCALL_GENERIC, this);
    e->RegisterGlobalFunction("int system(const string &in)", asFUNCTION(G::System), asCALL_GENERIC, this);
    e->RegisterGlobalFunction("int system(const string &in,string &inout)", asFUNCTION(G::ExecuteShellCommand),
                              asCALL_GENERIC, this);
    e->RegisterObjectType("bytecode", 0, asOBJ_REF);
    e->RegisterObjectBehaviour("bytecode", asBEHAVE_ADDREF, "void f()", asFUNCTION(G::AddRef), asCALL_GENERIC);
    e->RegisterObjectBehaviour("bytecode", asBEHAVE_RELEASE, "void f()", asFUNCTION(G::Release), asCALL_GENERIC);
    e->RegisterGlobalFunction("bool exec(const string &in)", asFUNCTION(G::Exec), asCALL_GENERIC, this);
    e->RegisterGlobalFunction("bool exec(const bytecode &in)", asFUNCTION(G::ExecByteCode), asCALL_GENERIC, this);
    e->RegisterGlobalFunction("bytecode@ compile(const string &in)", asFUNCTION(G::Compile), asCALL_GENERIC, this);
    e->RegisterGlobalFunction("any@ eval(const string &in)", asFUNCTION(G::Eval), asCALL_GENERIC, this);
    e->RegisterGlobalFunction("any@ eval(const bytecode &in)", asFUNCTION(G::EvalByteCode), asCALL_GENERIC, this);
    return e->RegisterGlobalFunction("bytecode@ compileEval(const string &in)", asFUNCTION(G::CompileEval),
                                     asCALL_GENERIC, this);
}

bool CASEngine::RegisterGlobalProperty(const char* declaration, void* address, Core::IMessageLog* listener)
{
    CListenerOverride override(*this, listener);
    if (!m_engine)
        return false;
    return m_engine->RegisterGlobalProperty(declaration, address) >= 0;
}

bool CASEngine::EnsureModule()
{
    if (m_module)
        return true;
    if (!m_builder || !m_engine)
        return false;
    if (m_builder->StartNewModule(m_engine, nullptr) < 0)
        return false;
    m_module = m_builder->GetModule();
    return m_module != nullptr;
}

bool CASEngine::AddScriptFile(const char* path, Core::IMessageLog* listener)
{
    CListenerOverride override(*this, listener);
    if (!EnsureModule())
        return false;
    return AddFileSection(*m_builder, *m_engine, path) >= 0;
}

bool CASEngine::AddScriptSection(const char* name, const char* text, Core::IMessageLog* listener, int lineOffset)
{
    CListenerOverride override(*this, listener);
    if (!EnsureModule())
        return false;
    return m_builder->AddSectionFromMemory(name, text, 0, lineOffset) >= 0;
}

bool CASEngine::BuildModule(Core::IMessageLog* listener)
{
    CListenerOverride override(*this, listener);
    if (!EnsureModule())
        return false;
    return m_builder->BuildModule() >= 0;
}

std::vector<std::string> CASEngine::GetScriptFiles() const
{
    std::vector<std::string> files;
    if (!m_builder)
        return files;
    for (unsigned int i = 0; i < m_builder->GetSectionCount(); ++i)
        files.push_back(m_builder->GetSectionName(i));
    return files;
}

bool CASEngine::RegisterModule(const char* name)
{
    if (!name)
        return false;
    EModule module;
    bool* registered;
    if (std::strcmp(name, "OpenGL") == 0)
    {
        module = EModule::kOpenGL;
        registered = &m_openGLRegistered;
    }
    else if (std::strcmp(name, "Orn::Graphics") == 0)
    {
        module = EModule::kGraphics;
        registered = &m_graphicsRegistered;
    }
    else if (std::strcmp(name, "Orn::GUI") == 0)
    {
        module = EModule::kGUI;
        registered = &m_guiRegistered;
    }
    else
        return false;

    if (!*registered)
    {
        // A module whose library is not linked in is as unknown as a
        // misspelt one: the script asking for it would not compile.
        const ModuleRegistration registration = s_moduleRegistrations[static_cast<int>(module)].load();
        if (!registration || !m_engine)
            return false;
        *registered = true;
        registration(m_engine);
    }
    return true;
}

void CASEngine::GarbageCollectStep()
{
    if (m_engine)
        m_engine->GarbageCollect(asGC_ONE_STEP, 1);
}

void CASEngine::GarbageCollectFull()
{
    if (m_engine)
        m_engine->GarbageCollect(asGC_FULL_CYCLE, 1);
}

void CASEngine::OnScriptMessage(const asSMessageInfo* message, void* param)
{
    CASEngine* self = static_cast<CASEngine*>(param);
    if (!self || !self->m_listener)
        return;
    if (!message)
    {
        self->m_listener->LogMessage(Core::IMessageLog::kInfo, "Unknown Error", 0);
        return;
    }
    std::string text;
    int type = Core::IMessageLog::kInfo;
    if (message->type == asMSGTYPE_ERROR)
    {
        text = "Error: ";
        type = Core::IMessageLog::kError;
    }
    else if (message->type == asMSGTYPE_WARNING)
    {
        text = "Warning: ";
        type = Core::IMessageLog::kWarning;
    }
    if (message->message)
        text += message->message;
    AppendPosition(text, message->section, message->row, message->col);
    self->m_listener->LogMessage(type, text.c_str(), 0);
}

void CASEngine::OnScriptException(asIScriptContext* context, void* param)
{
    RestoreCaughtExceptionStack(context);
    CASEngine* self = static_cast<CASEngine*>(param);
    // One the script catches is part of its normal course, not a failure.
    if (!self || !self->m_listener || !context || CaughtInItsOwnCall(context))
        return;
    std::string text = "Exception: ";
    if (const char* exception = context->GetExceptionString())
        text += exception;
    int column = 0;
    const char* section = nullptr;
    const int line = context->GetExceptionLineNumber(&column, &section);
    AppendPosition(text, section, line, column);
    self->m_listener->LogMessage(Core::IMessageLog::kError, text.c_str(), 0);
}

void CASEngine::Print(const std::string& text)
{
    if (m_listener)
        m_listener->LogMessage(Core::IMessageLog::kInfo, text.c_str(), 0);
    else
        std::printf("%s", text.c_str());
}

double CASEngine::Rand(double min, double max)
{
    // Script threads draw from the same generator as the wrapper's thread.
    std::lock_guard lock(m_randomLock);
    return m_random.Uniform(min, max);
}

int CASEngine::System(const std::string& command)
{
    // A null command asks whether a command processor exists.
    return std::system(command.empty() ? nullptr : command.c_str());
}

int CASEngine::ExecuteShellCommand(const std::string& command, std::string& out)
{
    // popen has no meaning for a null command: there is nothing to run.
    if (command.empty())
        return -1;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return errno;
    char buffer[128];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    return pclose(pipe);
}

} // namespace Orrin::AngelScriptEngine
