// File-system functions on UTF-8 paths. They report failure by their results
// and never log.
#pragma once

#include <string>

namespace Orrin::System {

// Recognizes the entry that FindFile is looking for (plug-in bundles, for example).
class IFindFileCheck
{
public:
    virtual bool Check(const char* directory, const char* name) = 0;
    virtual ~IFindFileCheck() = default;
};

bool FileExists(const char* path);
bool IsDirectory(const char* path);
// A directory that the file system presents as one item (a bundle).
bool IsPackage(const char* path);
// mkdir with mode 0700; true also when the directory exists already.
bool CreateDirectory(const char* path);
// Creates the missing parents too.
bool CreateDirectoryRecursive(const char* path);
// Copies the whole content over the destination, which a failed copy leaves
// as it was (see CReplacingFile); an empty source counts.
bool CopyFile(const char* source, const char* destination);
// Copies the whole content into `destination`, an existing regular file,
// which is truncated first. The destination is never created and a link
// there is never followed (both fail), so a file that its owner created
// exclusively is the one that receives the copy.
bool CopyFileIntoExisting(const char* source, const char* destination);
// Copies a tree; true only when every entry was copied. Linked folders are
// followed, but a folder reached twice (a link back up the tree) is copied
// once, and a destination inside the source is refused. A folder the copy
// makes gets the mode of the one it copies.
bool CopyDirectory(const char* source, const char* destination);
bool DeleteFile(const char* path);
// The absolute path with symbolic links, "." and ".." resolved, also when its
// last components do not exist yet (a destination about to be created).
std::string ResolvePath(std::string path);
// Depth-first search below `directory`, in directory-listing order, for a
// package named `name` (or accepted by `check`); on success `*found` is a new[] full path the caller frees.
// Packages are searched inside only with `searchPackages`. Each directory is
// searched once, so links that loop end the search of that branch.
bool FindFile(const char* directory, const char* name, char** found, bool searchPackages,
              IFindFileCheck* check = nullptr);

} // namespace Orrin::System
