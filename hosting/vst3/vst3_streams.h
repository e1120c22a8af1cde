// The streams the host hands to plug-ins for their state: growable memory,
// a bounded read-only window on another stream, and a file. Each is an
// FObject: the creator holds the first reference and lets go with release.
//
// Positions are 64-bit. A seek that would land before the start fails and
// leaves the position as it was. A read past the end gives the bytes that
// are there (none at the end) and kResultOk; a negative count or a null
// buffer is refused.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hosting/vst3/fobject.h"

namespace Orrin::Audio::VST3Host {

// Shared by the three streams: FUnknown, IBStream and FObject.
class CVST3Stream : public FObject, public OrrinVST3::IBStream
{
public:
    OrrinVST3::tresult queryInterface(const OrrinVST3::TUID _iid, void** obj) override;
    OrrinVST3::uint32 addRef() override { return FObject::addRef(); }
    OrrinVST3::uint32 release() override { return FObject::release(); }

    static const char* getFClassID() { return "CVST3Stream"; }
    const char* isA() const override { return getFClassID(); }
    bool isTypeOf(const char* className, bool askBaseClass = true) const override
    {
        return IsClassName(className, getFClassID(), askBaseClass);
    }

protected:
    // The position a seek asks for, or -1 when it lies before the start or
    // the mode is unknown.
    static int64_t SeekTarget(int64_t position, int64_t current, int64_t size, OrrinVST3::int32 mode);
};

class CVST3MemoryStream final : public CVST3Stream
{
public:
    // Writes that would make the stream larger fail with kOutOfMemory: a
    // plug-in's state has the bound of a VST 2 chunk.
    static constexpr int64_t kMaxSize = int64_t(256) << 20;

    CVST3MemoryStream() = default;
    // Starts with a copy of the bytes, at position 0.
    CVST3MemoryStream(const void* data, size_t size);

    OrrinVST3::tresult read(void* buffer, OrrinVST3::int32 numBytes, OrrinVST3::int32* numBytesRead) override;
    // Writing past the end fills the gap with zero bytes.
    OrrinVST3::tresult write(void* buffer, OrrinVST3::int32 numBytes, OrrinVST3::int32* numBytesWritten) override;
    // Positions past the end are allowed, up to kMaxSize.
    OrrinVST3::tresult seek(OrrinVST3::int64 pos, OrrinVST3::int32 mode, OrrinVST3::int64* result) override;
    OrrinVST3::tresult tell(OrrinVST3::int64* pos) override;

    const uint8_t* GetData() const { return m_data.data(); }
    int64_t GetSize() const { return static_cast<int64_t>(m_data.size()); }
    // Whether any write was refused, at the bound or for want of memory:
    // the bytes are then not the whole state, whatever the writer answered.
    bool RefusedAWrite() const { return m_refusedAWrite; }
    bool ReachedTheBound() const { return m_reachedTheBound; }

private:
    std::vector<uint8_t> m_data;
    int64_t m_position = 0;
    bool m_refusedAWrite = false;
    bool m_reachedTheBound = false;
};

// What the box of a save says when a state stream refused a write
// (`name` the plug-in's, may be empty).
std::string RefusedStateText(const CVST3MemoryStream& stream, const std::string& name);

// `size` bytes of another stream from `offset`, read-only; positions are
// counted from the window's start and held to its extent.
class CVST3ReadOnlyStream final : public CVST3Stream
{
public:
    // Holds a reference on the source. Negative offsets and sizes count as 0.
    CVST3ReadOnlyStream(OrrinVST3::IBStream* source, int64_t offset, int64_t size);
    ~CVST3ReadOnlyStream() override;

    OrrinVST3::tresult read(void* buffer, OrrinVST3::int32 numBytes, OrrinVST3::int32* numBytesRead) override;
    // kNotImplemented.
    OrrinVST3::tresult write(void* buffer, OrrinVST3::int32 numBytes, OrrinVST3::int32* numBytesWritten) override;
    OrrinVST3::tresult seek(OrrinVST3::int64 pos, OrrinVST3::int32 mode, OrrinVST3::int64* result) override;
    OrrinVST3::tresult tell(OrrinVST3::int64* pos) override;

private:
    OrrinVST3::IBStream* m_source;
    int64_t m_offset;
    int64_t m_size;
    int64_t m_position = 0;
};

// An open file, owned: the last release closes it.
class CVST3FileStream final : public CVST3Stream
{
public:
    explicit CVST3FileStream(FILE* file) : m_file(file) {}
    ~CVST3FileStream() override;

    OrrinVST3::tresult read(void* buffer, OrrinVST3::int32 numBytes, OrrinVST3::int32* numBytesRead) override;
    // kResultFalse when not every byte was written.
    OrrinVST3::tresult write(void* buffer, OrrinVST3::int32 numBytes, OrrinVST3::int32* numBytesWritten) override;
    OrrinVST3::tresult seek(OrrinVST3::int64 pos, OrrinVST3::int32 mode, OrrinVST3::int64* result) override;
    OrrinVST3::tresult tell(OrrinVST3::int64* pos) override;

    // The file's size (the position is kept), -1 when it cannot be found.
    int64_t GetSize();
    // Closes the file now; false when buffered bytes could not be written.
    bool Close();

private:
    FILE* m_file;
};

} // namespace Orrin::Audio::VST3Host
