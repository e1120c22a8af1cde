// Walkers over the names in one directory, through the framework's iterator
// interface. CDirectoryWalker gives the file system's order; CSortedDirectoryWalker
// collects and sorts. Both return "." and "..". A walker starts at its end: call
// First, which (re)reads the directory.
#pragma once

#include <dirent.h>

#include <list>

#include "core/text/char_string.h"
#include "core/containers/vector_views.h"

namespace Orrin::System {

class CDirectoryWalker : public Containers::IConstValueIterator<const char*>
{
public:
    explicit CDirectoryWalker(const char* path);
    CDirectoryWalker(const CDirectoryWalker&) = delete;
    CDirectoryWalker& operator=(const CDirectoryWalker&) = delete;
    ~CDirectoryWalker() override;

    bool IsEnd() const override { return m_directory == nullptr; }
    void SetEnd() override;
    void First() override;
    void Next() override;
    // Null without a current entry.
    const char* GetValue() const override;
    // False without an entry or when the file system does not report the type.
    virtual bool IsDirectory() const;

private:
    DIR* m_directory = nullptr;
    struct dirent* m_entry = nullptr;
    Core::CCharString m_path;
};

class CSortedDirectoryWalker : public Containers::IConstValueIterator<const char*>
{
public:
    enum ESortMode : int
    {
        kByName = 0,
        // Stems (names before their last ".") first, so "a.txt" precedes "ab.txt".
        kByNameWithoutExtension = 1,
    };

    CSortedDirectoryWalker(const char* path, int sortMode);
    // The cursor points into this walker's own list: a copy would walk (and at
    // its end, dereference) the list of the walker it was copied from.
    CSortedDirectoryWalker(const CSortedDirectoryWalker&) = delete;
    CSortedDirectoryWalker& operator=(const CSortedDirectoryWalker&) = delete;

    bool IsEnd() const override { return m_cursor == m_entries.end(); }
    void SetEnd() override { m_cursor = m_entries.end(); }
    void First() override;
    void Next() override;
    const char* GetValue() const override;
    virtual bool IsDirectory() const;

private:
    struct CEntry
    {
        Core::CCharString name;
        bool isDirectory = false;
    };

    std::list<CEntry> m_entries;
    std::list<CEntry>::const_iterator m_cursor = m_entries.end();
    Core::CCharString m_path;
    int m_sortMode;
};

} // namespace Orrin::System
