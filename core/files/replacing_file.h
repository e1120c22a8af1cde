// A file written beside the one it replaces and renamed over it only once
// every byte is in: a save that fails half-way, or that its source refuses,
// leaves the previous file as it was. The new file keeps the mode of the one
// it replaces; a file new to the folder gets the mode the umask leaves.
#pragma once

#include <cstdio>
#include <string>

namespace Orrin::System {

class CReplacingFile
{
public:
    // Creates the new file next to `path` (same folder, so the rename stays on
    // one file system; a link is followed to the file it names). A target that
    // is not a regular file (a device) is opened to be written in place.
    // GetFile answers null when that fails.
    explicit CReplacingFile(const char* path);
    // Deletes the new file unless Commit renamed it.
    ~CReplacingFile();
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    FILE* GetFile() const { return m_file; }
    // Hands the file to a writer that closes it itself (Commit then skips the close).
    FILE* ReleaseFile();
    // Closes the new file and renames it over the target; false (the target
    // untouched) when there is no file, a write failed, or the close or the
    // rename fails.
    bool Commit();

private:
    std::string m_target;
    std::string m_temporary;
    FILE* m_file = nullptr;
    bool m_opened = false;
    bool m_committed = false;
};

} // namespace Orrin::System
