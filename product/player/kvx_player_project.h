// The project document of a packaged plug-in: who makes it and what it is
// called, its identifiers, how the player sets up the script filter, the I/O
// configurations it offers and the key text of enciphered script sources.
// The package stores it enciphered as "plugin.dat"; the player only reads it,
// the packer writes it with the same code.
//
// Document (XML data object in attribute mode, root element "Root"), keys in
// the order they are written:
//   "package"     object: "manufacturer", "name", "component_name"
//   "plugin"      object: "name", "short_name", "manufacturer", "version",
//                 "copyright", "description", "category"
//   "identifiers" object: "identifier", "guid", "manufacturer_appleID",
//                 "manufacturer_avidID", "manufacturer_reverse_id"
//   "default_output_data_rate" (double), "use_custom_parameters",
//   "hide_unused_parameters", "enable_meters" (bools),
//   "audio_config" (process information), "cypherKey128" (text).
// Four-character codes are texts of exactly four characters, the first one
// in the number's most significant byte. The metadata objects must all be
// there and complete for a document to load; the options and the key text
// keep their defaults when missing.
#pragma once

#include <cstdint>

#include "audio/dsp/filter_product_info.h"
#include "audio/dsp/process_info.h"
#include "core/serialization/data_stream.h"
#include "core/text/char_string.h"
#include "datamodel/values/package_info.h"

namespace PluginsFilters {

using Orrin::Serialization::IReadDataStream;
using Orrin::Serialization::IWriteDataStream;

inline constexpr int kCipherKeyTextLength = 128;

class CKvxPlayerMetadata : public Orrin::Serialization::ISerializable
{
public:
    struct Identification
    {
        // Four-character codes: the first character in the top byte.
        uint32_t identifier;
        uint8_t guid[16];
        uint32_t manufacturerAppleID;
        uint32_t manufacturerAvidID;
        Orrin::Core::CCharString manufacturerReverseId;

        Identification();
    };

    CKvxPlayerMetadata();
    CKvxPlayerMetadata(const CKvxPlayerMetadata& other) = default;
    CKvxPlayerMetadata& operator=(const CKvxPlayerMetadata&) = delete;

    bool Serialize(IWriteDataStream& stream) const override;
    // True when the three objects were read whole (always on a partial stream).
    bool DeSerialize(const IReadDataStream& stream) override;

    Orrin::Audio::DSP::CFilterProductInfo productInfo;
    Orrin::Audio::Plugin::CPackageInfo packageInfo;
    Identification identification;
};

class CKvxPlayerConfig : public Orrin::Serialization::ISerializable
{
public:
    CKvxPlayerConfig();
    CKvxPlayerConfig(const CKvxPlayerConfig& other) = default;
    CKvxPlayerConfig& operator=(const CKvxPlayerConfig& other) = default;

    bool Serialize(IWriteDataStream& stream) const override;
    // Always true: what is missing keeps its default.
    bool DeSerialize(const IReadDataStream& stream) override;

    double defaultOutputDataRate;
    bool useCustomParameters;
    bool hideUnusedParameters;
    bool enableMeters;
    Orrin::Audio::DSP::CProcessInfo audioConfig;
    // Not terminated; zero bytes only in a key never set or empty.
    char cipherKey[kCipherKeyTextLength];
};

class CKvxPlayerProject : public Orrin::Serialization::ISerializable
{
public:
    CKvxPlayerProject() = default;
    CKvxPlayerProject(const CKvxPlayerProject& other) = default;
    CKvxPlayerProject& operator=(const CKvxPlayerProject&) = delete;

    // The metadata keys, then the configuration keys, into the current object.
    bool Serialize(IWriteDataStream& stream) const override;
    // The metadata's result: the configuration never fails.
    bool DeSerialize(const IReadDataStream& stream) override;

    CKvxPlayerMetadata metadata;
    CKvxPlayerConfig config;
};

// Each writes its value as an object under `name`; true when every value was
// written. WriteProductInfo fails, writing no "category", for a kind outside
// the category table.
bool WritePackageInfo(IWriteDataStream& stream, const char* name, const Orrin::Audio::Plugin::IPackageInfo& info);
bool WriteProductInfo(IWriteDataStream& stream, const char* name,
                      const Orrin::Audio::DSP::IConstFilterProductInfo& info);
bool WriteIdentifiers(IWriteDataStream& stream, const char* name,
                      const CKvxPlayerMetadata::Identification& identification);

// Each applies what it finds of the object under `name` and answers whether
// the object was there whole. A missing or unknown "category" keeps the kind.
bool ReadPackageInfo(const IReadDataStream& stream, const char* name, Orrin::Audio::Plugin::CPackageInfo& info);
bool ReadProductInfo(const IReadDataStream& stream, const char* name, Orrin::Audio::DSP::CFilterProductInfo& info);
bool ReadIdentifiers(const IReadDataStream& stream, const char* name,
                     CKvxPlayerMetadata::Identification& identification);

// 32 upper-case hexadecimal digits and a terminator into `text` (33 chars):
// bytes 3, 2, 1, 0, 5, 4, 7, 6, then 8 to 15, so the first three fields read
// as little-endian numbers. No braces, no hyphens.
void GUIDToText(const uint8_t guid[16], char* text);
// The inverse, reading 16 pairs of digits of either case. A pair gives the
// value of its leading hexadecimal digits, 0 when it starts with none. The
// text must hold 32 characters.
void TextToGUID(uint8_t guid[16], const char* text);

} // namespace PluginsFilters
