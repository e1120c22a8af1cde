/*
 * Checks the round trip from a pasteboard type name to a dynamic uniform type identifier and back.
 * The identifier has to start with "dyn.", keep to the restricted character set of identifiers,
 * and return the exact text it was made from when asked for the same tag class. Identifiers that
 * were altered or come from elsewhere must give no tag.
 */
#include "platform/coreservices/ut_type.h"

#include <cctype>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

// unique_ptr does not call its deleter for null, so a failed creation never reaches CFRelease.
struct Releaser
{
    void operator()(const void* object) const { CFRelease(object); }
};
using Owned = std::unique_ptr<const void, Releaser>;

CFStringRef Make(const char* text)
{
    return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

// The placeholder differs from "", so a missing text cannot pass for the empty tag that the round
// trip includes.
std::string Text(CFTypeRef string)
{
    const char* text = CFStringGetCStringPtr(static_cast<CFStringRef>(string), kCFStringEncodingUTF8);
    return text ? text : "<null>";
}

// Letters, digits, "-" and "."; a letter or digit first; at least one ".".
bool HasIdentifierForm(const std::string& name)
{
    // The cast is needed because isalnum is undefined for negative values, which bytes outside
    // ASCII can have.
    if (name.empty() || !std::isalnum(static_cast<unsigned char>(name[0])))
        return false;
    // Explicit ranges keep the check to ASCII whatever the locale, so a raw UTF-8 byte fails.
    for (char c : name)
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && c != '-' && c != '.')
            return false;
    return name.find('.') != std::string::npos;
}

TEST(UTTypeTest, AnyTagGoesToADynamicIdentifierAndBack)
{
    // Spaces, brackets, non-ASCII letters and the empty name are not valid in an identifier as
    // they stand, so the encoding has to carry them in another form.
    for (const char* name : {"Plain Text", "_QuenloAudio_-[preset]-1234", "]-", "[", "Grüße ✓", "a.b", "", "--"})
    {
        Owned tag(Make(name));
        Owned identifier(UTTypeCreatePreferredIdentifierForTag(kUTTagClassNSPboardType,
                                                               static_cast<CFStringRef>(tag.get()), kUTTypeData));
        ASSERT_TRUE(identifier) << name;
        const std::string text = Text(identifier.get());
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(text.rfind("dyn.", 0), 0u) << text;
        EXPECT_TRUE(HasIdentifierForm(text)) << text;
        Owned back(
            UTTypeCopyPreferredTagWithClass(static_cast<CFStringRef>(identifier.get()), kUTTagClassNSPboardType));
        EXPECT_EQ(Text(back.get()), name);
        // Another tag class does not reverse it.
        EXPECT_EQ(UTTypeCopyPreferredTagWithClass(static_cast<CFStringRef>(identifier.get()), CFSTR("other")), nullptr);
    }
    Owned first(UTTypeCreatePreferredIdentifierForTag(kUTTagClassNSPboardType, CFSTR("one"), kUTTypeData));
    Owned second(UTTypeCreatePreferredIdentifierForTag(kUTTagClassNSPboardType, CFSTR("two"), kUTTypeData));
    EXPECT_FALSE(CFEqual(first.get(), second.get()));
    EXPECT_EQ(UTTypeCreatePreferredIdentifierForTag(kUTTagClassNSPboardType, nullptr, kUTTypeData), nullptr);
}

TEST(UTTypeTest, IdentifiersMadeElsewhereHaveNoTag)
{
    Owned made(UTTypeCreatePreferredIdentifierForTag(kUTTagClassNSPboardType, CFSTR("name"), kUTTypeData));
    std::string tampered = Text(made.get());
    // The last character always changes: "0" becomes "1" and anything else becomes "0".
    tampered[tampered.size() - 1] = tampered.back() == '0' ? '1' : '0';
    // The "dyn." prefix alone must not be enough for a tag to be returned.
    for (const std::string& foreign : {std::string("dyn.ah62d4rv4gu8yc6durvwwaznwmuuha2pxsvw0e55bsmwca7d3sbwu"),
                                       std::string("public.utf8-plain-text"), std::string("dyn."), tampered})
    {
        Owned identifier(Make(foreign.c_str()));
        EXPECT_EQ(UTTypeCopyPreferredTagWithClass(static_cast<CFStringRef>(identifier.get()), kUTTagClassNSPboardType),
                  nullptr)
            << foreign;
    }
}

} // namespace
