/*
 * Reads and writes VST 2 preset files, holding either one program or a bank, each as parameter
 * values or as an opaque chunk from the plug-in. Loading reads the whole file, checks magics and
 * lengths, and only then changes the plug-in. Saving goes through a replacement file that is
 * committed at the end. Plug-in calls run under the guard from LockCalls, which is released before
 * a message box opens. For parameter banks both directions step through the programs and finish on
 * the one that was current.
 */
#include "hosting/vst/vst_preset_file.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/files/replacing_file.h"
#include "core/system/message_box.h"
#include "core/system/standard_folders.h"
#include "hosting/vst/sanitize_utf8.h"
#include "hosting/vst/vst_plugin_adapter.h"
#include "hosting/vst/vst_plugin_calls.h"

namespace Orrin::Audio::VSTHost {

namespace {

// Byte sizes of the fixed parts. A program header is the 28-byte header plus a 28-byte name, 56 in
// all. The chunk variants add a 4-byte chunk size, giving 60 for a program and 160 for a bank.
constexpr size_t kHeaderSize = 28;
constexpr size_t kProgramHeaderSize = 56;
constexpr size_t kProgramChunkHeaderSize = 60;
constexpr size_t kBankHeaderSize = 156;
constexpr size_t kBankChunkHeaderSize = 160;
constexpr size_t kNameSize = 28;
// Characters of a program name a file keeps.
constexpr size_t kNameLength = 27;

// Packs four characters with the first in the highest byte, so "CcnK" gives 0x43636E4B. The array
// length of 5 counts the literal's terminator.
constexpr uint32_t FourCC(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

constexpr uint32_t kChunkMagic = FourCC("CcnK");
constexpr uint32_t kProgramMagic = FourCC("FxCk");
constexpr uint32_t kProgramChunkMagic = FourCC("FPCh");
constexpr uint32_t kBankMagic = FourCC("FxBk");
constexpr uint32_t kBankChunkMagic = FourCC("FBCh");

// Numbers in the file are big-endian whatever the host's order: the bytes 00 00 01 02 give 258.
// Each byte is widened to unsigned first, so the shift by 24 can't reach a sign bit.
uint32_t ReadU32(const uint8_t* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}

int32_t ReadI32(const uint8_t* at)
{
    return static_cast<int32_t>(ReadU32(at));
}

float ReadFloat(const uint8_t* at)
{
    return std::bit_cast<float>(ReadU32(at));
}

// A magic in either byte order, as it is written or reversed.
uint32_t ReadMagic(const uint8_t* at)
{
    // Both orders answer the normal constant, so callers compare with one value. Only magics are
    // treated this way; counts and sizes are still read as big-endian. An unknown value gives 0,
    // which matches none of the kinds.
    const uint32_t value = ReadU32(at);
    for (uint32_t magic : {kChunkMagic, kProgramMagic, kProgramChunkMagic, kBankMagic, kBankChunkMagic})
        if (value == magic || value == __builtin_bswap32(magic))
            return magic;
    return 0;
}

void WriteU32(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

void WriteHeader(uint8_t* at, uint32_t kind, AEffect* plugin, int32_t count)
{
    WriteU32(at, kChunkMagic);
    // This field stays 0 in saved files, and LoadFile doesn't look at it.
    WriteU32(at + 4, 0);
    WriteU32(at + 8, kind);
    WriteU32(at + 12, 1);
    WriteU32(at + 16, static_cast<uint32_t>(plugin ? plugin->uniqueID : 0));
    WriteU32(at + 20, static_cast<uint32_t>(plugin ? plugin->version : 0));
    WriteU32(at + 24, static_cast<uint32_t>(count));
}

// The current program's name, at most 27 characters, into a 28-byte field.
void WriteProgramName(AEffect* plugin, uint8_t* field)
{
    // The copy stops at 27 characters, so the last byte of the zeroed 28-byte field remains a
    // terminator even for a longer name.
    char name[96];
    DispatchForText(plugin, effGetProgramName, 0, 0, name);
    std::memset(field, 0, kNameSize);
    std::memcpy(field, name, strnlen(name, kNameLength));
}

int32_t ParamCount(AEffect* plugin)
{
    // A negative count from the plug-in becomes 0; converted to size_t, it would turn into an
    // enormous record size.
    return plugin ? std::max(plugin->numParams, 0) : 0;
}

// A name field of a file, terminated, made valid and cut as the plug-in
// takes program names: a file's bytes are anyone's.
struct CFileName
{
    explicit CFileName(const uint8_t* field)
    {
        // One byte longer than the field, because a file may fill all 28 bytes without a
        // terminator.
        char read[kNameSize + 1];
        std::memcpy(read, field, kNameSize);
        read[kNameSize] = 0;
        const auto sanitized = SanitizedProgramName(read);
        std::memcpy(text, sanitized.data(), sanitized.size());
    }
    char text[kProgramNameLength + 1];
};

// The file's bytes, or empty when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const char* path)
{
    std::vector<uint8_t> content;
    if (!path)
        return content;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file)
        return content;
    uint8_t block[65536];
    for (;;)
    {
        // A short read means either the end of the file or an error. The ferror test below tells
        // them apart and drops partial content.
        const size_t read = std::fread(block, 1, sizeof(block), file.get());
        content.insert(content.end(), block, block + read);
        if (read < sizeof(block))
            break;
    }
    if (std::ferror(file.get()))
        content.clear();
    return content;
}

// A parameter program record at `offset`: both magics, a count of 0 or
// more, and every value inside the file.
bool IsProgramRecord(const std::vector<uint8_t>& file, uint64_t offset)
{
    if (offset + kProgramHeaderSize > file.size())
        return false;
    const uint8_t* at = file.data() + offset;
    if (ReadMagic(at) != kChunkMagic || ReadMagic(at + 8) != kProgramMagic)
        return false;
    // The sum is done in 64 bits, so even the largest count can't wrap past the check. A count of
    // 3 needs 56 + 12 = 68 bytes from the offset.
    const int32_t count = ReadI32(at + 24);
    return count >= 0 && offset + kProgramHeaderSize + 4 * uint64_t(count) <= file.size();
}

// Name and values of a checked record; values of parameters the plug-in
// does not have are skipped.
void ApplyProgramRecord(AEffect* plugin, const uint8_t* at)
{
    const CFileName name(at + 28);
    Dispatch(plugin, effSetProgramName, 0, 0, const_cast<char*>(name.text));
    const int32_t count = std::min(ReadI32(at + 24), ParamCount(plugin));
    for (int32_t j = 0; j < count; ++j)
        SetPluginParameter(plugin, j, ReadFloat(at + kProgramHeaderSize + 4 * size_t(j)));
}

// The preset is written to a new file that replaces the target only when
// every write succeeded: a plug-in that refuses its state leaves the file
// being saved over as it was.
class CFileWriter
{
public:
    explicit CFileWriter(const char* path) : m_file(path) {}

    bool IsOpen() const { return m_file.GetFile(); }
    void Write(const void* data, size_t size)
    {
        // The first failure sticks: later writes are skipped and Close won't commit. Size 0 is
        // passed over, so an empty chunk may come with a null pointer.
        if (m_ok && size > 0)
            m_ok = m_file.GetFile() && std::fwrite(data, 1, size, m_file.GetFile()) == size;
    }
    void Write(const std::vector<uint8_t>& bytes) { Write(bytes.data(), bytes.size()); }
    void Fail() { m_ok = false; }
    // Every write and the close succeeded, and the file took the target's place.
    bool Close() { return m_ok && m_file.Commit(); }

private:
    Orrin::System::CReplacingFile m_file;
    bool m_ok = true;
};

} // namespace

CVSTPresetFile::CVSTPresetFile(AEffect* plugin, std::recursive_mutex* callLock)
    : m_plugin(plugin), m_callLock(callLock)
{
    // The directory call hands back an array that must be freed here with delete[].
    char* library = nullptr;
    System::GetUserLibraryDirectory(&library);
    System::CFilePath folder(library);
    delete[] library;
    folder.AppendComponent("Audio");
    System::CFilePath presets(folder);
    presets.AppendComponent("Presets");
    // Presets is used only if it already exists; otherwise the default is its parent, Audio.
    m_defaultFolder = System::FileExists(presets.GetString()) ? presets : folder;
}

const char* CVSTPresetFile::GetFileTypes() const
{
    return "*.fxp;*.fxb";
}

std::vector<uint8_t> CVSTPresetFile::WriteProgram(AEffect* plugin)
{
    // The count is read once, so the record's size, its header and the loop agree even if the
    // plug-in changes its parameter count meanwhile.
    const int32_t count = ParamCount(plugin);
    std::vector<uint8_t> record(kProgramHeaderSize + 4 * size_t(count), 0);
    WriteHeader(record.data(), kProgramMagic, plugin, count);
    WriteProgramName(plugin, record.data() + 28);
    for (int32_t j = 0; j < count; ++j)
        WriteU32(record.data() + kProgramHeaderSize + 4 * size_t(j),
                 std::bit_cast<uint32_t>(GetPluginParameter(plugin, j)));
    return record;
}

bool CVSTPresetFile::LoadFile(const char* path)
{
    const std::vector<uint8_t> file = ReadWholeFile(path);
    // 28 bytes cover each header field read before the switch and the bank's program count at
    // offset 24.
    if (file.size() < kHeaderSize)
        return false;
    const uint8_t* data = file.data();
    if (ReadMagic(data) != kChunkMagic || ReadI32(data + 12) > 1)
        return false;
    const uint64_t length = file.size();
    // Taken after the file has been read, so slow disk access doesn't hold up other calls into the
    // plug-in.
    auto guard = LockCalls();

    switch (ReadMagic(data + 8))
    {
    case kProgramChunkMagic:
    {
        if (length < kProgramChunkHeaderSize)
            return false;
        // The chunk must fit in the file: a size of 100 needs at least 160 bytes. Extra bytes at
        // the end are accepted.
        const int32_t size = ReadI32(data + 56);
        if (size < 0 || kProgramChunkHeaderSize + uint64_t(size) > length)
            return false;
        // Index 1 marks the chunk as a single program and 0 as a whole bank, as in SaveFile. The
        // name is set afterwards, so a name restored from the chunk doesn't replace the file's.
        Dispatch(m_plugin, effSetChunk, 1, size, const_cast<uint8_t*>(data + kProgramChunkHeaderSize));
        const CFileName name(data + 28);
        Dispatch(m_plugin, effSetProgramName, 0, 0, const_cast<char*>(name.text));
        return true;
    }
    case kBankChunkMagic:
    {
        if (length < kBankChunkHeaderSize)
            return false;
        const int32_t size = ReadI32(data + 156);
        if (size < 0 || kBankChunkHeaderSize + uint64_t(size) > length)
            return false;
        // The chunk points into the local file buffer, which lives only until this function
        // returns.
        Dispatch(m_plugin, effSetChunk, 0, size, const_cast<uint8_t*>(data + kBankChunkHeaderSize));
        return true;
    }
    case kProgramMagic:
        if (!IsProgramRecord(file, 0))
            return false;
        ApplyProgramRecord(m_plugin, data);
        return true;
    case kBankMagic:
    {
        if (length < kBankHeaderSize)
            return false;
        const int32_t programs = ReadI32(data + 24);
        if (programs < 0)
            return false;
        if (programs == 0)
            return true;
        if (!IsProgramRecord(file, kBankHeaderSize))
            return false;
        // The first record's count sets the spacing for all of them. With 10 parameters the stride
        // is 96, so record 2 starts at 156 + 192 = 348. Every record is checked before any is
        // applied, so a truncated bank leaves the plug-in untouched.
        const uint64_t stride = kProgramHeaderSize + 4 * uint64_t(ReadI32(data + kBankHeaderSize + 24));
        for (int32_t i = 0; i < programs; ++i)
            if (!IsProgramRecord(file, kBankHeaderSize + stride * uint64_t(i)))
                return false;
        // Programs past the plug-in's own are never selected: they are
        // skipped, and the user is told how many once the plug-in is free.
        const int32_t own = m_plugin ? std::max(m_plugin->numPrograms, 0) : 0;
        // Example: a bank of 128 loaded into a plug-in with 16 programs applies the first 16 and
        // reports 112 skipped.
        const int32_t loaded = std::min(programs, own);
        const intptr_t current = Dispatch(m_plugin, effGetProgram);
        for (int32_t i = 0; i < loaded; ++i)
        {
            // The current program is left for last, since it has to be selected again after the
            // loop anyway.
            if (i == current)
                continue;
            Dispatch(m_plugin, effSetProgram, 0, i);
            ApplyProgramRecord(m_plugin, data + kBankHeaderSize + stride * uint64_t(i));
        }
        Dispatch(m_plugin, effSetProgram, 0, current);
        if (current >= 0 && current < loaded)
            ApplyProgramRecord(m_plugin, data + kBankHeaderSize + stride * uint64_t(current));
        // The message box waits for the user, and holding the lock meanwhile would block other
        // threads' plug-in calls.
        if (guard.owns_lock())
            guard.unlock();
        if (loaded < programs)
        {
            const std::string text = "The bank holds " + std::to_string(programs) + " programs and the plug-in has " +
                                     std::to_string(own) + ": the last " + std::to_string(programs - loaded) +
                                     " were skipped.";
            GUI::ShowWarningMessageBox(nullptr, text.c_str(), "Bank Partly Loaded");
        }
        // True only if the current program received a record. With program 5 current and a bank of
        // 3, records 0 to 2 are applied but the answer is false.
        return current >= 0 && current < loaded;
    }
    default:
        return false;
    }
}

bool CVSTPresetFile::SaveFile(const char* path)
{
    CFileWriter file(path);
    if (!file.IsOpen())
        return false;
    auto guard = LockCalls();
    char* extension = System::CFilePath(path).GetExtension();
    // Only an exact ".fxb" saves a bank; any other extension, or none, saves the current program.
    const bool bank = extension && std::strcmp(extension, ".fxb") == 0;
    delete[] extension;

    if (m_plugin && (m_plugin->flags & effFlagsProgramChunks))
    {
        void* chunk = nullptr;
        // The plug-in supplies the chunk's memory, and nothing here frees it. Sizes above
        // INT32_MAX are refused below because LoadFile reads the size field as a signed 32-bit
        // number.
        const intptr_t size = Dispatch(m_plugin, effGetChunk, bank ? 0 : 1, 0, &chunk);
        // A header must not promise bytes the plug-in did not hand over.
        if (size < 0 || size > INT32_MAX || (size > 0 && !chunk))
        {
            file.Fail();
            return false;
        }
        // Past the bound a state is refused, as the plug-in's saved state is;
        // the box waits until the plug-in is free again.
        if (size > kMaxStateChunkBytes)
        {
            file.Fail();
            if (guard.owns_lock())
                guard.unlock();
            const std::string text = "The plug-in's state is " + std::to_string(size >> 20) + " MiB; states above " +
                                     std::to_string(kMaxStateChunkBytes >> 20) +
                                     " MiB are not saved, and the previous file is kept.";
            GUI::ShowErrorMessageBox(nullptr, text.c_str(), "Error Saving the Preset");
            return false;
        }
        // Zero-filled, so header bytes that aren't set below are written as 0.
        std::vector<uint8_t> header(bank ? kBankChunkHeaderSize : kProgramChunkHeaderSize, 0);
        if (bank)
        {
            WriteHeader(header.data(), kBankChunkMagic, m_plugin, m_plugin->numPrograms);
            WriteU32(header.data() + 156, static_cast<uint32_t>(size));
        }
        else
        {
            WriteHeader(header.data(), kProgramChunkMagic, m_plugin, ParamCount(m_plugin));
            WriteProgramName(m_plugin, header.data() + 28);
            WriteU32(header.data() + 56, static_cast<uint32_t>(size));
        }
        file.Write(header);
        file.Write(chunk, static_cast<size_t>(size));
        return file.Close();
    }

    if (!bank)
    {
        // The same record layout serves as a complete program file and as one entry of a bank.
        file.Write(WriteProgram(m_plugin));
        return file.Close();
    }

    const int32_t programs = m_plugin ? std::max(m_plugin->numPrograms, 0) : 0;
    std::vector<uint8_t> header(kBankHeaderSize, 0);
    WriteHeader(header.data(), kBankMagic, m_plugin, programs);
    file.Write(header);
    // Recorded before any switch, while the current program's unsaved edits are still in the
    // plug-in.
    const std::vector<uint8_t> current = WriteProgram(m_plugin);
    const intptr_t currentIndex = Dispatch(m_plugin, effGetProgram);
    for (int32_t i = 0; i < programs; ++i)
    {
        // Records must follow program order, so the one taken earlier is written when its index
        // comes up, without selecting that program again.
        if (i == currentIndex)
        {
            file.Write(current);
            continue;
        }
        Dispatch(m_plugin, effSetProgram, 0, i);
        file.Write(WriteProgram(m_plugin));
    }
    if (currentIndex >= 0)
    {
        // Switching programs reloaded the current one from the plug-in's
        // store: its edited name and values come back from the record.
        Dispatch(m_plugin, effSetProgram, 0, currentIndex);
        ApplyProgramRecord(m_plugin, current.data());
    }
    // The target is replaced only here, after the plug-in has its current program back; a failed
    // write makes this answer false and keeps the old file.
    return file.Close();
}

} // namespace Orrin::Audio::VSTHost
