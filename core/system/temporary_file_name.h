// A fresh file in the platform's temporary folder, for a copy that its
// caller writes and later deletes (the DSP filter's copies of native
// modules).
#pragma once

namespace Orrin::System {

// Creates an empty file named `prefix` followed by sixteen characters that
// make the name unique, readable and writable by its owner only (mode 0600),
// and sets *path to its new[] path (the caller frees it with delete[]).
//
// The file is created exclusively rather than only named: the temporary
// folder is shared, and a name that is merely reserved can be taken first by
// someone else, a link included, before its caller writes there. False, with
// *path untouched, when no file results or the platform gives no folder.
bool CreateTemporaryFileName(const char* prefix, char** path);

} // namespace Orrin::System
