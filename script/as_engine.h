// CASEngine: one AngelScript engine set up the way every script of the system
// expects it (DSP scripts, skin scripts, the skin parser's text values). It
// creates and configures the engine, attaches a JIT compiler on request,
// registers the SDK add-ons and the system's script APIs, adds script files
// and sections to one module and builds it, and reports compiler messages and
// script exceptions to a message log.
//
// It also compiles small pieces of script text into local functions of its
// module (they see the module's globals) and runs them in its single context;
// scripts get the same through "exec", "compile", "eval" and "compileEval".
//
// A wrapper belongs to one thread; its script threads share only "print" and
// "rand". Every operation with a listener argument makes a non-null listener
// the current one for that call only; SetMessageListener changes it for good.
//
// Tearing an engine down (Release, CreateEngine, the destructor) first stops
// and joins its script threads.
#pragma once

#include <angelscript.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/files/message_log.h"
#include "core/ref_count.h"
#include "script/as_script.h"
#include "script/random_generator.h"

namespace AngelScript {
class CScriptAny;
class CScriptBuilder;
} // namespace AngelScript

namespace Orrin::AngelScriptEngine {

// The script type "bytecode": a compiled script that scripts hold by handle.
// Its count is plain: items stay on their wrapper's thread.
using CByteCode = Core::RefCountItem<IASScript&, Core::OwnedPtr<IASScript>>;
using IByteCode = Core::IRefCountItem<IASScript&>;

class CASEngine
{
public:
    class CASScript;

    // The JIT compiler lives in a library above this one, which installs its
    // factory here. Without a factory, engines asked for the JIT run scripts
    // interpreted and set no JIT property. The compiler is deleted through its
    // virtual destructor once the engine it was attached to is gone.
    using JITCompilerFactory = AngelScript::asIJITCompiler* (*)(unsigned options);
    // Returns the factory installed before.
    static JITCompilerFactory SetJITCompilerFactory(JITCompilerFactory factory);

    // The optional script APIs of RegisterModule also live above this library;
    // each installs its registration here. A module without one is refused.
    enum class EModule { kOpenGL, kGraphics, kGUI };
    using ModuleRegistration = void (*)(AngelScript::asIScriptEngine* engine);
    // Returns the registration installed before.
    static ModuleRegistration SetModuleRegistration(EModule module, ModuleRegistration registration);

    // Empty: no engine yet. Seeds the generator behind "rand".
    CASEngine();
    virtual ~CASEngine();
    CASEngine(const CASEngine&) = delete;
    CASEngine& operator=(const CASEngine&) = delete;

    virtual void GarbageCollectStep();
    virtual void GarbageCollectFull();

    // Tears everything down; the wrapper can be created again. Harmless twice.
    void Release();
    void SetMessageListener(Core::IMessageLog* listener);
    Core::IMessageLog* GetMessageListener() const { return m_listener; }

    // Tears down what the wrapper holds, then creates and configures a new
    // engine, its context and its script builder. A failure can leave part of
    // the engine in place; the next CreateEngine or Release removes it.
    bool CreateEngine(Core::IMessageLog* listener, bool autoGarbageCollect, bool useJIT);
    // Empty when the script library linked in, of version `linked`, is the one
    // this build was made for (its JIT reads that version's records);
    // otherwise the message with which CreateEngine refuses scripts.
    static std::string ScriptLibraryMismatch(const char* linked);
    bool RegisterGlobalProperty(const char* declaration, void* address, Core::IMessageLog* listener);
    // A section name added before counts as success and adds nothing.
    bool AddScriptFile(const char* path, Core::IMessageLog* listener);
    bool AddScriptSection(const char* name, const char* text, Core::IMessageLog* listener, int lineOffset);
    bool BuildModule(Core::IMessageLog* listener);
    // The files added to the module, "#include"d ones too, as the builder
    // resolved their paths.
    std::vector<std::string> GetScriptFiles() const;
    AngelScript::asIScriptEngine* GetScriptEngine() const { return m_engine; }
    // Null until the first operation that needs the module starts it.
    AngelScript::asIScriptModule* GetModule() const { return m_module; }
    // "OpenGL", "Orn::Graphics" or "Orn::GUI": registered once per engine,
    // true for any of the three whose library is linked in (it installed its
    // registration); false for any other name and without an engine.
    bool RegisterModule(const char* name);

    int GetAnyTypeId() const { return m_anyTypeId; }
    int GetStringTypeId() const { return m_stringTypeId; }

    // Local scripts. `firstLine` is the number of lines that precede the text
    // in its source; an empty or null section name means "_LocalScript_".
    IASScript* CreateScript(const char* text, Core::IMessageLog* listener, const char* sectionName, int firstLine);
    IASScript* CreateScriptWithResult(const char* text, int resultTypeId, Core::IMessageLog* listener);
    // As CreateScript, for a text such as "processBlock(__ioBlockData);" run
    // once per audio block or sample. When the text only passes an object
    // the application registered as a global to a module function by
    // reference, the script calls that function itself with the same
    // object: one script call level less per run, and so, for endless
    // recursion, one more level before the stack overflows. The script loads
    // exactly when the text compiles; another text runs as CreateScript's.
    IASScript* CreateCallScript(const char* text);
    bool ExecuteScript(const char* text, Core::IMessageLog* listener);
    // The text returns the value itself ("return initialize();").
    bool EvaluateScript(const char* text, void* result, int resultTypeId, Core::IMessageLog* listener);
    // On success `result` is a new[] copy of the string the text returns.
    bool EvaluateString(const char* text, char** result, Core::IMessageLog* listener);

    // Compiles "<result type> _LocalScript_() {\n<text>\n;}" in the module
    // without adding it there. One reference of the function goes to the caller.
    static AngelScript::asIScriptFunction* CompileLocalFunction(AngelScript::asIScriptEngine* engine, const char* text,
                                                                int resultTypeId, AngelScript::asIScriptModule* module,
                                                                const char* sectionName, int firstLine);
    // 0 when the text ran to its end; otherwise the context state or a
    // negative error. Without a context one is made for the call; a context
    // already running on this thread keeps its state across the call.
    static int ExecuteLocalFunction(AngelScript::asIScriptEngine* engine, const char* text, void* result,
                                    int resultTypeId, AngelScript::asIScriptModule* module,
                                    AngelScript::asIScriptContext* context);

    // Any thread: the script running in the wrapper's context ends as
    // aborted, and so does every later run there, nested ones included, until
    // the engine is created again. For an owner that closes while a call it
    // made does not return (an endless loop). Compiled code ends only where
    // it looks for the request.
    void AbortScripts();
    // Runs the module's global initializers, which are the script's own code,
    // where AbortScripts reaches them; the library's result.
    int InitializeGlobals();
    // The wrapper's context and engine carry its abort flag as this user
    // data.
    static constexpr AngelScript::asPWORD kAbortFlagUserData = 0x4F524E41;
    // Whether AbortScripts was called for the wrapper of `engine`: none of
    // its code runs any more, so a JIT compiler compiles no more of it.
    static bool AreScriptsAborted(AngelScript::asIScriptEngine* engine);

    // Prepares the script library for threads, once, and registers its
    // tear-down at exit, which first waits for build threads (see
    // build_threads.h). Everything of its own that a build uses exists by
    // then, so that exit destroys it only after that wait. CreateEngine
    // calls it.
    static void PrepareLibrary();

    // The engine's message callback and the context's exception callback;
    // `param` is the wrapper. Each writes one line to the current listener.
    static void OnScriptMessage(const AngelScript::asSMessageInfo* message, void* param);
    static void OnScriptException(AngelScript::asIScriptContext* context, void* param);

private:
    // Makes a listener current for one call and restores the previous one on
    // every path.
    class CListenerOverride
    {
    public:
        // Inline: every run of a kept script, once a block for DSP
        // callbacks, passes here, mostly without a listener.
        CListenerOverride(CASEngine& engine, Core::IMessageLog* listener)
            : m_engine(engine), m_previous(engine.m_listener), m_active(listener != nullptr)
        {
            if (m_active)
                m_engine.m_listener = listener;
        }
        ~CListenerOverride()
        {
            if (m_active)
                m_engine.m_listener = m_previous;
        }
        CListenerOverride(const CListenerOverride&) = delete;
        CListenerOverride& operator=(const CListenerOverride&) = delete;

    private:
        CASEngine& m_engine;
        Core::IMessageLog* m_previous;
        bool m_active;
    };

    // Generic-convention forms of the script functions.
    struct CGenericFunctions;

    void TearDown();
    bool EnsureModule();
    int RegisterScriptFunctions();
    int RegisterScriptFunctionsGeneric();

    // Script functions. Those that compile or run text use the wrapper's one
    // context, which belongs to the wrapper's thread: script threads are
    // refused with a script exception.
    static bool RefusedOnScriptThread(const char* function);
    void Print(const std::string& text);
    double Rand(double min, double max);
    int System(const std::string& command);
    int ExecuteShellCommand(const std::string& command, std::string& out);
    bool Exec(const std::string& text);
    bool ExecByteCode(const IByteCode& item);
    IByteCode* Compile(const std::string& text);
    AngelScript::CScriptAny* Eval(const std::string& text);
    AngelScript::CScriptAny* EvalByteCode(const IByteCode& item);
    IByteCode* CompileEval(const std::string& text);

    AngelScript::asIScriptEngine* m_engine = nullptr;
    AngelScript::asIScriptContext* m_context = nullptr;
    std::atomic<bool> m_scriptsAborted{false};
    AngelScript::asIScriptModule* m_module = nullptr;
    AngelScript::asIJITCompiler* m_jitCompiler = nullptr;
    AngelScript::CScriptBuilder* m_builder = nullptr;
    Core::IMessageLog* m_listener = nullptr;
    bool m_openGLRegistered = false;
    bool m_graphicsRegistered = false;
    bool m_guiRegistered = false;
    int m_anyTypeId = 0;
    int m_stringTypeId = 0;
    CRandomGenerator m_random;
    std::mutex m_randomLock;
};

// A local function of a wrapper, kept compiled.
class CASEngine::CASScript : public IASScript
{
public:
    // Takes over one reference of `function`. When `argument` is not null,
    // `function`'s one parameter, a reference, gets the address stored there
    // at every run.
    CASScript(AngelScript::asIScriptFunction* function, CASEngine& engine, void* const* argument = nullptr);
    ~CASScript() override;
    CASScript(const CASScript&) = delete;
    CASScript& operator=(const CASScript&) = delete;

    bool Execute(Core::IMessageLog* listener) override;
    bool Evaluate(void* result, int resultTypeId, Core::IMessageLog* listener) override;

private:
    // The execution state: finished, or what went wrong.
    int Run(void* result, int resultTypeId, bool checkType);

    AngelScript::asIScriptFunction* m_function;
    CASEngine* m_engine;
    void* const* m_argument;
};

} // namespace Orrin::AngelScriptEngine
