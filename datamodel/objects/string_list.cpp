/*
 * Splits text into path lists and resolves paths against the folders of such a list. Two of the
 * lookups hand a lambda to TryFolders, which settles the order of the folders, while the lambda
 * tests one folder and changes the caller's path only on success. FindStringInList goes the other
 * way, from a full path to a folder, and knows no preferred one.
 */
#include "datamodel/objects/string_list.h"

#include <memory>

#include "core/text/char_string_tokenizer.h"

namespace Orrin::DataModel::Objects {

namespace {

bool IsValidIndex(const CStringList& list, int index)
{
    return index >= 0 && index < static_cast<int>(list.size());
}

// Visits the preferred folder first (when valid), then the others in order,
// until `attempt` accepts one; returns its index or -1.
template <typename F>
int TryFolders(const CStringList& list, int preferred, F&& attempt)
{
    // With three folders and preferred 2 the order is 2, 0, 1. An invalid preferred value such as
    // -1 matches no index below, so the whole list is tried in order.
    if (IsValidIndex(list, preferred) && attempt(*std::next(list.begin(), preferred)))
        return preferred;
    int index = 0;
    for (const Core::CCharString& folder : list)
    {
        if (index != preferred && attempt(folder))
            return index;
        ++index;
    }
    return -1;
}

} // namespace

bool IsStringListEmpty(const CStringList& list)
{
    return list.empty();
}

const char* GetStringListItem(const CStringList& list, int index)
{
    // Must come before the fallback to index 0, which would dereference the end of an empty list.
    if (list.empty())
        return nullptr;
    if (!IsValidIndex(list, index))
        index = 0;
    return std::next(list.begin(), index)->GetString();
}

void AppendSplitString(CStringList& list, const char* text, char separator)
{
    const Core::CCharString source(text);
    Core::CCharStringTokenizer tokens(source, separator);
    for (tokens.First(); !tokens.IsEnd(); tokens.Next())
    {
        System::CFilePath piece(tokens.GetToken().GetString());
        piece.Normalize();
        // Tested after Normalize, so a piece that normalizes to nothing is dropped as well.
        if (!piece.IsEmpty())
            list.emplace_back(piece.GetString());
    }
}

int FindExistingPathInList(const CStringList& list, Core::CCharString& path, bool mustExist, int preferred)
{
    if (System::CFilePath(path.GetString()).IsAbsolute())
        return -1;
    return TryFolders(list, preferred, [&](const Core::CCharString& folder) {
        // A fresh copy for each folder: a failed attempt leaves nothing behind in `path` for the
        // next one.
        System::CFilePath candidate(path.GetString());
        // Without mustExist the first folder that MakeAbsolute accepts wins, and the disk is not
        // asked.
        if (!candidate.MakeAbsolute(folder) || (mustExist && !System::FileExists(candidate)))
            return false;
        path.Set(candidate.GetString());
        return true;
    });
}

int FindStringInList(const CStringList& list, Core::CCharString& path)
{
    int index = 0;
    for (const Core::CCharString& folder : list)
    {
        // List order decides, not the closest match: with "/a" before "/a/b", the path "/a/b/c"
        // gives index 0 and "b/c".
        System::CFilePath candidate(path.GetString());
        if (candidate.MakeRelative(folder))
        {
            path.Set(candidate.GetString());
            return index;
        }
        ++index;
    }
    return -1;
}

int FindFileInList(const CStringList& list, System::CFilePath& path, int preferred, bool enterPackages,
                   System::IFindFileCheck* check)
{
    // The name comes as an array owned here. A path without a file name ends the search before any
    // folder is scanned.
    const std::unique_ptr<char[]> name(path.GetFileName());
    if (!name || !name[0])
        return -1;
    return TryFolders(list, preferred, [&](const Core::CCharString& folder) {
        char* found = nullptr;
        if (!System::FindFile(folder, name.get(), &found, enterPackages, check))
            return false;
        // The path takes over the buffer that FindFile filled in, so it is not freed here.
        path.Adopt(found);
        return true;
    });
}

} // namespace Orrin::DataModel::Objects
