/*
 * Checks the Base64 encoders and decoders against fixed texts and by round trips. The names
 * mislead: Base64EncodeURL writes the standard alphabet with padding, while Base64Encode writes
 * '.' and '_' for the last two indices and leaves the padding out. Encoders and allocating
 * decoders return arrays that the caller must free with delete[], and a failed decode returns
 * null. Decoding takes text in whole groups of four, and the size functions must agree with what
 * is written.
 */
#include "core/text/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Orrin::Core;

namespace {

// Takes over the array and frees it, and shows a null result as a text that can be compared.
std::string Take(char* text)
{
    std::unique_ptr<char[]> owned(text);
    return owned ? std::string(owned.get()) : std::string("<null>");
}

std::string Decoded(const char* text)
{
    // No case decodes to this size, so a successful decode that forgot to set it would be noticed.
    size_t size = 12345;
    std::unique_ptr<unsigned char[]> bytes(Base64Decode(text, size));
    if (!bytes)
        return "<null>";
    return std::string(reinterpret_cast<const char*>(bytes.get()), size);
}

} // namespace

TEST(Base64Test, EncodersUseTheirAlphabetAndPadding)
{
    struct Case
    {
        std::string in;
        const char* standard;
        const char* name;
    };
    const Case cases[] = {
        {"", "", ""},
        {"a", "YQ==", "YQ"},
        {"ab", "YWI=", "YWI"},
        {"abc", "YWJj", "YWJj"},
        // Indices 62 and 63 are the only places where the alphabets differ.
        {std::string("\xfb\xff", 2), "+/8=", "._8"},
        {std::string("\0\0\0", 3), "AAAA", "AAAA"},
    };
    for (const Case& c : cases)
    {
        // The pairing looks crossed but is right: the standard column belongs to Base64EncodeURL
        // and the name column to Base64Encode.
        EXPECT_EQ(Take(Base64EncodeURL(c.in.data(), c.in.size())), c.standard) << c.in;
        EXPECT_EQ(Take(Base64Encode(c.in.data(), c.in.size())), c.name) << c.in;
    }
}

TEST(Base64Test, ContentNameOfATypeGuidIsSixtyNameCharacters)
{
    const std::string text = std::string("content") + "{9038848C-7E52-4f6e-AE4A-ED90434DA85A}";
    // 45 bytes are 15 full groups of three, which gives 15 * 4 = 60 characters with no remainder.
    ASSERT_EQ(text.size(), 45u);
    const std::string name = Take(Base64Encode(text.data(), text.size()));
    EXPECT_EQ(name.size(), 60u);
    EXPECT_EQ(name.substr(0, 4), "Y29u");
    EXPECT_EQ(name.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._"),
              std::string::npos);
}

TEST(Base64Test, DecodesGroupsAndPadding)
{
    struct Case
    {
        const char* text;
        std::string bytes;
    };
    // Lengths 3 and 5 are not multiples of four and fail. Empty text succeeds with zero bytes,
    // which is not the same as the null result for a null pointer.
    const Case cases[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"", ""},
        {"QUJDQQ==", "ABCA"},
        {"QUJ", "<null>"},
        {"QUJDQ", "<null>"},
        {nullptr, "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decoded(c.text), c.bytes) << (c.text ? c.text : "null");
}

TEST(Base64Test, FailedDecodeLeavesSizeAndIntSizeIsZero)
{
    size_t size = 7;
    EXPECT_EQ(Base64Decode("abcde", size), nullptr);
    EXPECT_EQ(size, 7u);

    int intSize = 7;
    // Unlike the size_t version above, this one sets the size to 0 on failure.
    EXPECT_EQ(Base64DecodeIntSize("abcde", intSize), nullptr);
    EXPECT_EQ(intSize, 0);
    std::unique_ptr<unsigned char[]> bytes(Base64DecodeIntSize("QUI=", intSize));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(intSize, 2);
}

TEST(Base64Test, DecodedSizeCountsPaddingInEveryGroup)
{
    // Each '=' takes off one byte in whichever group it stands: 8 characters stand for 6 bytes,
    // less 2 for the padding.
    EXPECT_EQ(Base64DecodedSize("QQ==QUJD", 8), 4u);
    EXPECT_EQ(Base64DecodedSize("QUI=QUI=", 8), 4u);
    // Zero stands for a broken length and for null as well as for empty text, so it does not tell
    // failure from an empty result.
    EXPECT_EQ(Base64DecodedSize("QUJD", 3), 0u);
    EXPECT_EQ(Base64DecodedSize("QUJD", 0), 0u);
    EXPECT_EQ(Base64DecodedSize(nullptr, 4), 0u);

    // Decoding writes exactly what the size promises, padding in the middle too.
    unsigned char buffer[8];
    // The filler shows whether anything is written beyond the promised four bytes.
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(Base64DecodeInto(buffer, "QQ==QUJD"), 4u);
    // "QQ==" gives A and "QUJD" gives ABC, written next to each other with no gap for the padding.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "AABC");
    EXPECT_EQ(buffer[4], 0xEE);
    EXPECT_EQ(Base64DecodeInto(buffer, ""), 0u);
    EXPECT_EQ(Base64DecodeInto(buffer, "QUJ"), 0u);
}

TEST(Base64Test, BytesOutsideTheAlphabetDecodeAsValue255)
{
    // 255 for every foreign byte, high bytes included: the table is indexed as
    // unsigned, so a negative char never reads before it.
    const char text[] = {'\xff', '\x80', '!', '*', '\0'};
    size_t size = 0;
    std::unique_ptr<unsigned char[]> bytes(Base64Decode(text, size));
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(size, 3u);
    // The value 255 is wider than the six bits of a valid character, so its upper bits run into
    // the neighbouring ones. Here (255 << 2) | 3 is 1023, which is cut to 0xFF, and the other two
    // bytes come out as 0xFF too.
    EXPECT_EQ(bytes[0], static_cast<unsigned char>((255u << 2) | ((255u >> 4) & 3)));
    EXPECT_EQ(bytes[1], static_cast<unsigned char>((255u << 4) | ((255u >> 2) & 15)));
    EXPECT_EQ(bytes[2], static_cast<unsigned char>((255u << 6) | (255u & 63)));
}

TEST(Base64Test, StandardEncodingRoundTripsArbitraryBytes)
{
    // The fixed seed gives the same bytes in each execution, so a length that fails will fail
    // again.
    std::mt19937 random(20240613);
    for (size_t length = 0; length < 200; ++length)
    {
        std::vector<unsigned char> data(length);
        for (auto& byte : data)
            byte = static_cast<unsigned char>(random());
        std::unique_ptr<char[]> text(Base64EncodeURL(data.data(), data.size()));
        // Integer division rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters,
        // and 0 bytes give none.
        ASSERT_EQ(std::strlen(text.get()), (length + 2) / 3 * 4);
        size_t size = 0;
        std::unique_ptr<unsigned char[]> back(Base64Decode(text.get(), size));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(size, length);
        EXPECT_EQ(std::vector<unsigned char>(back.get(), back.get() + size), data) << length;
    }
}
