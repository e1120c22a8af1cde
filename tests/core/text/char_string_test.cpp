/*
 * The tests pin down the text, length, capacity and buffer identity of CCharString after each kind
 * of operation. Most are tables of cases run through one loop, so a new case is usually just a new
 * row. Buffer pointers are compared before and after an edit to see whether memory was reused,
 * freed or handed over. Two rules recur: the count includes the terminator while the length does
 * not, and an empty string may or may not own a buffer. A random walk at the end compares long
 * mixes of edits with std::string.
 */
#include "core/text/char_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>

#include "core/text/value_to_string.h"

using Orrin::Core::CCharString;

namespace {

// One way to reach an empty string. The flag records whether a buffer remains afterwards, which
// GetString hides because it gives "" in both situations.
struct EmptyCase
{
    const char* name;
    std::function<void(CCharString&)> make;
    bool hasBuffer;
};

TEST(CharStringTest, EmptyStringsReadAsEmptyTextButExposeTheirRawBuffer)
{
    // Null text, shrinking and detaching leave no buffer, while setting "", clearing without
    // shrinking, reserving and truncating to 0 leave one that holds a terminator.
    const EmptyCase cases[] = {
        {"default", [](CCharString&) {}, false},
        {"null text", [](CCharString& s) { s = static_cast<const char*>(nullptr); }, false},
        {"set empty text", [](CCharString& s) { s.Set(""); }, true},
        {"cleared without shrinking", [](CCharString& s) { s.Set("abc"); s.Clear(false); }, true},
        {"cleared with shrinking", [](CCharString& s) { s.Set("abc"); s.Clear(true); }, false},
        {"reserved", [](CCharString& s) { s.Reserve(50); }, true},
        {"after detach", [](CCharString& s) { s.Set("abc"); delete[] s.Detach(); }, false},
        {"truncated to 0", [](CCharString& s) { s.Set("abc"); s.Truncate(0); }, true},
    };
    for (const EmptyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCharString s;
        c.make(s);
        ASSERT_NE(s.GetString(), nullptr);
        EXPECT_STREQ(s.GetString(), "");
        EXPECT_STREQ(static_cast<const char*>(s), "");
        EXPECT_STREQ(s.GetCharPointer(0), "");
        // An index behind the end of an empty string still has to give readable empty text, with
        // or without a buffer.
        EXPECT_STREQ(s.GetCharPointer(3), "");
        EXPECT_EQ(s.GetLength(), 0);
        EXPECT_TRUE(s.IsEmpty());
        EXPECT_TRUE(s == nullptr);
        EXPECT_TRUE(s == "");
        EXPECT_EQ(s.GetBuffer() != nullptr, c.hasBuffer);
        char* duplicate = s.Duplicate();
        EXPECT_STREQ(duplicate, "");
        delete[] duplicate;
        // Detach passes ownership to the caller, so the array is released here with delete[],
        // which also accepts the null pointer of the cases without a buffer. The string must then
        // be back in its bufferless state with capacity 0.
        char* detached = s.Detach();
        EXPECT_EQ(detached != nullptr, c.hasBuffer);
        delete[] detached;
        EXPECT_EQ(s.GetBuffer(), nullptr);
        EXPECT_EQ(s.GetCapacity(), 0);
    }
}

TEST(CharStringTest, SetOfEmptyTextKeepsOnlyTheTerminator)
{
    CCharString s;
    s.Set("");
    EXPECT_EQ(s.GetCount(), 1);
    EXPECT_EQ(s.GetBuffer()[0], '\0');
}

TEST(CharStringTest, AppendingByteByByteGrowsByHalfInMultiplesOfFour)
{
    CCharString s;
    s.Set("");
    // Capacity for the counts 1, 2, 3, ... (the count includes the terminator).
    const int expected[] = {4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 20};
    // Growth adds half of the old capacity and rounds up to a multiple of four. Count 5 outgrows
    // 4, and 4 + 2 = 6 becomes 8; count 9 gives 8 + 4 = 12; count 13 gives 12 + 6 = 18, which
    // becomes 20.
    EXPECT_EQ(s.GetCapacity(), expected[0]);
    for (int i = 1; i < static_cast<int>(std::size(expected)); ++i)
    {
        s.AppendChars("x", 1);
        EXPECT_EQ(s.GetCount(), i + 1);
        EXPECT_EQ(s.GetCapacity(), expected[i]) << "count " << s.GetCount();
    }
    // Thirteen table entries stand for counts 1 to 13, so the final text has twelve characters
    // plus the terminator.
    EXPECT_EQ(s, std::string(std::size(expected) - 1, 'x').c_str());
}

TEST(CharStringTest, NoReallocationWhileTheCapacitySuffices)
{
    CCharString s;
    // The fullest moment below is 43 bytes: 40 appended characters, two inserted ones and the
    // terminator. Later steps need less, so the buffer address must stay the same throughout.
    s.Reserve(40);
    const char* buffer = s.GetBuffer();
    for (int i = 0; i < 20; ++i)
        s.Append("ab");
    s.Insert("--", 3);
    s.Truncate(10);
    s.Set("short");
    s.Append(CCharString("tail"));
    // The source is the string itself, and the copy still has to happen inside the existing
    // buffer.
    s.AssignSubString(s, 1, 6);
    s.Format("%s!", "formatted");
    EXPECT_EQ(s.GetBuffer(), buffer);
    EXPECT_STREQ(s.GetString(), "formatted!");
}

TEST(CharStringTest, ShrinkFlagDecidesWhetherMemoryIsGivenBack)
{
    CCharString s("abcdef"); // count 7, capacity 8
    ASSERT_EQ(s.GetCapacity(), 8);
    s.Set("ab", false);
    EXPECT_EQ(s.GetCapacity(), 8);
    // "ab" has count 3, which rounds up to a capacity of 4 once shrinking is allowed; without the
    // flag the 8 bytes stay.
    s.Set("ab", true);
    EXPECT_EQ(s.GetCapacity(), 4);

    for (bool shrink : {false, true})
    {
        CCharString t("abcdef");
        // Null text drops the buffer whatever the flag says, unlike "", which keeps a terminator.
        t.Set(nullptr, shrink);
        EXPECT_EQ(t.GetBuffer(), nullptr);
        EXPECT_EQ(t.GetCapacity(), 0);
        EXPECT_EQ(t.GetCount(), 0);
    }

    CCharString u("abcdef");
    u = "ab"; // assignment shrinks
    EXPECT_EQ(u.GetCapacity(), 4);
    u.Reserve(30);
    u.Reserve(1, true); // never below the text
    EXPECT_STREQ(u.GetString(), "ab");
    // Three bytes are the least that "ab" and its terminator need, so a smaller request cannot cut
    // the text.
    EXPECT_GE(u.GetCapacity(), 3);
}

TEST(CharStringTest, SubStringsAndLeftParts)
{
    struct Case
    {
        const char* source;
        int from;
        int to;
        const char* expected;
        bool bufferFreed;
    };
    // Both bounds are zero-based and inclusive, so 1..2 of "abcd" is "bc". A "to" of -1 or behind
    // the end means the last character, and a negative "from" counts as 0. A "from" at or behind
    // the length frees the buffer, whereas a "to" before "from" gives empty text but keeps the
    // buffer.
    const Case cases[] = {
        {"abcd", 1, -1, "bcd", false},
        {"abcd", 1, 2, "bc", false},
        {"abcd", 0, 0, "a", false},
        {"abcd", 2, 10, "cd", false},
        {"abcd", 4, 10, "", true},
        {"abcd", 9, 1, "", true},
        {"abcd", 3, 1, "", false},
        {"abcd", -2, 1, "ab", false},
        {"", 0, -1, "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.source << " " << c.from << ".." << c.to);
        // Starting with other text proves that the old content is replaced, and that a null buffer
        // afterwards was really freed.
        CCharString s("previous");
        s.AssignSubString(CCharString(c.source), c.from, c.to);
        EXPECT_STREQ(s.GetString(), c.expected);
        EXPECT_EQ(s.GetLength(), static_cast<int>(std::strlen(c.expected)));
        EXPECT_EQ(s.GetBuffer() == nullptr, c.bufferFreed);

        CCharString viaGet("previous");
        CCharString(c.source).GetSubString(c.from, c.to, viaGet);
        EXPECT_STREQ(viaGet.GetString(), c.expected);
    }

    // A length above the source's takes the whole source, and zero or less frees the buffer.
    const std::pair<int, const char*> left[] = {{10, "abc"}, {3, "abc"}, {2, "ab"}, {0, ""}, {-1, ""}};
    for (const auto& [n, expected] : left)
    {
        CCharString s("previous");
        s.AssignLeft(CCharString("abc"), n);
        EXPECT_STREQ(s.GetString(), expected) << n;
        EXPECT_EQ(s.GetLength(), static_cast<int>(std::strlen(expected)));
        EXPECT_EQ(s.GetBuffer() == nullptr, n <= 0);
    }
}

TEST(CharStringTest, ReplaceCountsAndRewritesNonOverlappingOccurrences)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        const char* replacement;
        int count;
        const char* expected;
    };
    // Matches are taken from left to right and do not overlap: in "aaaaa" the pattern "aa" matches
    // at 0 and 2, the last "a" remains, and the result is "bba". A null replacement deletes like
    // "", and a null or empty pattern matches nothing.
    const Case cases[] = {
        {"aaaaa", "aa", "b", 2, "bba"},
        {"xxx", "x", "", 3, ""},
        {"xxx", "x", nullptr, 3, ""},
        {"a.b.c", ".", "::", 2, "a::b::c"},
        {"aaa", "a", "aa", 3, "aaaaaa"},
        {"abcabc", "abc", "abc", 2, "abcabc"},
        {"head tail", "tail", "end", 1, "head end"},
        {"abc", "x", "y", 0, "abc"},
        {"abc", "", "y", 0, "abc"},
        {"abc", nullptr, "y", 0, "abc"},
        {"", "a", "b", 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.text << " / " << (c.pattern ? c.pattern : "null"));
        CCharString s(c.text);
        const char* before = s.GetBuffer();
        EXPECT_EQ(s.Replace(c.pattern, c.replacement), c.count);
        EXPECT_STREQ(s.GetString(), c.expected);
        // The expected length selects the buffer rule below. No match leaves the buffer alone, an
        // empty result has none, and other results get length + 1 bytes, without the rounding to
        // four seen when appending. That holds even for "abcabc", where the new text equals the
        // old.
        const int length = static_cast<int>(std::strlen(c.expected));
        EXPECT_EQ(s.GetLength(), length);
        if (c.count == 0)
            EXPECT_EQ(s.GetBuffer(), before); // untouched
        else if (length == 0)
            EXPECT_EQ(s.GetBuffer(), nullptr);
        else
            EXPECT_EQ(s.GetCapacity(), length + 1); // exactly one buffer of the new size
    }
}

TEST(CharStringTest, SearchesAndCounts)
{
    const CCharString abc("abcabc");
    const CCharString empty;
    struct Case
    {
        const char* what;
        int result;
        int expected;
    };
    // FindChar accepts the terminator's position as a start, so it can find NUL at 6, but Find
    // gives -1 there even for an empty pattern. ReverseFindChar takes -1 or a start behind the end
    // as the end of the text. A start of 0 is a real limit here, so 'c' is not found from it.
    const Case cases[] = {
        {"FindChar c from 0", abc.FindChar('c', 0), 2},
        {"FindChar c from 3", abc.FindChar('c', 3), 5},
        {"FindChar c from 6 (terminator position)", abc.FindChar('c', 6), -1},
        {"FindChar NUL finds the terminator", abc.FindChar('\0', 2), 6},
        {"FindChar past the length", abc.FindChar('a', 7), -1},
        {"FindChar c from 3 in abc", CCharString("abc").FindChar('c', 3), -1},
        {"FindChar c from 2 in abc", CCharString("abc").FindChar('c', 2), 2},
        {"Find bc", abc.Find("bc", 0), 1},
        {"Find bc from 2", abc.Find("bc", 2), 4},
        {"Find at the length", abc.Find("", 6), -1},
        {"Find absent", abc.Find("cb", 0), -1},
        {"Find null", abc.Find(nullptr, 0), -1},
        {"Find empty in empty", empty.Find("", 0), -1},
        {"ReverseFindChar from the end", abc.ReverseFindChar('a', -1), 3},
        {"ReverseFindChar from 2", abc.ReverseFindChar('a', 2), 0},
        {"ReverseFindChar from 0", abc.ReverseFindChar('c', 0), -1},
        {"ReverseFindChar past the length", abc.ReverseFindChar('c', 99), 5},
        {"ReverseFindChar NUL", abc.ReverseFindChar('\0', -1), 6},
        {"ReverseFindChar absent", abc.ReverseFindChar('z', -1), -1},
        {"ReverseFindChar in empty", empty.ReverseFindChar('a', -1), -1},
        {"CountOccurrences aa in aaaa", CCharString("aaaa").CountOccurrences("aa"), 2},
        {"CountOccurrences aa in aaa", CCharString("aaa").CountOccurrences("aa"), 1},
        {"CountOccurrences empty pattern", abc.CountOccurrences(""), 0},
        {"CountOccurrences null pattern", abc.CountOccurrences(nullptr), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(CharStringTest, InsertAppendTruncateAndLowerCase)
{
    struct InsertCase
    {
        const char* text;
        const char* inserted;
        int position;
        const char* expected;
    };
    // Positions 0 to the length are valid, the length itself meaning an append. Other positions,
    // null text and empty text leave the string as it was.
    const InsertCase inserts[] = {
        {"ac", "b", 1, "abc"},
        {"bc", "a", 0, "abc"},
        {"ab", "c", 2, "abc"},
        {"", "abc", 0, "abc"},
        {"ab", "c", 3, "ab"},
        {"ab", "c", -1, "ab"},
        {"ab", nullptr, 1, "ab"},
        {"ab", "", 1, "ab"},
    };
    for (const InsertCase& c : inserts)
    {
        CCharString s(c.text);
        s.Insert(c.inserted, c.position);
        EXPECT_STREQ(s.GetString(), c.expected) << c.text << " at " << c.position;
    }

    CCharString s("ab");
    s.Append(static_cast<const char*>(nullptr));
    s.Append("");
    // A negative count is ignored, just like the null and empty texts before it.
    s.AppendChars("xyz", -1);
    EXPECT_STREQ(s.GetString(), "ab");
    // The count limits what is taken, so "cdef" contributes just "cd".
    s.AppendChars("cdef", 2);
    s.Append(CCharString("E"));
    EXPECT_STREQ(s.GetString(), "abcdE");

    s.Truncate(10);
    EXPECT_STREQ(s.GetString(), "abcdE");
    s.Truncate(3);
    EXPECT_STREQ(s.GetString(), "abc");
    EXPECT_EQ(s.GetLength(), 3);
    // A negative length counts as 0, while the length of 10 above left the shorter text alone.
    s.Truncate(-4);
    EXPECT_STREQ(s.GetString(), "");

    CCharString mixed("MiXeD 1\xC3\x84");
    mixed.MakeLower();
    EXPECT_STREQ(mixed.GetString(), "mixed 1\xC3\x84"); // bytes of UTF-8 sequences are left alone in "C"
}

// Texts handed to a string may live inside that very string, also when the
// operation reallocates.
TEST(CharStringTest, OperationsOnTheStringsOwnText)
{
    struct Case
    {
        const char* what;
        const char* start;
        std::function<void(CCharString&)> edit;
        const char* expected;
    };
    // Each edit passes a pointer or reference into the string being edited. An implementation that
    // frees, shifts or overwrites its buffer before it has finished reading the argument fails
    // here. For "insert own tail", "ef" at index 4 goes in at 1, so the source moves while room is
    // made: "a" + "ef" + "bcdef".
    const Case cases[] = {
        {"append itself", "abcd", [](CCharString& s) { s.Append(s); }, "abcdabcd"},
        {"append own tail, growing", "abcdef", [](CCharString& s) { s.Append(s.GetString() + 2); }, "abcdefcdef"},
        {"append own tail, in place", "abcdef",
         [](CCharString& s) {
             // Reserving comes before GetString because it may move the buffer and leave an
             // earlier pointer dangling. With room for the result, the first appended byte lands
             // on the terminator that ends the source, so the source length has to be known before
             // copying.
             s.Reserve(16);
             s.Append(s.GetString() + 2);
         },
         "abcdefcdef"},
        {"append own head, in place", "abcdef",
         [](CCharString& s) {
             s.Reserve(16);
             s.AppendChars(s.GetString(), 3);
         },
         "abcdefabc"},
        {"set own tail", "abcdef", [](CCharString& s) { s.Set(s.GetString() + 2, true); }, "cdef"},
        {"insert own tail", "abcdef", [](CCharString& s) { s.Insert(s.GetString() + 4, 1); }, "aefbcdef"},
        {"substring of itself", "abcdef", [](CCharString& s) { s.AssignSubString(s, 2, 4, true); }, "cde"},
        {"left of itself", "abcdef", [](CCharString& s) { s.AssignLeft(s, 2, true); }, "ab"},
        {"replace with own text", "abcb",
         [](CCharString& s) { s.Replace(s.GetCharPointer(3), s.GetString()); }, "aabcbcabcb"},
        {"assign itself", "abc", [](CCharString& s) { s = s; }, "abc"},
        {"adopt own buffer", "abc", [](CCharString& s) { s.Adopt(s.GetBuffer()); }, "abc"},
    };
    for (const Case& c : cases)
    {
        CCharString s(c.start);
        c.edit(s);
        EXPECT_STREQ(s.GetString(), c.expected) << c.what;
        EXPECT_EQ(s.GetLength(), static_cast<int>(std::strlen(c.expected))) << c.what;
    }
}

TEST(CharStringTest, FormatWritesInPlaceAndGrowsWhenTheRoomIsShort)
{
    CCharString s;
    // The result takes 11 bytes with its terminator, so it fits and the buffer must not change.
    s.Reserve(50);
    const char* buffer = s.GetBuffer();
    s.Format("%s %d", "Channel", 12);
    EXPECT_STREQ(s.GetString(), "Channel 12");
    EXPECT_EQ(s.GetCount(), 11);
    EXPECT_EQ(s.GetBuffer(), buffer);

    // A longer placeholder text gives enough room as well, without an explicit Reserve.
    CCharString placeholder("Channel XXXXX");
    buffer = placeholder.GetBuffer();
    placeholder.Format("Channel %d", 7);
    EXPECT_STREQ(placeholder.GetString(), "Channel 7");
    EXPECT_EQ(placeholder.GetBuffer(), buffer);

    const std::string longText(100, 'q');
    // -1 stands for a string that never had Reserve called, so formatting starts without a buffer.
    // The other two start with too little room for the 102 characters of the result and must grow.
    for (int reserved : {-1, 0, 4})
    {
        CCharString t;
        if (reserved >= 0)
            t.Reserve(reserved);
        t.Format("<%s>", longText.c_str());
        EXPECT_EQ(std::string(t.GetString()), "<" + longText + ">") << reserved;
        EXPECT_EQ(t.GetLength(), 102);
    }

    CCharString emptied("abc");
    emptied.Format("%s", "");
    EXPECT_TRUE(emptied.IsEmpty());
    // Formatting to empty text keeps a buffer with just the terminator, as Set("") does.
    EXPECT_EQ(emptied.GetCount(), 1);
}

TEST(CharStringTest, FormatReadsArgumentsThatPointIntoItsOwnText)
{
    // Growing: the old text is still read after the result outgrew it.
    const std::string longText(600, 'q');
    // The first argument is the string's own "head", and the result needs 605 bytes. The old
    // buffer has to stay alive until formatting into the larger one is complete.
    CCharString grown("head");
    grown.Format("%s%s", grown.GetString(), longText.c_str());
    EXPECT_EQ(std::string(grown.GetString()), "head" + longText);

    // In place: the result shifts the text it reads from.
    CCharString shifted;
    shifted.Reserve(50);
    shifted.Format("abc");
    const char* buffer = shifted.GetBuffer();
    // The arguments read "abc" and "bc" from the buffer that receives the result. Writing straight
    // into it would put "x" over the "a" before it is read, yet the buffer must be the same
    // afterwards.
    shifted.Format("x%s-%s", buffer, buffer + 1);
    EXPECT_STREQ(shifted.GetString(), "xabc-bc");
    EXPECT_EQ(shifted.GetBuffer(), buffer);
}

TEST(CharStringTest, BuffersMoveInAndOutWithoutCopies)
{
    char* owned = new char[4];
    std::strcpy(owned, "abc");
    // With true the string takes over the array, so it must come from new[]. Count and capacity
    // are worked out from the text: three characters and the terminator make 4.
    CCharString taken(owned, true);
    EXPECT_EQ(taken.GetBuffer(), owned);
    EXPECT_EQ(taken.GetCount(), 4);
    EXPECT_EQ(taken.GetCapacity(), 4);

    char local[] = "xyz";
    // With false the text is copied, which is what makes an array on the stack acceptable here.
    CCharString copied(local, false);
    EXPECT_NE(copied.GetBuffer(), local);
    EXPECT_STREQ(copied.GetString(), "xyz");

    char* detached = taken.Detach();
    EXPECT_EQ(detached, owned);
    EXPECT_EQ(taken.GetCount(), 0);
    EXPECT_EQ(taken.GetCapacity(), 0);

    CCharString adopter("something longer");
    // Ownership of the one array goes from "taken" through the raw pointer to "adopter", so the
    // test must not delete it itself. The capacity of 4 shows that the longer former buffer is no
    // longer in use.
    adopter.Adopt(detached);
    EXPECT_EQ(adopter.GetBuffer(), owned);
    EXPECT_EQ(adopter.GetCapacity(), 4);
    adopter.Adopt(nullptr);
    EXPECT_EQ(adopter.GetBuffer(), nullptr);
    EXPECT_TRUE(adopter.IsEmpty());

    CCharString source("moved");
    const char* buffer = source.GetBuffer();
    // A move passes the buffer on without copying and leaves the source with none. The same
    // address must then survive the move assignment below.
    CCharString target(std::move(source));
    EXPECT_EQ(target.GetBuffer(), buffer);
    EXPECT_EQ(source.GetBuffer(), nullptr);
    CCharString assigned("old");
    assigned = std::move(target);
    EXPECT_EQ(assigned.GetBuffer(), buffer);
    EXPECT_STREQ(assigned.GetString(), "moved");

    CCharString copy(assigned);
    EXPECT_NE(copy.GetBuffer(), assigned.GetBuffer());
    EXPECT_EQ(copy, assigned);
    const CCharString none;
    // Copy construction from a string without a buffer gives another one without a buffer, whereas
    // Assign from such a string leaves a one-byte buffer holding the terminator.
    EXPECT_EQ(CCharString(none).GetBuffer(), nullptr);
    CCharString assignedEmpty("abc");
    assignedEmpty.Assign(CCharString());
    EXPECT_EQ(assignedEmpty.GetCount(), 1);
}

TEST(CharStringTest, ComparisonsTreatNullAsEmptyAndOrderByBytes)
{
    const CCharString a("a");
    EXPECT_TRUE(a == "a");
    EXPECT_TRUE("a" == a);
    EXPECT_TRUE(a != "b");
    EXPECT_TRUE(a != nullptr);
    EXPECT_TRUE(a == CCharString("a"));
    // A string without a buffer and one holding just a terminator are equal, although GetBuffer
    // tells them apart.
    EXPECT_TRUE(CCharString() == CCharString(""));
    EXPECT_TRUE(CCharString() == nullptr);
    EXPECT_TRUE(a < CCharString("b"));
    EXPECT_TRUE(CCharString() < a);
    EXPECT_FALSE(a < a);
    // 'B' is 0x42 and 'a' is 0x61, so upper-case letters sort before lower-case ones.
    EXPECT_TRUE(CCharString("B") < a); // bytes, not case-folded

    // The ordering has to be strict and consistent to serve as a map key; the empty name comes
    // first.
    std::map<CCharString, int> byName{{"b", 2}, {"a", 1}, {"", 0}};
    EXPECT_EQ(byName.begin()->second, 0);
    EXPECT_EQ(byName.at("b"), 2);
}

TEST(CharStringTest, ToIntConsumesAPrefixInTheGivenBase)
{
    struct Case
    {
        const char* text;
        int base;
        bool ok;
        int value;
    };
    // Leading blanks are skipped and trailing characters ignored. Base 0 takes the base from the
    // prefix, so "0x1A" is 26. Numbers outside int are clamped to its limits and still count as
    // success. Without digits, or with the invalid base 1, the result is false and the value
    // becomes 0.
    const Case cases[] = {
        {"42", 10, true, 42},
        {"-7x", 10, true, -7},
        {"  12", 10, true, 12},
        {"ff", 16, true, 255},
        {"0x1A", 0, true, 26},
        {"x", 10, false, 0},
        {"", 10, false, 0},
        {"99999999999", 10, true, 2147483647},
        {"-99999999999", 10, true, -2147483647 - 1},
        {"12", 1, false, 0},
    };
    for (const Case& c : cases)
    {
        // The start value differs from 0, so the cases expecting 0 prove that a failed conversion
        // writes to it.
        int value = -1;
        EXPECT_EQ(CCharString(c.text).ToInt(value, c.base), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    double d = -1;
    EXPECT_TRUE(CCharString("1.5e3x").ToDouble(d));
    EXPECT_EQ(d, 1500.0);
    EXPECT_FALSE(CCharString("x").ToDouble(d));
    EXPECT_FALSE(CCharString().ToDouble(d));
}

TEST(CharStringTest, ValueToStringUsesTheClassicLocale)
{
    CCharString s("unchanged");
    EXPECT_TRUE(Orrin::Core::ValueToString(-12, s));
    EXPECT_STREQ(s.GetString(), "-12");
    EXPECT_TRUE(Orrin::Core::ValueToString(1234567, s));
    EXPECT_STREQ(s.GetString(), "1234567"); // no digit grouping
    EXPECT_TRUE(Orrin::Core::ValueToString(1.0 / 3.0, s));
    // This conversion keeps 14 significant digits, and with the last argument set it writes 14
    // decimals, trailing zeros included.
    EXPECT_STREQ(s.GetString(), "0.33333333333333");
    EXPECT_TRUE(Orrin::Core::ValueToString(1.5, s, false, true));
    EXPECT_STREQ(s.GetString(), "1.50000000000000");
}

// A fixed-seed walk of random edits, mirrored on std::string.
TEST(CharStringTest, RandomEditsAgreeWithAReferenceString)
{
    std::mt19937 random(20240607);
    // Gives a number from 0 to n - 1, so n must be positive. The fixed seed makes a reported step
    // number repeatable.
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Repeated and mirrored letters make overlapping and adjacent matches likely in the Replace
    // step.
    const char* fragments[] = {"", "a", "ab", "ba", "xyz", "aaaa", "0123456789"};
    CCharString s;
    std::string model;
    for (int step = 0; step < 5000; ++step)
    {
        const std::string fragment = fragments[pick(std::size(fragments))];
        const int length = static_cast<int>(model.size());
        const bool shrink = pick(2) == 0;
        switch (pick(9))
        {
        case 0:
            s.Append(fragment.c_str(), shrink);
            model += fragment;
            break;
        case 1:
        {
            // The range is -1 to the length, so it includes one rejected position and the one that
            // appends.
            const int position = pick(length + 2) - 1;
            s.Insert(fragment.c_str(), position);
            if (position >= 0 && position <= length)
                model.insert(static_cast<size_t>(position), fragment);
            break;
        }
        case 2:
        {
            // The range ends one above the length, so a truncation that changes nothing is tried
            // too.
            const int keep = pick(length + 2);
            s.Truncate(keep, shrink);
            if (keep < length)
                model.resize(static_cast<size_t>(keep));
            break;
        }
        case 3:
        {
            // An empty pattern would keep matching at the same place and never advance "from", so
            // the reference loop below would not end.
            if (fragment.empty())
                break;
            const std::string replacement = fragments[pick(std::size(fragments))];
            int count = 0;
            std::string result;
            size_t from = 0;
            // The reference result is built by hand. For "xabab" with "ab" replaced by "a", the
            // match at 1 gives "xa" and sets "from" to 3, the match at 3 gives "xaa" and sets it
            // to 5, and the count is 2.
            for (size_t at = model.find(fragment); at != std::string::npos; at = model.find(fragment, from))
            {
                result += model.substr(from, at - from) + replacement;
                from = at + fragment.size();
                ++count;
            }
            result += model.substr(from);
            EXPECT_EQ(s.Replace(fragment.c_str(), replacement.c_str()), count);
            model = result;
            break;
        }
        case 4:
        {
            const int from = pick(length + 1);
            const int to = pick(length + 1) - 1;
            s.AssignSubString(s, from, to, shrink);
            // Same rules as in the substring table. With length 5, 1..3 gives 3 - 1 + 1 = 3
            // characters, and 1..-1 gives 4 - 1 + 1 = 4.
            if (from >= length || (to != -1 && to < from))
                model.clear();
            else
                model = model.substr(static_cast<size_t>(from),
                                     static_cast<size_t>((to == -1 || to >= length - 1 ? length - 1 : to) - from + 1));
            break;
        }
        case 5:
            s.Set(fragment.c_str(), shrink);
            model = fragment;
            break;
        case 6:
            s.Clear(shrink);
            model.clear();
            break;
        case 7:
            // The fragments have no upper-case letters, so the reference text stays the same.
            s.MakeLower();
            break;
        case 8:
            s.Reserve(pick(40), shrink);
            break;
        }
        // Checked after every step, so a failure points at the edit that caused it. The capacity
        // has to cover the count, terminator included.
        ASSERT_EQ(std::string(s.GetString()), model) << "step " << step;
        ASSERT_EQ(s.GetLength(), static_cast<int>(model.size()));
        ASSERT_EQ(s.IsEmpty(), model.empty());
        ASSERT_GE(s.GetCapacity(), s.GetCount());
    }
}

} // namespace
