// Arrays of primitive elements indexed inline by compiled code: the element
// addresses match the add-on's own, every element type reads and writes as
// interpreted, and a null array or an index out of bounds raises the VM's
// exception with everything written before it kept.
#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptstdstring.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <as_scriptfunction.h>

#include "script/jit/array_layout.h"
#include "tests/script/jit/jit_compiler_test_support.h"
#include "tests/script/jit/script_differential.h"

namespace jit::test {
namespace {

using namespace AngelScript;

struct ElementType
{
    const char* name;
    int size; // inline element size; 0: left to the call
};

const ElementType ElementTypes[] = {
    {"bool", 1}, {"int8", 1}, {"uint8", 1}, {"int16", 2}, {"uint16", 2}, {"int", 4}, {"uint", 4},
    {"int64", 8}, {"uint64", 8}, {"float", 4}, {"double", 8},
    {"string", 0}, {"array<int>", 0}, {"array<int>@", 0},
};

TEST(ArrayLayoutTest, ElementAddressesAreTheAddOnsOwn)
{
    RawEngine raw;
    RegisterScriptArray(raw.engine, true);
    RegisterStdString(raw.engine);
    for (const ElementType& type : ElementTypes) {
        SCOPED_TRACE(type.name);
        asITypeInfo* info = raw.engine->GetTypeInfoByDecl(("array<" + std::string(type.name) + ">").c_str());
        ASSERT_NE(info, nullptr);

        // Both index operators, the plain and the const one.
        int operators = 0;
        for (asUINT m = 0; m < info->GetMethodCount(); ++m) {
            asIScriptFunction* method = info->GetMethodByIndex(m);
            if (std::string(method->GetName()) != "opIndex")
                continue;
            ++operators;
            EXPECT_EQ(InlineArrayElementSize(static_cast<asCScriptFunction*>(method)), type.size)
                << method->GetDeclaration();
        }
        EXPECT_EQ(operators, 2);
        // Other methods of the same array are not the index operator.
        EXPECT_EQ(InlineArrayElementSize(static_cast<asCScriptFunction*>(info->GetMethodByName("length"))), 0);
        if (type.size == 0)
            continue;

        CScriptArray* array = CScriptArray::Create(info, 5);
        const auto* object = reinterpret_cast<const unsigned char*>(array);
        const unsigned char* buffer = nullptr;
        std::memcpy(&buffer, object + layout::ArrayBuffer, sizeof buffer);
        uint32_t length = 0;
        std::memcpy(&length, buffer + layout::ArrayBufferLength, sizeof length);
        EXPECT_EQ(length, 5u);
        for (asUINT i = 0; i < 5; ++i)
            EXPECT_EQ(buffer + layout::ArrayBufferData + i * type.size, array->At(i));
        array->Resize(2);
        std::memcpy(&buffer, object + layout::ArrayBuffer, sizeof buffer);
        std::memcpy(&length, buffer + layout::ArrayBufferLength, sizeof length);
        EXPECT_EQ(length, 2u);
        array->Release();
    }
}

// Every primitive element type read and written through both index
// operators, by constant, variable and computed indexes.
std::string TypeScript(const std::string& type, const std::string& a, const std::string& b)
{
    return "array<" + type + "> g = {" + a + ", " + b + ", " + a + "};\n"
           "array<" + type + "> copies(3);\n"
           "int main() {\n"
           "    const array<" + type + ">@ view = g;\n"
           "    array<" + type + "> local(4);\n"
           "    for (uint i = 0; i < 3; ++i) { local[i + 1] = g[2 - i]; copies[i] = view[i]; }\n"
           "    g[1] = local[3];\n"
           "    int same = 0;\n"
           "    for (uint i = 0; i < 4; ++i) if (local[i] == g[i % 3]) ++same;\n"
           "    return same;\n"
           "}\n";
}

TEST(ArrayIndexTest, EveryPrimitiveElementTypeReadsAndWritesAsInterpreted)
{
    const struct
    {
        const char* type;
        const char* a;
        const char* b;
    } cases[] = {
        {"bool", "true", "false"},
        {"int8", "-128", "127"},
        {"uint8", "255", "1"},
        {"int16", "-32768", "32767"},
        {"uint16", "65535", "2"},
        {"int", "-2147483648", "2147483647"},
        {"uint", "4294967295", "3"},
        {"int64", "-9223372036854775807", "9223372036854775807"},
        {"uint64", "18446744073709551615", "4"},
        {"float", "-1.5f", "3.4e38f"},
        {"double", "-0.0", "1.7976931348623157e308"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const ScriptOutcome compiled = ScriptRunner::ExpectSame(TypeScript(c.type, c.a, c.b), "int main()");
        // The loops stay compiled: no access went to the VM.
        EXPECT_EQ(compiled.exitsToVm, 0u);
    }
}

TEST(ArrayIndexTest, AFailedAccessRaisesTheVmsExceptionAndKeepsWhatWasWritten)
{
    // Each writes a global and an element before the fault, and one after.
    const struct
    {
        const char* name;
        const char* body;
        const char* exception;
    } cases[] = {
        {"an index one past the end", "uint n = 5; values[0] = 1; step = 1; values[n] = 2; step = 2;",
         "Index out of bounds"},
        {"a negative index", "int n = -1; values[1] = 1; step = 1; values[n] = 2; step = 2;", "Index out of bounds"},
        {"a read past the end", "values[2] = 7; step = 1; double x = values[values.length()]; step = 2;",
         "Index out of bounds"},
        {"a constant index", "values[3] = 1; step = 1; values[9] = 2; step = 2;", "Index out of bounds"},
        {"an emptied array", "values[4] = 1; step = 1; values.resize(0); values[0] = 2; step = 2;",
         "Index out of bounds"},
        {"a null local handle", "values[0] = 3; step = 1; array<double>@ none; none[0] = 2; step = 2;",
         "Null pointer access"},
        {"a null global handle", "values[1] = 3; step = 1; nothing[0] = 2; step = 2;", "Null pointer access"},
        {"a null handle read", "values[2] = 3; step = 1; array<double>@ none; double x = none[1]; step = 2;",
         "Null pointer access"},
        {"in a loop", "for (int i = 0; i < 10; ++i) { values[i] = i; step = i; } step = 100;", "Index out of bounds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = std::string("array<double> values(5);\n"
                                               "array<double>@ nothing;\n"
                                               "int step = 0;\n"
                                               "void main() {\n    ") +
                                   c.body + "\n}\n";
        const ScriptOutcome compiled = ScriptRunner::ExpectSame(script, "void main()");
        EXPECT_EQ(compiled.exception, c.exception);
        EXPECT_EQ(compiled.exceptionLine, 5);
        // The step written before the fault, never the one after.
        EXPECT_NE(compiled.globals[2], "step = 2");
        EXPECT_NE(compiled.globals[2], "step = 100");
        EXPECT_NE(compiled.globals[2], "step = 0");
    }
}

} // namespace
} // namespace jit::test
