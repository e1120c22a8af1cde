// Helpers shared by the math tests: stored documents, partial views and a
// curve that counts its evaluations.
#pragma once

#include <cmath>
#include <memory>

#include "core/serialization/mem_data_object.h"
#include "core/serialization/type_serializer.h"
#include "core/serialization/xml_data_object.h"
#include "math/function.h"
#include "math/function_member.h"

namespace Orrin::Math::Testing {

using Serialization::CXmlBaseDataObject;
using Serialization::CXmlDataObject;

// Equal, with NaN equal to NaN.
inline bool SameValue(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// The document as its reader sees it: saved to text and loaded again.
inline std::unique_ptr<CXmlDataObject> Reload(const CXmlDataObject& document)
{
    char* text = nullptr;
    if (!document.SaveToString(text))
        return nullptr;
    auto reloaded = std::make_unique<CXmlDataObject>("Root");
    const bool loaded = reloaded->LoadFromString(text);
    delete[] text;
    return loaded ? std::move(reloaded) : nullptr;
}

// A stored document holding what `object` writes of itself.
inline std::unique_ptr<CXmlDataObject> StoreContent(const Serialization::ISerialize& object)
{
    CXmlDataObject document("Root");
    object.Serialize(document);
    return Reload(document);
}

// A view of a document's root that reports partial data.
inline std::unique_ptr<CXmlBaseDataObject> PartialView(CXmlDataObject& document)
{
    return std::make_unique<CXmlBaseDataObject>(document.GetElement(), CXmlBaseDataObject::kAttributes, nullptr,
                                                true);
}

// Where a round trip stores its object.
enum class EStorage
{
    kXmlText, // an XML document saved to text and loaded again
    kMemory,  // a memory data object, copied
};

// Writes `object` as the typed member "f" of a stored data object and reads it
// back through the object factory (null when that fails).
template <typename T>
std::unique_ptr<T> RoundTrip(const T* object, EStorage storage = EStorage::kXmlText)
{
    T* read = nullptr;
    Serialization::TRuntimeDeSerializer<T> reader(&read);
    bool ok = false;
    if (storage == EStorage::kXmlText)
    {
        CXmlDataObject document("Root");
        const std::unique_ptr<CXmlDataObject> stored =
            WriteFunctionMember(document, "f", object) ? Reload(document) : nullptr;
        ok = stored && stored->ReadObject("f", reader);
    }
    else
    {
        Serialization::CMemDataObject memory;
        if (WriteFunctionMember(memory, "f", object))
        {
            const Serialization::CMemDataObject copy(memory);
            ok = copy.ReadObject("f", reader);
        }
    }
    if (!ok)
    {
        delete read;
        return nullptr;
    }
    return std::unique_ptr<T>(read);
}

// An ISerialize made of a callable, to write hand-made nested objects.
template <typename Write>
class TWriter : public Serialization::ISerialize
{
public:
    explicit TWriter(Write write) : m_write(write) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override { return m_write(stream); }

private:
    Write m_write;
};

template <typename Write>
TWriter<Write> MakeWriter(Write write)
{
    return TWriter<Write>(write);
}

// Writes under `key` a typed member whose class nobody registered.
inline bool WriteUnknownMember(Serialization::IWriteDataStream& stream, const char* key)
{
    return stream.WriteObject(key, MakeWriter([](Serialization::IWriteDataStream& nested) {
                                  return nested.WriteBool("isNull", false) &&
                                         nested.WriteString("type", "{00000000-0000-0000-0000-000000000000}") &&
                                         nested.WriteObject("content", MakeWriter([](auto&) { return true; }));
                              }));
}

// Writes under `key` a member that carries only changes of its content (no
// "isNull", no "type"): a constant's new value, as partial data holds it.
inline bool WriteValueChange(Serialization::IWriteDataStream& stream, const char* key, double value)
{
    return stream.WriteObject(key, MakeWriter([value](Serialization::IWriteDataStream& nested) {
                                  return nested.WriteObject("content", MakeWriter([value](auto& content) {
                                                                return content.WriteDouble("value", value);
                                                            }));
                              }));
}

// A curve that answers a fixed value and counts how often it was asked.
class CCountingFunction : public IFunction
{
public:
    static constexpr const char* kClassGUID = "{0D2B7C61-5E94-4A38-8F1C-7B6A2E9D4C05}";

    explicit CCountingFunction(double value, int* calls) : m_value(value), m_calls(calls) {}

    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }
    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue(double) const override
    {
        ++*m_calls;
        return m_value;
    }
    IFunction* Clone() const override { return new CCountingFunction(m_value, m_calls); }

private:
    double m_value;
    int* m_calls;
};

} // namespace Orrin::Math::Testing
