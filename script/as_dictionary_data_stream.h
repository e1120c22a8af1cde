// Data streams over a script dictionary, so that model objects save
// themselves into a dictionary a script passes and load back from one.
//
// Every named value is one entry under its name: bool as bool, integers as
// int64, float and double as double, texts as string, binary data as a
// standard Base64 string, a nested object as a handle to a new dictionary.
// Reads convert what the dictionary can convert and fall back to parsing a
// string entry for numbers.
//
// The context that nested objects see is that of the outermost stream: the
// text entries of its dictionary's "[@METADATA]" dictionary, built on the
// first request and kept. A nested stream asks its owner and never looks at
// its own dictionary's "[@METADATA]".
//
// A stream neither owns nor references the dictionary; it lives for one save
// or load call on the thread of the script that owns the dictionary.
#pragma once

#include <memory>
#include <string>

#include "core/serialization/data_stream.h"

namespace AngelScript {
class asIScriptEngine;
class CScriptDictionary;
} // namespace AngelScript

namespace Orrin::AngelScriptEngine {

// What both streams share: the engine, the dictionary, its type ids and the
// context, built at most once per owner stream.
class CASDictionaryStreamBase
{
public:
    CASDictionaryStreamBase(const CASDictionaryStreamBase&) = delete;
    CASDictionaryStreamBase& operator=(const CASDictionaryStreamBase&) = delete;

protected:
    explicit CASDictionaryStreamBase(AngelScript::asIScriptEngine* engine);
    ~CASDictionaryStreamBase();

    // The metadata context of the stream's dictionary, built on first success.
    const Containers::IConstNamedAttributes* GetOwnContext(const AngelScript::CScriptDictionary* dictionary) const;

    AngelScript::asIScriptEngine* m_engine;
    mutable std::unique_ptr<Containers::INamedAttributes> m_context;
    int m_stringTypeId = 0;
    int m_dictionaryHandleTypeId = 0;
};

class CASDictionaryReadDataStream : public Serialization::IReadDataStream, private CASDictionaryStreamBase
{
public:
    // A null context owner makes the stream its own owner.
    CASDictionaryReadDataStream(AngelScript::asIScriptEngine* engine, const AngelScript::CScriptDictionary* dictionary,
                                const Serialization::IReadDataStream* contextOwner = nullptr);

    bool IsPartialData() const override;
    bool ReadBool(const char* name, bool& value) const override;
    bool ReadInt32(const char* name, int32_t& value) const override;
    bool ReadInt64(const char* name, int64_t& value) const override;
    bool ReadFloat(const char* name, float& value) const override;
    bool ReadDouble(const char* name, double& value) const override;
    bool ReadString(const char* name, char*& text) const override;
    // A text that is not valid Base64 (its length is not a multiple of 4)
    // fails with a null buffer and size 0.
    bool ReadData(const char* name, void*& data, int32_t& size) const override;
    bool ReadData(const char* name, void*& data, size_t& size) const override;
    bool ReadObject(const char* name, Serialization::IDeSerialize& object) const override;
    bool ReadDataInto(const char* name, void* buffer, size_t& size) const override;
    const Containers::IConstNamedAttributes* GetContext() const override;

private:
    // The text of a string entry; false for any other entry.
    bool ReadText(const char* name, std::string& text) const;

    const AngelScript::CScriptDictionary* m_dictionary;
    const Serialization::IReadDataStream* m_contextOwner;
};

class CASDictionaryWriteDataStream : public Serialization::IWriteDataStream, private CASDictionaryStreamBase
{
public:
    // A null context owner makes the stream its own owner.
    CASDictionaryWriteDataStream(AngelScript::asIScriptEngine* engine, AngelScript::CScriptDictionary* dictionary,
                                 const Serialization::IWriteDataStream* contextOwner = nullptr);

    bool WriteBool(const char* name, const bool& value) override;
    bool WriteInt32(const char* name, const int32_t& value) override;
    bool WriteInt64(const char* name, const int64_t& value) override;
    bool WriteFloat(const char* name, const float& value) override;
    bool WriteDouble(const char* name, const double& value) override;
    bool WriteString(const char* name, const char* text) override;
    bool WriteData(const char* name, const void* data, size_t size) override;
    // The nested dictionary is stored only when the object's write succeeds.
    bool WriteObject(const char* name, const Serialization::ISerialize& object) override;
    const Containers::IConstNamedAttributes* GetContext() const override;

private:
    AngelScript::CScriptDictionary* m_dictionary;
    const Serialization::IWriteDataStream* m_contextOwner;
};

} // namespace Orrin::AngelScriptEngine
