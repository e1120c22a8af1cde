// Where the plug-in keeps its files: its data folder beside its own module
// file, and its folders in the user's Preferences and Documents folders.
// Results are new[] texts the caller frees with delete[]; paths use "/".
//
// The user functions can create each level on the way (mode 0700; an
// existing folder counts, failures are not reported: the caller finds out
// when it opens a file there). When the platform finds no user folder the
// base is empty, the result is relative (it begins with the sub-folder) and
// nothing is created: a relative folder would land in whatever the current
// directory happens to be.
#pragma once

#include <string>

namespace Orrin::System {

// The module path made absolute from the current folder, its folders'
// links, "." and ".." resolved; the file keeps its own name (a module may be
// a link into a build folder). Empty for an empty or null path.
std::string MakeAbsoluteModulePath(const char* modulePath);
// The data folder of a module file, found from its absolute path: N is the
// file's name without extension; for ".../Contents/MacOS/N" the folder
// ".../Contents/Resources/N data", otherwise "N data" beside the file. Both
// folder names are compared exactly. Nothing is created.
void MakeModuleDataPath(const char* modulePath, char*& out);
// The file's name without extension: the module name.
void MakeModuleName(const char* modulePath, char*& out);

// The same for the module that holds the framework's code.
void GetModuleDataPath(char*& out);

// `base`, then `subFolder` when it is neither null nor empty, then `name`.
void BuildUserPath(const char* base, const char* subFolder, const char* name, char*& out, bool create);

// The user's Preferences folder, the sub-folder, the module name.
void GetUserPreferencesPath(const char* subFolder, char*& out, bool create);
// The user's Documents folder, the sub-folder, the name.
void GetUserDocumentsPath(const char* subFolder, const char* name, char*& out, bool create);
// The user's Documents folder, the sub-folder, the module name.
void GetUserDocumentsModulePath(const char* subFolder, char*& out, bool create);

} // namespace Orrin::System
