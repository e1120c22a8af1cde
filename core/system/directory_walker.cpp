/*
 * Reads one directory through opendir and readdir, with the open stream itself marking that the
 * walk is not at its end. The sorted walker runs the plain one to completion inside First, copies
 * the names into its own list, sorts it and then moves a cursor over it. Changes to the directory
 * therefore show only after another First.
 */
#include "core/system/directory_walker.h"

#include <cstring>

namespace Orrin::System {

CDirectoryWalker::CDirectoryWalker(const char* path) : m_path(path) {}

CDirectoryWalker::~CDirectoryWalker()
{
    SetEnd();
}

void CDirectoryWalker::SetEnd()
{
    if (m_directory)
        ::closedir(m_directory);
    m_directory = nullptr;
    m_entry = nullptr;
}

void CDirectoryWalker::First()
{
    SetEnd();
    m_directory = ::opendir(m_path.GetString());
    if (!m_directory)
        return;
    m_entry = ::readdir(m_directory);
    if (!m_entry)
        SetEnd();
}

void CDirectoryWalker::Next()
{
    if (IsEnd())
        return;
    m_entry = ::readdir(m_directory);
    if (!m_entry)
        SetEnd();
}

const char* CDirectoryWalker::GetValue() const
{
    // The name lies in the directory stream's entry, so use it before the next First, Next or
    // SetEnd.
    return m_entry ? m_entry->d_name : nullptr;
}

bool CDirectoryWalker::IsDirectory() const
{
    // A symbolic link to a directory is reported as a link, so it gives false.
    return m_entry && m_entry->d_type == DT_DIR;
}

namespace {

// Position of the last '.', or -1.
int LastDot(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    return dot ? static_cast<int>(dot - name) : -1;
}

// For "a.txt" and "ab.txt" the dots are at 1 and 2: the first character matches, so 1 < 2 puts
// "a.txt" first. "a.txt" and "a.wav" tie.
bool StemLess(const char* a, const char* b)
{
    const int ea = LastDot(a);
    const int eb = LastDot(b);
    const int order = (ea < 0 || eb < 0) ? std::strcmp(a, b)
                                         : std::strncmp(a, b, static_cast<size_t>(std::min(ea, eb)));
    return order < 0 || (order == 0 && ea < eb);
}

} // namespace

CSortedDirectoryWalker::CSortedDirectoryWalker(const char* path, int sortMode) : m_path(path), m_sortMode(sortMode)
{
}

void CSortedDirectoryWalker::First()
{
    // Clearing leaves an older m_cursor dangling until it is set again after the sort.
    m_entries.clear();
    CDirectoryWalker walker(m_path.GetString());
    for (walker.First(); !walker.IsEnd(); walker.Next())
        m_entries.push_back(CEntry{Core::CCharString(walker.GetValue()), walker.IsDirectory()});

    // std::list::sort is a stable merge sort: ties keep the file system's order.
    if (m_sortMode == kByNameWithoutExtension)
        m_entries.sort([](const CEntry& a, const CEntry& b) { return StemLess(a.name, b.name); });
    else
        m_entries.sort([](const CEntry& a, const CEntry& b) { return std::strcmp(a.name, b.name) < 0; });
    m_cursor = m_entries.begin();
}

void CSortedDirectoryWalker::Next()
{
    if (m_cursor != m_entries.end())
        ++m_cursor;
}

const char* CSortedDirectoryWalker::GetValue() const
{
    return IsEnd() ? nullptr : m_cursor->name.GetString();
}

bool CSortedDirectoryWalker::IsDirectory() const
{
    return !IsEnd() && m_cursor->isDirectory;
}

} // namespace Orrin::System
