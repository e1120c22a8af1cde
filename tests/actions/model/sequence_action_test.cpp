/*
 * Parses small models from XML text in which one action lists others by id, then compares the
 * order in which journal actions wrote their names into a vector owned by the fixture. The fixture
 * registers its journal factory in the constructor, so a test constructs it, calls Parse and only
 * then Find or Run. Parse results and error messages are checked beside the run order, because a
 * model that fails to link can still hold a sequence that runs. The last two tests use the
 * declaration pass, the factory and Disconnect directly.
 */
#include "actions/model/sequence_action.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/objects/action.h"
#include "tests/skin/model_elements_test_support.h"

namespace Orrin::AppEngine::ModelActions {
namespace {

using DataModel::Objects::IConstAction;

// Appends its "name" to a shared journal when it runs; with "async" its runs
// end when the test fires its end event.
class CJournalAction : public CBaseCustomAction
{
public:
    // The journal is held by reference, so the vector must still exist whenever Execute runs.
    CJournalAction(std::vector<std::string>& journal, std::string name, bool async)
        : m_journal(journal), m_name(std::move(name)), m_async(async)
    {
    }
    void Execute() override { m_journal.push_back(m_name); }
    bool Connect(IAppModelConnect&) override { return true; }
    void Disconnect() override {}
    // Without async there is no event to wait for and null is returned, so the run is over as soon
    // as Execute returns.
    Core::IEventProvider* GetEndEventProvider() override { return m_async ? &endEvent : nullptr; }

    // Public so that a test can call Notify on it through the pointer kept in the factory's map.
    Core::CEventProvider endEvent;

private:
    std::vector<std::string>& m_journal;
    std::string m_name;
    bool m_async;
};

class CJournalActionFactory : public CBaseCustomActionFactory
{
public:
    explicit CJournalActionFactory(std::vector<std::string>& journal) : m_journal(journal) {}
    // The clone shares the journal but starts with an empty map, so actions made by a clone cannot
    // be looked up through the original.
    ICustomActionFactory* Clone() const override { return new CJournalActionFactory(m_journal); }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override
    {
        const char* name = attributes.GetValue("name");
        // Only the presence of async counts, so async='0' would be asynchronous too. A missing
        // name becomes an empty string, since std::string cannot be built from null.
        auto* action = new CJournalAction(m_journal, name ? name : "", attributes.GetValue("async") != nullptr);
        if (name)
            made[name] = action;
        return action;
    }

    // The last action made under each name.
    std::map<std::string, CJournalAction*> made;

private:
    std::vector<std::string>& m_journal;
};

class CSequenceFixture : public Testing::CModelElementsFixture
{
public:
    CSequenceFixture()
    {
        // Tests reach the created actions through this pointer, so it has to be the registered
        // object itself and not a clone.
        journalFactory = new CJournalActionFactory(journal);
        factory.AddCustomActionFactory("Journal", journalFactory, true);
    }

    // Runs the action and answers the journal it wrote.
    std::vector<std::string> Run(const char* id)
    {
        // Cleared first, so the answer holds this run alone and a second run can be compared with
        // the same expected list.
        journal.clear();
        IConstAction* action = Find<IConstAction>(id);
        if (action == nullptr)
        {
            // ADD_FAILURE marks the test failed without stopping it, so an empty journal is
            // returned in place of a call through null.
            ADD_FAILURE() << "no action " << id;
            return {};
        }
        action->Execute();
        return journal;
    }

    // Declared before the model: its actions write here until the end.
    std::vector<std::string> journal;
    CJournalActionFactory* journalFactory;
};

// A model build that fails ends its messages with this one.
const char kBuildFailed[] = "Fatal error: model parsing failed";

// Names equal ids, so the journal shows directly which ids ran. The PARAM gives an id that exists
// but does not belong to an action.
const char kTwoActions[] = "<ACTION type='Journal' id='a' name='a'/><ACTION type='Journal' id='b' name='b'/>"
                           "<PARAM id='p'/>";

TEST(SequenceAction, WithoutActionIdsTheElementFailsWithItsMessage)
{
    // A missing attribute and an empty one have to end in the same message.
    for (const char* attribute : {"", " action_ids=''"})
    {
        SCOPED_TRACE(attribute);
        CSequenceFixture fixture;
        EXPECT_FALSE(fixture.Parse(std::string("<ACTION type='Sequence' id='s'") + attribute + "/>"));
        EXPECT_EQ(fixture.Errors(), (std::vector<std::string>{"cannot create action: action_ids attribute should be a "
                                                              "valid list of actions identifiers",
                                                              kBuildFailed}));
        EXPECT_EQ(fixture.Find<IConstAction>("s"), nullptr);
    }
}

TEST(SequenceAction, PiecesAreTakenAsWrittenAndTheFoundOnesRunInOrder)
{
    using V = std::vector<std::string>;
    // The list is cut at each semicolon without trimming or dropping pieces. "a;b;" ends in an
    // empty piece, so its message starts with an empty id, and "a; b" looks for " b" with the
    // space. Messages follow list order: in "p;b;x" p has the wrong type, x does not exist, and b
    // still runs.
    const struct
    {
        const char* ids;
        bool linked;
        V runs;
        V errors;
    } cases[] = {
        {"a;b", true, V{"a", "b"}, V{}},
        {"a;a", true, V{"a", "a"}, V{}},
        {"b;a;b", true, V{"b", "a", "b"}, V{}},
        {"a;b;", false, V{"a", "b"}, V{": Unknown identifier (object does not exist).", kBuildFailed}},
        {"a;;b", false, V{"a", "b"}, V{": Unknown identifier (object does not exist).", kBuildFailed}},
        {"a; b", false, V{"a"}, V{" b: Unknown identifier (object does not exist).", kBuildFailed}},
        {"p;b;x", false, V{"b"},
         V{"p: Unknown action identifier (wrong object type).", "x: Unknown identifier (object does not exist).",
           kBuildFailed}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ids);
        // A fresh fixture for each case keeps ids and messages of one model out of the next.
        CSequenceFixture fixture;
        EXPECT_EQ(fixture.Parse(std::string(kTwoActions) + "<ACTION type='Sequence' id='s' action_ids='" + c.ids +
                                "'/>"),
                  c.linked);
        EXPECT_EQ(fixture.Errors(), c.errors);
        // Run is called even where Parse returned false, because the sequence keeps the entries it
        // did find.
        EXPECT_EQ(fixture.Run("s"), c.runs);
        EXPECT_EQ(fixture.Run("s"), c.runs) << "again";
    }
}

TEST(SequenceAction, ASequenceReachedAgainInsideItsOwnRunIsSkipped)
{
    // In the second case s runs a, then t; t meets s, which is still running, skips it and runs b.
    // Starting from t instead, s runs a, skips t and returns, then t runs b, so the journal is
    // again a, b.
    const struct
    {
        const char* sequences;
        const char* run;
        std::vector<std::string> runs;
    } cases[] = {
        {"<ACTION type='Sequence' id='s' action_ids='a;s;b'/>", "s", {"a", "b"}},
        {"<ACTION type='Sequence' id='s' action_ids='a;t'/><ACTION type='Sequence' id='t' action_ids='s;b'/>", "s",
         {"a", "b"}},
        {"<ACTION type='Sequence' id='s' action_ids='a;t'/><ACTION type='Sequence' id='t' action_ids='s;b'/>", "t",
         {"a", "b"}},
        // Not a cycle: t runs twice within one run of s.
        {"<ACTION type='Sequence' id='s' action_ids='t;a;t'/><ACTION type='Sequence' id='t' action_ids='b'/>", "s",
         {"b", "a", "b"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sequences);
        CSequenceFixture fixture;
        // A cycle is no link error, so the model has to parse.
        EXPECT_TRUE(fixture.Parse(std::string(kTwoActions) + c.sequences));
        EXPECT_EQ(fixture.Run(c.run), c.runs);
        // The mark of a running sequence must be gone after each run, or this second run would be
        // skipped and leave the journal empty.
        EXPECT_EQ(fixture.Run(c.run), c.runs) << "again";
    }
}

TEST(SequenceAction, AnAsynchronousEntryIsOnlyStarted)
{
    CSequenceFixture fixture;
    // x stands before a, so a sequence that waited for x would leave a out of the journal.
    ASSERT_TRUE(fixture.Parse("<ACTION type='Journal' id='x' name='x' async='1'/>"
                              "<ACTION type='Journal' id='a' name='a'/>"
                              "<ACTION type='Sequence' id='s' action_ids='x;a'/>"));
    IConstAction* x = fixture.Find<IConstAction>("x");
    IConstAction* s = fixture.Find<IConstAction>("s");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(fixture.Run("s"), (std::vector<std::string>{"x", "a"}));
    EXPECT_TRUE(x->IsRunning()) << "x has not ended yet";
    EXPECT_FALSE(s->IsRunning()) << "the sequence does not wait for it";
    // The end event is what finishes the run of x; its Execute returned long before.
    fixture.journalFactory->made.at("x")->endEvent.Notify();
    EXPECT_FALSE(x->IsRunning());
}

TEST(SequenceAction, TheDeclarationPassRequiresEveryListedIdentifier)
{
    CSequenceFixture fixture;
    // None of the listed ids is declared in this model, so the empty error list at the end shows
    // that this pass collects ids without resolving them.
    const std::string path =
        fixture.folder.WriteFile("model.xml", "<MODEL><ACTION type='Sequence' id='s' action_ids='a;b; c;'/></MODEL>");
    ASSERT_TRUE(fixture.factory.PreParseModel(path.c_str()));
    const ISkinModelExposure* required = fixture.model.GetRequiredObjects();
    ASSERT_NE(required, nullptr);
    // The third id keeps its leading space, just as in a full parse, which is why plain "c" must
    // not match below.
    for (const char* id : {"a", "b", " c"})
        EXPECT_TRUE(required->Matches(id)) << id;
    EXPECT_FALSE(required->Matches("c"));
    EXPECT_TRUE(fixture.Errors().empty()) << ::testing::PrintToString(fixture.Errors());
}

TEST(SequenceAction, TheFactoryClonesWithoutItsLogAndDisconnectEmptiesTheList)
{
    CoreUtilities::CMemMessageLog log;
    CSequenceActionFactory factory;
    factory.SetLog(&log);
    std::unique_ptr<ICustomActionFactory> clone(factory.Clone());
    // Without action_ids creation fails, and that failure is what would write a message to a log.
    Containers::CNamedAttributes none;
    EXPECT_EQ(clone->CreateAction(none), nullptr);
    EXPECT_EQ(log.GetCount(), 0u) << "the clone has no log";
    EXPECT_EQ(factory.CreateAction(none), nullptr);
    // Exactly one message, from the original; the clone's failed attempt before it added none.
    EXPECT_EQ(log.GetCount(), 1u);

    CSequenceFixture fixture;
    ASSERT_TRUE(fixture.Parse(std::string(kTwoActions) + "<ACTION type='Sequence' id='s' action_ids='a;b'/>"));
    auto* wrapper = dynamic_cast<DataModel::Objects::IConstActionWrapper*>(fixture.Find<IConstAction>("s"));
    ASSERT_NE(wrapper, nullptr);
    wrapper->Disconnect();
    // The action is still found after Disconnect, as Run would otherwise report a failure; it just
    // has no entries left to run.
    EXPECT_TRUE(fixture.Run("s").empty());
}

} // namespace
} // namespace Orrin::AppEngine::ModelActions
