#include "core/runtime/dynamic_object.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/allocation_counter.h"

namespace Orrin::Runtime {

// Interfaces of the tests, each with its own GUID.
template <int N>
struct TFacet
{
    virtual ~TFacet() = default;
    int id = N;
};

inline constexpr const char* kFacetGUIDs[] = {
    "{5B0F0C11-7E2A-4D3B-9C41-0A1B2C3D4E00}", "{5B0F0C11-7E2A-4D3B-9C41-0A1B2C3D4E01}",
    "{5B0F0C11-7E2A-4D3B-9C41-0A1B2C3D4E02}", "{5B0F0C11-7E2A-4D3B-9C41-0A1B2C3D4E03}",
    "{5B0F0C11-7E2A-4D3B-9C41-0A1B2C3D4E04}", "{5B0F0C11-7E2A-4D3B-9C41-0A1B2C3D4E05}",
    "{5B0F0C11-7E2A-4D3B-9C41-0A1B2C3D4E06}", "{5B0F0C11-7E2A-4D3B-9C41-0A1B2C3D4E07}",
    "{5B0F0C11-7E2A-4D3B-9C41-0A1B2C3D4E08}"};

template <int N>
struct TTypeIdentity<TFacet<N>>
{
    static constexpr const char* kGUID = kFacetGUIDs[N];
};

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

// A facet that counts its deletions.
template <int N>
struct TTrackedFacet : TFacet<N>
{
    explicit TTrackedFacet(int* deletions) : deletions(deletions) {}
    ~TTrackedFacet() override { ++*deletions; }
    int* deletions;
};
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
    static_assert(std::is_same_v<CDynamicObject::CNameHash, Core::CFnv1aNameHash>);
    static_assert(std::is_same_v<CDynamicObject::CNameEqual, Core::CNameEqual>);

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

// Interface members take their name from the interface and their holder from
// the object's own room while it lasts, then from the heap; either way they
// share one set of names with the other members, a taken name deletes an owned
// newcomer, and the object's end deletes exactly the owned ones.
TEST(CDynamicObject, InterfaceMembersInAndBeyondTheObjectsRoomShareOneSetOfNames)
{
    for (const int expected : {0, 9})
    {
        SCOPED_TRACE(expected);
        int owned = 0, kept = 0, refused = 0;
        TTrackedFacet<1> keptFacet(&kept);
        TTrackedFacet<2>* ownedFacet = new TTrackedFacet<2>(&owned);
        TTrackedFacet<3>* constFacet = new TTrackedFacet<3>(&owned);
        TFacet<4> plain4;
        TFacet<5> plain5;
        TFacet<6> plain6;
        TFacet<7> plain7;
        {
            CDynamicObject object(expected);
            // The GUID of TFacet<0> is taken first by a copied and then by a
            // static name: the interface member of it is refused.
            ASSERT_TRUE(object.AddMember(new TOwnership<int>(nullptr, false), kFacetGUIDs[0]));
            EXPECT_FALSE(object.AddInterfaceMember<TFacet<0>>(new TTrackedFacet<0>(&refused), true));
            EXPECT_EQ(refused, 1);
            ASSERT_TRUE(object.AddInterfaceMember<TFacet<1>>(static_cast<TFacet<1>*>(&keptFacet), false));
            ASSERT_TRUE(object.AddInterfaceMember<TFacet<2>>(static_cast<TFacet<2>*>(ownedFacet), true));
            ASSERT_TRUE(object.AddInterfaceMember<TFacet<3>>(static_cast<const TFacet<3>*>(constFacet), true));
            EXPECT_FALSE(object.AddStaticMember(new TOwnership<TTrackedFacet<1>>(new TTrackedFacet<1>(&refused)),
                                                kFacetGUIDs[1]));
            EXPECT_EQ(refused, 2);
            ASSERT_TRUE(object.AddInterfaceMember<TFacet<4>>(&plain4, false));
            ASSERT_TRUE(object.AddInterfaceMember<TFacet<5>>(&plain5, false));
            ASSERT_TRUE(object.AddInterfaceMember<TFacet<6>>(&plain6, false));
            ASSERT_TRUE(object.AddInterfaceMember<TFacet<7>>(&plain7, false));
            EXPECT_FALSE(object.AddInterfaceMember<TFacet<2>>(new TTrackedFacet<2>(&refused), true));
            EXPECT_EQ(refused, 3);
            ASSERT_EQ(object.GetMemberCount(), 8u);

            const void* expectedMembers[] = {nullptr, static_cast<TFacet<1>*>(&keptFacet),
                                             static_cast<TFacet<2>*>(ownedFacet), static_cast<TFacet<3>*>(constFacet),
                                             &plain4, &plain5, &plain6, &plain7};
            for (int i = 0; i < 8; ++i)
            {
                const std::string name = kFacetGUIDs[i];
                EXPECT_EQ(object.GetMember(name.c_str()), expectedMembers[i]) << name;
                EXPECT_EQ(static_cast<const IDynamicObject&>(object).GetConstMember(name.c_str()), expectedMembers[i]);
            }
            EXPECT_EQ(object.GetMember(kFacetGUIDs[8]), nullptr);
            EXPECT_EQ(owned, 0);
        }
        EXPECT_EQ(owned, 2);
        EXPECT_EQ(kept, 0);
        EXPECT_EQ(refused, 3);
    }
}

// Objects are built by the thousand: within the members it was made for, an
// object's table and its interface members' holders are one allocation.
TEST(CDynamicObject, InterfaceMembersWithinTheExpectedCountCostOneAllocation)
{
    if (!Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "allocations are counted in the sanitizer builds";
    TFacet<0> f0;
    TFacet<1> f1;
    TFacet<2> f2;
    TFacet<3> f3;
    TFacet<4> f4;
    Testing::CAllocationCount count;
    {
        CDynamicObject object(5);
        object.AddInterfaceMember<TFacet<0>>(&f0, false);
        object.AddInterfaceMember<TFacet<1>>(&f1, false);
        object.AddInterfaceMember<TFacet<2>>(&f2, false);
        object.AddInterfaceMember<TFacet<3>>(&f3, false);
        object.AddInterfaceMember<TFacet<4>>(&f4, false);
        EXPECT_EQ(object.GetMember(kFacetGUIDs[4]), &f4);
    }
    EXPECT_EQ(count.Stop(), 1u);
}

} // namespace
} // namespace Orrin::Runtime
