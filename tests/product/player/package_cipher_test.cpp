/*
 * Exercises the AES block cipher with its padding against a fixture, against itself, and with bad
 * arguments, bad keys and bad padding. A small helper prepares a state and a key together, as both
 * calls need the two, and turns the buffer-and-length interface into vectors. A result of zero or
 * more is a plaintext or ciphertext length; failures come back as the named codes, which the tests
 * compare directly.
 */
#include "product/player/package_cipher.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace PluginsFilters {
namespace {

constexpr const char* kKeyText = "2B7E151628AED2A6ABF7158809CF4F3C";

// Without the environment variable the path is relative, so the test then depends on the working
// directory. A file that cannot be opened yields an empty vector and no error, which is why the
// caller asserts that the plaintext is not empty.
std::vector<uint8_t> ReadFixture(const char* name)
{
    const char* folder = std::getenv("ORRIN_FIXTURES");
    std::ifstream file(std::string(folder ? folder : "tests/fixtures") + "/product/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Holds a CBC state without a vector text and a 128-bit key for one direction. The constructor
// uses EXPECT because the ASSERT macros return from the function, which a constructor does not
// permit. Encrypt and Decrypt are const, so one object can serve many messages.
struct CCipher
{
    CipherState state{};
    CipherKey key{};

    explicit CCipher(uint8_t direction = kCipherDecrypt, const char* keyText = kKeyText)
    {
        EXPECT_EQ(InitCipher(&state, kCipherModeCBC, nullptr), kCipherSuccess);
        EXPECT_EQ(MakeCipherKey(&key, direction, 128, keyText), kCipherSuccess);
    }
    int Decrypt(const std::vector<uint8_t>& input, std::vector<uint8_t>& output) const
    {
        // The marker bytes show how far the cipher wrote. The extra byte leaves at least one
        // marker even for the longest result, and gives empty input a real buffer.
        output.assign(input.size() + 1, 0xEE);
        return DecryptPadded(&state, &key, input.data(), static_cast<int32_t>(input.size()), output.data());
    }
    std::vector<uint8_t> Encrypt(const std::string& text) const
    {
        // Padding adds 1 to 16 bytes, so one more block is enough room: 20 characters become 32
        // bytes in a buffer of 36.
        std::vector<uint8_t> output(text.size() + kCipherBlockSize);
        const int length = EncryptPadded(&state, &key, reinterpret_cast<const uint8_t*>(text.data()),
                                         static_cast<int32_t>(text.size()), output.data());
        // A negative code must not reach resize, where it would turn into a huge size; a failure
        // therefore shows as an empty vector.
        output.resize(length > 0 ? length : 0);
        return output;
    }
};

TEST(PackageCipher, DeciphersTheFixtureMadeByAnotherImplementation)
{
    const std::vector<uint8_t> plain = ReadFixture("cipher_plain.txt");
    const std::vector<uint8_t> enciphered = ReadFixture("cipher_plain.txt.aes");
    ASSERT_FALSE(plain.empty());
    // Padding is added even when the text fills its last block: 16 bytes would give (16 / 16 + 1)
    // * 16 = 32.
    ASSERT_EQ(enciphered.size(), (plain.size() / 16 + 1) * 16);

    std::vector<uint8_t> output;
    ASSERT_EQ(CCipher().Decrypt(enciphered, output), static_cast<int>(plain.size()));
    EXPECT_EQ(std::vector<uint8_t>(output.begin(), output.begin() + plain.size()), plain);
    // Padding bytes are not written: the rest of the buffer is as it was.
    for (size_t i = plain.size(); i < output.size(); ++i)
        ASSERT_EQ(output[i], 0xEE) << i;

    // The key digits are taken in either case.
    std::string lower = kKeyText;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(c));
    EXPECT_EQ(CCipher(kCipherDecrypt, lower.c_str()).Decrypt(enciphered, output), static_cast<int>(plain.size()));

    // And our own enciphering gives the same bytes back.
    EXPECT_EQ(CCipher(kCipherEncrypt).Encrypt(std::string(plain.begin(), plain.end())), enciphered);
}

TEST(PackageCipher, EveryLengthRoundTripsWithPaddingOfOneToSixteen)
{
    const CCipher encrypt(kCipherEncrypt);
    const CCipher decrypt;
    // The lengths sit on both sides of block borders. 15 and 31 take one byte of padding, 0, 16
    // and 32 take a whole block, and 100 grows by 12 to 112.
    for (int length : {0, 1, 15, 16, 17, 31, 32, 100})
    {
        const std::string text(length, 'x');
        const std::vector<uint8_t> enciphered = encrypt.Encrypt(text);
        ASSERT_EQ(enciphered.size(), static_cast<size_t>((length / 16 + 1) * 16)) << length;
        std::vector<uint8_t> output;
        ASSERT_EQ(decrypt.Decrypt(enciphered, output), length);
        EXPECT_EQ(std::string(output.begin(), output.begin() + length), text);
    }

    // Electronic code book, the mode the package never uses, round-trips too.
    CCipher ecbEncrypt(kCipherEncrypt);
    CCipher ecbDecrypt;
    // The helper's constructor sets CBC, so the mode is changed afterwards, on both sides alike.
    ecbEncrypt.state.mode = ecbDecrypt.state.mode = kCipherModeECB;
    const std::vector<uint8_t> enciphered = ecbEncrypt.Encrypt("electronic code book");
    std::vector<uint8_t> output;
    ASSERT_EQ(ecbDecrypt.Decrypt(enciphered, output), 20);
    // With a zero vector, CBC enciphers the first block exactly as the code book mode does. The
    // text has to be longer than 16 bytes for the two to differ: its 20 characters reach a second
    // block, where chaining shows.
    EXPECT_NE(enciphered, CCipher(kCipherEncrypt).Encrypt("electronic code book"));
}

TEST(PackageCipher, ResultCodes)
{
    CipherState state{};
    CipherKey key{};
    EXPECT_EQ(InitCipher(&state, 4, nullptr), kCipherBadMode);
    EXPECT_EQ(InitCipher(&state, 0, nullptr), kCipherBadMode);
    // The text has the full 32 characters, so it is the last two, which are no hex digits, that
    // get it refused.
    EXPECT_EQ(InitCipher(&state, kCipherModeCBC, "000102030405060708090a0b0c0d0eXX"), kCipherBadVector);
    EXPECT_EQ(InitCipher(&state, kCipherModeCBC, "0001"), kCipherBadVector) << "a short vector";
    EXPECT_EQ(InitCipher(&state, kCipherModeCBC, "000102030405060708090a0b0c0d0e0f"), kCipherSuccess);
    EXPECT_EQ(state.vector[15], 0x0F);
    // The vector of the call before ended in 0x0F, so the zero expected next proves that it was
    // replaced. This call also leaves the state in the mode that a later check passes to
    // DecryptPadded.
    EXPECT_EQ(InitCipher(&state, kCipherModeCFB1, nullptr), kCipherSuccess);
    EXPECT_EQ(state.vector[15], 0) << "without a vector text the vector is zero";

    EXPECT_EQ(MakeCipherKey(&key, 2, 128, kKeyText), kCipherBadKeyDirection);
    EXPECT_EQ(MakeCipherKey(&key, kCipherDecrypt, 100, kKeyText), kCipherBadKeyMaterial);
    // Again the length is right, and one letter beyond F is enough to fail.
    EXPECT_EQ(MakeCipherKey(&key, kCipherDecrypt, 128, "2B7E151628AED2A6ABF7158809CF4FG0"), kCipherBadKeyMaterial);
    EXPECT_EQ(MakeCipherKey(nullptr, kCipherDecrypt, 128, kKeyText), kCipherBadKeyInstance);
    EXPECT_EQ(MakeCipherKey(&key, kCipherDecrypt, 256, kKeyText), kCipherBadKeyMaterial) << "needs 64 digits";

    const CCipher decrypt;
    uint8_t input[32] = {};
    uint8_t output[33];
    EXPECT_EQ(DecryptPadded(&decrypt.state, nullptr, input, 16, output), kCipherBadState);
    EXPECT_EQ(DecryptPadded(nullptr, &decrypt.key, input, 16, output), kCipherBadState);
    const CCipher encrypt(kCipherEncrypt);
    EXPECT_EQ(DecryptPadded(&encrypt.state, &encrypt.key, input, 16, output), kCipherBadState)
        << "a key made for encryption";
    EXPECT_EQ(DecryptPadded(&state, &decrypt.key, input, 16, output), kCipherBadState) << "mode 3";
    // A positive length that is no multiple of 16 is an error, while a zero or negative length or
    // null input gives 0. A caller cannot tell those from a message that deciphers to nothing,
    // which gives 0 too.
    EXPECT_EQ(DecryptPadded(&decrypt.state, &decrypt.key, input, 17, output), kCipherBadData);
    EXPECT_EQ(DecryptPadded(&decrypt.state, &decrypt.key, input, 0, output), 0);
    EXPECT_EQ(DecryptPadded(&decrypt.state, &decrypt.key, nullptr, 16, output), 0);
    EXPECT_EQ(DecryptPadded(&decrypt.state, &decrypt.key, input, -16, output), 0);
}

TEST(PackageCipher, BadPaddingFails)
{
    const CCipher encrypt(kCipherEncrypt);
    const CCipher decrypt;
    // Enciphered blocks whose plaintext ends in chosen bytes: the padding is
    // then the last block itself.
    auto lastBlockEndingIn = [&](std::vector<uint8_t> block) {
        // Sixteen bytes encipher to 32: the block itself and a block of padding. CBC works
        // forwards, so the first 16 bytes do not depend on the rest and still decipher after the
        // cut.
        std::vector<uint8_t> enciphered = encrypt.Encrypt(std::string(block.begin(), block.end()));
        enciphered.resize(16); // drop the block of padding EncryptPadded added
        return enciphered;
    };
    std::vector<uint8_t> output;
    std::vector<uint8_t> block(16, 'a');
    // The last byte states the length of the padding, and 1 to 16 are the values a block can hold.
    block[15] = 0;
    EXPECT_EQ(decrypt.Decrypt(lastBlockEndingIn(block), output), kCipherBadData) << "padding 0";
    block[15] = 17;
    EXPECT_EQ(decrypt.Decrypt(lastBlockEndingIn(block), output), kCipherBadData) << "padding 17";
    // The last byte now claims three bytes of padding, but the third from the end is still 'a', so
    // checking the last byte alone would accept this block.
    block[15] = 3;
    block[14] = 3;
    EXPECT_EQ(decrypt.Decrypt(lastBlockEndingIn(block), output), kCipherBadData) << "two of three";
    // With all three bytes in place the padding is valid, and 16 - 3 = 13 bytes remain.
    block[13] = 3;
    EXPECT_EQ(decrypt.Decrypt(lastBlockEndingIn(block), output), 13);

    // A block that is only padding deciphers to nothing.
    EXPECT_EQ(decrypt.Decrypt(lastBlockEndingIn(std::vector<uint8_t>(16, 16)), output), 0);
}

TEST(PackageCipher, AKeyTextWithoutThirtyTwoDigitsNeverDeciphers)
{
    const std::vector<uint8_t> enciphered = ReadFixture("cipher_plain.txt.aes");
    CCipher cipher; // a good key first: a failed make must not leave it usable
    // The texts fail by being too short or by holding a character that is no digit. The key is not
    // made anew in between, so each later text meets the key as the failed call before left it.
    for (const char* text : {"2B7E151628AED2A6ABF7158809CF4F3", "2B7E151628AED2A6ABF7158809CF4F3Z", "", " 2B7E"})
    {
        EXPECT_EQ(MakeCipherKey(&cipher.key, kCipherDecrypt, 128, text), kCipherBadKeyMaterial) << text;
        std::vector<uint8_t> output;
        // The state code, and not the one for bad data, shows that the key itself is refused
        // before the content is judged.
        EXPECT_EQ(cipher.Decrypt(enciphered, output), kCipherBadState) << text;
    }
    EXPECT_EQ(MakeCipherKey(&cipher.key, kCipherDecrypt, 128, nullptr), kCipherBadKeyMaterial);
}

} // namespace
} // namespace PluginsFilters
