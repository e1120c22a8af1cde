// Ordered lists of texts (file type lists, lists of search folders) and the
// resolution of relative paths against a list of folders, a preferred folder
// first.
#pragma once

#include <list>

#include "core/text/char_string.h"
#include "core/files/file_functions.h"
#include "core/files/file_path.h"

namespace Orrin::DataModel::Objects {

using CStringList = std::list<Core::CCharString>;

bool IsStringListEmpty(const CStringList& list);
// The item at `index`; the first item for an index out of range; null for an
// empty list.
const char* GetStringListItem(const CStringList& list, int index);
// Splits at every separator; each piece is normalized as a path and appended
// when not empty. The list is not emptied first.
void AppendSplitString(CStringList& list, const char* text, char separator);
// Makes a relative `path` absolute against the preferred folder, or else the
// first other folder, under which it exists (any folder when `mustExist` is
// false); returns that folder's index. -1, and the path unchanged, for an
// absolute path or when no folder qualifies.
int FindExistingPathInList(const CStringList& list, Core::CCharString& path, bool mustExist, int preferred);
// Makes `path` relative to the first folder that contains it (ASCII case
// ignored); returns that folder's index, or -1 with the path unchanged.
int FindStringInList(const CStringList& list, Core::CCharString& path);
// Looks for the path's file name as a package below the preferred folder, then
// below the others (FindFile); the path becomes the one found. Returns the
// folder's index, or -1.
int FindFileInList(const CStringList& list, System::CFilePath& path, int preferred, bool enterPackages,
                   System::IFindFileCheck* check = nullptr);

} // namespace Orrin::DataModel::Objects
