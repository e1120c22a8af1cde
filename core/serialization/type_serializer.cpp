/*
 * Stores a nullable object as a null flag, a class GUID and its content, whose entry name writer
 * and reader must derive alike from the GUID.
 */
#include "core/serialization/type_serializer.h"

#include <string>

#include "core/text/base64.h"

namespace Orrin::Serialization {

char* CreateTypeContentName(const char* typeGUID)
{
    // A null GUID encodes the bare prefix.
    const std::string text = std::string("content") + (typeGUID ? typeGUID : "");
    return Core::Base64Encode(text.data(), text.size());
}

bool ReadTypeContent(const IReadDataStream& stream, const char* typeGUID, IDeSerialize& object)
{
    const std::unique_ptr<char[]> name(CreateTypeContentName(typeGUID));
    if (stream.ReadObject(name.get(), object))
        return true;
    // Also reached when the encoded entry exists but its read failed, so the object may be read
    // into twice.
    return stream.ReadObject("content", object);
}

bool CTypeSerializer::Serialize(IWriteDataStream& stream) const
{
    if (!stream.WriteBool("isNull", m_object == nullptr))
        return false;
    if (!m_object)
        return true;
    const char* guid = m_object->GetTypeGUID();
    // An object without a class GUID ends here: only "isNull" is stored, and the write succeeds.
    if (!guid)
        return true;
    if (!stream.WriteString("type", guid))
        return false;
    const std::unique_ptr<char[]> name(CreateTypeContentName(guid));
    return stream.WriteObject(name.get(), *m_object);
}

bool CTypeDeSerializerTester::DeSerialize(const IReadDataStream& stream)
{
    m_partialData = stream.IsPartialData();
    m_ran = true;
    // On complete data the presence flags are not touched, so they mean something only while
    // IsPartialData is true.
    if (!m_partialData)
        return true;
    bool isNull = false;
    m_hasIsNull = stream.ReadBool("isNull", isNull);
    char* type = nullptr;
    m_hasType = stream.ReadString("type", type);
    delete[] type;
    return true;
}

} // namespace Orrin::Serialization
