// CCharString: the one string class of the system. A NUL-terminated 8-bit
// (UTF-8) text kept in a character vector whose count includes the terminator.
// Lengths, indices and positions count bytes.
//
// An empty string (count below 2) always reads as "", never as a null pointer;
// only GetBuffer and Detach expose the raw, possibly null, buffer.
//
// Strings are used on the audio thread: no operation allocates unless the
// capacity changes, and growing never shrinks. Operations with a `shrink` flag
// may give memory back only when it is set.
#pragma once

#include "core/containers/dynamic_vector.h"

namespace Orrin::Core {

class CCharString : public TDynamicVector<char, CExpGrowthStrategy, TMemoryCopier>
{
    using Base = TDynamicVector<char, CExpGrowthStrategy, TMemoryCopier>;

public:
    // Null gives an empty string without a buffer.
    CCharString(const char* text = nullptr);
    CCharString(const CCharString& other);
    CCharString(CCharString&& other) noexcept;
    // With `takeOwnership`, `text` must be a new[] buffer; it is kept unchanged.
    CCharString(char* text, bool takeOwnership);

    CCharString& operator=(const char* text);
    CCharString& operator=(const CCharString& other);
    CCharString& operator=(CCharString&& other) noexcept;

    // Null empties the string and frees its buffer whatever `shrink` says.
    void Set(const char* text, bool shrink = false);
    void Assign(const CCharString& other, bool shrink = false);
    // Takes over a new[] buffer; count and capacity become strlen + 1.
    void Adopt(char* buffer);
    void Clear(bool shrink = false);
    void AssignLeft(const CCharString& source, int n, bool shrink = false);
    // Characters `from` to `to`, both included; `to` of -1 means to the end.
    void AssignSubString(const CCharString& source, int from, int to, bool shrink = false);
    void GetSubString(int from, int to, CCharString& out) const;
    // Room for `length` characters and the terminator; the text is kept.
    void Reserve(int length, bool shrink = false);

    const char* GetString() const { return m_count < 2 ? kEmptyText : m_items; }
    operator const char*() const { return GetString(); }
    char* GetBuffer() { return m_items; }
    const char* GetBuffer() const { return m_items; }
    int GetLength() const { return m_count > 0 ? m_count - 1 : 0; }
    bool IsEmpty() const { return m_count < 2 || m_items[0] == 0; }
    // Index == length gives the terminator; any other out-of-range index "".
    const char* GetCharPointer(int index) const;
    // A new[] copy the caller frees with delete[]; "" for an empty string.
    char* Duplicate() const;
    // Hands the buffer (null when there is none) to the caller.
    char* Detach();

    bool operator==(const CCharString& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const CCharString& other) const { return !(*this == other); }
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator<(const CCharString& other) const;

    void Append(const char* text, bool shrink = false);
    void Append(const CCharString& other, bool shrink = false);
    // Appends n bytes and a terminator; a negative n is ignored.
    void AppendChars(const char* bytes, int n, bool shrink = false);
    // Position 0 to the length; anything else leaves the string unchanged.
    void Insert(const char* text, int position);
    void Truncate(int length, bool shrink = false);
    // Replaces every non-overlapping occurrence; returns how many. Allocates once.
    int Replace(const char* pattern, const char* replacement);
    // printf into the existing buffer. Reserve room first to stay allocation-free
    // (results under 512 characters); a longer result grows the buffer rather
    // than being cut. Arguments may point into this string's own text.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void MakeLower();

    // The forward searches give -1 for a negative `start`, and when `start` is
    // past the length (FindChar still looks at the terminator position, so c of
    // 0 finds the length) or at or past it (Find).
    int FindChar(char c, int start = 0) const;
    int Find(const char* pattern, int start = 0) const;
    // A negative `start` or one past the length searches from the end.
    int ReverseFindChar(char c, int start = -1) const;
    int CountOccurrences(const char* pattern) const;
    // True when at least one character was consumed; `out` gets the parse either way.
    bool ToInt(int& out, int base = 10) const;
    // Reads "." as the decimal point whatever the thread's or process's locale.
    bool ToDouble(double& out) const;

private:
    static constexpr const char* kEmptyText = "";

    bool IsInBuffer(const char* p) const;
    // Sets the count and the capacity the growth strategy gives for it; on
    // reallocation the first `keep` bytes are carried over.
    void Resize(int count, bool shrink, int keep);
    // Text = n bytes from `bytes` (which may lie inside this string) + terminator.
    void AssignChars(const char* bytes, int n, bool shrink);
    void FreeBuffer();
};

} // namespace Orrin::Core
