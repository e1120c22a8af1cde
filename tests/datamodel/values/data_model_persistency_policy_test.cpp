/*
 * Checks which objects and which "locked" items the persistency policy lets through on save and
 * load, given an object's metadata and the applicative context of the stream. A row of plain
 * values becomes object info in MakeInfo and stream attributes in Context; Decide puts both to the
 * policy, and ExpectDecision compares the answers. The final test calls the list matching
 * directly, which explains the context columns of the earlier tables.
 */
#include "datamodel/values/data_model_persistency_policy.h"

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "core/containers/named_attributes.h"
#include "datamodel/objects/mt_shared_metadata.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"

namespace Orrin::DataModel {
namespace {

using Objects::CMTSharedMetadata;

// The metadata items an object has; absent ones are left out.
struct SItems
{
    // Absent and zero are different cases: a missing "persistent" lets the object through, while
    // 0.0 refuses it.
    std::optional<double> persistent;
    const char* persistenceContext = nullptr;
    std::optional<double> locked;
    const char* lockContext = nullptr;
};

// Adds only the items that are set, so the policy meets a truly missing item and not one with a
// default value. A context string that is empty but not null is still added, because empty and
// missing lists lead to different decisions.
std::unique_ptr<CObjectInfo> MakeInfo(const SItems& items)
{
    CMTSharedMetadata metadata;
    auto param = [&](const char* name, double value) {
        metadata.AddConstParam(name, Objects::CParamInfo(2, name, "", "", nullptr, -1, 1, value));
    };
    if (items.persistent)
        param("persistent", *items.persistent);
    if (items.locked)
        param("locked", *items.locked);
    if (items.persistenceContext)
        metadata.AddConstString("persistence_context", Objects::CStringInfo("", "", items.persistenceContext));
    if (items.lockContext)
        metadata.AddString("lock_context", Objects::CStringInfo("", "", items.lockContext));
    return std::make_unique<CObjectInfo>("object", nullptr, &metadata);
}

// Stream context attributes; null for no applicative context attribute.
Containers::CNamedAttributes Context(const char* applicativeContext)
{
    Containers::CNamedAttributes context;
    if (applicativeContext)
        context.SetValue("ApplicativeContext", applicativeContext);
    return context;
}

// The expected or actual answers for one object in one context. Save and load are separate because
// a lock stops loading but not saving.
struct SDecision
{
    bool save;
    bool load;
    bool saveLocked; // the "locked" metadata item
};

SDecision Decide(const SItems& items, const char* applicativeContext)
{
    const IDataModelPersistencyPolicy& policy = *CDataModelPersistencyPolicy::GetInstance();
    const std::unique_ptr<CObjectInfo> info = MakeInfo(items);
    const Containers::CNamedAttributes context = Context(applicativeContext);
    const SDecision decision{policy.ShouldSaveObject(&context, info.get()),
                             policy.ShouldLoadObject(&context, info.get()),
                             policy.ShouldSaveMetadataItem(&context, *info->GetObjectsFactory(), "locked")};
    // Loading the "locked" item must give the same answer as saving it, so the saveLocked column
    // covers both directions.
    EXPECT_EQ(policy.ShouldLoadMetadataItem(&context, *info->GetObjectsFactory(), "locked"), decision.saveLocked);
    return decision;
}

// Takes the caller's line because a failed check would otherwise report only this shared helper
// and not the row that caused it.
void ExpectDecision(const SItems& items, const char* applicativeContext, SDecision expected, int line)
{
    const SDecision decision = Decide(items, applicativeContext);
    EXPECT_EQ(decision.save, expected.save) << "row at line " << line;
    EXPECT_EQ(decision.load, expected.load) << "row at line " << line;
    EXPECT_EQ(decision.saveLocked, expected.saveLocked) << "row at line " << line;
}

TEST(CDataModelPersistencyPolicy, FollowsTheDecisionTable)
{
    struct SRow
    {
        SItems items;
        const char* context;
        SDecision expected;
        int line;
    };
    // A leading "-" refuses every context in its list, so "-Preset;Init" refuses Init as well as
    // Preset and lets Undo through. In these rows a missing lock context acts like "Preset". The
    // "locked" item is left out whenever the context matches the lock context, whatever its value;
    // loading is also refused when that value is 1. For example, lock 1.0 with "Init" loads in
    // Preset but not in Init.
    const SRow rows[] = {
        {{0.0, "-Preset;Init", 1.0, "Init"}, "Undo", {false, false, true}, __LINE__},
        {{0.0, nullptr, std::nullopt, nullptr}, "Preset", {false, false, false}, __LINE__},
        {{std::nullopt, nullptr, std::nullopt, "Init"}, "Preset", {true, true, true}, __LINE__},
        {{1.0, nullptr, 0.0, nullptr}, "Preset", {true, true, false}, __LINE__},
        {{std::nullopt, "-Preset;Init", 1.0, nullptr}, "Preset", {false, false, false}, __LINE__},
        {{std::nullopt, "-Preset;Init", std::nullopt, nullptr}, "Init", {false, false, true}, __LINE__},
        {{std::nullopt, "-Preset;Init", std::nullopt, nullptr}, "Undo", {true, true, true}, __LINE__},
        {{1.0, "-Preset;Init", 0.0, nullptr}, "Undo", {true, true, true}, __LINE__},
        {{std::nullopt, nullptr, 1.0, nullptr}, "Preset", {true, false, false}, __LINE__},
        {{std::nullopt, nullptr, 1.0, "Init"}, "Preset", {true, true, true}, __LINE__},
        {{std::nullopt, nullptr, 1.0, "Init"}, "Init", {true, false, false}, __LINE__},
    };
    for (const SRow& row : rows)
        ExpectDecision(row.items, row.context, row.expected, row.line);
}

TEST(CDataModelPersistencyPolicy, EmptyContextListsNeverLockAndRefuseEveryContext)
{
    // An empty lock context: loaded everywhere, the lock always written.
    for (const char* context : {"Preset", "Init", "Undo"})
        ExpectDecision({std::nullopt, nullptr, 1.0, ""}, context, {true, true, true}, __LINE__);
    // An empty persistence context: refused whenever a context is set.
    ExpectDecision({std::nullopt, "", std::nullopt, nullptr}, "Preset", {false, false, false}, __LINE__);
    // The object is refused as in Preset, but the lock item passes, because without a lock context
    // only Preset holds it back.
    ExpectDecision({std::nullopt, "", std::nullopt, nullptr}, "Undo", {false, false, true}, __LINE__);
    // With no applicative context the empty list is not consulted, so the object goes through.
    ExpectDecision({std::nullopt, "", std::nullopt, nullptr}, nullptr, {true, true, true}, __LINE__);
}

TEST(CDataModelPersistencyPolicy, OnlyExactlyZeroRefusesAndOnlyExactlyOneLocks)
{
    // A negative value is not zero, so the object is saved and loaded.
    ExpectDecision({-1.0, nullptr, std::nullopt, nullptr}, "Preset", {true, true, false}, __LINE__);
    // 0.5 neither refuses the object nor locks it. The lock item is still left out, since that
    // depends on the context and not on the lock's value.
    ExpectDecision({0.5, nullptr, 0.5, nullptr}, "Preset", {true, true, false}, __LINE__);
}

TEST(CDataModelPersistencyPolicy, WithoutAnApplicativeContextOnlyPersistentCounts)
{
    // The persistence list "Init" and the lock would both refuse a load in Preset; without a
    // context neither takes effect.
    ExpectDecision({std::nullopt, "Init", 1.0, nullptr}, nullptr, {true, true, true}, __LINE__);
    // A "persistent" of zero refuses the object even when there is no context to match.
    ExpectDecision({0.0, nullptr, std::nullopt, nullptr}, nullptr, {false, false, true}, __LINE__);

    const IDataModelPersistencyPolicy& policy = *CDataModelPersistencyPolicy::GetInstance();
    const std::unique_ptr<CObjectInfo> info = MakeInfo({std::nullopt, "Init", 1.0, nullptr});
    // Passing no attributes at all must give the same answers as attributes that lack the
    // applicative context.
    EXPECT_TRUE(policy.ShouldSaveObject(nullptr, info.get()));
    EXPECT_TRUE(policy.ShouldLoadObject(nullptr, info.get()));
    EXPECT_TRUE(policy.ShouldSaveMetadataItem(nullptr, *info->GetObjectsFactory(), "locked"));
    // The lock value is 1, but with no context to match it is not applied.
    EXPECT_FALSE(CDataModelPersistencyPolicy::IsLockApplied(nullptr, *info->GetObjectsFactory()));
    // Objects without info or metadata go through.
    const CObjectInfo bare("bare");
    EXPECT_TRUE(policy.ShouldSaveObject(nullptr, nullptr));
    EXPECT_TRUE(policy.ShouldLoadObject(nullptr, nullptr));
    const Containers::CNamedAttributes preset = Context("Preset");
    EXPECT_TRUE(policy.ShouldSaveObject(&preset, &bare));
    EXPECT_TRUE(policy.ShouldLoadObject(&preset, &bare));
    // Items other than "locked" always pass.
    EXPECT_TRUE(policy.ShouldSaveMetadataItem(&preset, *info->GetObjectsFactory(), "persistent"));
    // Repeated calls return the same policy object.
    EXPECT_EQ(CDataModelPersistencyPolicy::GetInstance(), &policy);
}

TEST(CDataModelPersistencyPolicy, ContextListsMatchWholeItems)
{
    struct SCase
    {
        const char* context;
        const char* list;
        bool matches;
    };
    // Items are separated by ";" and compared whole, so "Preset" does not match "Presets". A
    // leading "+" changes nothing and a leading "-" inverts the result. That makes "-" alone,
    // which excludes nothing, match every context tried here, while "+" alone and the empty list
    // match none. A null list does not match either.
    const SCase cases[] = {
        {"Preset", "Preset", true},
        {"Preset", "Presets;Init", false},
        {"Init", "Preset;Init", true},
        {"Preset", "+Preset;Init", true},
        {"Undo", "+Preset;Init", false},
        {"Preset", "-Preset;Init", false},
        {"Undo", "-Preset;Init", true},
        {"Preset", "-", true},
        {"Undo", "-", true},
        {"Preset", "", false},
        {"Preset", "+", false},
        {"Preset", nullptr, false},
        {"", "Preset", false},
    };
    // A null list is printed as "null", because streaming a null character pointer is not allowed.
    for (const SCase& c : cases)
        EXPECT_EQ(CDataModelPersistencyPolicy::MatchesContext(c.context, c.list), c.matches)
            << c.context << " in " << (c.list ? c.list : "null");
}

} // namespace
} // namespace Orrin::DataModel
