/*
 * Checks upper and lower casing of UTF-8 text by the user's locale, and the conversion of a
 * CFString into the project's own string type. The casing tests that depend on a locale set it
 * through StandIn::CoreFoundation, and the fixture takes it back after each test. The casing
 * functions hand out new[] text, which Take owns and turns into a string.
 */
#include "core/system/localized_case.h"

#include <cctype>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/system/cf_string_conversion.h"
#include "platform/corefoundation/stand_in.h"

namespace Orrin::System {
namespace {

// Null fails the test but still yields a text, so the caller's comparison can run and report.
std::string Take(char* text)
{
    const std::unique_ptr<char[]> owned(text);
    EXPECT_NE(text, nullptr);
    return text ? text : "<null>";
}

class LocalizedCaseTest : public ::testing::Test
{
protected:
    // Runs after a failed test as well, so a locale set by one test does not reach the next.
    void TearDown() override { StandIn::CoreFoundation::SetCurrentLocale(nullptr); }
};

TEST_F(LocalizedCaseTest, FollowsTheUserLocale)
{
    struct SCase
    {
        const char* locale;
        const char* text;
        const char* upper;
        const char* lower;
    };
    // Casing is not always letter by letter: ß grows to SS, so a result can be longer than its
    // input; Turkish pairs i with İ and ı with I; a Greek capital sigma becomes ς at the end of a
    // word and σ elsewhere.
    const SCase cases[] = {
        {"en_US", "Hello, World 42", "HELLO, WORLD 42", "hello, world 42"},
        {"en_US", "Ärger über Öl", "ÄRGER ÜBER ÖL", "ärger über öl"},
        {"de_DE", "Straße", "STRASSE", "straße"},
        {"tr_TR", "istanbul Irmak", "İSTANBUL IRMAK", "istanbul ırmak"},
        {"en_US", "istanbul Irmak", "ISTANBUL IRMAK", "istanbul irmak"},
        {"el_GR", "ΟΔΟΣ ΣΟΦΟΣ", "ΟΔΟΣ ΣΟΦΟΣ", "οδος σοφος"},
        {"en_US", "", "", ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.locale) + " " + c.text);
        StandIn::CoreFoundation::SetCurrentLocale(c.locale);
        EXPECT_EQ(Take(ToUpperCaseLocalized(c.text)), c.upper);
        EXPECT_EQ(Take(ToLowerCaseLocalized(c.text)), c.lower);
    }
}

TEST_F(LocalizedCaseTest, AsciiMatchesTheCLibrary)
{
    StandIn::CoreFoundation::SetCurrentLocale("en_US");
    std::string ascii;
    // Starts at 1, because a zero byte would end the C text early.
    for (int c = 1; c < 128; ++c)
        ascii += static_cast<char>(c);
    std::string upper = ascii;
    std::string lower = ascii;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(Take(ToUpperCaseLocalized(ascii.c_str())), upper);
    EXPECT_EQ(Take(ToLowerCaseLocalized(ascii.c_str())), lower);
}

TEST_F(LocalizedCaseTest, UnconvertibleTextGivesANewEmptyText)
{
    // The byte 0xff cannot occur in UTF-8, so the conversion fails. Like null input it gives an
    // allocated empty text, which the caller still has to delete.
    EXPECT_EQ(Take(ToUpperCaseLocalized("abc\xff")), "");
    EXPECT_EQ(Take(ToLowerCaseLocalized(nullptr)), "");
}

TEST(CFStringToCharStringTest, ConvertsAndReportsFailure)
{
    // Filled beforehand to show that a failed conversion leaves the target as it was.
    Core::CCharString out("kept");
    EXPECT_FALSE(CFStringToCharString(nullptr, out));
    EXPECT_EQ(out, "kept");

    // The letters take two bytes each in UTF-8 and the emoji four, so a buffer sized by the number
    // of characters would be too short.
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, "grüß 😀", kCFStringEncodingUTF8);
    EXPECT_TRUE(CFStringToCharString(string, out));
    EXPECT_EQ(out, "grüß 😀");
    CFRelease(string);
}

} // namespace
} // namespace Orrin::System
