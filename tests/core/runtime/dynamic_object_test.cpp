#include "core/runtime/dynamic_object.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

namespace Orrin::Runtime {
namespace {

using Core::TOwnership;

// Counts its own deletions, so a test sees which holders deleted their object.
struct CTracked
{
    explicit CTracked(int* deletions) : deletions(deletions) {}
    ~CTracked() { ++*deletions; }
    int* deletions;
};

TOwnership<CTracked>* Owned(CTracked* object) { return new TOwnership<CTracked>(object, true); }

constexpr const char* kValueName = "{40047891-EDD1-426A-877A-93CEEF991585}";
constexpr const char* kInfoName = "{40047891-EDD1-426A-877A-93CEEF991586}";

TEST(CDynamicObject, AnswersANameWithTheHeldPointerAndUnknownNamesWithNull)
{
    int deletions = 0;
    CTracked value(&deletions), info(&deletions);
    CDynamicObject object;
    ASSERT_TRUE(object.AddMember(new TOwnership<CTracked>(&value, false), kValueName));
    ASSERT_TRUE(object.AddMember(new TOwnership<CTracked>(&info, false), kInfoName));

    // Looked up by content: a different buffer with the same text finds it.
    const std::string probe = kInfoName;
    EXPECT_EQ(object.GetMember(probe.c_str()), &info);
    EXPECT_EQ(object.GetMember(kValueName), &value);
    const IDynamicObject& readOnly = object;
    EXPECT_EQ(readOnly.GetConstMember(probe.c_str()), &info);

    for (const char* name : {static_cast<const char*>(nullptr), "", "{40047891}", "{40047891-EDD1-426A-877A-93CEEF99158}"})
    {
        EXPECT_EQ(object.GetMember(name), nullptr) << (name ? name : "null");
        EXPECT_EQ(readOnly.GetConstMember(name), nullptr) << (name ? name : "null");
    }
}

TEST(CDynamicObject, KeepsItsOwnCopyOfTheName)
{
    int deletions = 0;
    CTracked member(&deletions);
    CDynamicObject object;
    char name[] = "facet";
    ASSERT_TRUE(object.AddMember(new TOwnership<CTracked>(&member, false), name));
    std::strcpy(name, "other");
    EXPECT_EQ(object.GetMember("facet"), &member);
    EXPECT_EQ(object.GetMember("other"), nullptr);
}

TEST(CDynamicObject, RefusedMembersHaveTheirHolderAndOwnedObjectDeleted)
{
    const struct
    {
        const char* what;
        const char* name;
    } cases[] = {{"null name", nullptr}, {"empty name", ""}, {"duplicate name", "facet"}};
    // Static names (kept as they are) and copied names are one set of names.
    const auto add = [](CDynamicObject& object, bool isStatic, Core::IVoid* holder, const char* name) {
        return isStatic ? object.AddStaticMember(holder, name) : object.AddMember(holder, name);
    };
    for (const auto& c : cases)
    {
        for (const bool firstStatic : {false, true})
        {
            for (const bool secondStatic : {false, true})
            {
                SCOPED_TRACE(std::string(c.what) + (firstStatic ? ", static" : ", copied") +
                             (secondStatic ? " then static" : " then copied"));
                int firstDeletions = 0, refusedDeletions = 0;
                auto* first = new CTracked(&firstDeletions);
                {
                    CDynamicObject object;
                    ASSERT_TRUE(add(object, firstStatic, Owned(first), "facet"));
                    EXPECT_FALSE(add(object, secondStatic, Owned(new CTracked(&refusedDeletions)), c.name));
                    EXPECT_EQ(refusedDeletions, 1);
                    EXPECT_EQ(object.GetMember(std::string("facet").c_str()), first);
                    EXPECT_EQ(object.GetMemberCount(), 1u);
                }
                EXPECT_EQ(firstDeletions, 1);
                EXPECT_EQ(refusedDeletions, 1);
            }
        }
    }

    CDynamicObject object;
    EXPECT_FALSE(object.AddMember(nullptr, "facet"));
    EXPECT_FALSE(object.AddStaticMember(nullptr, "facet"));
    EXPECT_EQ(object.GetMember("facet"), nullptr);
}

TEST(CDynamicObject, DestructionDeletesOwnedMembersAndSparesTheOthers)
{
    int ownedDeletions = 0, keptDeletions = 0;
    CTracked kept(&keptDeletions);
    {
        CDynamicObject object;
        ASSERT_TRUE(object.AddMember(Owned(new CTracked(&ownedDeletions)), kValueName));
        ASSERT_TRUE(object.AddMember(new TOwnership<CTracked>(&kept, false), kInfoName));
    }
    EXPECT_EQ(ownedDeletions, 1);
    EXPECT_EQ(keptDeletions, 0);
    EXPECT_EQ(kept.deletions, &keptDeletions); // still a live object
}

TEST(CDynamicObject, StartsWithPowerOfTwoBucketsForTheExpectedMembers)
{
    EXPECT_EQ(CDynamicObject().GetBucketCount(), 4u);
    const struct
    {
        int expected;
        std::size_t buckets;
    } cases[] = {{-5, 4}, {0, 4}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {100, 128}};
    for (const auto& c : cases)
        EXPECT_EQ(CDynamicObject(c.expected).GetBucketCount(), c.buckets) << c.expected;
}

// Many GUID-like names, several sharing long prefixes, all reachable through
// the FNV-1a keyed table while it grows in powers of two at load factor 1.
TEST(CDynamicObject, FindsEveryMemberAsTheTableGrows)
{
    static_assert(std::is_same_v<CDynamicObject::CMemberTable::hasher, Core::CFnv1aNameHash>);
    static_assert(std::is_same_v<CDynamicObject::CMemberTable::key_equal, Core::CNameEqual>);

    int deletions = 0;
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i)
        names.push_back("{40047891-EDD1-426A-877A-" + std::to_string(100000000000 + i) + "}");

    std::vector<CTracked*> members;
    {
        CDynamicObject object(5);
        for (const auto& name : names)
        {
            members.push_back(new CTracked(&deletions));
            ASSERT_TRUE(object.AddMember(Owned(members.back()), name.c_str()));
            const std::size_t buckets = object.GetBucketCount();
            EXPECT_EQ(buckets & (buckets - 1), 0u) << buckets;
            EXPECT_LE(object.GetMemberCount(), buckets);
        }
        for (std::size_t i = 0; i < names.size(); ++i)
            ASSERT_EQ(object.GetMember(std::string(names[i]).c_str()), members[i]) << names[i];
        EXPECT_EQ(object.GetMember("{40047891-EDD1-426A-877A-100000000300}"), nullptr);
    }
    EXPECT_EQ(deletions, 300);
}

// The object remembers which member a name buffer found; a buffer that now
// holds another text must find that text's member, or nothing.
TEST(CDynamicObject, ABufferAskedAgainWithAnotherTextFindsWhatThatTextNames)
{
    int deletions = 0;
    CTracked value(&deletions), info(&deletions);
    CDynamicObject object;
    ASSERT_TRUE(object.AddMember(new TOwnership<CTracked>(&value, false), kValueName));
    ASSERT_TRUE(object.AddMember(new TOwnership<CTracked>(&info, false), kInfoName));

    char name[64];
    const struct
    {
        const char* text;
        CTracked* member;
    } asked[] = {{kValueName, &value}, {kValueName, &value}, {kInfoName, &info},
                 {"{40047891-EDD1-426A-877A-93CEEF991587}", nullptr}, {kValueName, &value}, {"", nullptr}};
    for (const auto& a : asked)
    {
        std::strcpy(name, a.text);
        EXPECT_EQ(object.GetMember(name), a.member) << a.text;
        EXPECT_EQ(static_cast<const IDynamicObject&>(object).GetConstMember(name), a.member) << a.text;
    }
}

// More name buffers than the object remembers, asked in turn from several
// threads at once while the remembered ones change hands: every answer is
// still the member of the text asked.
TEST(CDynamicObject, ManyBuffersFromSeveralThreadsAlwaysFindTheirOwnMember)
{
    constexpr int kMembers = 40;
    constexpr int kThreads = 4;
    int deletions = 0;
    std::vector<std::string> names;
    std::vector<std::unique_ptr<CTracked>> members;
    CDynamicObject object(kMembers);
    for (int i = 0; i < kMembers; ++i)
    {
        names.push_back("{40047891-EDD1-426A-877A-" + std::to_string(100000000000 + i) + "}");
        members.push_back(std::make_unique<CTracked>(&deletions));
        ASSERT_TRUE(object.AddMember(new TOwnership<CTracked>(members.back().get(), false), names.back().c_str()));
    }

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread's own buffers, one name each, rewritten now and then
            // with the text of another name.
            std::vector<std::string> buffers(names.begin(), names.end());
            for (int round = 0; round < 200; ++round)
                for (int i = 0; i < kMembers; ++i)
                {
                    const int asked = (i + t + (round % 3 == 2 ? round : 0)) % kMembers;
                    buffers[i].assign(names[asked]);
                    if (object.GetMember(buffers[i].c_str()) != members[asked].get())
                        ++wrong;
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace Orrin::Runtime
