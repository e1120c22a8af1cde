// A file written beside the one it replaces and renamed over it only once
// every byte is in and synced: a save that fails half-way, or that its source
// refuses, leaves the previous file as it was. The new file keeps the mode,
// and where the system lets it the owner and group, of the one it replaces;
// a file new to the folder gets the mode the umask leaves.
//
// Two targets are written in place instead, from data held whole in memory
// until Commit: a file with more than one hard link (a rename would split
// them) and a writable file in a folder that refuses new files. Space is
// reserved before the first byte goes, so a full disk or a size limit leaves
// such a file as it was; an I/O error or a kill during the write itself can
// still leave it torn, which a rename never does.
//
// Temporaries carry a short name of fixed length, whatever the target's,
// under an extension no preset or document has. One left by a save that died
// is removed by a later save into the same folder, or by
// RemoveStaleTemporaries, once it is a minute old.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace Orrin::System {

class CReplacingFile
{
public:
    // Creates the new file next to `path` (same folder, so the rename stays on
    // one file system). A symbolic link is followed to the file it names,
    // which is made when missing. A target that is not a regular file (a
    // device) is opened to be written in place. A target the caller may not
    // write is refused. GetFile answers null when that fails, and GetError
    // tells why.
    explicit CReplacingFile(const char* path);
    // Deletes the new file unless Commit renamed it.
    ~CReplacingFile();
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    FILE* GetFile() const { return m_file; }
    // Hands the file to a writer that closes it itself, before Commit (which
    // then skips the close).
    FILE* ReleaseFile();
    // Syncs the new file, renames it over the target and syncs the folder;
    // false (the target untouched) when there is no file, a write failed, or
    // the sync, the close or the rename fails.
    bool Commit();
    // The errno value of the step that failed; 0 while none has.
    int GetError() const { return m_error; }

    // Removes the temporaries in `folder` older than a minute.
    static void RemoveStaleTemporaries(const char* folder);

private:
    enum class EMode { kNone, kReplace, kInPlace, kDevice };

    static bool IsTemporaryName(const char* name);

    bool Fail();
    bool WriteInPlace();

    std::string m_target;
    std::string m_temporary;
    FILE* m_file = nullptr;
    EMode m_mode = EMode::kNone;
    // Written in place: the target open for writing, and the data held until Commit.
    int m_targetDescriptor = -1;
    char* m_buffer = nullptr;
    size_t m_size = 0;
    bool m_committed = false;
    int m_error = 0;
};

} // namespace Orrin::System
