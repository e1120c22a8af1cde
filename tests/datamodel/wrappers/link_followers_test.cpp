/*
 * Checks how CLinkFollowers keeps targets linked while the objects they use are removed from a
 * dictionary and added again. A test hands Run a connect command under an owner's address; after
 * that, removing the object leads to Unlink on the target, and adding it back runs the link again.
 * Forget drops what an owner had, Stop ends the cutting until a new link is made, and
 * CDeferRelinks puts relinking off until the outermost deferral closes. CLinked plays the target
 * and records what it holds and how often it was linked and cut.
 */
#include "datamodel/wrappers/link_followers.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/runtime/dynamic_object.h"
#include "tests/datamodel/wrappers/lookup_test_support.h"

namespace Orrin::AppEngine {
namespace {

// Holds what its commands found; Unlink lets go of all of it, and says
// whether what it held still existed then.
class CLinked : public ILinkTarget
{
public:
    explicit CLinked(const CAppObjectsDictionary& objects) : m_objects(objects) {}
    virtual ~CLinked() = default;

    // Only this setter counts, so `links` tells how often the first command delivered an object
    // and says nothing of the second.
    void SetFirst(Runtime::IDynamicObject* object) { first = object; ++links; }
    void SetSecond(Runtime::IDynamicObject* object) { second = object; }
    void Unlink() override
    {
        ++cuts;
        // Looks the object up during the cut itself: true means that the dictionary still gave
        // back the very object held. If `first` is already null the result is false, so a second
        // cut in a row overwrites an earlier true.
        heldWhenCut = first != nullptr && m_objects.FindObject(firstName.c_str()) == first;
        first = second = nullptr;
    }

    // Must be the identifier that SetFirst was linked with, or heldWhenCut compares with the wrong
    // object; a test that links another name and reads the flag has to set it.
    std::string firstName = "a";
    Runtime::IDynamicObject* first = nullptr;
    Runtime::IDynamicObject* second = nullptr;
    int links = 0;
    int cuts = 0;
    bool heldWhenCut = false;

private:
    const CAppObjectsDictionary& m_objects;
};

using CFirst = TConnectCommand<CLinked, Runtime::IDynamicObject>;

class LinkFollowers : public ::testing::Test
{
protected:
    void Add(const char* name) { objects.AddObject(name, new Runtime::CDynamicObject, true); }
    bool Link(const void* owner, CLinked& target, void (CLinked::*set)(Runtime::IDynamicObject*), const char* name)
    {
        std::unique_ptr<Core::TIReturnCommand<bool>> command(new CFirst(&objects, &target, set, name, true));
        // Waiting and failed both come out as false here. A test that must tell them apart calls
        // Run itself.
        return followers.Run(owner, command) == CLinkFollowers::ERun::kMade;
    }

    // The order matters: the dictionary takes the log's address and the followers take the
    // dictionary, so each is built after what it uses and destroyed before it.
    Testing::CRecordingLog log;
    CAppObjectsDictionary objects{&log};
    CLinkFollowers followers{objects};
    // Only its address is used, as the key that Run and Forget share.
    const int owner = 0;
};

TEST_F(LinkFollowers, ATargetLetsGoWhileItsObjectStillExistsAndTakesTheNewOneWhenItComesBack)
{
    Add("a");
    Add("other");
    CLinked target(objects);
    CLinked bystander(objects);
    bystander.firstName = "other";
    ASSERT_TRUE(Link(&owner, target, &CLinked::SetFirst, "a"));
    ASSERT_TRUE(Link(&owner, bystander, &CLinked::SetFirst, "other"));

    // The cut has to come while the dictionary can still find the object, so that a target can let
    // go of something that exists. The bystander follows another identifier and must not be
    // touched.
    objects.Remove("a");
    EXPECT_EQ(target.cuts, 1);
    EXPECT_TRUE(target.heldWhenCut);
    EXPECT_EQ(target.first, nullptr);
    EXPECT_EQ(bystander.cuts, 0);

    Add("a");
    EXPECT_EQ(target.first, objects.FindObject("a"));
    // The first link and one relink make 2, while the bystander keeps its single link.
    EXPECT_EQ(target.links, 2);
    EXPECT_EQ(bystander.links, 1);
}

TEST_F(LinkFollowers, ATargetOfTwoIdentifiersLinksAgainOnlyWhenBothAreBack)
{
    Add("a");
    Add("b");
    CLinked target(objects);
    Link(&owner, target, &CLinked::SetFirst, "a");
    Link(&owner, target, &CLinked::SetSecond, "b");

    objects.Remove("a");
    objects.Remove("b");
    EXPECT_EQ(target.cuts, 2) << "each of the target's commands is told";
    // "a" alone is not enough: the target stays wholly unlinked instead of holding one half, and
    // both setters have run once "b" is back.
    Add("a");
    EXPECT_EQ(target.first, nullptr);
    Add("b");
    EXPECT_EQ(target.first, objects.FindObject("a"));
    EXPECT_EQ(target.second, objects.FindObject("b"));
}

TEST_F(LinkFollowers, ALinkAgainSaysNothingWhatTheFirstSaidOnce)
{
    Add("a");
    CLinked target(objects);
    Link(&owner, target, &CLinked::SetFirst, "a");
    // This command fails and logs its one message, but leaves the target's first link in force.
    EXPECT_FALSE(Link(&owner, target, &CLinked::SetSecond, "never"));
    ASSERT_EQ(log.messages.size(), 1u);

    // The relink must succeed for "a" although "never" is still absent, and without repeating the
    // message: the count stays at 1.
    objects.Remove("a");
    Add("a");
    EXPECT_EQ(target.first, objects.FindObject("a"));
    EXPECT_EQ(log.messages.size(), 1u);
}

TEST_F(LinkFollowers, WhatAnOwnerForgetsOrWhatFoundNothingIsNotFollowed)
{
    Add("a");
    CLinked forgotten(objects);
    CLinked missing(objects);
    // A second variable, for the sake of a second address: it is another owner, which the Forget
    // below does not name.
    const int other = 0;
    Link(&owner, forgotten, &CLinked::SetFirst, "a");
    Link(&other, missing, &CLinked::SetFirst, "absent");
    followers.Forget(&owner);
    // Zero for two reasons: `forgotten` left with its owner, and `missing` was not kept because
    // its command found nothing and no callback said that its object may come.
    EXPECT_EQ(followers.GetTargetCount(), 0);

    objects.Remove("a");
    Add("absent");
    EXPECT_EQ(forgotten.cuts, 0);
    EXPECT_EQ(missing.links, 0);
}

// A link that missed only what may yet come holds nothing meanwhile, is made
// when it comes, and follows it from then on; one refused fails as before.
TEST_F(LinkFollowers, ALinkThatMissedWhatMayComeWaitsForIt)
{
    using ERun = CLinkFollowers::ERun;
    Add("a");
    CLinked waiting(objects);
    CLinked refused(objects);
    // Like Link, but for the second setter and with a callback. The callback receives the
    // identifiers the command missed and returns those worth waiting for: returning them gives
    // kWaiting, an empty list gives kFailed.
    const auto second = [&](CLinked& target, const char* name, const CLinkFollowers::CMayCome& mayCome) {
        std::unique_ptr<Core::TIReturnCommand<bool>> command(
            new CFirst(&objects, &target, &CLinked::SetSecond, name, true));
        return followers.Run(&owner, command, mayCome);
    };
    ASSERT_TRUE(Link(&owner, waiting, &CLinked::SetFirst, "a"));
    std::vector<std::string> asked;
    EXPECT_EQ(second(waiting, "b",
                     [&](const std::vector<std::string>& missed, bool) {
                         asked = missed;
                         return missed;
                     }),
              ERun::kWaiting);
    EXPECT_EQ(asked, std::vector<std::string>{"b"});
    EXPECT_EQ(waiting.first, nullptr) << "a waiting target holds nothing";
    EXPECT_EQ(second(refused, "c", [](const std::vector<std::string>&, bool) { return std::vector<std::string>(); }),
              ERun::kFailed);

    // "a" was there all along, but the waiting target had let go of it, so the arrival of "b" has
    // to run both of its commands. "c" arrives too, and the refused target gets nothing.
    Add("b");
    Add("c");
    EXPECT_EQ(waiting.first, objects.FindObject("a"));
    EXPECT_EQ(waiting.second, objects.FindObject("b"));
    EXPECT_EQ(refused.second, nullptr);
    // Once made, the late link is followed like one that succeeded at first: it is cut and comes
    // back.
    objects.Remove("b");
    EXPECT_EQ(waiting.second, nullptr);
    Add("b");
    EXPECT_EQ(waiting.second, objects.FindObject("b"));
}

TEST_F(LinkFollowers, AStoppedFollowerCutsNothingUntilItLinksAgain)
{
    Add("a");
    Add("b");
    CLinked target(objects);
    Link(&owner, target, &CLinked::SetFirst, "a");
    followers.Stop();
    objects.Remove("a");
    EXPECT_EQ(target.cuts, 0);

    // The new link makes the follower cut again, for the earlier command too. The count was 0
    // before it and is 2 afterwards, though only "b" was removed in between.
    Link(&owner, target, &CLinked::SetSecond, "b");
    objects.Remove("b");
    EXPECT_EQ(target.cuts, 2) << "each of the target's commands is told";
}

// Inside a deferral a link comes back only when the outermost one closes;
// followers that go meanwhile are passed by.
TEST_F(LinkFollowers, LinksWaitForTheLastDeferralAndSkipFollowersThatWent)
{
    Add("a");
    CLinked target(objects);
    Link(&owner, target, &CLinked::SetFirst, "a");
    objects.Remove("a");
    {
        // A deferral names no follower, so it is not tied to one dictionary. The inner one closes
        // first, and the link must still be absent then because the outer one is open.
        const CLinkFollowers::CDeferRelinks outer;
        {
            const CLinkFollowers::CDeferRelinks inner;
            Add("a");
        }
        EXPECT_EQ(target.first, nullptr);
    }
    EXPECT_EQ(target.first, objects.FindObject("a"));

    CAppObjectsDictionary others;
    // On the heap, so that it can be destroyed while a deferral is open.
    auto gone = std::make_unique<CLinkFollowers>(others);
    others.AddObject("b", new Runtime::CDynamicObject, true);
    CLinked elsewhere(others);
    std::unique_ptr<Core::TIReturnCommand<bool>> command(
        new CFirst(&others, &elsewhere, &CLinked::SetFirst, "b", true));
    gone->Run(&owner, command);
    others.Remove("b");
    {
        const CLinkFollowers::CDeferRelinks waiting;
        others.AddObject("b", new Runtime::CDynamicObject, true);
        // The follower goes with a relink still due. Closing the deferral must pass it by, so
        // `elsewhere` stays as the removal of "b" left it.
        gone.reset();
    }
    EXPECT_EQ(elsewhere.first, nullptr);
}

// 100,000 goings and comings of one object followed by 1,000 targets, and
// 1,000 owners forgotten among 100,000 other followed identifiers, in one
// call each.
TEST_F(LinkFollowers, ManyTargetsFollowManyPassesInOneCall)
{
    constexpr int kTargets = 1000;
    constexpr int kPasses = 100000;
    Add("a");
    std::vector<std::unique_ptr<CLinked>> targets;
    for (int i = 0; i < kTargets; ++i)
    {
        targets.push_back(std::make_unique<CLinked>(objects));
        // Each target is its own owner, so it can be forgotten alone.
        Link(targets.back().get(), *targets.back(), &CLinked::SetFirst, "a");
    }
    CLinked alone(objects);
    Link(&owner, alone, &CLinked::SetFirst, "a");
    for (int pass = 0; pass < kPasses; ++pass)
    {
        // The targets are forgotten before the removal of pass 100, so they see passes 0 to 99,
        // which makes 100 cuts each. `alone` belongs to another owner and sees all 100,000, with
        // one link more than cuts for the link made at the start.
        if (pass == 100)
            for (auto& target : targets)
                followers.Forget(target.get());
        objects.Remove("a");
        Add("a");
    }
    EXPECT_EQ(alone.cuts, kPasses);
    EXPECT_EQ(alone.links, kPasses + 1);
    EXPECT_EQ(alone.first, objects.FindObject("a"));
    for (auto& target : targets)
        ASSERT_EQ(target->cuts, 100);
    EXPECT_EQ(followers.GetTargetCount(), 1);

    // Now 100,000 targets follow an identifier each, "o0" to "o99999", and are forgotten one owner
    // at a time. `alone` is what remains in the count.
    std::vector<std::unique_ptr<CLinked>> more;
    for (int i = 0; i < kPasses; ++i)
    {
        const std::string name = "o" + std::to_string(i);
        Add(name.c_str());
        more.push_back(std::make_unique<CLinked>(objects));
        Link(more.back().get(), *more.back(), &CLinked::SetFirst, name.c_str());
    }
    for (auto& target : more)
        followers.Forget(target.get());
    EXPECT_EQ(followers.GetTargetCount(), 1);
}

} // namespace
} // namespace Orrin::AppEngine
