// The standard folders, as the platform's search for standard directories
// finds them: the user's folders in the user domain, the applications folder
// in the local domain. Results are new[] texts the
// caller frees with delete[]; null when the platform finds none.
#pragma once

namespace Orrin::System {

void GetUserDocumentsDirectory(char** path);
// The user's library folder with "Preferences" appended.
void GetUserPreferencesDirectory(char** path);
void GetUserLibraryDirectory(char** path);

// The applications folder of the local domain. The platform keeps one such
// folder for every architecture, so the X86 and X64 forms give the same one.
void GetProgramFilesDirectory(char** path);
void GetProgramFilesX86Directory(char** path);
void GetProgramFilesX64Directory(char** path);

} // namespace Orrin::System
