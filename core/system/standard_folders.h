// The user's standard folders, as the platform's search for standard
// directories in the user domain finds them. Results are new[] texts the
// caller frees with delete[]; null when the platform finds none.
#pragma once

namespace Orrin::System {

void GetUserDocumentsDirectory(char** path);
// The user's library folder with "Preferences" appended.
void GetUserPreferencesDirectory(char** path);
void GetUserLibraryDirectory(char** path);

} // namespace Orrin::System
