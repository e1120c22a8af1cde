/*
 * Gives scripts a namespace "utf8" with a character iterator over its own copy of a text, and
 * functions that check, repair and count. The iterator's state is a byte pointer into that copy
 * plus the flag beforeFirst, set on a fresh iterator and again after stepping back past the start.
 * Moves and reads go through DecodeAt, which turns the end and invalid bytes alike into length 0,
 * so they finish with an empty string. The length count instead reports malformed text as a script
 * exception.
 */
#include "script/utf8_script_api.h"

#include <utf8.h>

#include <iterator>
#include <new>

#include "script/calling_convention.h"
#include "script/generic_wrappers.h"

using namespace AngelScript;

namespace Orrin::AngelScriptEngine {

namespace {

// The engine's own text for errors raised by application functions.
constexpr const char* kApplicationException = "Caught an exception from the application";

// Length in bytes of the valid character at `at`, 0 at the end or at an
// invalid sequence.
size_t DecodeAt(const char* at, const char* end, uint32_t& codePoint)
{
    // validate_next moves `next` past the character when it succeeds, so the difference is the
    // length: 1 for "a", 3 for "€". It comes from the library's internal namespace, so an update
    // of the library may touch this call.
    const char* next = at;
    if (utf8::internal::validate_next(next, end, codePoint) != utf8::internal::UTF8_OK)
        return 0;
    return static_cast<size_t>(next - at);
}

bool IsContinuationByte(char byte)
{
    // Tests the top two bits for 10: 0x82 gives 0x80 and passes, while the lead byte 0xE2 gives
    // 0xC0 and "A" (0x41) gives 0x40.
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// This and the next three functions serve the engine's value type: the engine provides the raw
// memory, so objects are built in place and end with a plain destructor call that does not free
// that memory.
void Construct(void* memory)
{
    new (memory) Utf8Iterator();
}

void ConstructFromText(void* memory, const std::string& text)
{
    new (memory) Utf8Iterator(text);
}

void CopyConstruct(void* memory, const Utf8Iterator& other)
{
    new (memory) Utf8Iterator(other);
}

void Destruct(void* memory)
{
    static_cast<Utf8Iterator*>(memory)->~Utf8Iterator();
}

} // namespace

// The pointer is at byte 0 both before and on the first character; only the flag tells the two
// apart. The initializer reads text.data(), so the class has to declare text ahead of position.
Utf8Iterator::Utf8Iterator() : position(text.data()), beforeFirst(true)
{
}

Utf8Iterator::Utf8Iterator(const std::string& source) : text(source), position(text.data()), beforeFirst(true)
{
}

// The other's pointer leads into the other's text, so the byte offset is carried over instead:
// byte 3 there becomes byte 3 here.
Utf8Iterator::Utf8Iterator(const Utf8Iterator& other)
    : text(other.text), position(text.data() + (other.position - other.text.data())), beforeFirst(other.beforeFirst)
{
}

Utf8Iterator& Utf8Iterator::operator=(const Utf8Iterator& other)
{
    const size_t offset = static_cast<size_t>(other.position - other.text.data());
    text = other.text;
    // Has to follow the assignment of text, which may move the buffer.
    position = text.data() + offset;
    beforeFirst = other.beforeFirst;
    return *this;
}

std::string Utf8Iterator::Current() const
{
    uint32_t codePoint = 0;
    const size_t length = DecodeAt(position, text.data() + text.size(), codePoint);
    // A NUL character is valid and has length 1, yet it reads as empty text, just like the end;
    // Index still gives its offset, but -1 at the end.
    if (length == 0 || codePoint == 0)
        return {};
    return std::string(position, length);
}

std::string Utf8Iterator::First()
{
    position = text.data();
    beforeFirst = false;
    // Next(0) moves nothing and, with the flag cleared, reads the character at byte 0.
    return Next(0);
}

std::string Utf8Iterator::Last()
{
    // Starts behind the last character, so one step back lands on it: from byte 2 to byte 1 for
    // "ab". With an empty text that step finds the start at once and sets beforeFirst again.
    position = text.data() + text.size();
    beforeFirst = false;
    return Previous(1);
}

std::string Utf8Iterator::Next(asUINT increment)
{
    if (increment != 0)
    {
        // Leaving the before-first state uses up one step without moving the pointer: on a fresh
        // iterator over "abc", Next(1) gives "a" and Next(2) gives "b".
        const asUINT skip = beforeFirst ? 1 : 0;
        beforeFirst = false;
        const char* end = text.data() + text.size();
        for (asUINT step = skip; step < increment; ++step)
        {
            uint32_t codePoint = 0;
            const size_t length = DecodeAt(position, end, codePoint);
            // The pointer stays at the end or on the invalid sequence, so further calls of Next
            // give empty text too.
            if (length == 0)
                return {};
            position += length;
        }
    }
    // Reached with the flag set only by Next(0) on an iterator that has not started.
    if (beforeFirst)
        return {};
    return Current();
}

// A sequence cut short, met while stepping back, counts as any other invalid
// sequence: the position stays on its lead byte and the state is unchanged.
std::string Utf8Iterator::Previous(asUINT increment)
{
    const char* start = text.data();
    for (asUINT step = 0; step < increment; ++step)
    {
        // Nothing is left to step over. The pointer stays at byte 0, and with the flag set a
        // following Next(1) gives the first character again.
        if (position == start)
        {
            beforeFirst = true;
            return {};
        }
        const char* from = position - 1;
        // Looks for the lead byte: in "a€", bytes 61 E2 82 AC, the search from position 4 passes
        // AC and 82 and stops at E2, byte 1.
        while (from != start && IsContinuationByte(*from))
            --from;
        // The search ended at the start without a lead byte: the text begins with stray
        // continuation bytes.
        if (IsContinuationByte(*from))
        {
            position = start;
            return {};
        }
        // What was stepped over must be exactly one valid character.
        uint32_t codePoint = 0;
        // Decoding ends at the old position, and the length must reach it exactly. For the bytes
        // 61 82, stepping back from 2 finds "a" with length 1, which falls short of 2, so the step
        // is invalid.
        const size_t length = DecodeAt(from, position, codePoint);
        const bool valid = length != 0 && from + length == position;
        position = from;
        if (!valid)
            return {};
    }
    uint32_t codePoint = 0;
    // Matters for Previous(0), which skips the loop: the current position may be the end or an
    // invalid sequence.
    if (DecodeAt(position, text.data() + text.size(), codePoint) == 0)
        return {};
    beforeFirst = false;
    return Current();
}

int Utf8Iterator::Index() const
{
    // A byte offset, not a character count: the "b" in "€b" has index 3.
    if (beforeFirst || position == text.data() + text.size())
        return -1;
    return static_cast<int>(position - text.data());
}

bool Utf8IsValid(const std::string& text)
{
    return utf8::is_valid(text.begin(), text.end());
}

std::string Utf8ReplaceInvalid(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    // U+FFFD takes three bytes in UTF-8, so one stray byte can grow to three and the result may
    // outgrow the reserved size.
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(result), 0xFFFDu);
    return result;
}

// The decoder's error is set as the script exception here rather than thrown:
// no C++ exception may cross script frames, which compiled scripts do not
// unwind.
asUINT Utf8Length(const std::string& text)
{
    try
    {
        // Counts code points, 2 for the four bytes of "a€", and throws at a malformed sequence.
        return static_cast<asUINT>(utf8::distance(text.begin(), text.end()));
    }
    catch (const utf8::exception&)
    {
        if (asIScriptContext* context = asGetActiveContext())
            context->SetException(kApplicationException);
        return 0;
    }
}

void RegisterUtf8ScriptAPI(asIScriptEngine* engine)
{
    // Copied, because the pointer is the engine's own and the next line changes the namespace
    // behind it.
    const std::string previousNamespace = engine->GetDefaultNamespace();
    engine->SetDefaultNamespace("utf8");

    // A value type is stored by the engine itself, so it needs the real size. The CDAK flag says
    // that the class has its own constructor, destructor, assignment and copy constructor, which
    // native calls need to know to pass it by value.
    engine->RegisterObjectType("iterator", sizeof(Utf8Iterator), asOBJ_VALUE | asOBJ_APP_CLASS_CDAK);
    if (UseGenericCallingConvention())
    {
        engine->RegisterObjectBehaviour("iterator", asBEHAVE_CONSTRUCT, "void f()", WRAP_OBJ_FIRST(Construct),
                                        asCALL_GENERIC);
        engine->RegisterObjectBehaviour("iterator", asBEHAVE_CONSTRUCT, "void f(const string &in)",
                                        WRAP_OBJ_FIRST(ConstructFromText), asCALL_GENERIC);
        engine->RegisterObjectBehaviour("iterator", asBEHAVE_CONSTRUCT, "void f(const iterator& in)",
                                        WRAP_OBJ_FIRST(CopyConstruct), asCALL_GENERIC);
        engine->RegisterObjectBehaviour("iterator", asBEHAVE_DESTRUCT, "void f()", WRAP_OBJ_FIRST(Destruct),
                                        asCALL_GENERIC);
        engine->RegisterObjectMethod("iterator", "iterator& opAssign(const iterator &in)",
                                     WRAP_MFN(Utf8Iterator, operator=), asCALL_GENERIC);
        engine->RegisterObjectMethod("iterator", "string first()", WRAP_MFN(Utf8Iterator, First), asCALL_GENERIC);
        engine->RegisterObjectMethod("iterator", "string last()", WRAP_MFN(Utf8Iterator, Last), asCALL_GENERIC);
        engine->RegisterObjectMethod("iterator", "string next(uint inc=1)", WRAP_MFN(Utf8Iterator, Next),
                                     asCALL_GENERIC);
        engine->RegisterObjectMethod("iterator", "string previous(uint inc=1)", WRAP_MFN(Utf8Iterator, Previous),
                                     asCALL_GENERIC);
        engine->RegisterObjectMethod("iterator", "int index()const", WRAP_MFN(Utf8Iterator, Index), asCALL_GENERIC);
        engine->RegisterGlobalFunction("bool isValid(const string& in)", WRAP_FN(Utf8IsValid), asCALL_GENERIC);
        engine->RegisterGlobalFunction("string replaceInvalid(const string& in)", WRAP_FN(Utf8ReplaceInvalid),
                                       asCALL_GENERIC);
        engine->RegisterGlobalFunction("uint length(const string& in)", WRAP_FN(Utf8Length), asCALL_GENERIC);
    }
    else
    {
        engine->RegisterObjectBehaviour("iterator", asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(Construct),
                                        asCALL_CDECL_OBJFIRST);
        engine->RegisterObjectBehaviour("iterator", asBEHAVE_CONSTRUCT, "void f(const string &in)",
                                        asFUNCTION(ConstructFromText), asCALL_CDECL_OBJFIRST);
        engine->RegisterObjectBehaviour("iterator", asBEHAVE_CONSTRUCT, "void f(const iterator& in)",
                                        asFUNCTION(CopyConstruct), asCALL_CDECL_OBJFIRST);
        engine->RegisterObjectBehaviour("iterator", asBEHAVE_DESTRUCT, "void f()", asFUNCTION(Destruct),
                                        asCALL_CDECL_OBJFIRST);
        engine->RegisterObjectMethod("iterator", "iterator& opAssign(const iterator &in)",
                                     asMETHODPR(Utf8Iterator, operator=, (const Utf8Iterator&), Utf8Iterator&),
                                     asCALL_THISCALL);
        engine->RegisterObjectMethod("iterator", "string first()", asMETHOD(Utf8Iterator, First), asCALL_THISCALL);
        engine->RegisterObjectMethod("iterator", "string last()", asMETHOD(Utf8Iterator, Last), asCALL_THISCALL);
        engine->RegisterObjectMethod("iterator", "string next(uint inc=1)", asMETHOD(Utf8Iterator, Next),
                                     asCALL_THISCALL);
        engine->RegisterObjectMethod("iterator", "string previous(uint inc=1)", asMETHOD(Utf8Iterator, Previous),
                                     asCALL_THISCALL);
        engine->RegisterObjectMethod("iterator", "int index()const", asMETHOD(Utf8Iterator, Index), asCALL_THISCALL);
        engine->RegisterGlobalFunction("bool isValid(const string& in)", asFUNCTION(Utf8IsValid), asCALL_CDECL);
        engine->RegisterGlobalFunction("string replaceInvalid(const string& in)", asFUNCTION(Utf8ReplaceInvalid),
                                       asCALL_CDECL);
        engine->RegisterGlobalFunction("uint length(const string& in)", asFUNCTION(Utf8Length), asCALL_CDECL);
    }

    engine->SetDefaultNamespace(previousNamespace.c_str());
}

} // namespace Orrin::AngelScriptEngine
