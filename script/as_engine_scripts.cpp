// The local scripts of CASEngine: compiling text into local functions of the
// module, running them in the wrapper's context, and the script functions
// "exec", "compile", "eval" and "compileEval".
#include "script/as_engine.h"

#include <angelscript/scriptany.h>

#include <atomic>
#include <cstring>
#include <string>

#include "core/system/work_batch.h"
#include "script/as_script_thread.h"
#include "script/caught_exception_stack.h"

using namespace AngelScript;

namespace Orrin::AngelScriptEngine {

namespace {

constexpr const char* kLocalFunctionName = "_LocalScript_";

// Copies the return value of a finished call to `result`. 0, or -1 when the
// value cannot be had.
int CopyReturnValue(asIScriptEngine* engine, asIScriptContext* context, void* result, int typeId)
{
    if (typeId & asTYPEID_OBJHANDLE)
    {
        void* object = context->GetReturnObject();
        *static_cast<void**>(result) = object;
        if (object)
            engine->AddRefScriptObject(object, engine->GetTypeInfoById(typeId));
        return 0;
    }
    if (typeId & (asTYPEID_APPOBJECT | asTYPEID_SCRIPTOBJECT | asTYPEID_TEMPLATE))
    {
        void* object = context->GetReturnObject();
        if (!object)
            return -1;
        return engine->AssignScriptObject(result, object, engine->GetTypeInfoById(typeId)) < 0 ? -1 : 0;
    }
    const void* address = context->GetAddressOfReturnValue();
    const int size = engine->GetSizeOfPrimitiveType(typeId);
    if (!address || size < 0)
        return -1;
    std::memcpy(result, address, static_cast<size_t>(size));
    return 0;
}

// The text that "eval" and "compileEval" compile as the body of a function
// returning "any@": a text that says "return" anywhere is such a body already;
// an expression is wrapped, without the one ";" that may end it.
std::string EvaluationText(const std::string& text)
{
    if (text.find("return") != std::string::npos)
        return text;
    std::string expression = text;
    if (!expression.empty() && expression.back() == ';')
        expression.pop_back();
    return "return any(" + expression + ");";
}

// Keeps the state of a context that is running on this thread across a
// nested call in the same context.
bool IsAbortRequested(asIScriptContext* context)
{
    const auto* flag = static_cast<const std::atomic<bool>*>(context->GetUserData(CASEngine::kAbortFlagUserData));
    return flag && flag->load();
}

// Preparing a context clears an abort requested before: the wrapper's flag,
// which AbortScripts sets before it asks, is read after preparing, so a
// request is either seen here or lands on the run.
int ExecutePrepared(asIScriptContext* context)
{
    // What the run changes is one batch of work.
    const Core::CWorkBatch batch;
    return IsAbortRequested(context) ? asEXECUTION_ABORTED : context->Execute();
}

// The function that the local function `local` calls, when that call is all
// it does: it pushes the object address a global holds (`argument` receives
// where the global keeps it) and calls a script function that takes the
// object by reference and returns nothing. Null for any other code.
asIScriptFunction* SoleCall(asIScriptEngine* engine, asIScriptFunction* local, void* const*& argument)
{
    asUINT length = 0;
    const asDWORD* code = local->GetByteCode(&length);
    void* const* slot = nullptr;
    asIScriptFunction* callee = nullptr;
    bool returned = false;
    for (asUINT at = 0; code && at < length && !returned;)
    {
        const asDWORD* instruction = code + at;
        const auto op = static_cast<asEBCInstr>(*reinterpret_cast<const asBYTE*>(instruction));
        switch (op)
        {
        case asBC_JitEntry:
            break;
        case asBC_PshGPtr:
            if (slot)
                return nullptr;
            slot = reinterpret_cast<void* const*>(asBC_PTRARG(instruction));
            break;
        case asBC_CALL:
            if (!slot || callee)
                return nullptr;
            callee = engine->GetFunctionById(asBC_INTARG(instruction));
            break;
        case asBC_RET:
            returned = true;
            break;
        default:
            return nullptr;
        }
        at += static_cast<asUINT>(asBCTypeSize[asBCInfo[op].type]);
        if (returned && at != length)
            return nullptr;
    }
    if (!returned || !slot || !callee || callee->GetFuncType() != asFUNC_SCRIPT || callee->GetObjectType() ||
        callee->GetReturnTypeId() != asTYPEID_VOID || callee->GetParamCount() != 1)
        return nullptr;
    asDWORD flags = 0;
    if (callee->GetParam(0, nullptr, &flags) < 0 || (flags & asTM_INOUTREF) != asTM_INOUTREF)
        return nullptr;
    argument = slot;
    return callee;
}

class CNestedState
{
public:
    explicit CNestedState(asIScriptContext* context)
        : m_context(asGetActiveContext() == context ? context : nullptr), m_pushed(false)
    {
        if (m_context)
            m_pushed = m_context->PushState() >= 0;
    }
    ~CNestedState()
    {
        if (!m_pushed)
            return;
        m_context->PopState();
        // The nested run used up the request; the run it interrupted ends too.
        if (IsAbortRequested(m_context))
            m_context->Abort();
    }
    CNestedState(const CNestedState&) = delete;
    CNestedState& operator=(const CNestedState&) = delete;

    // False when the running context could not keep its state.
    bool IsUsable() const { return !m_context || m_pushed; }

private:
    asIScriptContext* m_context;
    bool m_pushed;
};

// The script library keeps data for each thread that runs a script: a thread
// of the host's (a worker whose change ran a skin's trigger) hands it back as
// it ends.
void CleanUpAtThreadEnd()
{
    thread_local struct SThreadCleanup
    {
        ~SThreadCleanup() { asThreadCleanup(); }
    } cleanup;
    (void)cleanup;
}

} // namespace

asIScriptFunction* CASEngine::CompileLocalFunction(asIScriptEngine* engine, const char* text, int resultTypeId,
                                                   asIScriptModule* module, const char* sectionName, int firstLine)
{
    if (!engine || !module)
        return nullptr;
    std::string code;
    if (resultTypeId == 0)
        code = "void";
    else if (const char* declaration = engine->GetTypeDeclaration(resultTypeId, true))
        code = declaration;
    else
        return nullptr;
    code += " ";
    code += kLocalFunctionName;
    code += "() {\n";
    if (text)
        code += text;
    code += "\n;}";

    // The declaration takes the line before the script's first line.
    const char* section = sectionName && *sectionName ? sectionName : kLocalFunctionName;
    asIScriptFunction* function = nullptr;
    if (module->CompileFunction(section, code.c_str(), firstLine - 1, 0, &function) < 0)
    {
        if (function)
            function->Release();
        return nullptr;
    }
    return function;
}

int CASEngine::ExecuteLocalFunction(asIScriptEngine* engine, const char* text, void* result, int resultTypeId,
                                    asIScriptModule* module, asIScriptContext* context)
{
    asIScriptFunction* function = CompileLocalFunction(engine, text, resultTypeId, module, nullptr, 0);
    if (!function)
        return -1;
    asIScriptContext* created = nullptr;
    if (!context)
    {
        context = created = engine->CreateContext();
        if (!context)
        {
            function->Release();
            return -1;
        }
        context->SetExceptionCallback(asFUNCTION(RestoreCaughtExceptionStack), nullptr, asCALL_CDECL);
    }
    int state = -1;
    {
        CNestedState nested(context);
        if (nested.IsUsable())
        {
            state = context->Prepare(function);
            if (state >= 0)
            {
                state = ExecutePrepared(context);
                if (state == asEXECUTION_FINISHED && result && resultTypeId != 0)
                    state = CopyReturnValue(engine, context, result, resultTypeId);
            }
        }
    }
    function->Release();
    if (created)
        created->Release();
    return state;
}

void CASEngine::AbortScripts()
{
    m_scriptsAborted.store(true);
    if (m_context)
        m_context->Abort();
    // A script blocked in a wait would never see the abort.
    CASScriptThread::AbortWaits(m_engine);
}

int CASEngine::InitializeGlobals()
{
    if (!m_module || !m_context)
        return asERROR;
    // Left to themselves the initializers would run in a context of the
    // library's own, which no abort reaches.
    const int result = IsAbortRequested(m_context) ? asEXECUTION_ABORTED : m_module->ResetGlobalVars(m_context);
    m_context->Unprepare();
    return result;
}

IASScript* CASEngine::CreateScript(const char* text, Core::IMessageLog* listener, const char* sectionName,
                                   int firstLine)
{
    CListenerOverride override(*this, listener);
    if (!EnsureModule() || !m_engine || !m_context)
        return nullptr;
    asIScriptFunction* function = CompileLocalFunction(m_engine, text, 0, m_module, sectionName, firstLine);
    return function ? new CASScript(function, *this) : nullptr;
}

IASScript* CASEngine::CreateCallScript(const char* text)
{
    if (!EnsureModule() || !m_engine || !m_context)
        return nullptr;
    asIScriptFunction* function = CompileLocalFunction(m_engine, text, 0, m_module, nullptr, 0);
    if (!function)
        return nullptr;
    void* const* argument = nullptr;
    if (asIScriptFunction* callee = SoleCall(m_engine, function, argument))
    {
        callee->AddRef();
        function->Release();
        return new CASScript(callee, *this, argument);
    }
    return new CASScript(function, *this);
}

IASScript* CASEngine::CreateScriptWithResult(const char* text, int resultTypeId, Core::IMessageLog* listener)
{
    CListenerOverride override(*this, listener);
    if (!EnsureModule() || !m_engine || !m_context)
        return nullptr;
    asIScriptFunction* function = CompileLocalFunction(m_engine, text, resultTypeId, m_module, nullptr, 0);
    return function ? new CASScript(function, *this) : nullptr;
}

bool CASEngine::ExecuteScript(const char* text, Core::IMessageLog* listener)
{
    CListenerOverride override(*this, listener);
    if (!EnsureModule())
        return false;
    return ExecuteLocalFunction(m_engine, text, nullptr, 0, m_module, m_context) == 0;
}

bool CASEngine::EvaluateScript(const char* text, void* result, int resultTypeId, Core::IMessageLog* listener)
{
    CListenerOverride override(*this, listener);
    if (!EnsureModule())
        return false;
    return ExecuteLocalFunction(m_engine, text, result, resultTypeId, m_module, m_context) == 0;
}

bool CASEngine::EvaluateString(const char* text, char** result, Core::IMessageLog* listener)
{
    if (result)
        *result = nullptr;
    std::string value;
    if (!EvaluateScript(text, &value, m_stringTypeId, listener))
        return false;
    if (result)
    {
        *result = new char[value.size() + 1];
        std::memcpy(*result, value.c_str(), value.size() + 1);
    }
    return true;
}

bool CASEngine::RefusedOnScriptThread(const char* function)
{
    asIScriptContext* context = asGetActiveContext();
    if (!CASScriptThread::FromContext(context))
        return false;
    context->SetException((std::string("Cannot call ") + function + " in a script thread").c_str());
    return true;
}

bool CASEngine::Exec(const std::string& text)
{
    if (RefusedOnScriptThread("exec") || !EnsureModule())
        return false;
    return ExecuteLocalFunction(m_engine, text.c_str(), nullptr, 0, m_module, m_context) == 0;
}

bool CASEngine::ExecByteCode(const IByteCode& item)
{
    if (RefusedOnScriptThread("exec"))
        return false;
    return item.GetValue().Execute(nullptr);
}

IByteCode* CASEngine::Compile(const std::string& text)
{
    if (RefusedOnScriptThread("compile"))
        return nullptr;
    IASScript* script = CreateScript(text.c_str(), nullptr, nullptr, 0);
    return script ? new CByteCode(script) : nullptr;
}

CScriptAny* CASEngine::Eval(const std::string& text)
{
    if (RefusedOnScriptThread("eval"))
        return nullptr;
    const std::string body = EvaluationText(text);
    if (!EnsureModule())
        return nullptr;
    CScriptAny* any = nullptr;
    if (ExecuteLocalFunction(m_engine, body.c_str(), &any, m_anyTypeId, m_module, m_context) != 0)
        return nullptr;
    return any;
}

CScriptAny* CASEngine::EvalByteCode(const IByteCode& item)
{
    if (RefusedOnScriptThread("eval"))
        return nullptr;
    CScriptAny* any = nullptr;
    if (!item.GetValue().Evaluate(&any, m_anyTypeId, nullptr))
        return nullptr;
    return any;
}

IByteCode* CASEngine::CompileEval(const std::string& text)
{
    if (RefusedOnScriptThread("compileEval"))
        return nullptr;
    IASScript* script = CreateScriptWithResult(EvaluationText(text).c_str(), m_anyTypeId, nullptr);
    return script ? new CByteCode(script) : nullptr;
}

CASEngine::CASScript::CASScript(asIScriptFunction* function, CASEngine& engine, void* const* argument)
    : m_function(function), m_engine(&engine), m_argument(argument)
{
}

CASEngine::CASScript::~CASScript()
{
    if (m_function)
        m_function->Release();
}

int CASEngine::CASScript::Run(void* result, int resultTypeId, bool checkType)
{
    CleanUpAtThreadEnd();
    asIScriptContext* context = m_engine->m_context;
    if (!m_function || !context)
        return -1;
    CNestedState nested(context);
    if (!nested.IsUsable())
        return -1;
    int state = context->Prepare(m_function);
    if (state >= 0 && m_argument)
        state = context->SetArgAddress(0, *m_argument);
    if (state < 0)
        return state;
    // The wrapper's own context carries the wrapper's abort flag: read it
    // here rather than through the context's user data, which takes the
    // engine's lock on every run.
    {
        const Core::CWorkBatch batch;
        state = m_engine->m_scriptsAborted.load() ? asEXECUTION_ABORTED : context->Execute();
    }
    if (state != asEXECUTION_FINISHED || !checkType)
        return state;
    if (m_function->GetReturnTypeId() != resultTypeId)
        return -1;
    if (result && resultTypeId != 0 && m_engine->m_engine)
        return CopyReturnValue(m_engine->m_engine, context, result, resultTypeId);
    return 0;
}

bool CASEngine::CASScript::Execute(Core::IMessageLog* listener)
{
    CListenerOverride override(*m_engine, listener);
    return Run(nullptr, 0, false) == asEXECUTION_FINISHED;
}

bool CASEngine::CASScript::Evaluate(void* result, int resultTypeId, Core::IMessageLog* listener)
{
    CListenerOverride override(*m_engine, listener);
    return Run(result, resultTypeId, true) == asEXECUTION_FINISHED;
}

} // namespace Orrin::AngelScriptEngine
