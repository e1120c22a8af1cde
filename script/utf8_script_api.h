// The UTF-8 script API, namespace utf8: script strings are byte strings that
// hold UTF-8 text; scripts walk them character by character (one code point of
// one to four bytes) with utf8::iterator, check and repair them, and count
// their characters. Decoding is strict (utfcpp's validating functions): no
// overlong forms, no surrogates, nothing above U+10FFFF, no cut-short
// sequences. Every engine made by CASEngine has it.
#pragma once

#include <angelscript.h>

#include <string>

namespace Orrin::AngelScriptEngine {

// The value type utf8::iterator. It owns a copy of the text it walks and
// stands before the first character, on a character, or at the end. A
// character is returned as its UTF-8 bytes; the empty string means there is
// none to return (before the first character, at the end, at an invalid
// sequence) and also stands for U+0000.
struct Utf8Iterator
{
    // Empty text, before the first character.
    Utf8Iterator();
    explicit Utf8Iterator(const std::string& text);
    // The same byte offset and state in a copy of the other's text.
    Utf8Iterator(const Utf8Iterator& other);
    // As the copy: arrays of iterators assign their elements when they grow,
    // insert or are copied.
    Utf8Iterator& operator=(const Utf8Iterator& other);

    std::string First();
    std::string Last();
    // From before the first character, Next() gives the first character and
    // Next(k) the k-th. A step that meets the end or an invalid sequence stops
    // there and gives the empty string. Next(0) gives the current character.
    std::string Next(AngelScript::asUINT increment);
    // Stepping back from the first character reaches the state before it.
    // Previous(0) gives the current character; from before the first
    // character it moves onto the first one.
    std::string Previous(AngelScript::asUINT increment);
    // Byte offset of the current character; -1 before the first and at the end.
    int Index() const;

    std::string text;
    // The first byte of the current character, or the end of the text.
    const char* position;
    bool beforeFirst;

private:
    // The character at the position, without moving.
    std::string Current() const;
};

// Whether the whole string is valid UTF-8 (the empty string is).
bool Utf8IsValid(const std::string& text);
// Every invalid sequence replaced by U+FFFD.
std::string Utf8ReplaceInvalid(const std::string& text);
// The number of characters. Invalid text raises the script exception of
// application errors on the active context and counts 0.
AngelScript::asUINT Utf8Length(const std::string& text);

// Registers the namespace utf8 with the engine and restores its default
// namespace; called once per engine while CASEngine::CreateEngine sets it up.
void RegisterUtf8ScriptAPI(AngelScript::asIScriptEngine* engine);

} // namespace Orrin::AngelScriptEngine
