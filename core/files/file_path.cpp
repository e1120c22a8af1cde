/*
 * Edits and splits paths purely as text: nothing here asks the file system, so links are not
 * resolved and the path need not exist. Members returning char* hand out a new[] copy that the
 * caller frees with delete[]. GoToParent, MakeAbsolute and MakeRelative begin with Normalize, so
 * the path is left normalized even when the last two return false.
 */
#include "core/files/file_path.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/text/string_functions.h"

namespace Orrin::System {

namespace {

char* NewText(const char* text, int length)
{
    char* out = new char[static_cast<size_t>(length) + 1];
    std::memcpy(out, text, static_cast<size_t>(length));
    out[length] = '\0';
    return out;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool CFilePath::IsAbsolute() const
{
    return !IsEmpty() && GetString()[0] == '/';
}

// The result keeps its slash: "/a/b.txt" gives "/a/", and "b.txt" gives an empty text.
char* CFilePath::GetDirectory() const
{
    const int slash = ReverseFindChar('/');
    return NewText(GetString(), slash < 0 ? 0 : slash + 1);
}

char* CFilePath::GetExtension() const
{
    const int dot = ReverseFindChar('.');
    if (dot < 0)
        return NewText("", 0);
    return NewText(GetString() + dot, GetLength() - dot);
}

// Trailing slashes are passed over, so "/a/b/" gives "b"; an empty path or "/" gives null.
char* CFilePath::GetFileName() const
{
    const char* text = GetString();
    int end = GetLength();
    while (end > 0 && text[end - 1] == '/')
        --end;
    if (end == 0)
        return nullptr;
    int start = end;
    while (start > 0 && text[start - 1] != '/')
        --start;
    return NewText(text + start, end - start);
}

char* CFilePath::GetFileNameWithoutExtension() const
{
    char* name = GetFileName();
    if (name)
    {
        if (char* dot = std::strrchr(name, '.'))
            *dot = '\0';
    }
    return name;
}

char* CFilePath::RemoveExtension() const
{
    const int dot = ReverseFindChar('.');
    return NewText(GetString(), dot < 0 ? GetLength() : dot);
}

// "a.txt" with "_1" becomes "a_1.txt"; a path without a dot stays unchanged.
void CFilePath::InsertBeforeExtension(const char* text)
{
    const int dot = ReverseFindChar('.');
    if (dot >= 0)
        Insert(text, dot);
}

void CFilePath::AppendComponent(const char* text)
{
    // An empty path gets no slash, which would turn a relative component into an absolute path.
    if (!IsEmpty() && GetString()[GetLength() - 1] != '/')
        Append("/");
    Append(text);
}

void CFilePath::EnsureTrailingSeparator()
{
    if (!IsEmpty() && GetString()[GetLength() - 1] != '/')
        Append("/");
}

void CFilePath::ConvertSeparators()
{
    if (IsEmpty())
        return;
    char* text = GetBuffer();
    for (int i = 0; i < GetLength(); ++i)
        if (text[i] == '\\')
            text[i] = '/';
}

void CFilePath::Normalize()
{
    ConvertSeparators();
    int length = GetLength();
    // Even a lone "/" loses its slash here and becomes empty.
    while (length > 0 && GetString()[length - 1] == '/')
        --length;
    Truncate(length);
    if (FindChar('.') < 0 && Find("//") < 0)
        return;

    const std::string path = GetString();
    std::vector<std::string> components;
    size_t start = 0;
    for (;;)
    {
        const size_t slash = path.find('/', start);
        components.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }

    // A ".." cancels the nearest real component before it by turning both into ".", which the
    // rebuild drops: "a/b/../c" gives "a/c". A ".." that meets an earlier ".." or finds nothing to
    // cancel stays, as in "../../x".
    for (size_t i = 1; i < components.size(); ++i)
    {
        if (components[i] != "..")
            continue;
        for (size_t k = i; k-- > 0;)
        {
            if (components[k].empty() || components[k] == ".")
                continue;
            if (components[k] != "..")
            {
                components[k] = ".";
                components[i] = ".";
            }
            break;
        }
    }

    // The empty first component of an absolute path is dropped below, so its slash is put back
    // here.
    std::string rebuilt = path[0] == '/' ? "/" : "";
    bool first = true;
    for (const std::string& component : components)
    {
        if (component.empty() || component == ".")
            continue;
        if (!first)
            rebuilt += '/';
        rebuilt += component;
        first = false;
    }
    Set(rebuilt.c_str(), true);
}

// "/a/b" gives "/a" and "/a" gives "/", whose slash is kept. Where no parent can be cut off, ".."
// is added instead: an empty path gives "..", ".." gives "../..", and "a" gives "a/..", which the
// next Normalize reduces to nothing.
void CFilePath::GoToParent()
{
    Normalize();
    const int slash = ReverseFindChar('/');
    const char* last = GetString() + (slash < 0 ? 0 : slash + 1);
    if (IsEmpty())
    {
        Set("..");
        return;
    }
    if (std::strcmp(last, "..") == 0 || slash < 0)
    {
        Append("/..");
        return;
    }
    Truncate(slash == 0 ? 1 : slash);
}

// False means the path was absolute already. With base "/a/b", "../c" becomes "/a/b/../c" and then
// "/a/c".
bool CFilePath::MakeAbsolute(const char* base)
{
    Normalize();
    if (IsAbsolute())
        return false;
    CFilePath absolute(base);
    absolute.Normalize();
    absolute.AppendComponent(GetString());
    // A leading ".." of the relative part climbs out of the base only here.
    absolute.Normalize();
    Assign(absolute);
    return true;
}

// Matches the base without regard to ASCII case, but the remainder keeps its own: "/Docs/X/F" with
// base "/docs/x" gives "F". The slash added to the base keeps "/a/bc" from matching "/a/b", and a
// path equal to the base gives false.
bool CFilePath::MakeRelative(const char* base)
{
    Normalize();
    if (Core::IsEmptyString(base))
        return false;
    CFilePath prefix(base);
    prefix.Normalize();
    // ASCII only: the C library's conversion could fold bytes of UTF-8 texts
    // under a single-byte locale.
    if (!prefix.IsEmpty())
    {
        char* bytes = prefix.GetBuffer();
        for (int i = 0; i < prefix.GetLength(); ++i)
            bytes[i] = AsciiLower(bytes[i]);
    }
    // Also for a base that normalizes to nothing ("/"), so the root is a prefix.
    if (prefix.IsEmpty() || prefix.GetString()[prefix.GetLength() - 1] != '/')
        prefix.Append("/");

    const int length = prefix.GetLength();
    if (GetLength() < length)
        return false;
    const char* text = GetString();
    const char* wanted = prefix.GetString();
    for (int i = 0; i < length; ++i)
        if (AsciiLower(text[i]) != wanted[i])
            return false;
    // The remainder gets a string of its own because `text` points into this object's text, which
    // Assign changes.
    const CCharString rest(text + length);
    Assign(rest, true);
    return true;
}

} // namespace Orrin::System
