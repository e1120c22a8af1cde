// CFilePath: a CCharString used as a file-system path, with the path operations
// the system needs (joining, normalizing, parent, name and extension, absolute
// and relative forms). Paths are UTF-8 with "/" as separator; normalizing also
// turns every "\" into "/". Operations returning char* give new[] texts the
// caller frees with delete[].
#pragma once

#include "core/text/char_string.h"

namespace Orrin::System {

class CFilePath : public Core::CCharString
{
public:
    CFilePath(const char* text = nullptr) : CCharString(text) {}
    CFilePath(const CFilePath& other) = default;
    CFilePath& operator=(const CFilePath& other) = default;
    CFilePath& operator=(const char* text)
    {
        Set(text, true);
        return *this;
    }

    bool IsAbsolute() const;
    // Up to and including the last "/"; "" without one.
    char* GetDirectory() const;
    // From the last "." of the whole path, dot included; "" without one.
    char* GetExtension() const;
    // The last non-empty component; null when there is none.
    char* GetFileName() const;
    char* GetFileNameWithoutExtension() const;
    // The path before its last "."; the whole path without one.
    char* RemoveExtension() const;
    // Inserts before the last "."; a path without "." is left unchanged.
    void InsertBeforeExtension(const char* text);
    // Adds "/" unless the path is empty or ends with it, then the text.
    void AppendComponent(const char* text);
    void EnsureTrailingSeparator();
    void ConvertSeparators();

    // Backslashes to "/", trailing "/" dropped, "." and empty components dropped,
    // a component followed by ".." removed with it. "a/./b//c/../d" -> "a/b/d",
    // "/x/../.." -> "/..", "." -> "".
    void Normalize();
    // "/x" -> "/", "a/b" -> "a", "a" -> "a/..", "" -> "..", "../.." -> "../../..".
    void GoToParent();
    // False for an absolute path; otherwise the path becomes base/path,
    // normalized as a whole: "../x" against "/a/b" is "/a/x".
    bool MakeAbsolute(const char* base);
    // True when the path lies under `base` (ASCII case ignored): it becomes the
    // rest after the base; the path keeps its own case.
    bool MakeRelative(const char* base);
};

} // namespace Orrin::System
