// The JIT-against-interpreter harness: a script runs through the script engine
// wrapper once interpreted and once compiled, and everything a script can
// show must agree: the context's final state, the returned value, every
// global (arrays, strings and script objects by content, floating values by
// their bits), the exception's text, function and line, and the messages.
//
// The compiled run uses a compiler that counts its exits to the VM
// (asCJITCompiler::kCountExits): tests of translated code check that loops
// stay native. It also fails when the entry function did not get code or the
// compiler warned (a function left interpreted would agree trivially).
#pragma once

#include <angelscript.h>
#include <angelscript/scriptarray.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <as_scriptfunction.h>

#include "script/as_engine.h"
#include "script/jit/jit_compiler.h"
#include "script/jit/jit_installer.h"
#include "tests/script/script_test_support.h"

namespace jit::test {

struct ScriptOutcome
{
    int state = 0;
    std::string returned;
    std::string exception;
    std::string exceptionFunction;
    int exceptionLine = 0;
    std::vector<std::string> globals;
    std::vector<std::string> messages;
    // Compiled runs only.
    bool compiled = false;
    uint64_t exitsToVm = 0;
    // What RunOptions::probe saw after the run, before the engine went.
    std::string probed;
    // What RunOptions::inspect saw after each return of Execute.
    std::string inspected;
};

struct RunOptions
{
    // Registers what the script needs, before it is built.
    std::function<void(AngelScript::asIScriptEngine*)> setup;
    // After the run (the context released, the module and engine alive).
    std::function<std::string()> probe;
    // Compiler flags the compiled run adds to the engine's own.
    int compilerFlags = asCJITCompiler::kCountExits;
    // Called with the context before it runs (a line callback, say).
    std::function<void(AngelScript::asIScriptContext*)> prepare;
    // Times a suspended run is executed again.
    int resumes = 0;
    // Called with the context each time Execute returns (the frame of a
    // suspended or failed script is still there); when set, a suspended
    // context is resumed until it ends.
    std::function<std::string(AngelScript::asIScriptContext*)> inspect;
};

class ScriptRunner
{
public:
    // Runs the function `entry` (a declaration) of `script`.
    static ScriptOutcome Run(const std::string& script, const char* entry, bool jit,
                             const RunOptions& options = RunOptions())
    {
        using namespace AngelScript;
        ScriptOutcome outcome;
        InstallJITCompiler(options.compilerFlags);
        Orrin::AngelScriptEngine::Testing::CLinesLog log;
        Orrin::AngelScriptEngine::CASEngine wrapper;
        const bool created = wrapper.CreateEngine(&log, true, jit);
        if (created && options.setup)
            options.setup(wrapper.GetScriptEngine());
        if (!created || !wrapper.AddScriptSection("test", script.c_str(), &log, 0) || !wrapper.BuildModule(&log)) {
            std::string messages;
            for (const auto& line : log.lines)
                messages += "\n" + line.text;
            ADD_FAILURE() << "the script does not build:" << messages;
            return outcome;
        }
        asIScriptEngine* engine = wrapper.GetScriptEngine();
        asIScriptModule* module = wrapper.GetModule();
        asIScriptFunction* function = module->GetFunctionByDecl(entry);
        if (function == nullptr) {
            ADD_FAILURE() << "no function " << entry;
            return outcome;
        }
        if (jit)
            outcome.compiled = static_cast<asCScriptFunction*>(function)->scriptData->jitFunction != nullptr;

        asIScriptContext* context = engine->CreateContext();
        context->Prepare(function);
        if (options.prepare)
            options.prepare(context);
        const uint64_t exitsBefore = asCJITCompiler::ExitsToVm();
        outcome.state = context->Execute();
        if (options.inspect) {
            outcome.inspected = options.inspect(context);
            for (int resumed = 0; outcome.state == asEXECUTION_SUSPENDED && resumed < 1000; ++resumed) {
                outcome.state = context->Execute();
                outcome.inspected += "\n" + options.inspect(context);
            }
        } else {
            for (int i = 0; i < options.resumes && outcome.state == asEXECUTION_SUSPENDED; ++i)
                outcome.state = context->Execute();
        }
        outcome.exitsToVm = asCJITCompiler::ExitsToVm() - exitsBefore;

        if (outcome.state == asEXECUTION_FINISHED)
            outcome.returned = Render(engine, function->GetReturnTypeId(), context->GetAddressOfReturnValue(), 0);
        if (outcome.state == asEXECUTION_EXCEPTION) {
            outcome.exception = context->GetExceptionString();
            if (asIScriptFunction* at = context->GetExceptionFunction())
                outcome.exceptionFunction = at->GetDeclaration();
            outcome.exceptionLine = context->GetExceptionLineNumber();
        }
        context->Release();
        if (options.probe)
            outcome.probed = options.probe();

        for (asUINT i = 0; i < module->GetGlobalVarCount(); ++i) {
            const char* name = nullptr;
            int typeId = 0;
            module->GetGlobalVar(i, &name, nullptr, &typeId);
            outcome.globals.push_back(std::string(name) + " = " +
                                      Render(engine, typeId, module->GetAddressOfGlobalVar(i), 0));
        }
        for (const auto& line : log.lines)
            outcome.messages.push_back(line.text);
        return outcome;
    }

    // Runs both ways and expects the same outcome; returns the compiled one.
    static ScriptOutcome ExpectSame(const std::string& script, const char* entry,
                                    const RunOptions& options = RunOptions())
    {
        const ScriptOutcome interpreted = Run(script, entry, false, options);
        const ScriptOutcome compiled = Run(script, entry, true, options);
        EXPECT_TRUE(compiled.compiled) << "the entry function got no code";
        EXPECT_EQ(compiled.state, interpreted.state);
        EXPECT_EQ(compiled.returned, interpreted.returned);
        EXPECT_EQ(compiled.exception, interpreted.exception);
        EXPECT_EQ(compiled.exceptionFunction, interpreted.exceptionFunction);
        EXPECT_EQ(compiled.exceptionLine, interpreted.exceptionLine);
        EXPECT_EQ(compiled.globals, interpreted.globals);
        EXPECT_EQ(compiled.messages, interpreted.messages);
        EXPECT_EQ(compiled.probed, interpreted.probed);
        EXPECT_EQ(compiled.inspected, interpreted.inspected);
        return compiled;
    }

private:
    static std::string Bits(const void* address, size_t size)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, address, size);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "0x%" PRIx64, bits);
        return buffer;
    }

    template <typename T>
    static std::string Number(const void* address)
    {
        T value;
        std::memcpy(&value, address, sizeof value);
        return std::to_string(value);
    }

    static std::string Render(AngelScript::asIScriptEngine* engine, int typeId, const void* address, int depth)
    {
        using namespace AngelScript;
        if (address == nullptr)
            return "<no address>";
        switch (typeId) {
        case asTYPEID_VOID: return "void";
        case asTYPEID_BOOL: return *static_cast<const bool*>(address) ? "true" : "false";
        case asTYPEID_INT8: return Number<int8_t>(address);
        case asTYPEID_INT16: return Number<int16_t>(address);
        case asTYPEID_INT32: return Number<int32_t>(address);
        case asTYPEID_INT64: return Number<int64_t>(address);
        case asTYPEID_UINT8: return Number<uint8_t>(address);
        case asTYPEID_UINT16: return Number<uint16_t>(address);
        case asTYPEID_UINT32: return Number<uint32_t>(address);
        case asTYPEID_UINT64: return Number<uint64_t>(address);
        case asTYPEID_FLOAT: return Number<float>(address) + " " + Bits(address, 4);
        case asTYPEID_DOUBLE: return Number<double>(address) + " " + Bits(address, 8);
        default: break;
        }
        asITypeInfo* type = engine->GetTypeInfoById(typeId);
        if (type == nullptr)
            return "<unknown type>";
        if ((type->GetFlags() & asOBJ_ENUM) != 0)
            return std::string(type->GetName()) + " " + Number<int32_t>(address);
        if (depth > 4)
            return "...";
        if ((typeId & asTYPEID_OBJHANDLE) != 0) {
            // Handles in script objects are only 4-byte aligned.
            const void* object = nullptr;
            std::memcpy(&object, address, sizeof object);
            if (object == nullptr)
                return "null";
            address = object;
        }
        const std::string name = type->GetName();
        if (name == "string")
            return '"' + *static_cast<const std::string*>(address) + '"';
        if (name == "array") {
            const auto* array = static_cast<const CScriptArray*>(address);
            std::string text = "{";
            for (asUINT i = 0; i < array->GetSize(); ++i)
                text += (i == 0 ? "" : ", ") + Render(engine, array->GetElementTypeId(), array->At(i), depth + 1);
            return text + "}";
        }
        if ((typeId & asTYPEID_SCRIPTOBJECT) != 0) {
            auto* object = static_cast<asIScriptObject*>(const_cast<void*>(address));
            std::string text = name + "{";
            for (asUINT i = 0; i < object->GetPropertyCount(); ++i)
                text += std::string(i == 0 ? "" : ", ") + object->GetPropertyName(i) + ": " +
                        Render(engine, object->GetPropertyTypeId(i), object->GetAddressOfProperty(i), depth + 1);
            return text + "}";
        }
        return "<" + name + ">";
    }
};

} // namespace jit::test
