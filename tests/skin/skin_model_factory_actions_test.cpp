/*
 * Feeds small model texts to the skin model factory and checks the actions, triggers, groups and
 * selectors that result, along with the errors logged on the way. A text goes through the
 * declaration pass, which finds out what is required, the full pass, which creates and links the
 * objects, or both. Fake actions and script engines write their creations, connections and runs
 * into shared records, and the tests compare those counts. Two tests leave the factory out and
 * drive the action wrapper directly to check how it tracks running.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "skin/custom_action_wrapper.h"
#include "tests/skin/action_test_support.h"
#include "tests/skin/model_elements_test_support.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::Objects::IConstAction;
using Testing::Attributes;
using Testing::CFakeActionFactory;
using Testing::CModelElementsFixture;
using Testing::COpenCommandRecorder;
using Testing::SFakeActionRecord;

// A model fixture that knows the action type "Fake".
class CActionsFixture : public Testing::SActionTestState, public CModelElementsFixture
{
public:
    // The bases are built in the order listed, so the SActionTestState part exists before the
    // factory part and is destroyed after it. The fake type has to be registered before a parse,
    // or "Fake" would be reported as an unknown action type.
    explicit CActionsFixture(bool withInvoker = false) : CModelElementsFixture(withInvoker)
    {
        fakes = new CFakeActionFactory(record);
        factory.AddCustomActionFactory("Fake", fakes, true);
    }

    // The declaration pass, then the full pass, of "<MODEL>body</MODEL>".
    bool ParseDeclared(const std::string& body)
    {
        const std::string path = folder.WriteFile("model.xml", "<MODEL>" + body + "</MODEL>");
        return factory.ParseModel(path.c_str(), true);
    }
    // Runs the declaration pass alone, for errors that must already show up there.
    bool PreParse(const std::string& body)
    {
        const std::string path = folder.WriteFile("model.xml", "<MODEL>" + body + "</MODEL>");
        return factory.PreParseModel(path.c_str());
    }

    CFakeActionFactory* fakes;
};

// The framework builds a new instance for each TEST_F, so model, factory and records start fresh.
// Tests needing several independent models create further CActionsFixture objects themselves.
class ActionElementTest : public ::testing::Test, public CActionsFixture
{
};

TEST(ModelElementMessagesTest, EachFaultyElementReportsItsMessage)
{
    struct Case
    {
        const char* body;
        const char* message;
        // Selects PreParse instead of Parse. The same fault can be worded differently in the two
        // passes, as the two entries for a trigger with a broken condition show.
        bool declarationOnly;
    };
    // Type names are case sensitive, so "script" is unknown although "Script" exists, and a
    // missing type leaves nothing before the colon. The aliases ";x" split into an empty one for a
    // and "x" for b, and the empty one is refused. The formula "(1+" has three characters, so an
    // error at its end is reported at column 4.
    const Case cases[] = {
        {"<ACTION type='T' id='a'/>", "T: unkown action type", false},
        {"<ACTION type='script' id='a'/>", "script: unkown action type", false},
        {"<ACTION id='a'/>", ": unkown action type", false},
        {"<ACTION type='Script' script='x'/>", "cannot create script action, id field is empty", false},
        {"<ACTION type='Fake'/>", "Cannot create action of type Fake: id field is empty.", false},
        {"<FUNCTION_INVOKE_ACTION function='OpenUrl' arg_url=\"'u'\"/>", "Cannot create action, id field is empty.",
         false},
        {"<FUNCTION_INVOKE_ACTION id='f' arg_url=\"'u'\"/>", "Cannot create action, 'function' field is empty.",
         false},
        {"<FUNCTION_INVOKE_ACTION id='f' function='Close'/>", "Close: unkown function", false},
        {"<FUNCTION_INVOKE_ACTION id='f' function='OpenUrl'/>", "Cannot create action, 'arg_url' field is empty.",
         false},
        {"<ACTION_TRIGGER event_id='e'/>", "Cannot create action trigger: empty 'action_id' and 'script' attributes.",
         false},
        {"<ACTION_TRIGGER action_id='a' event_ids=''/>", "Cannot create action trigger: 'event_id' field is empty.",
         false},
        {"<ACTION type='Script' id='a'/><PARAM id='e'/>"
         "<ACTION_TRIGGER action_id='a' event_id='e.value_changed' condition_formula='(1+'/>",
         "Cannot create action trigger, invalid condition formula. Syntax error at the end of the text (column 4).", false},
        {"<TIMER refresh_time_ms='5'/>", "Cannot create timer, id field is empty.", false},
        {"<GROUP object_ids='a'/>", "Cannot create group, id field is empty.", false},
        {"<PARAM id='a'/><PARAM id='b'/><GROUP id='g' object_ids='a;b' object_aliases=';x'/>",
         "Cannot create group with empty alias.", false},
        {"<GROUP id='g' object_ids='missing'/>", "GROUP (line 1): missing: Unknown identifier (object does not exist).",
         false},
        {"<PROPERTY/>", "Cannot create property, id field is empty.", false},
        {"<CONST_PROPERTY_SELECTOR object_ids='p'/>", "Cannot create property selector, id field is empty.", false},
        {"<PROPERTY_SELECTOR object_ids='p'/>", "Cannot create property selector, id field is empty.", false},
        {"<CONST_STRING_SELECTOR string_ids='s'/>", "Cannot create string selector, id field is empty.", false},
        {"<STRING_SELECTOR string_ids='s'/>", "Cannot create string selector, id field is empty.", false},
        {"<CONST_PARAM_SELECTOR param_ids='p'/>", "Cannot create param selector, id field is empty.", false},
        {"<PARAM_SELECTOR param_ids='p'/>", "Cannot create param selector, id field is empty.", false},
        {"<CONST_PROPERTY_SELECTOR id='s'/>", "Cannot create property selector, object_ids field is empty.", false},
        {"<PROPERTY_SELECTOR id='s'/>", "Cannot create property selector, custom_prop_ids field is empty.", false},
        {"<CONST_STRING_SELECTOR id='s'/>", "Cannot create string selector, string_ids field is empty.", false},
        {"<STRING_SELECTOR id='s' string_ids=''/>", "Cannot create string selector, string_ids field is empty.",
         false},
        {"<CONST_PARAM_SELECTOR id='s'/>", "Cannot create param selector, param_ids field is empty.", false},
        {"<PARAM_SELECTOR id='s'/>", "Cannot create param selector, param_ids field is empty.", false},
        {"<ACTION_TRIGGER action_id='a' event_id='e' condition_formula='(1+'/>",
         "ACTION_TRIGGER: cannot create object (invalid formula). Syntax error at the end of the text (column 4).", true},
        {"<FORMULA_PARAM id='f' formula='(1+'/>", "f: cannot create object (invalid formula). Syntax error at the end of the text (column 4).", true},
        {"<FORMULA_CURVE id='c' formula='(x+'/>", "c: cannot create object (invalid formula). Syntax error at the end of the text (column 4).", true},
        {"<FORMULA_SURFACE id='s' formula='(x+'/>", "s: cannot create object (invalid formula). Syntax error at the end of the text (column 4).", true},
        {"<ACTION type='T' id='a'/>", "T: unkown action type", true},
    };
    for (const Case& test : cases)
    {
        // A new fixture per case keeps an error logged by one case from satisfying the check of a
        // later one.
        CActionsFixture fixture;
        const bool parsed = test.declarationOnly ? fixture.PreParse(test.body) : fixture.Parse(test.body);
        EXPECT_FALSE(parsed) << test.body;
        EXPECT_TRUE(fixture.HasError(test.message)) << test.body << " gave:\n"
                                                     << ::testing::PrintToString(fixture.Errors());
    }
}

TEST(ModelElementMessagesTest, WithoutAScriptEngineScriptActionsFailAndTriggersFallBackToTheirAction)
{
    // An engine factory that makes none.
    class CNoEngines : public IAppScriptEngineFactory
    {
    public:
        // Returning null is how the absence of scripting is signalled to the model factory. The
        // object is declared before both fixtures and so outlives the factories that point at it.
        IAppScriptEngine* CreateScriptEngine(const SScriptOptions*) override { return nullptr; }
    } none;
    CActionsFixture fixture;
    fixture.factory.SetScriptEngineFactory(&none);
    // An action that consists only of a script has nothing to fall back on, so the parse fails.
    EXPECT_FALSE(fixture.Parse("<ACTION type='Script' id='s' script='x'/>"));
    EXPECT_TRUE(fixture.HasError("no script engine available, cannot use script actions."));

    CActionsFixture triggers;
    triggers.factory.SetScriptEngineFactory(&none);
    // The trigger names both a script and an action. The missing engine is still logged, but the
    // parse succeeds because the action can take over.
    EXPECT_TRUE(triggers.Parse("<PARAM id='p' max='5'/><ACTION type='Fake' id='a' target_id='p'/>"
                               "<ACTION_TRIGGER script='x' action_id='a' event_id='p.value_changed'/>"));
    EXPECT_TRUE(triggers.HasError("no script engine available, cannot use script actions."));
    triggers.Param("p").SetValue(2.0);
    // Exactly one run: parsing alone does not run the action, and the change of p runs it once.
    EXPECT_EQ(1, triggers.record.runs);
}

TEST_F(ActionElementTest, AScriptActionCompilesItsTextAtItsLineAndRunsIt)
{
    // The leading line break moves the element one line down, so the line passed to the script can
    // be told from a plain zero.
    ASSERT_TRUE(Parse("\n<ACTION type='Script' id='s' script='beep();' requires='a;;b'/>"));
    // Fatal, because the lines below index the first script.
    ASSERT_EQ(1u, engines.scripts.size());
    EXPECT_EQ("beep();", engines.scripts[0].code);
    EXPECT_EQ("s", engines.scripts[0].id);
    EXPECT_NE(std::string::npos, engines.scripts[0].file.find("model.xml"));
    EXPECT_EQ(1, engines.scripts[0].line);
    Find<IConstAction>("s")->Execute();
    EXPECT_EQ(1, engines.runs);
    // The requirements are exposed, the empty item adds nothing.
    EXPECT_TRUE(model.GetExposedPatterns()->Matches("a"));
    EXPECT_TRUE(model.GetExposedPatterns()->Matches("b"));
    // Had the empty item between the two semicolons been added as a pattern, the empty name could
    // match.
    EXPECT_FALSE(model.GetExposedPatterns()->Matches(""));
}

TEST_F(ActionElementTest, AScriptThatDoesNotCompileLeavesAnActionThatDoesNothing)
{
    // Its engines exist but return no command for a script, which is how a failed compilation
    // looks to the caller. This differs from having no engine: here the element still succeeds.
    class CFailingEngines : public Testing::CFakeScriptEngineFactory
    {
    public:
        // CEngine may be named before its definition because member function bodies are compiled
        // once the class is complete. The engine shares the base factory's records.
        IAppScriptEngine* CreateScriptEngine(const SScriptOptions*) override { return new CEngine(scripts, runs); }

    private:
        class CEngine : public Testing::CFakeScriptEngine
        {
        public:
            using CFakeScriptEngine::CFakeScriptEngine;
            Core::ICommand* CreateScriptCommand(const char*, const char*, const char*, int) override
            {
                return nullptr;
            }
        };
    } failing;
    factory.SetScriptEngineFactory(&failing);
    ASSERT_TRUE(Parse("<ACTION type='Script' id='s' script='broken'/>"));
    IConstAction* action = Find<IConstAction>("s");
    // Fatal, since the action is used next. Executing it must neither crash on the null command
    // nor leave it running.
    ASSERT_NE(nullptr, action);
    action->Execute();
    EXPECT_FALSE(action->IsRunning());
}

TEST_F(ActionElementTest, AnUnrequiredFactoryActionIsMadeOnceAndNotRegistered)
{
    // Once the required patterns hold "other", an action named "a" is not wanted. The element
    // still counts as handled and its action is made a single time, but it must not enter the
    // model.
    model.GetRequiredObjects()->AddPattern("other");
    EXPECT_TRUE(factory.StartAction(Attributes({{"type", "Fake"}, {"id", "a"}})));
    EXPECT_EQ(1, record.creates);
    EXPECT_EQ(nullptr, model.GetAllObjects()->FindObject("a"));
}

TEST_F(ActionElementTest, PersistentOnAnUnknownTypeStillJoinsThePersistentPatterns)
{
    // The call fails on the unknown type, yet the identifier must already be among the persistent
    // patterns. Code that adds the pattern only after the type was found would break this.
    EXPECT_FALSE(factory.StartAction(Attributes({{"type", "T"}, {"id", "a"}, {"persistent", "1"}})));
    EXPECT_TRUE(factory.GetPersistentPatterns().Matches("a"));
}

TEST_F(ActionElementTest, AFactoryActionConnectsWithTheLogAtLinkTimeOnly)
{
    ASSERT_TRUE(Parse("<PARAM id='p'/><ACTION type='Fake' id='a' target_id='p' name='Go'/>"));
    // One connection for the whole parse: the action is connected when the model is linked, not
    // when its element is read, and the log has to be available at that moment.
    EXPECT_EQ(1, record.connects);
    EXPECT_TRUE(record.hadLogWhileConnecting);
    EXPECT_TRUE(record.foundTarget);
    IConstAction* action = Find<IConstAction>("a");
    ASSERT_NE(nullptr, action);
    EXPECT_STREQ("Go", action->GetInfo().GetName());
    action->Execute();
    EXPECT_EQ(1, record.runs);

    CActionsFixture missing;
    // A connection that fails makes the parse fail and logs the action's own message, but the
    // action stays registered and can still be found.
    EXPECT_FALSE(missing.Parse("<ACTION type='Fake' id='a' target_id='nothing'/>"));
    EXPECT_TRUE(missing.HasError("fake: target not found"));
    EXPECT_NE(nullptr, missing.Find<IConstAction>("a"));
}

TEST_F(ActionElementTest, AnAsynchronousActionRunsUntilItsLastPendingRunEnds)
{
    // The test keeps the raw pointer after handing the action to the wrapper, so that it can fire
    // the end event itself.
    auto* action = new Testing::CFakeAction(record, "", true);
    CCustomActionWrapper wrapper(action);
    struct CCounter : Core::INotify
    {
        void Notify() override { ++count; }
        int count = 0;
    } counter;
    wrapper.GetRunningChangedEvent().AttachListener(&counter);
    wrapper.Execute();
    // Two runs are now pending. The first end leaves one, so the wrapper still runs; the second
    // brings the count to zero and stops it.
    wrapper.Execute();
    EXPECT_TRUE(wrapper.IsRunning());
    action->endEvent.Notify();
    EXPECT_TRUE(wrapper.IsRunning());
    action->endEvent.Notify();
    EXPECT_FALSE(wrapper.IsRunning());
    // A stray end changes nothing.
    action->endEvent.Notify();
    EXPECT_FALSE(wrapper.IsRunning());
    // One notification for the start and one for the stop. The second Execute, the first end and
    // the stray end change no state and must stay silent.
    EXPECT_EQ(2, counter.count);
    // The counter is declared after the wrapper and therefore destroyed first; left attached, the
    // event would keep a pointer to a dead listener.
    wrapper.GetRunningChangedEvent().RemoveListener(&counter);
}

TEST_F(ActionElementTest, AnActionThatEndsInsideExecuteDoesNotStayRunning)
{
    class CEndsAtOnce : public Testing::CFakeAction
    {
    public:
        using CFakeAction::CFakeAction;
        // The end arrives before Execute returns, so the wrapper has to count the run as pending
        // before it calls the action. Counting it afterwards would drop this end as a stray one
        // and leave the wrapper running for good.
        void Execute() override { endEvent.Notify(); }
    };
    CCustomActionWrapper wrapper(new CEndsAtOnce(record, "", true));
    wrapper.Execute();
    EXPECT_FALSE(wrapper.IsRunning());
}

TEST_F(ActionElementTest, OpenUrlOpensALiteralOrTheCurrentTextOfAString)
{
    // Collects each opened command as a list of its arguments, so the comparison at the end covers
    // order as well as content.
    COpenCommandRecorder opened;
    // A literal needs an opening and a closing quote. The lone quote of "q" is therefore an
    // identifier, and a string with exactly that identifier exists to prove it.
    ASSERT_TRUE(Parse("<STRING id='s' default='http://one'/><STRING id=\"'\" default='quote'/>"
                      "<FUNCTION_INVOKE_ACTION id='lit' function='OpenUrl' arg_url=\"'http://lit'\"/>"
                      "<FUNCTION_INVOKE_ACTION id='ref' function='OpenUrl' arg_url='s'/>"
                      "<FUNCTION_INVOKE_ACTION id='q' function='OpenUrl' arg_url=\"'\"/>"));
    Find<IConstAction>("lit")->Execute();
    Find<IConstAction>("ref")->Execute();
    // The reference is resolved to its text at each run, not while parsing, so the same action
    // opens the new address the next time.
    Find<DataModel::ICaptureString>("s")->SetValue("http://two");
    Find<IConstAction>("ref")->Execute();
    Find<IConstAction>("q")->Execute();
    const std::vector<std::vector<std::string>> expected = {
        {"open", "http://lit"}, {"open", "http://one"}, {"open", "http://two"}, {"open", "quote"}};
    EXPECT_EQ(expected, opened.commands);
}

TEST_F(ActionElementTest, TheDeclarationPassOfAFactoryActionRequiresItsLookUpsSilently)
{
    // The trigger makes "a" required, and connecting "a" in the declaration pass asks for "p",
    // which becomes required too. Nothing asks for "unused", so the full pass leaves it out.
    ASSERT_TRUE(ParseDeclared("<PARAM id='p'/><PARAM id='unused'/>"
                              "<ACTION type='Fake' id='a' target_id='p'/>"
                              "<ACTION_TRIGGER action_id='a' event_id='p.value_changed'/>"));
    // Made once per pass; the declaration pass connected and disconnected its own.
    EXPECT_EQ(2, record.creates);
    EXPECT_EQ(1, record.disconnects);
    // The targets are not there yet during the declaration pass; failed look-ups in it must not
    // reach the log.
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    EXPECT_NE(nullptr, Find<DataModel::IConstCaptureParam>("p"));
    EXPECT_EQ(nullptr, model.GetAllObjects()->FindObject("unused"));
    EXPECT_TRUE(record.foundTarget);
}

// A second object under a taken identifier is refused and deleted by the
// model: nothing queued or published may still point at it.
TEST_F(ActionElementTest, ADuplicateIdentifierLeavesNothingBehindThatPointsAtTheRefusedObject)
{
    COpenCommandRecorder opened;
    // The second "a" and the second "b" are declared disabled, so a mix-up between the kept and
    // the refused object would show in their enabled state. The parse itself succeeds despite the
    // duplicates.
    EXPECT_TRUE(Parse("<PARAM id='p'/><STRING id='s' default='u'/>"
                      "<ACTION type='Fake' id='a' target_id='p'/><ACTION type='Fake' id='a' target_id='p' enabled='0'/>"
                      "<ACTION type='Script' id='b' script='x'/><ACTION type='Script' id='b' script='y' enabled='0'/>"
                      "<FUNCTION_INVOKE_ACTION id='f' function='OpenUrl' arg_url='s'/>"
                      "<FUNCTION_INVOKE_ACTION id='f' function='OpenUrl' arg_url='s'/>"
                      "<GROUP id='g' object_ids='p;p*'/><GROUP id='g' object_ids='p;p*'/>"));
    // A refused action still queued for linking would add a second connection.
    EXPECT_EQ(1, record.connects);
    // The published parameter must drive the action that was kept, so setting it to 0 has to
    // disable the one found under "a".
    Param("a.enabled").SetValue(0.0);
    EXPECT_FALSE(Find<IConstAction>("a")->IsEnabled());
    EXPECT_TRUE(Find<IConstAction>("b")->IsEnabled());
    Find<IConstAction>("f")->Execute();
    EXPECT_EQ(1u, opened.commands.size());
    // "p2" fits the pattern "p*" of both groups. If the refused group were still attached to the
    // model, adding this parameter would reach the deleted object; no check follows because
    // getting through the call is the test.
    model.AddParam("p2", new DataModel::Objects::CCaptureParam, nullptr, 1);
}

TEST_F(ActionElementTest, ARefusingFactoryFailsTheElementInBothPasses)
{
    // The type is known here, but the fake factory makes no action when asked to refuse. The
    // direct call covers the full pass and PreParse the declaration pass; neither may treat the
    // missing action as a success.
    EXPECT_FALSE(factory.StartAction(Attributes({{"type", "Fake"}, {"id", "a"}, {"refuse", "1"}})));
    EXPECT_FALSE(PreParse("<ACTION type='Fake' id='a' refuse='1'/>"));
}

} // namespace
} // namespace Orrin::AppEngine
