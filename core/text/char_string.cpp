#include "core/text/char_string.h"

#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>

#include "core/text/string_functions.h"

namespace Orrin::Core {

CCharString::CCharString(const char* text)
{
    if (text)
        AssignChars(text, static_cast<int>(std::strlen(text)), false);
}

CCharString::CCharString(const CCharString& other) : Base()
{
    if (!other.IsEmpty())
        AssignChars(other.m_items, other.GetLength(), false);
}

CCharString::CCharString(CCharString&& other) noexcept : Base()
{
    AdoptItems(other.m_items, other.m_count, other.m_capacity);
    other.m_items = nullptr;
    other.m_count = 0;
    other.m_capacity = 0;
}

CCharString::CCharString(char* text, bool takeOwnership)
{
    if (!text)
        return;
    if (takeOwnership)
    {
        const int count = static_cast<int>(std::strlen(text)) + 1;
        AdoptItems(text, count, count);
    }
    else
        AssignChars(text, static_cast<int>(std::strlen(text)), false);
}

CCharString& CCharString::operator=(const char* text)
{
    Set(text, true);
    return *this;
}

CCharString& CCharString::operator=(const CCharString& other)
{
    Set(other.GetString(), true);
    return *this;
}

CCharString& CCharString::operator=(CCharString&& other) noexcept
{
    if (this != &other)
    {
        AdoptItems(other.m_items, other.m_count, other.m_capacity);
        other.m_items = nullptr;
        other.m_count = 0;
        other.m_capacity = 0;
    }
    return *this;
}

bool CCharString::IsInBuffer(const char* p) const
{
    // std::less gives a total order even for pointers into unrelated arrays.
    const std::less<const char*> less;
    return m_items && !less(p, m_items) && less(p, m_items + m_capacity);
}

void CCharString::Resize(int count, bool shrink, int keep)
{
    const int capacity = m_growth.NewCapacity(count, m_capacity, shrink);
    if (capacity != m_capacity)
        Reallocate(capacity, keep, keep > 0);
    m_count = count;
}

void CCharString::AssignChars(const char* bytes, int n, bool shrink)
{
    if (IsInBuffer(bytes))
    {
        // Move to the front first: a reallocation would free the source.
        std::memmove(m_items, bytes, static_cast<size_t>(n));
        m_items[n] = 0;
        Resize(n + 1, shrink, n + 1);
        return;
    }
    Resize(n + 1, shrink, 0);
    std::memcpy(m_items, bytes, static_cast<size_t>(n));
    m_items[n] = 0;
}

void CCharString::FreeBuffer()
{
    delete[] m_items;
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
}

void CCharString::Set(const char* text, bool shrink)
{
    if (!text)
    {
        if (m_capacity >= 2)
            FreeBuffer();
        m_count = 0;
        return;
    }
    AssignChars(text, static_cast<int>(std::strlen(text)), shrink);
}

void CCharString::Assign(const CCharString& other, bool shrink)
{
    Set(other.GetString(), shrink);
}

void CCharString::Adopt(char* buffer)
{
    if (!buffer)
    {
        FreeBuffer();
        return;
    }
    const int count = static_cast<int>(std::strlen(buffer)) + 1;
    if (buffer == m_items)
    {
        // Adopting our own buffer must not free it; only the count can change.
        m_count = count;
        return;
    }
    AdoptItems(buffer, count, count);
}

void CCharString::Clear(bool shrink)
{
    if (shrink)
    {
        FreeBuffer();
        return;
    }
    m_count = 0;
    if (m_items)
        m_items[0] = 0;
}

void CCharString::AssignLeft(const CCharString& source, int n, bool shrink)
{
    if (n <= 0)
    {
        FreeBuffer();
        return;
    }
    AssignChars(source.GetString(), std::min(n, source.GetLength()), shrink);
}

void CCharString::AssignSubString(const CCharString& source, int from, int to, bool shrink)
{
    const int length = source.GetLength();
    if (from < 0)
        from = 0;
    if (from >= length)
    {
        FreeBuffer();
        return;
    }
    if (to == -1 || to >= length - 1)
        to = length - 1;
    if (to < from)
    {
        Clear(shrink);
        return;
    }
    AssignChars(source.GetString() + from, to - from + 1, shrink);
}

void CCharString::GetSubString(int from, int to, CCharString& out) const
{
    out.AssignSubString(*this, from, to, false);
}

void CCharString::Reserve(int length, bool shrink)
{
    if (length < 0)
        length = 0;
    const int count = m_count;
    const int capacity = m_growth.NewCapacity(std::max(length + 1, count), m_capacity, shrink);
    if (capacity != m_capacity)
        Reallocate(capacity, count, count > 0);
    if (count <= 1)
        m_items[0] = 0;
}

const char* CCharString::GetCharPointer(int index) const
{
    if (m_count < 2 || index < 0 || index > GetLength())
        return kEmptyText;
    return m_items + index;
}

char* CCharString::Duplicate() const
{
    const int length = GetLength();
    char* copy = new char[static_cast<size_t>(length) + 1];
    std::memcpy(copy, GetString(), static_cast<size_t>(length));
    copy[length] = 0;
    return copy;
}

char* CCharString::Detach()
{
    char* buffer = m_items;
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
    return buffer;
}

bool CCharString::operator==(const CCharString& other) const
{
    return std::strcmp(GetString(), other.GetString()) == 0;
}

bool CCharString::operator==(const char* text) const
{
    return std::strcmp(GetString(), NonNullString(text)) == 0;
}

bool CCharString::operator<(const CCharString& other) const
{
    return std::strcmp(GetString(), other.GetString()) < 0;
}

void CCharString::Append(const char* text, bool shrink)
{
    if (!text || !*text)
        return;
    const size_t n = std::strlen(text);
    const int length = GetLength();
    // Appends that fit are the common case (a string built up piece by piece)
    // and take the short way: nothing moves, the terminator comes along, and
    // a source inside this string may overlap the free part.
    if (!shrink && n < static_cast<size_t>(m_capacity - length))
    {
        std::memmove(m_items + length, text, n + 1);
        m_count = length + static_cast<int>(n) + 1;
        return;
    }
    AppendChars(text, static_cast<int>(n), shrink);
}

void CCharString::Append(const CCharString& other, bool shrink)
{
    if (!other.IsEmpty())
        AppendChars(other.m_items, other.GetLength(), shrink);
}

void CCharString::AppendChars(const char* bytes, int n, bool shrink)
{
    if (n < 0 || (!bytes && n > 0))
        return;
    const int length = GetLength();
    const int count = length + n + 1;
    if (shrink || n >= m_capacity - length)
    {
        const int capacity = m_growth.NewCapacity(count, m_capacity, shrink);
        if (capacity != m_capacity)
        {
            // The old buffer is freed only once the new text is complete, so
            // bytes inside this string are still there to be copied.
            char* items = new char[static_cast<size_t>(capacity)];
            if (length > 0)
                std::memcpy(items, m_items, static_cast<size_t>(length));
            if (n > 0)
                std::memcpy(items + length, bytes, static_cast<size_t>(n));
            items[length + n] = 0;
            AdoptItems(items, count, capacity);
            return;
        }
    }
    // Room enough: nothing moves, and the source may overlap the free part.
    if (n > 0)
        std::memmove(m_items + length, bytes, static_cast<size_t>(n));
    m_items[length + n] = 0;
    m_count = count;
}

void CCharString::Insert(const char* text, int position)
{
    const int length = GetLength();
    if (!text || position < 0 || position > length)
        return;
    const int n = static_cast<int>(std::strlen(text));
    if (n == 0)
        return;
    if (IsInBuffer(text))
    {
        // The move below would shift the source under our feet.
        const CCharString copy(text);
        Insert(copy.GetString(), position);
        return;
    }
    Resize(length + n + 1, false, m_count);
    std::memmove(m_items + position + n, m_items + position, static_cast<size_t>(length - position));
    std::memcpy(m_items + position, text, static_cast<size_t>(n));
    m_items[length + n] = 0;
}

void CCharString::Truncate(int length, bool shrink)
{
    if (length < 0)
        length = 0;
    if (length >= GetLength())
        return;
    Resize(length + 1, shrink, length + 1);
    m_items[length] = 0;
}

int CCharString::Replace(const char* pattern, const char* replacement)
{
    if (IsEmptyString(pattern))
        return 0;
    const int found = CountOccurrences(pattern);
    if (found == 0)
        return 0;
    replacement = NonNullString(replacement);
    const int patternLength = static_cast<int>(std::strlen(pattern));
    const int replacementLength = static_cast<int>(std::strlen(replacement));
    // Measured, not taken from the count, so bytes after an embedded NUL
    // cannot make the count disagree with the text that is built.
    const int newLength = static_cast<int>(std::strlen(GetString())) + found * (replacementLength - patternLength);
    if (newLength == 0)
    {
        FreeBuffer();
        return found;
    }
    // The pattern and the replacement may point into this string: the old
    // buffer is only freed once the result is complete.
    char* result = new char[static_cast<size_t>(newLength) + 1];
    char* out = result;
    const char* in = m_items;
    for (const char* match = std::strstr(in, pattern); match; match = std::strstr(in, pattern))
    {
        std::memcpy(out, in, static_cast<size_t>(match - in));
        out += match - in;
        std::memcpy(out, replacement, static_cast<size_t>(replacementLength));
        out += replacementLength;
        in = match + patternLength;
    }
    std::strcpy(out, in);
    AdoptItems(result, newLength + 1, newLength + 1);
    return found;
}

void CCharString::Format(const char* format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    va_list retry;
    va_copy(retry, args);
    // An argument may point into this string's own text, so the text is never
    // written while printf may still read it: a short result goes through the
    // stack and is then copied into the reserved buffer (no allocation); a
    // longer one is formatted into a new buffer that replaces the old one only
    // afterwards.
    char local[512];
    const int written = std::vsnprintf(local, sizeof local, format, args);
    va_end(args);
    if (written < 0)
    {
        va_end(retry);
        Clear(false);
        return;
    }
    const int capacity = m_growth.NewCapacity(written + 1, m_capacity, false);
    if (written < static_cast<int>(sizeof local))
    {
        if (capacity != m_capacity)
            AdoptItems(new char[static_cast<size_t>(capacity)], 0, capacity);
        std::memcpy(m_items, local, static_cast<size_t>(written) + 1);
    }
    else
    {
        char* result = new char[static_cast<size_t>(capacity)];
        std::vsnprintf(result, static_cast<size_t>(capacity), format, retry);
        AdoptItems(result, 0, capacity);
    }
    va_end(retry);
    m_count = static_cast<int>(std::strlen(m_items)) + 1;
}

void CCharString::MakeLower()
{
    const int length = GetLength();
    for (int i = 0; i < length; ++i)
        m_items[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(m_items[i])));
}

int CCharString::FindChar(char c, int start) const
{
    return FindCharInString(GetString(), c, start);
}

int CCharString::Find(const char* pattern, int start) const
{
    return FindInString(GetString(), pattern, start);
}

int CCharString::ReverseFindChar(char c, int start) const
{
    const int length = GetLength();
    const char* text = GetString();
    if (start < 0 || start > length)
        start = length;
    for (int i = start; i >= 0; --i)
        if (text[i] == c)
            return i;
    return -1;
}

int CCharString::CountOccurrences(const char* pattern) const
{
    return CountStringOccurrences(GetString(), pattern);
}

bool CCharString::ToInt(int& out, int base) const
{
    return ParseInt(GetString(), out, base) > 0;
}

bool CCharString::ToDouble(double& out) const
{
    return ParseDouble(GetString(), out) > 0;
}

} // namespace Orrin::Core
