/*
 * Implements the byte streams through which plug-in state travels: one over growable memory, one
 * over a bounded window of another stream, one over a C file. All three turn a seek into an
 * absolute position with the same helper, so they agree on modes and on refusing targets before
 * the start. They differ past the end: memory keeps such a position and fills the gap on the next
 * write, the window stops at its end, and the file leaves it to the C library. The memory stream
 * also remembers refused writes, from which the text of a failed save is made.
 */
#include "hosting/vst3/vst3_streams.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace Orrin::Audio::VST3Host {

using namespace OrrinVST3;

tresult CVST3Stream::queryInterface(const TUID _iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    // The answer is already null here, so a caller that overlooks the error finds no stale
    // pointer.
    if (!_iid)
        return kInvalidArgument;
    if (IsSameTUID(_iid, IBStream::iid))
        return Answer(static_cast<IBStream*>(this), obj);
    return FObject::queryInterface(_iid, obj);
}

int64_t CVST3Stream::SeekTarget(int64_t position, int64_t current, int64_t size, int32 mode)
{
    int64_t base = 0;
    switch (mode)
    {
    case IBStream::kIBSeekSet:
        base = 0;
        break;
    case IBStream::kIBSeekCur:
        base = current;
        break;
    case IBStream::kIBSeekEnd:
        base = size;
        break;
    default:
        return -1;
    }
    int64_t target = 0;
    // From the end of a 100-byte stream, -30 gives 70 and -101 is refused. The checked addition
    // also refuses a sum beyond 64 bits, which would be undefined behaviour as plain signed
    // arithmetic.
    if (__builtin_add_overflow(base, position, &target) || target < 0)
        return -1;
    return target;
}

// ---- memory -------------------------------------------------------------

CVST3MemoryStream::CVST3MemoryStream(const void* data, size_t size)
{
    if (data && size > 0)
        m_data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

tresult CVST3MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead)
        *numBytesRead = 0;
    if (!buffer || numBytes < 0)
        return kInvalidArgument;
    // A seek may have left the position past the end, which counts as nothing available. With 10
    // bytes held, the position at 8 and 5 asked for, 2 are copied.
    const int64_t available = std::max<int64_t>(0, GetSize() - m_position);
    const int32 count = static_cast<int32>(std::min<int64_t>(numBytes, available));
    if (count > 0)
        std::memcpy(buffer, m_data.data() + m_position, static_cast<size_t>(count));
    m_position += count;
    if (numBytesRead)
        *numBytesRead = count;
    return kResultOk;
}

tresult CVST3MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten)
        *numBytesWritten = 0;
    // A null buffer is accepted when there is nothing to write. The refusal flags are never
    // cleared, so later writes that succeed cannot hide a lost one.
    if ((!buffer && numBytes > 0) || numBytes < 0)
    {
        m_refusedAWrite = true;
        return kInvalidArgument;
    }
    // This cannot overflow: seek and write keep the position within kMaxSize, and numBytes is a
    // 32-bit count.
    const int64_t end = m_position + numBytes;
    if (end > kMaxSize)
    {
        m_refusedAWrite = m_reachedTheBound = true;
        return kOutOfMemory;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const auto at = static_cast<size_t>(m_position);
    const auto count = static_cast<size_t>(numBytes);
    // Reserving is the one step that may allocate; the resize and the insert then fit the
    // capacity. If it throws, the bytes and the position are still as before. Capacity at least
    // doubles up to the bound: 1000 bytes grow to 2000 for an end of 1010.
    try
    {
        // Many small writes must not copy the stream each time.
        if (static_cast<size_t>(end) > m_data.capacity())
            m_data.reserve(static_cast<size_t>(
                std::min(std::max<int64_t>(end, static_cast<int64_t>(m_data.capacity()) * 2), kMaxSize)));
        if (at > m_data.size())
            m_data.resize(at);
        // Over what is there, then appended: the new bytes are written once.
        const size_t over = std::min(count, m_data.size() - at);
        // With 10 bytes held, a write of 5 at position 8 overwrites 2 and appends 3. The gap is
        // filled first, so the position is never beyond the size when the overlap is computed.
        if (over > 0)
            std::memcpy(m_data.data() + at, bytes, over);
        m_data.insert(m_data.end(), bytes + over, bytes + count);
    }
    catch (const std::bad_alloc&)
    {
        m_refusedAWrite = true;
        return kOutOfMemory;
    }
    m_position = end;
    if (numBytesWritten)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult CVST3MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    const int64_t target = SeekTarget(pos, m_position, GetSize(), mode);
    // The upper limit keeps the position in the range the sum in write relies on.
    if (target < 0 || target > kMaxSize)
        return kResultFalse;
    m_position = target;
    if (result)
        *result = m_position;
    return kResultOk;
}

tresult CVST3MemoryStream::tell(int64* pos)
{
    if (!pos)
        return kInvalidArgument;
    *pos = m_position;
    return kResultOk;
}

std::string RefusedStateText(const CVST3MemoryStream& stream, const std::string& name)
{
    const std::string subject = name.empty() ? "The plug-in's state" : "The state of \"" + name + "\"";
    // The bound is tested first because reaching it also sets the general refusal flag. The shift
    // turns bytes into MiB, here 256.
    if (stream.ReachedTheBound())
        return subject + " is larger than " + std::to_string(CVST3MemoryStream::kMaxSize >> 20) +
               " MiB; states above " + std::to_string(CVST3MemoryStream::kMaxSize >> 20) +
               " MiB are not saved, and the previous save is kept.";
    return subject + " could not be stored whole; it is not saved, and the previous save is kept.";
}

// ---- read-only window ---------------------------------------------------

CVST3ReadOnlyStream::CVST3ReadOnlyStream(IBStream* source, int64_t offset, int64_t size)
    : m_source(source), m_offset(std::max<int64_t>(0, offset)), m_size(std::max<int64_t>(0, size))
{
    // The window's last position must be a valid position of the source.
    m_size = std::min(m_size, std::numeric_limits<int64_t>::max() - m_offset);
    // The reference keeps the source alive until the destructor gives it back.
    if (m_source)
        m_source->addRef();
}

CVST3ReadOnlyStream::~CVST3ReadOnlyStream()
{
    if (m_source)
        m_source->release();
}

tresult CVST3ReadOnlyStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead)
        *numBytesRead = 0;
    if (!buffer || numBytes < 0)
        return kInvalidArgument;
    if (!m_source)
        return kResultFalse;
    // The position never passes m_size, so the difference is not negative. At position 45 of a
    // 50-byte window, a request for 20 becomes 5.
    const int32 wanted = static_cast<int32>(std::min<int64_t>(numBytes, m_size - m_position));
    if (wanted <= 0)
        return kResultOk;
    int64 reached = 0;
    // The source's position is shared with its other users, so it is set anew before each read:
    // window offset 100 and position 20 seek to 120. A source that lands elsewhere would deliver
    // the wrong bytes, hence the check of the reached position.
    if (m_source->seek(m_offset + m_position, kIBSeekSet, &reached) != kResultOk ||
        reached != m_offset + m_position)
        return kResultFalse;
    int32 count = 0;
    const tresult result = m_source->read(buffer, wanted, &count);
    // The count is the source's own claim; clamping it keeps the position inside the window. Bytes
    // reported along with a failure still advance it.
    count = std::clamp(count, 0, wanted);
    m_position += count;
    if (numBytesRead)
        *numBytesRead = count;
    return result;
}

tresult CVST3ReadOnlyStream::write(void*, int32, int32* numBytesWritten)
{
    if (numBytesWritten)
        *numBytesWritten = 0;
    return kNotImplemented;
}

tresult CVST3ReadOnlyStream::seek(int64 pos, int32 mode, int64* result)
{
    const int64_t target = SeekTarget(pos, m_position, m_size, mode);
    if (target < 0)
        return kResultFalse;
    // A target past the end succeeds but stops there: 80 in a 50-byte window gives 50, which is
    // also what the caller is told.
    m_position = std::min(target, m_size);
    if (result)
        *result = m_position;
    return kResultOk;
}

tresult CVST3ReadOnlyStream::tell(int64* pos)
{
    if (!pos)
        return kInvalidArgument;
    *pos = m_position;
    return kResultOk;
}

// ---- file -----------------------------------------------------------------

CVST3FileStream::~CVST3FileStream()
{
    // The result is lost here, so an owner that must know whether the buffered bytes were written
    // calls Close beforehand.
    Close();
}

tresult CVST3FileStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead)
        *numBytesRead = 0;
    if (!buffer || numBytes < 0)
        return kInvalidArgument;
    if (!m_file)
        return kResultFalse;
    const size_t count = std::fread(buffer, 1, static_cast<size_t>(numBytes), m_file);
    if (numBytesRead)
        *numBytesRead = static_cast<int32>(count);
    // A short count at the end of the file is no failure; the error flag tells the two apart.
    return std::ferror(m_file) ? kResultFalse : kResultOk;
}

tresult CVST3FileStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten)
        *numBytesWritten = 0;
    if ((!buffer && numBytes > 0) || numBytes < 0)
        return kInvalidArgument;
    if (!m_file)
        return kResultFalse;
    const size_t count = numBytes > 0 ? std::fwrite(buffer, 1, static_cast<size_t>(numBytes), m_file) : 0;
    if (numBytesWritten)
        *numBytesWritten = static_cast<int32>(count);
    return count == static_cast<size_t>(numBytes) ? kResultOk : kResultFalse;
}

tresult CVST3FileStream::seek(int64 pos, int32 mode, int64* result)
{
    if (!m_file)
        return kResultFalse;
    const off_t current = ftello(m_file);
    const int64_t size = GetSize();
    if (current < 0 || size < 0)
        return kResultFalse;
    // The target is worked out here rather than by fseeko, so an unknown mode or a negative target
    // is refused by the shared rules.
    const int64_t target = SeekTarget(pos, current, size, mode);
    if (target < 0 || fseeko(m_file, static_cast<off_t>(target), SEEK_SET) != 0)
        return kResultFalse;
    if (result)
        *result = target;
    return kResultOk;
}

tresult CVST3FileStream::tell(int64* pos)
{
    if (!pos)
        return kInvalidArgument;
    if (!m_file)
        return kResultFalse;
    const off_t current = ftello(m_file);
    if (current < 0)
        return kResultFalse;
    *pos = current;
    return kResultOk;
}

int64_t CVST3FileStream::GetSize()
{
    if (!m_file)
        return -1;
    const off_t current = ftello(m_file);
    if (current < 0 || fseeko(m_file, 0, SEEK_END) != 0)
        return -1;
    const off_t size = ftello(m_file);
    // Put the position back even if the size could not be told; size is then -1, the failure
    // answer.
    fseeko(m_file, current, SEEK_SET);
    return size;
}

bool CVST3FileStream::Close()
{
    if (!m_file)
        return true;
    const bool closed = std::fclose(m_file) == 0;
    // fclose ends the FILE's life even when it fails, so the pointer is dropped either way.
    // Closing again answers true, and later reads, writes, seeks and tells answer kResultFalse.
    m_file = nullptr;
    return closed;
}

} // namespace Orrin::Audio::VST3Host
