/*
 * Creates, copies, deletes and finds files and folders through POSIX calls, and asks Core
 * Foundation whether a folder is a package. CopyDirectory compares its two paths with ResolvePath
 * and IsInside, then CopyTree recurses and hands entries that are not folders to CopyFile; both
 * single-file copies move their bytes with CopyStream. FindFile starts a recursive Search that
 * carries one set of visited folders. Both recursions follow symbolic links, so they recognize
 * folders by device and inode instead of by path.
 */
#include "core/files/file_functions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/files/file_path.h"
#include "core/files/replacing_file.h"
#include "core/text/string_functions.h"
#include "core/system/directory_walker.h"
#include "platform/corefoundation/cf_boolean.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/corefoundation/cf_url.h"

namespace Orrin::System {

namespace {

// Directories already entered by a search, by device and inode: a symbolic
// link back up the tree reaches one of them again and is not searched twice.
using CVisited = std::set<std::pair<dev_t, ino_t>>;

// True only on the first visit. A failing stat also gives false, so Search passes over such a
// folder as it does over one already seen.
bool Visit(CVisited& visited, const char* directory)
{
    struct stat info {};
    if (::stat(directory, &info) != 0)
        return false;
    return visited.emplace(info.st_dev, info.st_ino).second;
}

bool IsDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

} // namespace

// realpath fails when a component is missing, so the last one is split off, the rest resolved by
// recursion and the name put back. With /a a link to /c and no /c/new, "/a/new" becomes "/c/new".
std::string ResolvePath(std::string path)
{
    if (path.empty())
        return path;
    if (path[0] != '/')
    {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd))
            path = std::string(cwd) + "/" + path;
    }
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved))
        return resolved;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || path == "/")
        return path;
    const std::string name = path.substr(slash + 1);
    const std::string base = ResolvePath(slash == 0 ? "/" : path.substr(0, slash));
    if (name == "." || name.empty())
        return base;
    // The parent is taken from the base after its links are resolved: "/c/d" gives "/c", while
    // "/c" and "/" both give "/".
    if (name == "..")
    {
        const size_t up = base.rfind('/');
        return up == 0 || up == std::string::npos ? "/" : base.substr(0, up);
    }
    return base == "/" ? "/" + name : base + "/" + name;
}

namespace {

bool IsInside(const std::string& path, const std::string& root)
{
    if (path == root)
        return true;
    // The closing slash keeps "/a/bc" from passing as inside "/a/b"; a root of "/" already ends in
    // one.
    const std::string prefix = root.back() == '/' ? root : root + '/';
    return path.compare(0, prefix.size(), prefix) == 0;
}

using CDirectoryId = std::pair<dev_t, ino_t>;

bool GetDirectoryId(const char* directory, CDirectoryId& id)
{
    struct stat info {};
    if (::stat(directory, &info) != 0)
        return false;
    id = {info.st_dev, info.st_ino};
    return true;
}

// `ancestors` holds the source folders on the path from the top of the copy
// down to `source`: a link leading to one of them is a loop and is skipped,
// while a folder reached a second time through another link is copied again.
// `destinations` holds every folder the copy has made, so a link in the
// source that leads into the copy is never copied into itself.
bool CopyTree(const char* source, const char* destination, std::vector<CDirectoryId>& ancestors,
              std::set<CDirectoryId>& destinations)
{
    if (!IsDirectory(source))
        return false;
    // Private until filled; a folder made here then takes its source's mode,
    // last, so that a read-only one is still filled.
    const bool created = ::mkdir(destination, 0700) == 0;
    CDirectoryId made;
    // A failed mkdir is no error by itself: a folder already there is filled and keeps its own
    // mode.
    if (!IsDirectory(destination) || !GetDirectoryId(destination, made))
        return false;
    destinations.insert(made);

    bool copied = true;
    CDirectoryWalker walker(source);
    for (walker.First(); !walker.IsEnd(); walker.Next())
    {
        const char* name = walker.GetValue();
        if (IsDotEntry(name))
            continue;
        CFilePath from(source);
        from.AppendComponent(name);
        CFilePath to(destination);
        to.AppendComponent(name);
        if (IsDirectory(from))
        {
            CDirectoryId id;
            if (!GetDirectoryId(from, id))
            {
                copied = false;
                continue;
            }
            // Skipping leaves `copied` as it was, so a loop does not count as a failure.
            if (destinations.count(id) != 0 || std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end())
                continue;
            ancestors.push_back(id);
            // The call stands before `&& copied`; the other way round, one earlier failure would
            // keep the remaining folders from being copied.
            copied = CopyTree(from, to, ancestors, destinations) && copied;
            ancestors.pop_back();
        }
        else
            copied = CopyFile(from, to) && copied;
    }
    struct stat status{};
    if (created && (::stat(source, &status) != 0 || ::chmod(destination, status.st_mode & 07777) != 0))
        copied = false;
    return copied;
}

// Only packages can match; an ordinary folder called `name` is merely searched. With a `check`,
// `name` is not compared. The first match ends the search at every level.
bool Search(const char* directory, const char* name, char** found, bool searchPackages, IFindFileCheck* check,
            CVisited& visited)
{
    CDirectoryWalker walker(directory);
    for (walker.First(); !walker.IsEnd(); walker.Next())
    {
        const char* entry = walker.GetValue();
        if (IsDotEntry(entry))
            continue;
        CFilePath path(directory);
        path.AppendComponent(entry);
        if (!IsDirectory(path))
            continue;
        const bool package = IsPackage(path);
        if (package)
        {
            const bool match = check ? check->Check(directory, entry) : std::strcmp(entry, name ? name : "") == 0;
            if (match)
            {
                *found = path.Duplicate();
                return true;
            }
            if (!searchPackages)
                continue;
        }
        if (Visit(visited, path) && Search(path, name, found, searchPackages, check, visited))
            return true;
    }
    return false;
}

// Copies everything from `in` to `out` and closes both.
bool CopyStream(std::FILE* in, std::FILE* out)
{
    bool copied = true;
    char buffer[65536];
    for (;;)
    {
        const size_t read = std::fread(buffer, 1, sizeof buffer, in);
        if (read > 0 && std::fwrite(buffer, 1, read, out) != read)
        {
            copied = false;
            break;
        }
        // fread returns less than a full buffer only at the end or on an error, and ferror tells
        // them apart. An empty file ends here at once as copied.
        if (read < sizeof buffer)
        {
            copied = !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    // Buffered bytes may be written only now, so a full disk can first show up in fclose.
    if (std::fclose(out) != 0)
        copied = false;
    return copied;
}

} // namespace

bool FileExists(const char* path)
{
    return path && ::access(path, F_OK) == 0;
}

// stat follows links, so a link to a folder counts as one; CopyTree and Search enter linked
// folders because of this.
bool IsDirectory(const char* path)
{
    struct stat info {};
    return path && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// The string, the URL and the copied property value are owned here and must each be released. A
// path that is not valid UTF-8 gives false.
bool IsPackage(const char* path)
{
    if (Core::IsEmptyString(path))
        return false;
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, path, kCFStringEncodingUTF8);
    if (!string)
        return false;
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, string, kCFURLPOSIXPathStyle, true);
    CFRelease(string);
    if (!url)
        return false;
    CFTypeRef value = nullptr;
    bool package = false;
    if (CFURLCopyResourcePropertyForKey(url, kCFURLIsPackageKey, &value, nullptr) && value)
    {
        package = CFBooleanGetValue(static_cast<CFBooleanRef>(value));
        CFRelease(value);
    }
    CFRelease(url);
    return package;
}

bool CreateDirectory(const char* path)
{
    return path && (::mkdir(path, 0700) == 0 || errno == EEXIST);
}

// Tries the folder itself, then makes the parent by recursion and tries again. For "/a/b/c" with
// only "/a" present, the first mkdir fails, the call for "/a/b" makes that folder, and the second
// mkdir makes "c".
bool CreateDirectoryRecursive(const char* path)
{
    if (FileExists(path))
        return true;
    CFilePath copy(path);
    copy.Normalize();
    copy.EnsureTrailingSeparator();
    if (copy.IsEmpty() || copy == "./" || copy == "../" || copy == "/")
        return false;
    if (::mkdir(path, 0700) == 0 || errno == EEXIST)
        return true;
    copy.GoToParent();
    if (!CreateDirectoryRecursive(copy))
        return false;
    // EEXIST counts as success because another process may have made the folder since the first
    // try.
    return ::mkdir(path, 0700) == 0 || errno == EEXIST;
}

// The source is opened first, so a missing one fails before the destination is involved. Commit
// runs only when CopyStream has written everything and closed both streams without error.
bool CopyFile(const char* source, const char* destination)
{
    if (!source || !destination)
        return false;
    std::FILE* in = std::fopen(source, "rb");
    if (!in)
        return false;
    CReplacingFile out(destination);
    if (!out.GetFile())
    {
        std::fclose(in);
        return false;
    }
    return CopyStream(in, out.ReleaseFile()) && out.Commit();
}

bool CopyFileIntoExisting(const char* source, const char* destination)
{
    if (!source || !destination)
        return false;
    std::FILE* in = std::fopen(source, "rb");
    if (!in)
        return false;
    // No O_CREAT, and O_NOFOLLOW for a link in the last component; a FIFO
    // would block an open for writing, hence O_NONBLOCK until the type is known.
    const int file = ::open(destination, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    // ftruncate comes last in the chain, so a destination that fails a check keeps its content. It
    // is needed because fdopen with "wb" does not truncate.
    std::FILE* out = nullptr;
    if (file >= 0 && ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) &&
        ::fcntl(file, F_SETFL, ::fcntl(file, F_GETFL) & ~O_NONBLOCK) == 0 && ::ftruncate(file, 0) == 0)
        out = ::fdopen(file, "wb");
    // Until fdopen succeeds the descriptor must be closed by hand; afterwards the stream owns it
    // and CopyStream closes it.
    if (!out)
    {
        if (file >= 0)
            ::close(file);
        std::fclose(in);
        return false;
    }
    return CopyStream(in, out);
}

bool CopyDirectory(const char* source, const char* destination)
{
    if (!IsDirectory(source) || Core::IsEmptyString(destination))
        return false;
    // Both are resolved so that a destination written with links or ".." is compared by its real
    // place. A destination equal to the source is refused too.
    if (IsInside(ResolvePath(destination), ResolvePath(source)))
        return false;
    // The list starts with the source itself, so a link back to the top is recognized as a loop.
    std::vector<CDirectoryId> ancestors(1);
    if (!GetDirectoryId(source, ancestors[0]))
        return false;
    std::set<CDirectoryId> destinations;
    return CopyTree(source, destination, ancestors, destinations);
}

// On POSIX, remove also deletes an empty folder but fails on one with entries.
bool DeleteFile(const char* path)
{
    return path && std::remove(path) == 0;
}

bool FindFile(const char* directory, const char* name, char** found, bool searchPackages, IFindFileCheck* check)
{
    // Cleared before the other checks, so the caller finds null after a failure.
    if (found)
        *found = nullptr;
    if (!found || Core::IsEmptyString(directory))
        return false;
    CVisited visited;
    Visit(visited, directory);
    return Search(directory, name, found, searchPackages, check, visited);
}

} // namespace Orrin::System
