/*
 * Checks how model objects published under dotted and indexed identifiers turn into script
 * variables and classes, and how those behave as objects come and go. The fixture's tests fill its
 * dictionary, call Connect to declare, connect and build, then run a script that leaves its answer
 * in `result` or `text`, or read back the registered declarations and the log. Registered global
 * variables outlive Disconnect, so tests that connect again also meet what the earlier connection
 * left behind. Word replacement and the engine factory are tested without the fixture.
 */
#include "script/as_app_script_engine.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/command.h"
#include "script/as_app_script_engine_factory.h"
#include "tests/script/app_script_engine_test_support.h"

using namespace AngelScript;

namespace Orrin::AppEngineAngelScript {
namespace {

using AngelScriptEngine::Testing::PrintCallingConvention;
using Testing::AppScriptEngineTest;

using ASAppScriptEngine = AppScriptEngineTest;

// `filter` and `eq` have the same members and so share one generated class. `osc` is both a
// parameter and a parent, so its class must act as a value and carry members too.
TEST_P(ASAppScriptEngine, TopLevelAndDottedIdentifiersBecomeGlobalsAndGeneratedClasses)
{
    AddParam("gain", 0.5);
    AddParam("filter.cutoff", 1);
    AddParam("filter.resonance", 2);
    AddParam("eq.cutoff", 3);
    AddParam("eq.resonance", 4);
    AddParam("osc", 5);
    AddParam("osc.freq", 6);
    AddParam("osc.default", 7);
    Connect();

    EXPECT_EQ(GlobalDeclaration("gain"), "Orn::Param gain");
    EXPECT_EQ(GlobalDeclaration("filter"), "Orn::_ObjectClass1 filter");
    EXPECT_EQ(GlobalDeclaration("eq"), "Orn::_ObjectClass1 eq");
    EXPECT_EQ(Properties("Orn::_ObjectClass1"),
              (std::vector<std::string>{"Orn::Param@ cutoff", "Orn::Param@ resonance"}));
    const std::string osc = GlobalDeclaration("osc");
    ASSERT_EQ(osc.rfind("Orn::_ParamClass", 0), 0u) << osc;
    // Only the prefix of the class name is checked, so the full name is cut from the declaration
    // for the lookup below.
    const std::string oscType = osc.substr(0, osc.find(' '));
    // `default` is a reserved word in AngelScript; scripts see the member as `defaultValue`. It is
    // listed before `freq` although it was added later.
    EXPECT_EQ(Properties(oscType), (std::vector<std::string>{"Orn::Param@ defaultValue", "Orn::Param@ freq"}));

    ASSERT_TRUE(Run("result = gain + filter.cutoff + eq.resonance + osc + osc.freq + osc.defaultValue;"));
    EXPECT_EQ(result, 0.5 + 1 + 4 + 5 + 6 + 7);
    // The generated class of a parameter converts to the parameter types.
    ASSERT_TRUE(Run("Orn::Param@ p = osc; p = 9; Orn::ConstParam@ c = osc; result = c;"));
    // The assignment through `p` reaches the parameter itself, so `c` reads 9 and not the initial
    // 5.
    EXPECT_EQ(result, 9);
}

TEST_P(ASAppScriptEngine, CollectionElementsShareTheClassOfTheFirstElement)
{
    AddCollection("voices");
    AddParam("voices[0].gain", 1);
    AddParam("voices[1].gain", 2);
    AddCollection("empty");
    Connect();

    const std::string voices = GlobalDeclaration("voices");
    ASSERT_EQ(voices.rfind("Orn::_CollectionClass", 0), 0u) << voices;
    ASSERT_TRUE(Run("voices[1].gain += 10; result = voices[0].gain + voices[1].gain;"));
    EXPECT_EQ(result, 1 + 12);
    // The script's += changed the model's parameter: 2 + 10 = 12. Collections live in a deque of
    // their own, so index 1 is the second parameter added.
    EXPECT_EQ(params[1].GetValue(), 12);

    // An empty collection has no class: its variable cannot be made, and
    // the failure does not spoil the engine for later builds.
    EXPECT_EQ(GlobalDeclaration("empty"), "");
    EXPECT_TRUE(log.Has(0, "Orn::Collection empty: cannot create script object;"));
    AddParam("bad-name", 1);
    AddParam("later", 2);
    // The hyphen keeps `bad-name` from being a script identifier. `later` must still be
    // registered, as the section below refers to it.
    Connect();
    EXPECT_TRUE(log.Has(0, "Orn::Param bad-name: cannot create script object;"));
    ASSERT_TRUE(engine.AddScriptSection("main", "double twice() { return later * 2; }", &log, 0));
    engine.Disconnect();
    Connect();
    // The variables of the first connection stay where they were, dead: the
    // engine cannot move them to the new objects.
    EXPECT_FALSE(Run("result = twice();"));
    // The exception shows that `twice` was compiled and called, and that it failed only on
    // touching `later`.
    EXPECT_TRUE(HasException("Dead object access"));
}

TEST_P(ASAppScriptEngine, DeclaredClassesApplyByPathAndKeepTheirFirstBody)
{
    // The empty brackets stand for every element of the collection. A path takes one class: the
    // second call for it returns false.
    EXPECT_TRUE(engine.SetObjectClass("voices[].env", "Envelope"));
    EXPECT_FALSE(engine.SetObjectClass("voices[].env", "Other"));
    EXPECT_TRUE(engine.SetObjectClass("zlfo", "Envelope"));
    AddCollection("voices");
    AddParam("voices[0].env.attack", 1);
    AddParam("voices[1].env.attack", 2);
    AddParam("zlfo.rate", 3);
    Connect();

    // The body of Envelope comes from `voices[].env`. `zlfo` has `rate` in place of `attack`, so
    // it gets a generated class instead.
    EXPECT_EQ(Properties("Envelope"), (std::vector<std::string>{"Orn::Param@ attack"}));
    ASSERT_TRUE(Run("Envelope@ e = voices[1].env; result = e.attack;"));
    EXPECT_EQ(result, 2);
    EXPECT_EQ(GlobalDeclaration("zlfo").rfind("Orn::_ObjectClass", 0), 0u);
    // A class named by the skin lives in the global namespace, whatever its
    // kind; registering it there leaves the engine able to build.
    AddString("title", "Hello");
    AddParam("title.size", 12);
    engine.Disconnect();
    EXPECT_TRUE(engine.SetObjectClass("title", "Title"));
    Connect();
    EXPECT_EQ(GlobalDeclaration("title"), "Title title");
    ASSERT_TRUE(Run("title = \"x\"; title += title; text = title; result = title.size;"));
    EXPECT_EQ(text, "xx");
    // `title` is a string and a parent at once: it is set and appended to as text, giving "xx",
    // while `title.size` still reads 12.
    EXPECT_EQ(result, 12);

    // The mismatch is logged at level 1, whereas failed variables are looked for at level 0. The
    // layout that was turned down comes first in the message, the one kept after "vs".
    const auto* warning = log.Find(1, "zlfo is incompatible with previous definition of Envelope:\n");
    ASSERT_NE(warning, nullptr);
    EXPECT_NE(warning->text.find("Object{Orn::Param rate;}\nvs\nObject{Orn::Param attack;}"), std::string::npos)
        << warning->text;
}

TEST_P(ASAppScriptEngine, IdentifiersThatCannotBePlacedAreLeftOut)
{
    // An unclosed bracket, text after an index and an index without a name. Connect must still
    // succeed and publish `good`.
    AddParam("a[", 1);
    AddParam("b[0]x", 2);
    AddParam("[0]", 3);
    AddParam("good", 4);
    Connect();

    // The intermediate nodes stay, without their objects.
    EXPECT_EQ(GlobalDeclaration("a"), "Orn::Object a");
    EXPECT_EQ(GlobalDeclaration("b"), "Orn::Object b");
    EXPECT_EQ(GlobalDeclaration("good"), "Orn::Param good");
}

TEST_P(ASAppScriptEngine, ConnectingWithoutDeclaringPublishesNothing)
{
    AddParam("gain", 1);
    // True means only that nothing failed, not that something was published.
    EXPECT_TRUE(engine.ConnectObjects(objects, &log));
    EXPECT_EQ(GlobalDeclaration("gain"), "");

    // Declared anew after a disconnection, the objects are published again.
    engine.Disconnect();
    AddParam("level", 2);
    Connect();
    EXPECT_EQ(GlobalDeclaration("level"), "Orn::Param level");
}

TEST_P(ASAppScriptEngine, GetObjectByIdFollowsMembersAndElements)
{
    AddParam("gain", 1);
    EXPECT_TRUE(engine.GetObjectHandle("gain").GetRef() == nullptr) << "no module yet";

    AddParam("osc", 2);
    AddParam("osc.default", 3);
    AddCollection("voices");
    AddParam("voices[0].gain", 4);
    AddParam("voices[1].gain", 5);
    Connect();

    struct Case
    {
        const char* id;
        bool found;
    };
    // Lookup goes by script names, so `osc.defaultValue` is found and `osc.default` is not. An
    // index past the last element, an index that is no number, a member that is no published
    // object and an empty identifier all give an empty handle.
    for (const Case& c : {Case{"gain", true}, Case{"osc", true}, Case{"osc.defaultValue", true},
                          Case{"osc.default", false}, Case{"voices", true}, Case{"voices[1].gain", true},
                          Case{"voices[2].gain", false}, Case{"voices[x].gain", false}, Case{"unknown", false},
                          Case{"gain.value", false}, Case{"", false}})
        EXPECT_EQ(engine.GetObjectHandle(c.id).GetRef() != nullptr, c.found) << c.id;

    // getObjectById needs a cast before the parameter can be used, and yields null for an unknown
    // identifier without raising an exception.
    ASSERT_TRUE(Run("Orn::Param@ p = cast<Orn::Param>(getObjectById(\"voices[1].gain\")); result = p;"
                    "text = (getObjectById(\"nothing\") is null) ? \"null\" : \"found\";"));
    EXPECT_EQ(result, 5);
    EXPECT_EQ(text, "null");
    ASSERT_TRUE(Run("Orn::Param@ p = cast<Orn::Param>(getObjectById(\"osc.defaultValue\")); result = p;"));
    EXPECT_EQ(result, 3);
}

TEST_P(ASAppScriptEngine, ACollectionFollowsItsCount)
{
    // The reference stays valid because a deque does not move its elements when it grows at the
    // end. Each change below runs in the same order: announce the count, change the dictionary,
    // then report the items updated.
    Testing::CTestCollection& voices = AddCollection("voices");
    AddParam("voices[0].gain", 1);
    AddParam("voices[1].gain", 2);
    AddParam("voices[2].gain", 3);
    Connect();
    ASSERT_TRUE(Run("result = voices[2].gain;"));
    EXPECT_EQ(result, 3);

    // Shrinking: the elements above the new count go dead at once.
    voices.AnnounceCount(1);
    objects.Remove("voices[1].gain");
    objects.Remove("voices[2].gain");
    voices.ItemsUpdated();
    EXPECT_FALSE(Run("result = voices[2].gain;"));
    EXPECT_TRUE(HasException("Index out of bounds"));
    ASSERT_TRUE(Run("result = voices[0].gain;"));
    EXPECT_EQ(result, 1);

    // Growing: new elements are filled once the items are rebuilt.
    voices.AnnounceCount(3);
    AddParam("voices[1].gain", 20);
    AddParam("voices[2].gain", 30);
    voices.ItemsUpdated();
    ASSERT_TRUE(Run("result = voices[0].gain + voices[1].gain + voices[2].gain;"));
    // 1 + 20 + 30 = 51. Elements still tied to the removed parameters would have given 1 + 2 + 3 =
    // 6.
    EXPECT_EQ(result, 51);
}

TEST_P(ASAppScriptEngine, AnElementLaidOutUnlikeTheFirstStaysUnfilled)
{
    AddCollection("voices");
    AddParam("voices[0].gain", 1);
    AddParam("voices[1].pan", 2);
    // Connect succeeds in spite of the odd element. The error appears only when a script indexes
    // it, with a message other than the one for an index out of bounds.
    Connect();
    EXPECT_FALSE(Run("result = voices[1].gain;"));
    EXPECT_TRUE(HasException("Uninitialized element at Index"));
}

TEST_P(ASAppScriptEngine, InlineScriptsAreCompiledByTheNextBuild)
{
    DataModel::Objects::CCaptureParam& knob = AddParam("knob1", 0);
    // Build is held back so that the command can be created and executed before anything is
    // compiled.
    Connect(false);
    ASSERT_TRUE(engine.AddScriptSection("main", "void twice() { knob1 = knob1 * 2; }", &log, 0));
    // The caller owns the returned command. Its identifier replaces `this`, so the code compiled
    // is "knob1 = 3;".
    std::unique_ptr<Core::ICommand> set(engine.CreateScriptCommand("this = 3;", "knob1", "skin.xml#1", 4));
    set->Execute();
    EXPECT_EQ(knob.GetValue(), 0) << "nothing before Build";
    ASSERT_TRUE(engine.Build(&log));
    // The command made before Build now works; it need not be created again.
    set->Execute();
    EXPECT_EQ(knob.GetValue(), 3);

    // The module is built once; later inline scripts see it.
    std::unique_ptr<Core::ICommand> twice(engine.CreateScriptCommand("twice();", "", "skin.xml#2", 0));
    ASSERT_TRUE(engine.Build(&log));
    twice->Execute();
    // The knob held 3 from the previous command, and `twice` doubles it to 6.
    EXPECT_EQ(knob.GetValue(), 6);

    // A section added after the first Build is not built into the module.
    ASSERT_TRUE(engine.AddScriptSection("late", "void late() {}", &log, 0));
    std::unique_ptr<Core::ICommand> late(engine.CreateScriptCommand("late();", "", "skin.xml#3", 0));
    EXPECT_FALSE(engine.Build(&log));

    std::unique_ptr<Core::ICommand> broken(engine.CreateScriptCommand("this(", "knob1", "skin.xml#4", 0));
    EXPECT_FALSE(engine.Build(&log));
    // A command whose code did not compile can still be executed; it leaves the knob at 6.
    broken->Execute();
    EXPECT_EQ(knob.GetValue(), 6);
}

TEST(ASAppScriptEngineThis, ThisIsReplacedOnlyAsAWord)
{
    struct Case
    {
        const char* code;
        const char* id;
        const char* bound;
    };
    // The replacement is purely textual: it also happens inside a string literal. Letters, digits
    // and underscores next to `this` prevent it, but the UTF-8 bytes of an accented letter do not.
    // An empty identifier leaves the code as it is.
    for (const Case& c : {Case{"this.value = 1", "knob1", "knob1.value = 1"},
                          Case{"thisValue + my_this + this2", "knob1", "thisValue + my_this + this2"},
                          Case{"this", "knob1", "knob1"}, Case{"x = this", "k", "x = k"},
                          Case{"f(this,this)", "k", "f(k,k)"}, Case{"\"this\"", "k", "\"k\""},
                          Case{"\xc3\xa9this", "k", "\xc3\xa9k"}, Case{"this.value", "", "this.value"}})
        EXPECT_EQ(CASAppScriptEngine::BindThis(c.code, c.id), c.bound) << c.code;
}

TEST(ASAppScriptEngineFactory, MakesSetUpEngines)
{
    CASAppScriptEngineFactory factory;
    const AppEngine::SScriptOptions options{false, false};
    // The cast gives both entries one type, which the braced list needs for deduction. Null
    // options must work as well.
    for (const AppEngine::SScriptOptions* given : {&options, static_cast<const AppEngine::SScriptOptions*>(nullptr)})
    {
        std::unique_ptr<AppEngine::IAppScriptEngine> engine(factory.CreateScriptEngine(given));
        ASSERT_NE(engine, nullptr);
        auto* concrete = dynamic_cast<CASAppScriptEngine*>(engine.get());
        ASSERT_NE(concrete, nullptr);
        // These types are found without a call to Initialize here, so the factory hands out
        // engines already set up.
        EXPECT_NE(concrete->GetScriptEngine()->GetTypeInfoByDecl("Orn::Param"), nullptr);
        EXPECT_NE(concrete->GetScriptEngine()->GetTypeInfoByDecl("Orn::Group"), nullptr);
    }
}

// Bool() runs each TEST_P with false and true, which SetUp passes on as the choice of the generic
// calling convention.
INSTANTIATE_TEST_SUITE_P(CallingConventions, ASAppScriptEngine, ::testing::Bool(), PrintCallingConvention);

} // namespace
} // namespace Orrin::AppEngineAngelScript
