/*
 * Reads and writes serialized objects as AngelScript dictionaries: a named value becomes one
 * entry, binary data becomes Base64 text and a nested object becomes a dictionary of its own. The
 * 32-bit and float calls go through their wider forms, so conversion and missing-entry handling
 * sit in one place. Both directions share a base that looks up the script type ids and makes the
 * metadata context on demand. Nested streams are handed the outermost stream as context owner, so
 * every level answers GetContext from the top dictionary, and that stream must outlive them.
 */
#include "script/as_dictionary_data_stream.h"

#include <angelscript.h>
#include <angelscript/scriptdictionary.h>

#include <cstring>
#include <locale>
#include <sstream>

#include "core/serialization/value_text.h"
#include "core/text/base64.h"
#include "core/text/string_functions.h"
#include "script/dictionary_metadata_context.h"

using namespace AngelScript;

namespace Orrin::AngelScriptEngine {

namespace {

std::string Key(const char* name)
{
    // Building a std::string from a null pointer is undefined, so a null name is replaced before
    // it becomes a key.
    return name ? name : "";
}

// A number at the start of a text, read in the "C" locale; what follows it is
// ignored ("12abc" reads 12). The destination is set only on success.
template <typename T>
bool ParseNumber(const std::string& text, T& value)
{
    std::istringstream stream(text);
    // A new stream takes the global locale; under one with a decimal comma, "0.5" would stop at
    // the point and read as 0.
    stream.imbue(std::locale::classic());
    T parsed{};
    stream >> parsed;
    // A number out of range fails too: for int64_t, "9223372036854775808" is one past the maximum
    // and is refused, not clamped.
    if (stream.fail())
        return false;
    value = parsed;
    return true;
}

// Standard Base64 texts come in groups of 4 characters; anything else cannot
// be decoded and must not read as an empty block. The decoder reads a C
// string, so a NUL would end the text inside a group.
bool IsDecodable(const std::string& text)
{
    // "TWFu" passes with 4 characters, while "TWF" with 3 is refused before the decoder sees it.
    return text.size() % 4 == 0 && text.find('\0') == std::string::npos;
}

} // namespace

// --- shared part ---------------------------------------------------------------

CASDictionaryStreamBase::CASDictionaryStreamBase(asIScriptEngine* engine) : m_engine(engine)
{
    if (m_engine)
    {
        // AngelScript assigns type ids per engine as types are registered, so they are looked up
        // by declaration here instead of being constants.
        m_stringTypeId = m_engine->GetTypeIdByDecl("string");
        m_dictionaryHandleTypeId = m_engine->GetTypeIdByDecl("dictionary@");
    }
}

CASDictionaryStreamBase::~CASDictionaryStreamBase() = default;

// The context is made by the first call that finds metadata and is reused afterwards. The stream
// owns it, so the returned pointer must not be used once the stream is gone.
const Containers::IConstNamedAttributes* CASDictionaryStreamBase::GetOwnContext(
    const CScriptDictionary* dictionary) const
{
    // Without metadata there is nothing to keep: the next request looks again.
    if (!m_context && dictionary)
        m_context.reset(MakeDictionaryMetadataContext(*dictionary, m_dictionaryHandleTypeId, m_stringTypeId));
    return m_context.get();
}

// --- reading ---------------------------------------------------------------------

CASDictionaryReadDataStream::CASDictionaryReadDataStream(asIScriptEngine* engine, const CScriptDictionary* dictionary,
                                                         const Serialization::IReadDataStream* contextOwner)
    : CASDictionaryStreamBase(engine), m_dictionary(dictionary), m_contextOwner(contextOwner ? contextOwner : this)
{
}

bool CASDictionaryReadDataStream::IsPartialData() const
{
    return false;
}

bool CASDictionaryReadDataStream::ReadText(const char* name, std::string& text) const
{
    // The dictionary does not turn numbers into text: an entry holding the integer 5 makes this
    // fail, and ReadString with it.
    return m_dictionary && m_stringTypeId && m_dictionary->Get(Key(name), &text, m_stringTypeId);
}

bool CASDictionaryReadDataStream::ReadBool(const char* name, bool& value) const
{
    // Every present entry converts: numbers by their value, objects as true,
    // handles by whether they are set.
    bool read = false;
    // There is no text parsing here as in ReadInt64: a string entry counts as an object, whatever
    // it spells.
    if (!m_dictionary || !m_dictionary->Get(Key(name), &read, asTYPEID_BOOL))
        return false;
    value = read;
    return true;
}

bool CASDictionaryReadDataStream::ReadInt64(const char* name, int64_t& value) const
{
    if (!m_dictionary)
        return false;
    // The dictionary writes 0 where it cannot convert: read into a temporary.
    asINT64 read = 0;
    if (m_dictionary->Get(Key(name), &read, asTYPEID_INT64))
    {
        value = read;
        return true;
    }
    // Only entries the dictionary cannot convert get here; a string entry "42" still reads as 42,
    // while a dictionary entry fails in ReadText.
    std::string text;
    return ReadText(name, text) && ParseNumber(text, value);
}

bool CASDictionaryReadDataStream::ReadInt32(const char* name, int32_t& value) const
{
    int64_t read = 0;
    if (!ReadInt64(name, read))
        return false;
    // Keeps the low 32 bits instead of failing on large values: 4294967295 reads as -1, and
    // 4294967297 as 1.
    value = static_cast<int32_t>(static_cast<uint32_t>(read));
    return true;
}

bool CASDictionaryReadDataStream::ReadDouble(const char* name, double& value) const
{
    if (!m_dictionary)
        return false;
    double read = 0;
    if (m_dictionary->Get(Key(name), &read, asTYPEID_DOUBLE))
    {
        value = read;
        return true;
    }
    std::string text;
    return ReadText(name, text) && ParseNumber(text, value);
}

bool CASDictionaryReadDataStream::ReadFloat(const char* name, float& value) const
{
    double read = 0;
    if (!ReadDouble(name, read))
        return false;
    value = static_cast<float>(read);
    return true;
}

bool CASDictionaryReadDataStream::ReadString(const char* name, char*& text) const
{
    std::string read;
    if (!ReadText(name, read))
        return false;
    // The caller takes over a fresh copy, since the local string ends here. Passing a C string
    // cuts the text at its first NUL.
    text = Core::DuplicateString(read.c_str());
    return true;
}

bool CASDictionaryReadDataStream::ReadData(const char* name, void*& data, int32_t& size) const
{
    std::string text;
    if (!ReadText(name, text))
        return false;
    if (!IsDecodable(text))
    {
        // A present but undecodable entry clears both outputs, whereas a missing entry returned
        // above without touching them; callers have to go by the result.
        data = nullptr;
        size = 0;
        return false;
    }
    data = Core::Base64DecodeIntSize(text.c_str(), size);
    return data != nullptr;
}

bool CASDictionaryReadDataStream::ReadData(const char* name, void*& data, size_t& size) const
{
    std::string text;
    if (!ReadText(name, text))
        return false;
    if (!IsDecodable(text))
    {
        data = nullptr;
        size = 0;
        return false;
    }
    size_t decoded = 0;
    data = Core::Base64Decode(text.c_str(), decoded);
    // The size is reported only together with a block, so a failed decode gives null and 0.
    size = data ? decoded : 0;
    return data != nullptr;
}

bool CASDictionaryReadDataStream::ReadDataInto(const char* name, void* buffer, size_t& size) const
{
    std::string text;
    if (!ReadText(name, text))
        return false;
    if (!IsDecodable(text))
    {
        // Zero tells the caller that nothing was decoded; when the entry is missing, size keeps
        // the value passed in.
        size = 0;
        return false;
    }
    return Serialization::DecodeDataText(text.c_str(), buffer, size);
}

bool CASDictionaryReadDataStream::ReadObject(const char* name, Serialization::IDeSerialize& object) const
{
    if (!m_dictionary || !m_dictionaryHandleTypeId)
        return false;
    CScriptDictionary* nested = nullptr;
    // A handle entry can exist and still be null, so the pointer is checked as well as the result.
    // On success Get has added a reference, which is released below.
    if (!m_dictionary->Get(Key(name), &nested, m_dictionaryHandleTypeId) || !nested)
        return false;
    bool result;
    {
        // The inner block ends the stream before the reference is released, so the stream never
        // outlives the dictionary it reads. Passing m_contextOwner, not this, keeps deeper levels
        // pointing at the outermost stream.
        const CASDictionaryReadDataStream stream(m_engine, nested, m_contextOwner);
        result = object.DeSerialize(stream);
    }
    nested->Release();
    return result;
}

const Containers::IConstNamedAttributes* CASDictionaryReadDataStream::GetContext() const
{
    // A nested stream asks the outermost one directly, however deep it is; only a stream that is
    // its own owner looks at its dictionary's metadata.
    if (m_contextOwner != this)
        return m_contextOwner->GetContext();
    return GetOwnContext(m_dictionary);
}

// --- writing ---------------------------------------------------------------------

CASDictionaryWriteDataStream::CASDictionaryWriteDataStream(asIScriptEngine* engine, CScriptDictionary* dictionary,
                                                           const Serialization::IWriteDataStream* contextOwner)
    : CASDictionaryStreamBase(engine), m_dictionary(dictionary), m_contextOwner(contextOwner ? contextOwner : this)
{
}

bool CASDictionaryWriteDataStream::WriteBool(const char* name, const bool& value)
{
    if (!m_dictionary)
        return false;
    // Set takes a non-const pointer, so the value needs a local copy; the dictionary copies it in
    // turn.
    bool stored = value;
    m_dictionary->Set(Key(name), &stored, asTYPEID_BOOL);
    return true;
}

bool CASDictionaryWriteDataStream::WriteInt32(const char* name, const int32_t& value)
{
    return WriteInt64(name, static_cast<int64_t>(value));
}

bool CASDictionaryWriteDataStream::WriteInt64(const char* name, const int64_t& value)
{
    if (!m_dictionary)
        return false;
    // Where int64_t is long, the cast is needed to choose between the asINT64 and double overloads
    // of Set.
    m_dictionary->Set(Key(name), static_cast<asINT64>(value));
    return true;
}

bool CASDictionaryWriteDataStream::WriteFloat(const char* name, const float& value)
{
    // Widening to double is exact, so ReadFloat gets the same finite float back after narrowing.
    return WriteDouble(name, static_cast<double>(value));
}

bool CASDictionaryWriteDataStream::WriteDouble(const char* name, const double& value)
{
    if (!m_dictionary)
        return false;
    m_dictionary->Set(Key(name), value);
    return true;
}

bool CASDictionaryWriteDataStream::WriteString(const char* name, const char* text)
{
    if (!m_dictionary || !m_stringTypeId)
        return false;
    // Null text still creates an entry, so a later read finds the name present. The dictionary
    // stores its own copy of the string object.
    std::string stored = text ? text : "";
    m_dictionary->Set(Key(name), &stored, m_stringTypeId);
    return true;
}

bool CASDictionaryWriteDataStream::WriteData(const char* name, const void* data, size_t size)
{
    char* encoded = Core::Base64EncodeURL(data, size);
    const bool result = WriteString(name, encoded);
    // WriteString has already copied the text into the dictionary, so the encoded buffer can go
    // whether or not it succeeded.
    delete[] encoded;
    return result;
}

bool CASDictionaryWriteDataStream::WriteObject(const char* name, const Serialization::ISerialize& object)
{
    if (!m_dictionary || !m_engine || !m_dictionaryHandleTypeId)
        return false;
    CScriptDictionary* nested = CScriptDictionary::Create(m_engine);
    if (!nested)
        return false;
    bool result;
    {
        // The object is written into the nested dictionary before that is attached, so a failure
        // leaves any earlier entry under this name as it was.
        CASDictionaryWriteDataStream stream(m_engine, nested, m_contextOwner);
        result = object.Serialize(stream);
    }
    // The entry takes a reference of its own; ours goes in every case, so a
    // dictionary whose object failed is not kept.
    if (result)
        m_dictionary->Set(Key(name), &nested, m_dictionaryHandleTypeId);
    nested->Release();
    return result;
}

const Containers::IConstNamedAttributes* CASDictionaryWriteDataStream::GetContext() const
{
    // Same rule as for reading: nested objects see the metadata of the top dictionary, not of the
    // new one being filled for them.
    if (m_contextOwner != this)
        return m_contextOwner->GetContext();
    return GetOwnContext(m_dictionary);
}

} // namespace Orrin::AngelScriptEngine
