/*
 * Turns a player project into named values on a data stream and back. The project passes one
 * stream first to its metadata and then to its configuration, so both put their keys into the same
 * object. The three metadata groups go through the free Write and Read functions, which wrap a
 * reference to the value in a small adapter for the stream to call back. A failed value does not
 * stop the ones after it; the adapters gather the outcome in one flag. A full document first
 * resets the target to defaults, while a partial one changes only what it brings.
 */
#include "product/player/kvx_player_project.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/dsp/process_info_utils.h"

namespace PluginsFilters {

namespace {

using Orrin::Audio::DSP::CFilterProductInfo;
using Orrin::Audio::DSP::IConstFilterProductInfo;
using Orrin::Audio::Plugin::CPackageInfo;
using Orrin::Audio::Plugin::IPackageInfo;
using Orrin::Serialization::IDeSerialize;
using Orrin::Serialization::ISerialize;
using CText = std::unique_ptr<char[]>;

constexpr int32_t kDefaultChannels = 8;
constexpr double kDefaultOutputDataRate = 50.0;
// Four '0' characters rather than the number 0: zero bytes would print as an empty text, which
// ReadCode refuses for its length, so a default project could not be read back.
constexpr uint32_t kDefaultCode = 0x30303030; // "0000"

// The GUID's bytes in the order their digits are printed.
constexpr int kGUIDTextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

// Shifts by 24, 16, 8 and 0 bring out the top byte first: 0x41424344 gives "ABCD". A zero byte
// inside the code ends the text early.
void CodeToText(uint32_t code, char text[5])
{
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    text[4] = 0;
}

// The inverse of CodeToText. It reads four characters without looking for a terminator, so the
// caller must have checked the length. The cast to uint8_t matters where char is signed: a
// character above 0x7F would otherwise be sign-extended and overwrite the bytes already gathered.
uint32_t TextToCode(const char* text)
{
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i)
        code = (code << 8) | static_cast<uint8_t>(text[i]);
    return code;
}

// Gives 0 to 15, or -1 for any other character, the terminator included; 'b' and 'B' both give 11.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a text value; null when missing.
CText ReadText(const IReadDataStream& stream, const char* name)
{
    char* text = nullptr;
    if (!stream.ReadString(name, text))
        return nullptr;
    // Takes ownership of the array the stream handed over and frees it with delete[]. A value that
    // is there but came as a null pointer turns into an empty text, so that callers can take null
    // to mean missing and nothing else.
    return CText(text ? text : new char[1]{});
}

// Holds only a reference, as the other adapters here do, so the info must outlive the WriteObject
// call it is made for.
class CPackageInfoWriter : public ISerialize
{
public:
    explicit CPackageInfoWriter(const IPackageInfo& info) : m_info(info) {}

    bool Serialize(IWriteDataStream& stream) const override
    {
        // The flag is combined with &=, which does not short-circuit: the later keys are written
        // even after one has failed.
        bool written = stream.WriteString("manufacturer", m_info.GetManufacturer());
        written &= stream.WriteString("name", m_info.GetName());
        written &= stream.WriteString("component_name", m_info.GetComponentName());
        return written;
    }

private:
    const IPackageInfo& m_info;
};

// Applies each text as it is found, so a false result can leave the info partly updated. A key
// that is present but empty counts as found and sets an empty text.
class CPackageInfoReader : public IDeSerialize
{
public:
    explicit CPackageInfoReader(CPackageInfo& info) : m_info(info) {}

    bool DeSerialize(const IReadDataStream& stream) override
    {
        bool complete = true;
        if (CText text = ReadText(stream, "manufacturer"))
            m_info.SetManufacturer(text.get());
        else
            complete = false;
        if (CText text = ReadText(stream, "name"))
            m_info.SetName(text.get());
        else
            complete = false;
        if (CText text = ReadText(stream, "component_name"))
            m_info.SetComponentName(text.get());
        else
            complete = false;
        return complete;
    }

private:
    CPackageInfo& m_info;
};

class CProductInfoWriter : public ISerialize
{
public:
    explicit CProductInfoWriter(const IConstFilterProductInfo& info) : m_info(info) {}

    bool Serialize(IWriteDataStream& stream) const override
    {
        bool written = stream.WriteString("name", m_info.GetName());
        written &= stream.WriteString("short_name", m_info.GetShortName());
        written &= stream.WriteString("manufacturer", m_info.GetManufacturer());
        written &= stream.WriteString("version", m_info.GetVersion());
        written &= stream.WriteString("copyright", m_info.GetCopyright());
        written &= stream.WriteString("description", m_info.GetDescription());
        // A kind outside the table has no text to stand for it.
        const char* category = Orrin::Audio::DSP::GetFilterCategoryName(m_info.GetKind());
        // By now the six texts are in the stream; only the category is left out, and the object
        // counts as failed.
        if (!category)
            return false;
        // The call stands before "&& written" on purpose: the other way round, an earlier failure
        // would skip writing the category.
        return stream.WriteString("category", category) && written;
    }

private:
    const IConstFilterProductInfo& m_info;
};

class CProductInfoReader : public IDeSerialize
{
public:
    explicit CProductInfoReader(CFilterProductInfo& info) : m_info(info) {}

    bool DeSerialize(const IReadDataStream& stream) override
    {
        bool complete = true;
        auto apply = [&](const char* name, auto setter) {
            // One body serves the six text fields, with the setter passed as a member pointer. A
            // missing key leaves its field alone and marks the object incomplete, but the calls
            // after it still run.
            if (CText text = ReadText(stream, name))
                (m_info.*setter)(text.get());
            else
                complete = false;
        };
        apply("name", &CFilterProductInfo::SetName);
        apply("short_name", &CFilterProductInfo::SetShortName);
        apply("manufacturer", &CFilterProductInfo::SetManufacturer);
        apply("version", &CFilterProductInfo::SetVersion);
        apply("copyright", &CFilterProductInfo::SetCopyright);
        apply("description", &CFilterProductInfo::SetDescription);

        // Starts from the present kind, so that SetKind below changes nothing when no category is
        // found.
        int32_t kind = m_info.GetKind();
        const CText category = ReadText(stream, "category");
        // A missing text takes the same -1 path as a name the table does not know.
        const int32_t found = category ? Orrin::Audio::DSP::FindFilterCategory(category.get()) : -1;
        if (found >= 0)
            kind = found;
        else
            complete = false;
        m_info.SetKind(kind);
        return complete;
    }

private:
    CFilterProductInfo& m_info;
};

class CIdentifiersWriter : public ISerialize
{
public:
    explicit CIdentifiersWriter(const CKvxPlayerMetadata::Identification& identification)
        : m_identification(identification)
    {
    }

    bool Serialize(IWriteDataStream& stream) const override
    {
        // One buffer serves the three codes in turn, so each must be written before the next
        // conversion overwrites it. Five characters hold four and the terminator.
        char code[5];
        CodeToText(m_identification.identifier, code);
        bool written = stream.WriteString("identifier", code);
        char guid[33];
        GUIDToText(m_identification.guid, guid);
        written &= stream.WriteString("guid", guid);
        CodeToText(m_identification.manufacturerAppleID, code);
        written &= stream.WriteString("manufacturer_appleID", code);
        CodeToText(m_identification.manufacturerAvidID, code);
        written &= stream.WriteString("manufacturer_avidID", code);
        written &= stream.WriteString("manufacturer_reverse_id", m_identification.manufacturerReverseId.GetString());
        return written;
    }

private:
    const CKvxPlayerMetadata::Identification& m_identification;
};

class CIdentifiersReader : public IDeSerialize
{
public:
    explicit CIdentifiersReader(CKvxPlayerMetadata::Identification& identification)
        : m_identification(identification)
    {
    }

    bool DeSerialize(const IReadDataStream& stream) override
    {
        bool complete = ReadCode(stream, "identifier", m_identification.identifier);
        const CText guid = ReadText(stream, "guid");
        // TextToGUID reads 32 characters unchecked, so the length has to be tested first. With any
        // other length the GUID stays as it was.
        if (guid && std::strlen(guid.get()) == 32)
            TextToGUID(m_identification.guid, guid.get());
        else
            complete = false;
        complete &= ReadCode(stream, "manufacturer_appleID", m_identification.manufacturerAppleID);
        complete &= ReadCode(stream, "manufacturer_avidID", m_identification.manufacturerAvidID);
        if (CText text = ReadText(stream, "manufacturer_reverse_id"))
            m_identification.manufacturerReverseId = text.get();
        else
            complete = false;
        return complete;
    }

private:
    static bool ReadCode(const IReadDataStream& stream, const char* name, uint32_t& code)
    {
        const CText text = ReadText(stream, name);
        // Exactly four characters, because TextToCode would take the terminator of a shorter text
        // as part of the code and drop the end of a longer one. On failure the code is left
        // untouched.
        if (!text || std::strlen(text.get()) != 4)
            return false;
        code = TextToCode(text.get());
        return true;
    }

    CKvxPlayerMetadata::Identification& m_identification;
};

} // namespace

// --- Metadata ---

CKvxPlayerMetadata::Identification::Identification()
    : identifier(kDefaultCode), guid{}, manufacturerAppleID(kDefaultCode), manufacturerAvidID(kDefaultCode)
{
}

CKvxPlayerMetadata::CKvxPlayerMetadata() = default;

bool CKvxPlayerMetadata::Serialize(IWriteDataStream& stream) const
{
    bool written = WritePackageInfo(stream, "package", packageInfo);
    written &= WriteProductInfo(stream, "plugin", productInfo);
    written &= WriteIdentifiers(stream, "identifiers", identification);
    return written;
}

bool CKvxPlayerMetadata::DeSerialize(const IReadDataStream& stream)
{
    // Without this reset, values of an earlier load would survive wherever the new document lacks
    // a key. It goes member by member because the class's assignment is deleted.
    if (!stream.IsPartialData())
    {
        productInfo.Copy(CFilterProductInfo());
        packageInfo.Assign(CPackageInfo());
        identification = Identification();
    }
    // All three are read whatever the others gave.
    const bool package = ReadPackageInfo(stream, "package", packageInfo);
    const bool product = ReadProductInfo(stream, "plugin", productInfo);
    const bool identifiers = ReadIdentifiers(stream, "identifiers", identification);
    // A partial stream may leave out whole objects, so their absence is no failure there.
    return (package && product && identifiers) || stream.IsPartialData();
}

// --- Configuration ---

CKvxPlayerConfig::CKvxPlayerConfig()
    : defaultOutputDataRate(kDefaultOutputDataRate),
      useCustomParameters(false),
      hideUnusedParameters(false),
      enableMeters(true),
      audioConfig(kDefaultChannels),
      cipherKey{}
{
}

bool CKvxPlayerConfig::Serialize(IWriteDataStream& stream) const
{
    bool written = stream.WriteDouble("default_output_data_rate", defaultOutputDataRate);
    written &= stream.WriteBool("use_custom_parameters", useCustomParameters);
    written &= stream.WriteBool("hide_unused_parameters", hideUnusedParameters);
    written &= stream.WriteBool("enable_meters", enableMeters);
    written &= Orrin::Audio::DSP::ProcessInfoUtils::WriteProcessInfo(stream, "audio_config", audioConfig);
    // The field has no terminator of its own: never read past it.
    char key[kCipherKeyTextLength + 1];
    std::memcpy(key, cipherKey, kCipherKeyTextLength);
    key[kCipherKeyTextLength] = 0;
    // A short key goes out in its padded form: one read as "ab" is written as 128 characters.
    written &= stream.WriteString("cypherKey128", key);
    return written;
}

bool CKvxPlayerConfig::DeSerialize(const IReadDataStream& stream)
{
    if (!stream.IsPartialData())
        *this = CKvxPlayerConfig();
    // The results of these reads are dropped on purpose, since a document without these options
    // still loads.
    stream.ReadDouble("default_output_data_rate", defaultOutputDataRate);
    stream.ReadBool("use_custom_parameters", useCustomParameters);
    stream.ReadBool("hide_unused_parameters", hideUnusedParameters);
    stream.ReadBool("enable_meters", enableMeters);
    Orrin::Audio::DSP::ProcessInfoUtils::ReadProcessInfo(stream, "audio_config", audioConfig);

    if (const CText key = ReadText(stream, "cypherKey128"))
    {
        // Clears the old key first: on a partial stream the field may still hold a longer one,
        // whose tail would otherwise remain behind the new text.
        std::memset(cipherKey, 0, kCipherKeyTextLength);
        if (key[0])
        {
            // A fixed-width field: no terminator, short keys padded below.
            std::memcpy(cipherKey, key.get(), std::min(std::strlen(key.get()), size_t{kCipherKeyTextLength}));
            // Fills the rest with the character '0': "ab" becomes "ab" and 126 zeros. A text of
            // 128 characters or more has filled the field already, its surplus cut off.
            for (char& c : cipherKey)
                if (!c)
                    c = '0';
        }
    }
    else if (!stream.IsPartialData())
    {
        std::memset(cipherKey, 0, kCipherKeyTextLength);
    }
    return true;
}

// --- Project ---

bool CKvxPlayerProject::Serialize(IWriteDataStream& stream) const
{
    const bool written = metadata.Serialize(stream);
    // Config is serialized before the flag is looked at, so its keys are written even when the
    // metadata failed.
    return config.Serialize(stream) && written;
}

bool CKvxPlayerProject::DeSerialize(const IReadDataStream& stream)
{
    // Kept until the configuration is read too, so a false result still leaves the configuration
    // filled from the stream.
    const bool read = metadata.DeSerialize(stream);
    config.DeSerialize(stream);
    return read;
}

// --- Writers and readers ---

bool WritePackageInfo(IWriteDataStream& stream, const char* name, const IPackageInfo& info)
{
    // The temporary adapter lives until this call returns, which is as long as the stream may use
    // it.
    return stream.WriteObject(name, CPackageInfoWriter(info));
}

bool WriteProductInfo(IWriteDataStream& stream, const char* name, const IConstFilterProductInfo& info)
{
    return stream.WriteObject(name, CProductInfoWriter(info));
}

bool WriteIdentifiers(IWriteDataStream& stream, const char* name,
                      const CKvxPlayerMetadata::Identification& identification)
{
    return stream.WriteObject(name, CIdentifiersWriter(identification));
}

bool ReadPackageInfo(const IReadDataStream& stream, const char* name, CPackageInfo& info)
{
    CPackageInfoReader reader(info);
    return stream.ReadObject(name, reader);
}

bool ReadProductInfo(const IReadDataStream& stream, const char* name, CFilterProductInfo& info)
{
    CProductInfoReader reader(info);
    return stream.ReadObject(name, reader);
}

bool ReadIdentifiers(const IReadDataStream& stream, const char* name,
                     CKvxPlayerMetadata::Identification& identification)
{
    CIdentifiersReader reader(identification);
    return stream.ReadObject(name, reader);
}

// --- GUID text ---

void GUIDToText(const uint8_t guid[16], char* text)
{
    // The size 3 covers two digits and a terminator. Each pair overwrites the terminator before
    // it, and the last one lands at text[32]. Bytes 78 56 34 12 at the start print as "12345678".
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02X", guid[kGUIDTextOrder[i]]);
}

void TextToGUID(uint8_t guid[16], const char* text)
{
    for (int i = 0; i < 16; ++i)
    {
        const int high = HexDigitValue(text[2 * i]);
        const int low = high < 0 ? -1 : HexDigitValue(text[2 * i + 1]);
        // "7F" gives 7 * 16 + 15 = 127, "7x" gives 7 and "x7" gives 0, the second character then
        // not being looked at.
        const int value = high < 0 ? 0 : low < 0 ? high : high * 16 + low;
        // The same table as in GUIDToText, now as the target index: the first pair goes to byte 3.
        // Both directions must share it, or a GUID would not survive a round trip.
        guid[kGUIDTextOrder[i]] = static_cast<uint8_t>(value);
    }
}

} // namespace PluginsFilters
