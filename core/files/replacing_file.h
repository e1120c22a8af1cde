// A file written beside the one it replaces and renamed over it only once
// every byte is in and synced: a save that fails half-way, or that its source
// refuses, leaves the previous file as it was. The new file is private (0600)
// while it is written and takes the mode, the extended attributes (access
// lists among them) and, where the system lets it, the owner and group of the
// one it replaces once its data are in; a file new to the folder gets the
// mode the umask leaves.
//
// Some targets are written in place instead, from data held whole in memory
// until Commit: a file with more than one hard link (a rename would split
// them), a writable file in a folder that refuses new files or a rename over
// it (a sticky folder), and a file whose owner or group the new file could
// not take. The data first go to a synced journal in the user's own data
// folder, and only then over the target; a save killed during the write is
// finished from the journal by the next save or load of that file
// (FinishUnfinishedSave). The target carries the journal's id in an extended
// attribute while it is written (or, where the file system keeps none, the
// journal its birth time), so a journal completes only the save it was
// written for: one whose file has since been saved, deleted or replaced is
// dropped. The journal keeps the file's old data too, and is dropped, with a
// line on the standard error, when the file holds anything but old and new
// data: another program edited it since, and its text stays. A journal or a
// folder of them another user could write is never read. A save in place
// whose journal cannot be written (no data folder, a full one, a file this
// user may not read) is refused, the file as it was, GetError telling why.
// Space is reserved where the file system can, so a full disk or a size limit
// leaves such a file as it was.
//
// Every save of an existing file holds an exclusive lock on it from the
// constructor to the destructor, so two saves of one file, from any process
// or through any of its names, run one after the other; a load through
// OpenForReading takes a shared one. A lock another program keeps is waited
// on for ten seconds, then the save or load fails with EWOULDBLOCK. A file
// system that keeps no locks is saved and read unlocked. The temporary is
// locked by its writer too.
//
// Temporaries carry a short name of fixed form, whatever the target's, under
// an extension no preset or document has. One left by a save that died is
// removed by a later save into the same folder, or by RemoveStaleTemporaries,
// once it is a minute old and no writer holds it.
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

    // Removes the temporaries in `folder` older than a minute that no writer
    // holds.
    static void RemoveStaleTemporaries(const char* folder);
    // Finishes a save of `path` written in place that was cut short, from its
    // journal; true when there was none or it is finished.
    static bool FinishUnfinishedSave(const char* path);
    // Opens `path` for reading, once a save of it written in place and cut
    // short is finished, under a shared lock held until the descriptor is
    // closed: a load waits for a save in progress and never reads one
    // half-written. -1, errno set, when it does not open: EWOULDBLOCK when
    // another program keeps it locked, EINVAL when it is not a regular file.
    static int OpenForReading(const char* path);

private:
    enum class EMode { kNone, kReplace, kInPlace, kDevice };

    static bool IsTemporaryName(const char* name);

    bool Fail();
    bool Open();
    bool LockTarget();
    bool StartInPlace();
    bool MoveToMemory();
    bool WriteInPlace();

    std::string m_target;
    std::string m_temporary;
    FILE* m_file = nullptr;
    EMode m_mode = EMode::kNone;
    // The existing target open for writing and locked; its status once locked.
    int m_targetDescriptor = -1;
    bool m_exists = false;
    struct SStatus
    {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        unsigned uid = 0;
        unsigned gid = 0;
        unsigned mode = 0;
        unsigned long long links = 0;
    } m_existing;
    // The temporary, open for as long as this object lives: its lock tells
    // the clean-up of other saves that it is being written.
    int m_temporaryDescriptor = -1;
    // Written in place: the data held until Commit.
    char* m_buffer = nullptr;
    size_t m_size = 0;
    bool m_committed = false;
    int m_error = 0;
};

} // namespace Orrin::System
