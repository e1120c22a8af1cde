// Opens a file, a folder or a web address with the system's "open" command:
// alone with the default application, in the file manager ("Finder": the
// item is revealed in its folder), or with a named application. The texts
// reach the command unchanged as single arguments, never through a shell; a
// text written between double quotes loses that pair of quotes.
#pragma once

namespace Orrin::System {

// True when the command's exit status is 0. With neither a path nor an
// application the command has nothing to open and fails.
bool OpenFile(const char* path, const char* application);

} // namespace Orrin::System
