// CPackageFile: a file of a package opened for reading. Package files come
// from downloads and may be anything: a FIFO (opening it would wait for a
// writer for ever, and with it the host's plug-in scan), a device without an
// end such as /dev/zero, or a huge file. Only regular files of a bounded size
// open, and every failure names the file and the reason (the system's, where
// it gave one), so that a user can tell a broken download from a permission
// problem.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/char_string.h"

namespace PluginsFilters {

class CPackageFile
{
public:
    CPackageFile() = default;
    ~CPackageFile();
    CPackageFile(const CPackageFile&) = delete;
    CPackageFile& operator=(const CPackageFile&) = delete;

    // False when `path` is null, cannot be opened, is not a regular file (a
    // link is followed) or holds more than `maxSize` bytes; `failure`, when
    // given, then gets 'cannot read "<path>": <reason>'.
    bool Open(const char* path, int64_t maxSize, Orrin::Core::CCharString* failure);
    // The size when opened.
    int64_t GetSize() const { return m_size; }
    // Up to `size` bytes: the count read, 0 at the end, -1 on an error (with
    // `failure` set as for Open). Never more than the bound given to Open in
    // all: a file that grows past it fails.
    int64_t Read(void* buffer, size_t size, Orrin::Core::CCharString* failure);

private:
    // Both false, for returning.
    bool Fail(const char* reason, Orrin::Core::CCharString* failure) const;
    bool FailTooLarge(Orrin::Core::CCharString* failure) const;

    int m_descriptor = -1;
    int64_t m_size = 0;
    int64_t m_maxSize = 0;
    int64_t m_read = 0;
    Orrin::Core::CCharString m_path;
};

} // namespace PluginsFilters
