/*
 * These tests check the 64-bit FNV-1a hash against known values, both at compile time and at run
 * time, together with the hash and equality functors built for C-string keys. The last test joins
 * the two functors in a hash table whose keys are plain pointers.
 */
#include "core/text/fnv_hash.h"

#include <string>

#include <boost/unordered_map.hpp>
#include <gtest/gtest.h>

namespace Orrin::Core {
namespace {

// Published FNV-1a 64-bit test vectors.
static_assert(Fnv1a64("") == 0xcbf29ce484222325ull);
// Evaluating these in static_assert also requires the hash to stay usable in constant expressions.
static_assert(Fnv1a64("a") == 0xaf63dc4c8601ec8cull);
static_assert(Fnv1a64("foobar") == 0x85944171f73967e8ull);

TEST(Fnv1a64, MatchesPublishedVectorsForTextAndBytes)
{
    const struct
    {
        const char* text;
        std::uint64_t hash;
    } cases[] = {
        {"", 0xcbf29ce484222325ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string text = c.text; // a run-time copy, not the constant folded above
        EXPECT_EQ(Fnv1a64(text.c_str()), c.hash);
        EXPECT_EQ(Fnv1a64(text.data(), text.size()), c.hash);
        EXPECT_EQ(CFnv1aNameHash{}(text.c_str()), c.hash);
    }
}

TEST(Fnv1a64, HashesBytesAboveSevenBitsUnsignedAndCountsEmbeddedNuls)
{
    // A sign-extended char would XOR ones into the high bits of the state.
    const char eAcute[] = "\xC3\xA9";
    // The expected value is computed independently: XOR with the byte first, then multiply, which
    // is the order that makes it FNV-1a.
    std::uint64_t expected = kFnv1a64OffsetBasis;
    for (unsigned byte : {0xC3u, 0xA9u})
        expected = (expected ^ byte) * kFnv1a64Prime;
    EXPECT_EQ(Fnv1a64(eAcute), expected);

    const char withNul[] = {'a', '\0', 'b'};
    // With an explicit size a NUL is hashed like other bytes, so three bytes differ from "a"
    // alone.
    EXPECT_EQ(Fnv1a64(withNul, 1), Fnv1a64("a"));
    EXPECT_NE(Fnv1a64(withNul, 3), Fnv1a64("a"));
    // Null hashes like "", though CNameEqual keeps the two apart. Unequal keys may share a hash,
    // so the functors still work together.
    EXPECT_EQ(Fnv1a64(nullptr), Fnv1a64(""));
}

TEST(CNameEqual, ComparesContentAndKeepsNullApart)
{
    const std::string a1 = "{40047891-EDD1-426A-877A-93CEEF991585}";
    // The copy has its own storage, so comparing addresses would fail here.
    const std::string a2 = a1;
    const CNameEqual equal;
    EXPECT_TRUE(equal(a1.c_str(), a2.c_str()));
    EXPECT_FALSE(equal(a1.c_str(), "{40047891-EDD1-426A-877A-93CEEF991586}"));
    EXPECT_FALSE(equal("abc", "ab"));
    EXPECT_TRUE(equal(nullptr, nullptr));
    EXPECT_FALSE(equal(nullptr, ""));
    EXPECT_FALSE(equal("", nullptr));
}

TEST(CFnv1aNameHash, KeysATableByNameContent)
{
    // The table stores the pointers, not the characters, so the key texts must outlive it; the
    // literals do. The probe has another address than the stored "beta" and is found by content
    // alone.
    boost::unordered_map<const char*, int, CFnv1aNameHash, CNameEqual> table;
    table.emplace("alpha", 1);
    table.emplace("beta", 2);
    const std::string probe = "beta";
    const auto found = table.find(probe.c_str());
    ASSERT_NE(found, table.end());
    EXPECT_EQ(found->second, 2);
    EXPECT_EQ(table.find("gamma"), table.end());
}

} // namespace
} // namespace Orrin::Core
