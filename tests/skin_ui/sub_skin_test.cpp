// OUIML_WIDGET and OUIML_WINDOW: sub-skins loaded into an open skin, replaced
// through their objects, held back, falling back, reading the host's objects,
// and their saved state.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/mem_data_object.h"
#include "core/system/message_box.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/model_work.h"
#include "datamodel/wrappers/app_objects_dictionary.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "graphics/shared_font.h"
#include "gui/text_light_widget.h"
#include "platform/cocoa/driver.h"
#include "skin/model_state.h"
#include "skin/skin_load_budget.h"
#include "skin_ui/gui_sub_skin_light_widget.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "skin_ui/sub_skin_persistent_data.h"
#include "tests/skin_ui/open_skin_test_support.h"

namespace Orrin::AppEngine {
namespace {

using W = CGUISubSkinLightWidget;

// Loads small skins into an open host window and checks how the sub-skin elements in them load,
// replace, hold back, refuse and save their content. A test writes skin files to a temporary
// folder, loads a host, then changes the source through the published objects or SetSource; with
// the host open such a change becomes a queued request, and RunUntilIdle has to run before its
// result can be seen. Results are read from the sub-skin's model, the "loaded" object, the
// recorded message boxes and log files. The last tests put the element's persistent value through
// its own serialization and through the host model's state.
constexpr const char* kSub = "<SKIN width='30' height='20'>"
                             "<PARAM id='x' min='0' max='1' default='0.25' persistent='true'/></SKIN>";
// Differs from kSub in the id of its one parameter, so a test can tell which of the two is loaded:
// "x" found means kSub, "y" found means kOther.
constexpr const char* kOther = "<SKIN width='30' height='20'>"
                               "<PARAM id='y' min='0' max='1' default='0' persistent='true'/></SKIN>";
// PARAM is still open when SKIN ends, so the XML itself is at fault. It names "x" like kSub, yet a
// failed load must leave no "x" to be found.
constexpr const char* kBroken = "<SKIN width='30'><PARAM id='x'></SKIN>";

// The objects the host refers to, so that the element publishes them.
constexpr const char* kRefs = "<TEXT string_id='s.src'/><TEXT string_id='s.innerOUIML'/>"
                              "<PARAM id='le'/><PARAM_LINK from='s.load_enabled' to='le'/>"
                              "<PARAM id='ld'/><PARAM_LINK from='s.loaded' to='ld'/>";

class SubSkinTest : public Testing::OpenSkinTest
{
protected:
    void SetUp() override
    {
        OpenSkinTest::SetUp();
        // The open window matters to the tests below: a source written while the host is open is
        // queued, whereas the one in the element's attribute is loaded as part of the host's own
        // load.
        OpenWindow(300, 300);
    }
    // Asks the handler again on each call. A new Load or UnloadSkin replaces or destroys the
    // sub-skin, so a pointer kept from before must not be used after it; once the skin is cleared
    // the result is null.
    W* Sub() { return widget->GetFactory().GetElementsHandler().GetLastSubSkin(); }
    DataModel::ICaptureString* String(const char* id) { return Object<DataModel::ICaptureString>(id); }
    static Runtime::IDynamicObject* Find(ISkinModel& model, const char* id) { return model.GetAllObjects()->Find(id); }
    ISkinModel& SubModel() { return Sub()->GetSkinData().GetSkinModel(); }
    // Keeps null apart from empty text in comparisons: a source that was never set reads as "",
    // while one replaced by markup is null and would show as "(null)".
    static std::string Str(const char* text) { return text != nullptr ? text : "(null)"; }
    // Reading also empties the record, so a bare call serves to discard the boxes of an earlier
    // step, and a second call returns just what came after the first.
    std::vector<std::string> BoxTitles()
    {
        std::vector<std::string> titles;
        for (const auto& box : GUI::TakeRecordedMessageBoxes())
            titles.push_back(box.title);
        return titles;
    }
};

TEST_F(SubSkinTest, EmptyElementPublishesAndLoadsAWrittenFileOnceTheQueueRuns)
{
    const std::string sub = Write("sub.xml", kSub);
    // The references in kRefs are part of the setup: without them the host would have nothing that
    // asks for "s.src" or "s.loaded", and the lookups below rely on these objects being published.
    ASSERT_TRUE(Load(std::string("<OUIML_WIDGET id='s' width='50' height='40'/>") + kRefs));
    ASSERT_NE(Sub(), nullptr);
    EXPECT_EQ(Sub()->GetContainer(), nullptr) << "nothing loaded, nothing placed";
    EXPECT_EQ(Str(String("s.src")->GetValue()), "");
    EXPECT_EQ(ConstParam("s.loaded")->GetValue(), 0.0);
    EXPECT_EQ(Str(ConstParam("s.loaded")->GetInfo().GetName()), "Loaded");

    Testing::CCounter loadedEvents;
    ConstParam("s.loaded")->GetValueChangedEvent().AddListener(&loadedEvents);
    String("s.src")->SetValue(sub.c_str());
    EXPECT_EQ(Sub()->GetPendingRequestCount(), 1u) << "the host is open: the load waits for the queue";
    EXPECT_EQ(ConstParam("s.loaded")->GetValue(), 0.0);
    // Until the queue runs, the request count is 1 and "loaded" stays 0; afterwards the count is 0
    // and "loaded" is 1.
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(Sub()->GetPendingRequestCount(), 0u);
    EXPECT_EQ(ConstParam("s.loaded")->GetValue(), 1.0);
    EXPECT_GE(loadedEvents.count, 1);
    EXPECT_NE(Find(SubModel(), "x"), nullptr);
    EXPECT_NE(Sub()->GetContainer(), nullptr) << "the sub-skin's root stands in the WIDGET container";
    EXPECT_EQ(Str(String("s.src")->GetValue()), sub);
    EXPECT_TRUE(BoxTitles().empty());

    // The host closes with its view, and the sub-skin with it; it opens again
    // with the host.
    const int before = loadedEvents.count;
    // Destroying the view closes the skin but keeps it in the widget, so "s.loaded" can still be
    // read and has gone from 1 back to 0, with an event for the change.
    widget->Destroy();
    EXPECT_FALSE(widget->GetSkinData().IsOpen());
    EXPECT_EQ(ConstParam("s.loaded")->GetValue(), 0.0);
    EXPECT_GT(loadedEvents.count, before);
    ASSERT_TRUE(widget->CreateInNativeView(StandIn::Cocoa::Testing::ContentView(window)));
    // No RunUntilIdle is needed here: the sub-skin opens as part of the host's opening, not
    // through a queued request.
    EXPECT_EQ(ConstParam("s.loaded")->GetValue(), 1.0);
    // The counter is a local and goes before the widget does, so it has to leave the event first.
    ConstParam("s.loaded")->GetValueChangedEvent().RemoveListener(&loadedEvents);
}

TEST_F(SubSkinTest, SameSourceDoesNothingAndSwitchingToMarkupFiresBothEvents)
{
    folder.MakeDirectory("a");
    Write("a/b.xml", kSub);
    const std::string dir = folder.Path();
    const std::string normal = dir + "/a/b.xml";
    ASSERT_TRUE(Load("<OUIML_WIDGET id='s' src='" + normal + "'/>" + kRefs));
    ASSERT_TRUE(Sub()->IsLoaded());
    // The address serves as proof of identity: a reload would build the parameter anew, so finding
    // the same object later means that the sub-skin was left alone.
    Runtime::IDynamicObject* x = Find(SubModel(), "x");
    ASSERT_NE(x, nullptr);

    Testing::CCounter src, markup;
    String("s.src")->GetValueChangedEvent().AddListener(&src);
    String("s.innerOUIML")->GetValueChangedEvent().AddListener(&markup);
    // Another spelling of the same file: "a/./b.xml" against "a/b.xml". The two must compare
    // equal, with no request, no event and no reload.
    String("s.src")->SetValue((dir + "/a/./b.xml").c_str());
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(Sub()->GetPendingRequestCount(), 0u);
    EXPECT_EQ(Find(SubModel(), "x"), x) << "not reloaded";
    EXPECT_EQ(src.count + markup.count, 0);

    // A sub-skin has one source at a time, so writing markup clears the file name to null. Both
    // objects change, and both events fire at once, before the queue has loaded anything.
    String("s.innerOUIML")->SetValue(kOther);
    EXPECT_EQ(src.count, 1);
    EXPECT_EQ(markup.count, 1);
    EXPECT_EQ(String("s.src")->GetValue(), nullptr);
    EXPECT_EQ(Str(String("s.innerOUIML")->GetValue()), kOther);
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_NE(Find(SubModel(), "y"), nullptr);
    Runtime::IDynamicObject* y = Find(SubModel(), "y");

    // The same markup is compared with the current one as a file name is: the event count stays at
    // 1 and "y" is still the same object.
    String("s.innerOUIML")->SetValue(kOther);
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(markup.count, 1) << "the same markup again";
    EXPECT_EQ(Find(SubModel(), "y"), y);
    String("s.src")->GetValueChangedEvent().RemoveListener(&src);
    String("s.innerOUIML")->GetValueChangedEvent().RemoveListener(&markup);
}

TEST_F(SubSkinTest, ReplacingTheSourceCarriesPersistentValuesOver)
{
    const std::string first = Write("first.xml", kSub);
    const std::string second = Write("second.xml", std::string("<SKIN><PARAM id='x' min='0' max='1' default='0' "
                                                               "persistent='true'/><PARAM id='z' persistent='true'/></SKIN>"));
    ASSERT_TRUE(Load("<OUIML_WIDGET id='s' src='" + first + "'/>" + kRefs));
    // The value must differ from both defaults, 0.25 in the first skin and 0 in the second, so
    // that 0.625 at the end can come from nowhere but the carried-over state.
    FindTypedObject<DataModel::ICaptureParam>(*SubModel().GetAllObjects(), "x", false)->SetValue(0.625);
    String("s.src")->SetValue(second.c_str());
    StandIn::Cocoa::RunUntilIdle();
    // Only the second skin has "z", so this shows that the switch really took place and that "x"
    // below belongs to the new skin.
    ASSERT_NE(Find(SubModel(), "z"), nullptr);
    EXPECT_EQ(FindTypedObject<DataModel::ICaptureParam>(*SubModel().GetAllObjects(), "x", false)->GetValue(), 0.625);
}

TEST_F(SubSkinTest, HeldLoadsAndTheLoadEnabledObject)
{
    const std::string first = Write("first.xml", kSub);
    const std::string second = Write("second.xml", kOther);
    // With loading disabled the source in the attribute is kept as a held request, and the host
    // still loads successfully without the sub-skin.
    ASSERT_TRUE(Load("<OUIML_WIDGET id='s' load_enabled='false' src='" + first + "'/>" + kRefs));
    EXPECT_FALSE(Sub()->IsLoaded());
    EXPECT_TRUE(Sub()->HasHeldRequest());
    EXPECT_EQ(Param("s.load_enabled")->GetValue(), 0.0);
    EXPECT_EQ(Param("s.load_enabled")->GetInfo().GetDefault(), 0.0);
    EXPECT_EQ(Str(Param("s.load_enabled")->GetInfo().GetName()), "Load Enabled");

    // Requests made while disabled replace the held one.
    String("s.src")->SetValue(second.c_str());
    String("s.src")->SetValue(first.c_str());
    // Held requests do not pile up: after second, first, second, just the last one counts, and
    // nothing enters the queue even when it runs.
    String("s.src")->SetValue(second.c_str());
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(Find(SubModel(), "y"), nullptr);
    EXPECT_EQ(Sub()->GetPendingRequestCount(), 0u);

    // Enabling turns the held request into a queued one: it is no longer held at once, but the
    // skin is there only after the queue has run.
    Param("s.load_enabled")->SetValue(1.0);
    EXPECT_FALSE(Sub()->HasHeldRequest());
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_NE(Find(SubModel(), "y"), nullptr);
    EXPECT_EQ(ConstParam("s.loaded")->GetValue(), 1.0);
    Runtime::IDynamicObject* y = Find(SubModel(), "y");
    // Writing 1 over 1 must not load again, which the unchanged address of "y" shows.
    Param("s.load_enabled")->SetValue(1.0);
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(Find(SubModel(), "y"), y) << "loaded once";
}

// Two different numbers for one object: its value follows the element's flag, which is true when
// the attribute is absent, while the default in its info stays 0.
TEST_F(SubSkinTest, TheObjectInfoDefaultsToZeroThoughTheFlagStartsTrue)
{
    ASSERT_TRUE(Load(std::string("<OUIML_WIDGET id='s'/>") + kRefs));
    EXPECT_EQ(Param("s.load_enabled")->GetValue(), 1.0);
    EXPECT_EQ(Param("s.load_enabled")->GetInfo().GetDefault(), 0.0);
}

// One row of the fallback table. With "written" empty the row tests the element's initial load,
// and with text in it a later change of source in a host that has already loaded.
struct SFallbackCase
{
    const char* name;
    // The element's own attributes; "$good" is a working file.
    std::string element;
    // Written through the object after the load, when not empty.
    std::string written;
    // Chooses the object that receives the text: "s.innerOUIML" for markup, "s.src" for a file
    // name.
    bool writtenIsMarkup;
    // For a row with nothing written this is the result of the host's own Load, since a sub-skin
    // that fails at first fails its host.
    bool expectLoaded;
    // The sub-skin then shows the working file's objects.
    bool expectGood;
    // Counts boxes titled "OUIML Loading Error". The number is exact after a written change and a
    // lower bound for an initial load.
    int expectBoxes;
};

TEST_F(SubSkinTest, FallbackTable)
{
    const std::string good = Write("good.xml", kSub);
    const std::string broken = Write("broken.xml", kBroken);
    const std::string missing = folder.Path() + "/missing.xml";
    // The rule the rows spell out: a file that fails goes back to the element's src, silently if
    // it is missing and with its error if it is broken. Markup that fails goes back only with
    // fallback_to_default. Without a src there is nothing to go back to, and a src that is missing
    // itself is reported.
    const SFallbackCase cases[] = {
        {"broken file falls back, its error shown", "src='" + good + "'", broken, false, true, true, 1},
        {"missing file falls back silently", "src='" + good + "'", missing, false, true, true, 0},
        {"broken markup does not fall back", "src='" + good + "'", kBroken, true, false, false, 1},
        {"broken markup falls back when asked", "fallback_to_default='true' src='" + good + "'", kBroken, true, true,
         true, 1},
        {"no src: no fallback", "innerOUIML='&lt;SKIN/&gt;'", broken, false, false, false, 1},
        {"missing file and missing fallback: the fallback's failure is shown", "src='" + missing + "'", "", false,
         false, false, 1},
    };
    for (const SFallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        GUI::TakeRecordedMessageBoxes();
        const bool loaded = Load("<OUIML_WIDGET id='s' " + c.element + "/>" + kRefs);
        if (!c.written.empty()) {
            ASSERT_TRUE(loaded);
            // Discards what the initial load showed, so that the count below belongs to the
            // written source alone.
            BoxTitles();
            (c.writtenIsMarkup ? String("s.innerOUIML") : String("s.src"))->SetValue(c.written.c_str());
            StandIn::Cocoa::RunUntilIdle();
            EXPECT_EQ(Sub()->IsLoaded(), c.expectLoaded);
            EXPECT_EQ(ConstParam("s.loaded")->GetValue(), c.expectLoaded ? 1.0 : 0.0);
        } else {
            EXPECT_EQ(loaded, c.expectLoaded) << "a failing initial load fails the host";
        }
        if (loaded) {
            // "x" stands for the working file. In the row where broken markup has no fallback it
            // must be absent, although the broken text names an "x" too.
            EXPECT_EQ(Find(SubModel(), "x") != nullptr, c.expectGood);
        }
        const std::vector<std::string> titles = BoxTitles();
        int errorBoxes = 0;
        for (const std::string& title : titles)
            errorBoxes += title == "OUIML Loading Error" ? 1 : 0;
        if (c.written.empty()) {
            // The host's own load reports its failure too.
            EXPECT_GE(errorBoxes, c.expectBoxes);
        } else {
            EXPECT_EQ(errorBoxes, c.expectBoxes);
        }
    }
}

TEST_F(SubSkinTest, MessagesGoToTheLogFileAndNotToTheUserWhenAsked)
{
    const std::string good = Write("good.xml", kSub);
    const std::string broken = Write("broken.xml", kBroken);
    const std::string log = folder.Path() + "/sub.log";
    // The initial source is a working one so that the host loads; the failure then comes from the
    // written source, whose message must go to the file in place of a box.
    ASSERT_TRUE(Load("<OUIML_WIDGET id='s' show_messages='false' log_file_path='" + log + "' src='" + good + "'/>" +
                     kRefs));
    BoxTitles();
    String("s.src")->SetValue(broken.c_str());
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_TRUE(BoxTitles().empty());
    // Opened only after the queue has run, since the failing load is what writes the text looked
    // for here.
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("error"), std::string::npos) << text.str();
}

TEST_F(SubSkinTest, ContextStartsUprightWithTheElementsFontAndColour)
{
    // What the sub-skin's own text shows, not what the element captured.
    const std::string sub = Write("sub.xml", "<SKIN><TEXT value='hi'/></SKIN>");
    ASSERT_TRUE(Load("<ROW font_escapement='90'><OUIML_WIDGET id='s' text_color='#102030' font_size='23' src='" + sub +
                     "'/></ROW>" + kRefs));
    ASSERT_TRUE(Sub()->IsLoaded());
    auto* text = Testing::FindLightWidget<GUI::LightWidgets::CTextLightWidget>(Sub());
    ASSERT_NE(text, nullptr);
    // The ROW turns its text by 90 degrees, and the sub-skin must not inherit that: its text
    // starts at angle 0, although the colour and size below do come across.
    EXPECT_EQ(text->drawer.GetTextOptions().angle, 0.0);
    // The attribute is written red first and the stored colour has red in its lowest byte, so
    // #102030 reads back as 0x302010. The mask drops the top byte, which is not part of this
    // check.
    EXPECT_EQ(text->drawer.GetTextColor() & 0xffffffu, 0x302010u);
    ASSERT_NE(text->drawer.GetFont(), nullptr);
    EXPECT_EQ(text->drawer.GetFont()->GetDescription().GetSize(), 23);
}

TEST_F(SubSkinTest, HostObjectsComeAcrossUnderTheHostModelsName)
{
    const std::string plain = Write("plain.xml", "<SKIN><PARAM id='x' min='0' max='1' default='0'/>"
                                                 "<PARAM_LINK from='gain' to='x'/>"
                                                 "<PARAM id='a'/><PARAM_LINK from='alive' to='a'/>"
                                                 "<PARAM id='w'/><PARAM_LINK from='window.loaded' to='w'/></SKIN>");
    const std::string named = Write("named.xml", "<SKIN><PARAM id='x' min='0' max='1' default='0'/>"
                                                 "<PARAM_LINK from='main.gain' to='x'/></SKIN>");
    const std::string hostRefs = "<PARAM id='gain' min='0' max='1' default='0.75'/>"
                                 "<PARAM id='ha'/><PARAM_LINK from='alive' to='ha'/>"
                                 "<PARAM id='hw'/><PARAM_LINK from='window.loaded' to='hw'/>";

    ASSERT_TRUE(Load(hostRefs + "<OUIML_WIDGET id='s' src='" + plain + "'/>"));
    ASSERT_TRUE(Sub()->IsLoaded());
    Runtime::IDynamicObject* gain = Find(Model(), "gain");
    // The sub-skin gets the host's own object, not a copy, so both models find the same address
    // for "gain".
    EXPECT_EQ(Find(SubModel(), "gain"), gain);
    // "alive" and "window.loaded" exist in every one of these models on its own account, so the
    // host's objects must not take their place in the sub-skin.
    EXPECT_NE(Find(SubModel(), "alive"), Find(Model(), "alive"));
    EXPECT_NE(Find(SubModel(), "window.loaded"), Find(Model(), "window.loaded"));
    // Rules out that the comparison above holds merely because the host has no such object.
    EXPECT_NE(Find(Model(), "window.loaded"), nullptr);

    // The host now has an id, and its objects are known to the sub-skin with that name in front:
    // "main.gain" there is "gain" here, and the short name finds nothing.
    ASSERT_TRUE(Load(hostRefs + "<OUIML_WIDGET id='s' src='" + named + "'/>", 1.0, "id='main' width='200' height='200'"));
    ASSERT_TRUE(Sub()->IsLoaded());
    EXPECT_STREQ(Model().GetName(), "main");
    EXPECT_EQ(Find(SubModel(), "main.gain"), Find(Model(), "gain"));
    EXPECT_EQ(Find(SubModel(), "gain"), nullptr);
    // The need for the object travels back to the host without the prefix: the host's model is
    // asked for "gain", the name it knows, not for "main.gain".
    EXPECT_TRUE(Model().GetRequiredObjects()->Matches("gain"));
    EXPECT_FALSE(Model().GetRequiredObjects()->Matches("main.gain"));
}

TEST_F(SubSkinTest, ImportVariablesFalseHidesTheHostsVariables)
{
    // The sub-skin loads either way; only the value of its default differs.
    const std::string sub =
        Write("sub.xml", "<SKIN><VARIABLE id='v' value='3'/>"
                         "<PARAM id='x' min='0' max='10' default='$v$' persistent='true'/></SKIN>");
    // Defines no variable "v" itself, so a default of 7 can only have come from the host.
    const std::string hostSub =
        Write("host_sub.xml", "<SKIN><PARAM id='x' min='0' max='10' default='$v$' persistent='true'/></SKIN>");
    // With no option the host's variables are imported, as with 'true'. With 'false' the skin must
    // bring its own "v", and 3 shows that the host's 7 did not reach it.
    const struct
    {
        const char* option;
        const std::string* file;
        double value;
    } cases[] = {
        {"", &hostSub, 7.0},
        {"import_variables='false'", &sub, 3.0},
        {"import_variables='true'", &hostSub, 7.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        ASSERT_TRUE(Load("<VARIABLE id='v' value='7'/><OUIML_WIDGET id='s' " + std::string(c.option) + " src='" +
                         *c.file + "'/>" + kRefs));
        ASSERT_TRUE(Sub()->IsLoaded());
        auto* x = FindTypedObject<DataModel::ICaptureParam>(*SubModel().GetAllObjects(), "x", false);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->GetValue(), c.value);
        EXPECT_TRUE(BoxTitles().empty());
    }
}

TEST_F(SubSkinTest, AQueuedLoadDoesNothingAfterDisconnectOrDestruction)
{
    // The queued source is broken: a load that ran would show its report.
    const std::string first = Write("first.xml", kSub);
    const std::string broken = Write("broken.xml", kBroken);
    ASSERT_TRUE(Load("<OUIML_WIDGET id='s' src='" + first + "'/>" + kRefs));
    String("s.src")->SetValue(broken.c_str());
    ASSERT_EQ(Sub()->GetPendingRequestCount(), 1u);
    // Disconnecting must both unload the sub-skin and make the waiting request harmless. Had it
    // run, the broken file would have shown a box.
    Sub()->Disconnect();
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_FALSE(Sub()->IsLoaded());
    EXPECT_TRUE(BoxTitles().empty());

    ASSERT_TRUE(Load("<OUIML_WIDGET id='s' src='" + first + "'/>" + kRefs));
    String("s.src")->SetValue(broken.c_str());
    // Makes sure that a request really is in the queue; without one the rest of the test would
    // prove nothing.
    ASSERT_EQ(Sub()->GetPendingRequestCount(), 1u);
    // The host goes with the sub-skin; the request is still in the queue.
    widget->UnloadSkin();
    EXPECT_EQ(Sub(), nullptr) << "the sub-skin went with its host";
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_TRUE(BoxTitles().empty());
}

// Each request loads the source current when it runs: a source written
// 100,000 times, by a script's loop or by the host between two turns of the
// loop, loads once, the last written.
TEST_F(SubSkinTest, ASourceWrittenManyTimesBeforeTheQueueRunsLoadsOnce)
{
    // The two files differ in their parameter, so the last check can tell which of them was
    // loaded: "y" belongs to the second.
    const std::string a = Write("a.xml", kSub);
    const std::string b = Write("b.xml", kOther);
    for (const bool byScript : {true, false})
    {
        SCOPED_TRACE(byScript ? "by a script" : "by the host");
        // The script's loop does what the host's loop below does: even steps write b and odd ones
        // a, so step 99,999 leaves a, and the extra write after the loop makes b the last source.
        ASSERT_TRUE(Load("<OUIML_WIDGET id='s' src='" + a + "'/>" + kRefs + "<STRING id='a' default='" + a +
                         "'/><STRING id='b' default='" + b + "'/><PARAM id='go' max='1'/>"
                         "<ACTION_TRIGGER event_id='go.value_changed' requires='s.src;a;b' script='for (int i = 0; "
                         "i &lt; 100000; i++) { if (i % 2 == 0) s.src = b; else s.src = a; } s.src = b;'/>"));
        // Lets whatever the load has queued finish before the listener is added, so that the two
        // events counted below belong to the writes alone.
        StandIn::Cocoa::RunUntilIdle();
        ASSERT_NE(Find(SubModel(), "x"), nullptr);
        Testing::CCounter loadedEvents;
        ConstParam("s.loaded")->GetValueChangedEvent().AddListener(&loadedEvents);
        if (byScript)
        {
            Param("go")->SetValue(1.0);
        }
        else
        {
            for (int i = 0; i < 100000; ++i)
                String("s.src")->SetValue(i % 2 == 0 ? b.c_str() : a.c_str());
            String("s.src")->SetValue(b.c_str());
        }
        EXPECT_LE(Sub()->GetPendingRequestCount(), 1u);
        StandIn::Cocoa::RunUntilIdle();
        ConstParam("s.loaded")->GetValueChangedEvent().RemoveListener(&loadedEvents);
        // One unload and one load.
        EXPECT_EQ(loadedEvents.count, 2);
        EXPECT_NE(Find(SubModel(), "y"), nullptr);
        EXPECT_TRUE(BoxTitles().empty());
    }
}

// A source restored with its state (the host's persistent data), then written
// away and back before the load runs, queued or held back: the restored
// values stand.
TEST_F(SubSkinTest, ARestoredStateStandsThroughLaterWritesBeforeTheLoad)
{
    const std::string a = Write("a.xml", kOther);
    const std::string c = Write("c.xml", kSub);
    // kHeldBackOnceQueued: loading is held back after the load was queued;
    // the queued load ran all the same. kHeldBackAsTheViewGoes: the host's
    // view goes (which runs the queue) and its listener holds loading back;
    // the load, put off to the end of that teardown, ran all the same.
    enum EWhen { kQueued, kHeldBack, kHeldBackOnceQueued, kHeldBackAsTheViewGoes };
    for (const EWhen when : {kQueued, kHeldBack, kHeldBackOnceQueued, kHeldBackAsTheViewGoes})
    {
        SCOPED_TRACE(when);
        ASSERT_TRUE(Load("<OUIML_WIDGET id='s' src='" + c + "'/>" + kRefs));
        ASSERT_NE(Find(SubModel(), "x"), nullptr);
        // A value that is neither the default 0.25 nor anything the other skin holds, so that 0.9
        // at the end proves that the restored state was applied.
        FindTypedObject<DataModel::ICaptureParam>(*SubModel().GetAllObjects(), "x", false)->SetValue(0.9);
        CModelState restored;
        Sub()->GetSkinData().GetModel().GetState(restored, nullptr, false);
        // Builds a fresh sub-skin that shows the other file, so the state saved above has to come
        // in with the request and cannot be left over from the earlier one.
        ASSERT_TRUE(Load("<OUIML_WIDGET id='s' src='" + a + "'/>" + kRefs));
        if (when == kHeldBack)
            Sub()->SetLoadEnabled(false);
        Sub()->SetSource(c.c_str(), W::kSourceFile, &restored);
        String("s.src")->SetValue(a.c_str());
        // Back to the restored source, but through the object, which carries no state. The state
        // given with SetSource two writes earlier must still be used when this source loads.
        String("s.src")->SetValue(c.c_str());
        if (when == kHeldBackOnceQueued || when == kHeldBackAsTheViewGoes)
        {
            Testing::CRunOnce holdBack;
            // Looks the sub-skin up when it runs. CRunOnce empties itself as it fires, so loading
            // is held back once, from the view's destroyed event or from the direct call below.
            holdBack.run = [this] { Sub()->SetLoadEnabled(false); };
            if (when == kHeldBackAsTheViewGoes)
            {
                widget->GetDestroyedEventProvider().AddListener(&holdBack);
                widget->Destroy();
                widget->GetDestroyedEventProvider().RemoveListener(&holdBack);
            }
            else
            {
                holdBack.Notify();
            }
            StandIn::Cocoa::RunUntilIdle();
            // The queue has run by now, yet the request had to wait: the sub-skin still holds "y"
            // of the first file and no "x".
            EXPECT_EQ(Find(SubModel(), "x"), nullptr) << "loaded while held back";
            EXPECT_NE(Find(SubModel(), "y"), nullptr);
            if (when == kHeldBackAsTheViewGoes)
            {
                // The view went away in this case, so the host has to be opened again before
                // loading is enabled and the result checked.
                ASSERT_TRUE(widget->CreateInNativeView(StandIn::Cocoa::Testing::ContentView(window)));
            }
        }
        if (when != kQueued)
            Sub()->SetLoadEnabled(true);
        StandIn::Cocoa::RunUntilIdle();
        auto* x = FindTypedObject<DataModel::ICaptureParam>(*SubModel().GetAllObjects(), "x", false);
        ASSERT_NE(x, nullptr);
        EXPECT_DOUBLE_EQ(x->GetValue(), 0.9);
        EXPECT_TRUE(BoxTitles().empty());
    }
}

// An older state waits for its tree's teardown, a later one is queued, and
// loading is held back: the teardown's end held the older state back first,
// and it stood against the later one.
TEST_F(SubSkinTest, TheLastStateAskedForLoadsHoweverItsRequestsWerePutOff)
{
    const std::string a = Write("a.xml", kOther);
    const std::string c = Write("c.xml", kSub);
    for (const bool heldBack : {false, true})
    {
        SCOPED_TRACE(heldBack ? "held back" : "not held back");
        ASSERT_TRUE(Load("<OUIML_WIDGET id='s' src='" + c + "'/>" + kRefs));
        // Finds the parameter anew on every call, because each load replaces the objects of the
        // sub-skin's model and an earlier pointer would be stale.
        auto x = [this] { return FindTypedObject<DataModel::ICaptureParam>(*SubModel().GetAllObjects(), "x", false); };
        ASSERT_NE(x(), nullptr);
        CModelState older, later;
        // The two states differ in one number, 0.9 for the older and 0.6 for the later, so the
        // final value tells which of them was applied.
        x()->SetValue(0.9);
        Sub()->GetSkinData().GetModel().GetState(older, nullptr, false);
        x()->SetValue(0.6);
        Sub()->GetSkinData().GetModel().GetState(later, nullptr, false);
        ASSERT_TRUE(Load("<OUIML_WIDGET id='s' src='" + a + "'/>" + kRefs));
        {
            // While this object lives the model counts as being torn down, and a load that comes
            // up is put off. Its scope ends with the block, which is where the older request comes
            // up again.
            const DataModel::CModelTeardown teardown(Sub()->GetSkinData().GetSkinModel().GetThreadInvoker());
            Sub()->SetSource(c.c_str(), W::kSourceFile, &older);
            // The queued load runs and waits for the teardown.
            StandIn::Cocoa::RunUntilIdle();
            // A request put off by the teardown has left the queue, so the count is 0 here, and
            // the later one then makes it 1. Both are outstanding at the same time.
            EXPECT_EQ(Sub()->GetPendingRequestCount(), 0u);
            Sub()->SetSource(c.c_str(), W::kSourceFile, &later);
            EXPECT_EQ(Sub()->GetPendingRequestCount(), 1u);
            if (heldBack)
                Sub()->SetLoadEnabled(false);
        }
        StandIn::Cocoa::RunUntilIdle();
        // Releases the held request in the first kind of case; where loading was not held back it
        // is already enabled and nothing is left to load.
        Sub()->SetLoadEnabled(true);
        StandIn::Cocoa::RunUntilIdle();
        ASSERT_NE(x(), nullptr);
        EXPECT_DOUBLE_EQ(x()->GetValue(), 0.6);
        EXPECT_TRUE(BoxTitles().empty());
    }
}

// A state asked for while the page loads (a link the page sets off writes
// it), then another source or the page again without one: the state was
// dropped, where the same two requests queued keep it.
TEST_F(SubSkinTest, AStateAskedForDuringALoadStandsThroughALaterRequestWithoutOne)
{
    // Loading this page sets off the writes: its parameter "t" starts at 1 and is linked to the
    // host's "trig", which starts at 0, so the link changes "trig" in the middle of the load and
    // its listener runs.
    const std::string page = Write("page.xml", "<SKIN width='30' height='20'>"
                                               "<PARAM id='x' min='0' max='1' default='0.25' persistent='true'/>"
                                               "<PARAM id='t' min='0' max='1' default='1'/>"
                                               "<PARAM_LINK from='t' to='trig'/></SKIN>");
    const std::string b = Write("b.xml", kSub);
    const std::string c = Write("c.xml", kSub);
    enum EWhen { kQueued, kDuringTheLoad, kTheLoadingPageAgain };
    for (const EWhen when : {kQueued, kDuringTheLoad, kTheLoadingPageAgain})
    {
        SCOPED_TRACE(when);
        ASSERT_TRUE(Load("<PARAM id='trig' min='0' max='1' default='0'/><PARAM id='tv'/>"
                         "<PARAM_LINK from='trig' to='tv'/><OUIML_WIDGET id='s' src='" +
                         c + "'/>" + kRefs));
        ASSERT_NE(ConstParam("trig"), nullptr);
        auto x = [this] { return FindTypedObject<DataModel::ICaptureParam>(*SubModel().GetAllObjects(), "x", false); };
        ASSERT_NE(x(), nullptr);
        CModelState state;
        x()->SetValue(0.6);
        Sub()->GetSkinData().GetModel().GetState(state, nullptr, false);
        // Puts the value back to the default, because persistent values are carried over from skin
        // to skin: left at 0.6, it could reach the end without the saved state.
        x()->SetValue(0.25);
        // In the third case the later request names the page that is loading at that moment, in
        // the others a third file; each of the three files has an "x" that can take the state.
        const std::string& last = when == kTheLoadingPageAgain ? page : c;
        // First a source with a state, then another without one. The second decides what is shown,
        // and the state of the first must still be applied to it.
        auto writes = [&] {
            Sub()->SetSource(b.c_str(), W::kSourceFile, &state);
            Sub()->SetSource(last.c_str(), W::kSourceFile, nullptr);
        };
        Testing::CRunOnce duringTheLoad;
        if (when != kQueued)
            duringTheLoad.run = writes;
        ConstParam("trig")->GetValueChangedEvent().AddListener(&duringTheLoad);
        Sub()->SetSource(page.c_str(), W::kSourceFile, nullptr);
        // For comparison the same two requests are made with no load under way: the page is loaded
        // first, and then both wait in the queue.
        if (when == kQueued)
        {
            StandIn::Cocoa::RunUntilIdle();
            writes();
        }
        StandIn::Cocoa::RunUntilIdle();
        ConstParam("trig")->GetValueChangedEvent().RemoveListener(&duringTheLoad);
        // CRunOnce clears its function when it fires, so one that is still set means that the link
        // never reached "trig" and the writes did not happen.
        EXPECT_FALSE(duringTheLoad.run) << "the page's link wrote nothing";
        EXPECT_EQ(Str(String("s.src")->GetValue()), last);
        ASSERT_NE(x(), nullptr);
        EXPECT_DOUBLE_EQ(x()->GetValue(), 0.6);
        EXPECT_TRUE(BoxTitles().empty());
    }
}

TEST_F(SubSkinTest, DestroyingTheWidgetEmptiesItsQueuedRequests)
{
    const std::string first = Write("first.xml", kSub);
    const std::string broken = Write("broken.xml", kBroken);
    ASSERT_TRUE(Load("<OUIML_WIDGET id='s' src='" + first + "'/>" + kRefs));
    ISkinUI& host = widget->GetSkinData();
    // Made directly on the host's skin and owned by the test, not by the skin's elements, so it
    // can be destroyed while the host stays open.
    auto sub = std::make_unique<W>(&host, nullptr, CElementContext(), nullptr);
    // An enabled model makes the requests wait for the queue; the last
    // stands for both.
    sub->GetSkinData().GetSkinModel().Enable(true);
    sub->SetSource(first.c_str(), W::kSourceFile, nullptr);
    sub->SetSource(broken.c_str(), W::kSourceFile, nullptr);
    EXPECT_EQ(sub->GetPendingRequestCount(), 1u);
    // Destroyed with a request still in the queue. The last source is the broken one, so a request
    // that outlived its widget and loaded would be seen as a box.
    sub.reset();
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_TRUE(BoxTitles().empty()) << "no queued load ran";
    EXPECT_TRUE(widget->GetSkinData().IsOpen()) << "the host goes on";
}

TEST_F(SubSkinTest, OuimlWindowContentIsASubSkinNamedContent)
{
    const std::string sub = Write("sub.xml", kSub);
    // The window publishes its inner sub-skin under its own id with "content" between:
    // "w.content.src". The TEXT element refers to that name so that the object is published.
    ASSERT_TRUE(Load("<OUIML_WINDOW id='w' width='60' height='40' src='" + sub +
                     "'/><TEXT string_id='w.content.src'/>"));
    ASSERT_NE(Sub(), nullptr);
    ASSERT_NE(String("w.content.src"), nullptr);
    EXPECT_EQ(Str(String("w.content.src")->GetValue()), sub);
    EXPECT_TRUE(Sub()->IsLoaded());
    EXPECT_NE(Find(SubModel(), "x"), nullptr);
    EXPECT_NE(widget->GetFactory().GetElementsHandler().GetLastWindowController(), nullptr);
}

TEST_F(SubSkinTest, TheLastSubSkinAndWindowAreForgottenWhenTheirSkinIsCleared)
{
    const std::string sub = Write("sub.xml", kSub);
    // The handler belongs to the factory and serves both loads, which is why it must forget
    // pointers into a skin that has been cleared.
    CSkinUIElementsHandler& handler = widget->GetFactory().GetElementsHandler();
    ASSERT_TRUE(Load("<OUIML_WINDOW id='w' width='60' height='40' src='" + sub + "'/>"));
    ASSERT_NE(handler.GetLastSubSkin(), nullptr);
    ASSERT_NE(handler.GetLastWindowController(), nullptr);
    // A load that fails after both were made clears the skin they belong to.
    EXPECT_FALSE(Load("<OUIML_WINDOW id='w' width='60' height='40' src='" + sub + "'/><IMAGE_PARAM_KNOB param_id='no'/>"));
    EXPECT_EQ(handler.GetLastSubSkin(), nullptr);
    EXPECT_EQ(handler.GetLastWindowController(), nullptr);
    BoxTitles();
}

TEST_F(SubSkinTest, ASkinThatShowsItselfIsRefusedWithoutEndlessRecursion)
{
    // The skin shows itself, directly, through a chain of two, or from a
    // file it includes (once or twice).
    const std::string self = folder.Path() + "/skin.xml";
    const std::string a = folder.Path() + "/a.xml";
    const std::string b = Write("b.xml", "<SKIN><OUIML_WIDGET id='i' src='" + a + "'/></SKIN>");
    Write("a.xml", "<SKIN><OUIML_WIDGET id='i' src='" + b + "'/></SKIN>");
    Write("one.xml", "<OUIML_WIDGET id='i' src='skin.xml'/>");
    Write("two.xml", "<WIDGET><OUIML_WIDGET id='i' src='skin.xml'/><OUIML_WIDGET id='j' src='skin.xml'/></WIDGET>");
    // The chain of two files and the direct case may be refused at more than one place, so those
    // rows ask for one refusal or more; the included fragments must give exactly one for each
    // element that shows the skin.
    const struct
    {
        std::string body;
        size_t refusals; // 0: at least one
    } cases[] = {
        {"<OUIML_WIDGET id='s' src='" + self + "'/>", 0},
        {"<OUIML_WIDGET id='s' src='" + a + "'/>", 0},
        {"<INCLUDE file='one.xml'/>", 1},
        {"<INCLUDE file='two.xml'/>", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Empties the record before each row, because the refusals are counted over the text of
        // the boxes taken after it.
        GUI::TakeRecordedMessageBoxes();
        EXPECT_FALSE(Load("<PARAM id='p' persistent='true'/>" + c.body));
        // One report for the load, one refusal a showing element.
        size_t refusals = 0;
        const std::string refusal = "a sub-skin cannot show a skin it is part of";
        for (const auto& box : GUI::TakeRecordedMessageBoxes())
            for (size_t at = box.text.find(refusal); at != std::string::npos; at = box.text.find(refusal, at + 1))
                ++refusals;
        if (c.refusals == 0)
            EXPECT_GE(refusals, 1u);
        else
            EXPECT_EQ(refusals, c.refusals);
    }
}

TEST_F(SubSkinTest, AFolderLinkBackToTheSkinIsRefusedAsTheSkinItself)
{
    // Through a link every level spells the file anew: d/skin.xml,
    // d/d/skin.xml, ... Each case names the skin through links, from a
    // fragment the skin includes that shows it twice.
    const std::string root = folder.Path();
    // Four kinds of link that lead back to the same file: a folder linked to itself, one linked to
    // its parent, a link to a link, and a link to the file. "c1/skin.xml", for instance, goes by
    // way of c2 to the folder itself.
    ASSERT_EQ(::mkdir((root + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(".", (root + "/d").c_str()), 0);
    ASSERT_EQ(::symlink("..", (root + "/sub/up").c_str()), 0);
    ASSERT_EQ(::symlink("c2", (root + "/c1").c_str()), 0);
    ASSERT_EQ(::symlink(".", (root + "/c2").c_str()), 0);
    ASSERT_EQ(::symlink("skin.xml", (root + "/same.xml").c_str()), 0);
    for (const char* src : {"d/skin.xml", "sub/up/skin.xml", "c1/skin.xml", "same.xml"}) {
        SCOPED_TRACE(src);
        Write("two.xml", std::string("<WIDGET><OUIML_WIDGET id='i' src='") + src + "'/><OUIML_WIDGET id='j' src='" +
                             src + "'/></WIDGET>");
        GUI::TakeRecordedMessageBoxes();
        EXPECT_FALSE(Load("<PARAM id='p' persistent='true'/><INCLUDE file='two.xml'/>"));
        size_t refusals = 0;
        const std::string refusal = "a sub-skin cannot show a skin it is part of";
        for (const auto& box : GUI::TakeRecordedMessageBoxes())
            for (size_t at = box.text.find(refusal); at != std::string::npos; at = box.text.find(refusal, at + 1))
                ++refusals;
        // Had the path been compared as it is spelled, "d/skin.xml" would have passed for a new
        // skin and been entered, to be refused further down if at all, and the count would not be
        // the two elements of the fragment.
        EXPECT_EQ(refusals, 2u) << "one refusal a showing element";
    }
}

// The warning lines of the message boxes shown since the last call.
std::vector<std::string> TakeShownWarnings()
{
    // Collects from each "- warning: " up to the end of its line. In a last line without a line
    // break the search gives npos, the length becomes larger than what is left, and substr stops
    // at the end of the text.
    std::vector<std::string> warnings;
    for (const auto& box : GUI::TakeRecordedMessageBoxes())
        for (size_t at = box.text.find("- warning: "); at != std::string::npos;
             at = box.text.find("- warning: ", at + 1))
            warnings.push_back(box.text.substr(at, box.text.find('\n', at) - at));
    return warnings;
}

TEST_F(SubSkinTest, PagesThatSwapAtEveryNestedLevelShareOneBudgetWithOneWarning)
{
    // Level k shows page a<k> or b<k> in element w<k>; each page asks, while
    // it loads, for the other one and shows the next level.
    const auto pages = [this](int levels) {
        for (int k = 1; k <= levels; ++k)
            for (const char* page : {"a", "b"}) {
                // Page a1 holds the string "n1" with the path of b1.xml, linked to "w1.src":
                // loading a1 asks for b1, and loading b1 asks for a1 again. Left alone the two
                // would swap without end.
                const std::string other = std::string(*page == 'a' ? "b" : "a") + std::to_string(k);
                const std::string element = "w" + std::to_string(k);
                const std::string next = "n" + std::to_string(k);
                std::string body = "<SKIN width='30' height='20'><STRING id='" + next + "' default='" +
                                   folder.Path() + "/" + other + ".xml'/><STRING_LINK from='" + next + "' to='" +
                                   element + ".src'/>";
                // Every page but those of the last level also shows the next level's page a, so
                // each swap above starts further swaps below. The TEXT element makes the inner
                // "src" available for the link to write to.
                if (k < levels) {
                    const std::string inner = "w" + std::to_string(k + 1);
                    body += "<TEXT string_id='" + inner + ".src'/><OUIML_WIDGET id='" + inner + "' src='" +
                            folder.Path() + "/a" + std::to_string(k + 1) + ".xml'/>";
                }
                Write(page + std::to_string(k) + ".xml", body + "</SKIN>");
            }
    };
    for (const int levels : {3, 6}) {
        SCOPED_TRACE(levels);
        pages(levels);
        GUI::TakeRecordedMessageBoxes();
        // Running out of budget ends further sub-skin loading but is not an error: the host's load
        // still succeeds, with a warning.
        EXPECT_TRUE(Load("<TEXT string_id='w1.src'/><OUIML_WIDGET id='w1' src='" + folder.Path() + "/a1.xml'/>"));
        const std::vector<std::string> warnings = TakeShownWarnings();
        // One warning for both depths. A budget kept per level or per element would be spent
        // several times and warn as often.
        ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
        EXPECT_NE(warnings[0].find("Sub-skin loading stopped: one skin load made " +
                                   std::to_string(CSubSkinLoadBudget::kMaxLoads) + " sub-skin loads"),
                  std::string::npos)
            << warnings[0];
        EXPECT_NE(warnings[0].find(folder.Path() + "/"), std::string::npos) << "names where it was spent";
        // The budget is the load's: the next load has all of it again.
        EXPECT_TRUE(Load("<OUIML_WIDGET id='s' src='" + Write("plain.xml", kSub) + "'/>"));
        ASSERT_NE(Sub(), nullptr);
        EXPECT_TRUE(Sub()->IsLoaded());
    }
}

TEST_F(SubSkinTest, ATreeOfSubSkinsShownByManyElementsSharesTheLoadsBudget)
{
    // A binary tree eight levels deep: 511 loads for each element that shows
    // it. The declaration pass of each top-level element must not start the
    // budget again.
    constexpr int kLevels = 8;
    // Written from the leaves up: t8 is an empty skin, and each file from t7 to t1 shows the
    // following one twice, so the number of skins doubles with each level.
    for (int k = kLevels; k >= 1; --k) {
        const std::string next = folder.Path() + "/t" + std::to_string(k + 1) + ".xml";
        const std::string body = k == kLevels ? std::string()
                                              : "<OUIML_WIDGET id='a' src='" + next + "'/><OUIML_WIDGET id='b' src='" +
                                                    next + "'/>";
        Write("t" + std::to_string(k) + ".xml", "<SKIN width='4' height='4'>" + body + "</SKIN>");
    }
    std::string body;
    // Four hundred elements at the top show the whole tree, each of them enough to start a new
    // count if the budget were kept per element.
    for (int i = 0; i < 400; ++i)
        body += "<OUIML_WIDGET id='w" + std::to_string(i) + "' src='" + folder.Path() + "/t1.xml'/>";
    // Comes after all the sub-skin elements, so finding it at the end shows that the host went on
    // building once the budget was spent.
    body += "<PARAM id='after' persistent='true'/>";
    GUI::TakeRecordedMessageBoxes();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Load(body));
    // Only a hang guard: the one warning below shows the budget is shared.
    // A budget started afresh per element made 400 x 511 loads.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120));
    const std::vector<std::string> warnings = TakeShownWarnings();
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
    EXPECT_NE(warnings[0].find("Sub-skin loading stopped"), std::string::npos) << warnings[0];
    // The rest of the skin is there.
    EXPECT_NE(ConstParam("after"), nullptr);
}

TEST_F(SubSkinTest, TheSubSkinsOfACollectionsItemsShareTheLoadsBudget)
{
    // Each item shows a sub-skin that plays 12,000 elements a pass: forty
    // items pass the load's budget, which must not start again per item.
    Write("leaf.xml", "<SKIN width='4' height='4'><REPEAT count='6000'><ROW/></REPEAT></SKIN>");
    GUI::TakeRecordedMessageBoxes();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Load("<COLLECTION id='C' count='40'><OUIML_WIDGET src='" + folder.Path() +
                     "/leaf.xml'/></COLLECTION><PARAM id='after' persistent='true'/>"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120));
    const std::vector<std::string> warnings = TakeShownWarnings();
    // Compares the whole list: exactly one warning, with the exact refusal text for elements
    // played and the REPEAT element named in it. A budget started afresh for each item would give
    // no such warning, or several.
    EXPECT_EQ(warnings, std::vector<std::string>{"- warning: " + CSkinLoadBudget::RefusalMessage(
                                                                      CSkinLoadBudget::EKind::kElementsPlayed, "REPEAT")});
    EXPECT_NE(ConstParam("after"), nullptr);
}

TEST_F(SubSkinTest, TheCauseOfARefusalIsInTheHostsReportAndItsLogFile)
{
    const std::string self = folder.Path() + "/skin.xml";
    const std::string log = folder.Path() + "/host.log";
    GUI::TakeRecordedMessageBoxes();
    EXPECT_FALSE(Load("<OUIML_WIDGET id='s' src='" + self + "'/>", 1.0,
                      "width='200' height='200' log_file_path='" + log + "'"));
    const auto boxes = GUI::TakeRecordedMessageBoxes();
    // Host and sub-skin fail together here, yet the user sees a single box, and it must hold the
    // cause itself: the file, the element with its line, and the refused path.
    ASSERT_EQ(boxes.size(), 1u) << "one report for the load";
    EXPECT_NE(boxes[0].text.find("skin.xml: OUIML_WIDGET (line 1): '" + self +
                                 "' : a sub-skin cannot show a skin it is part of."),
              std::string::npos)
        << boxes[0].text;
    // The host's log file must carry the cause as well as the box, so that it can still be found
    // when the box is gone.
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("a sub-skin cannot show a skin it is part of."), std::string::npos) << text.str();
}

TEST_F(SubSkinTest, NestingStopsAtSixteenLevels)
{
    // level i shows level i + 1; the last one is a plain skin.
    constexpr int kLevels = 18;
    // Eighteen files, l1 to l18, each showing the next and the last showing nothing. With the host
    // on top the chain goes past the limit before it reaches its plain end.
    for (int i = kLevels; i >= 1; --i) {
        const std::string body =
            i == kLevels ? std::string()
                         : "<OUIML_WIDGET id='i' src='" + folder.Path() + "/l" + std::to_string(i + 1) + ".xml'/>";
        Write("l" + std::to_string(i) + ".xml", "<SKIN>" + body + "</SKIN>");
    }
    GUI::TakeRecordedMessageBoxes();
    EXPECT_FALSE(Load("<OUIML_WIDGET id='s' src='" + folder.Path() + "/l1.xml'/>"));
    bool reported = false;
    // Failures of several levels may be reported in one box or in more, so the text is looked for
    // in all of them.
    for (const auto& box : GUI::TakeRecordedMessageBoxes())
        reported = reported || box.text.find("nested deeper than 16 levels") != std::string::npos;
    EXPECT_TRUE(reported);

    // Sixteen levels load.
    Write("l16.xml", "<SKIN/>");
    EXPECT_TRUE(Load("<OUIML_WIDGET id='s' src='" + folder.Path() + "/l1.xml'/>"));
}

// A page switch says the messages of the items its collections build in the
// page's own box: each collection showed one before it.
TEST_F(SubSkinTest, APageSwitchSaysItsItemsMessagesInOneBox)
{
    // Each collection builds two items, and the item index completes the name: item 0 asks for
    // "nothing0", which exists, and item 1 for "nothing1", which does not. That gives one message
    // for each collection.
    std::string page = "<SKIN width='30' height='20'><PARAM id='nothing0'/><ROW>";
    for (const char* id : {"A", "B", "C"})
        page += std::string("<COLLECTION id='") + id +
                "' count='2'><PARAM_TEXT param_id='nothing$item_index$' width='1' height='1'/></COLLECTION>";
    const std::string path = Write("page.xml", page + "</ROW></SKIN>");
    // Starts with an empty element so that the page arrives by a switch in an open host, not as
    // part of the host's load.
    ASSERT_TRUE(Load(std::string("<OUIML_WIDGET id='s' width='50' height='40'/>") + kRefs));
    GUI::TakeRecordedMessageBoxes();
    String("s.src")->SetValue(path.c_str());
    StandIn::Cocoa::RunUntilIdle();
    const auto boxes = GUI::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string unknown = "nothing1: Unknown identifier (object does not exist).";
    // Three collections, three messages, all in the single box: none is lost or shown twice by
    // gathering them.
    EXPECT_EQ(Testing::Occurrences(boxes[0].text, unknown), 3u) << boxes[0].text;
}

TEST_F(SubSkinTest, ASourceAskedForDuringTheLoadWaitsForItsEnd)
{
    // A page that, while it loads, writes each of `next` into its own
    // element's source, in this order.
    const auto page = [this](const std::string& name, const std::vector<std::string>& next) {
        // Each page has a persistent parameter named after itself, so the model tells which page
        // is loaded.
        std::string body = "<SKIN width='30' height='20'><PARAM id='" + name + "' persistent='true'/>";
        for (size_t i = 0; i < next.size(); ++i) {
            const std::string id = "n" + std::to_string(i);
            // A string with the next page's path, linked to the "src" of the element that shows
            // this page. The link writes it while the page is still loading, and several links
            // write in the order of the list.
            body += "<STRING id='" + id + "' default='" + folder.Path() + "/" + next[i] +
                    ".xml'/><STRING_LINK from='" + id + "' to='s.src'/>";
        }
        return Write(name + ".xml", body + "</SKIN>");
    };
    const struct
    {
        std::vector<std::pair<std::string, std::vector<std::string>>> pages;
        const char* shown;
        // Tells whether the swapping is expected to be cut short with a warning.
        bool cut;
    } cases[] = {
        {{{"a", {"b"}}, {"b", {}}}, "b", false},
        // The last request wins.
        {{{"a", {"b", "c"}}, {"b", {}}, {"c", {}}}, "c", false},
        // Two pages that name each other swap a bounded number of times.
        {{{"a", {"b"}}, {"b", {"a"}}}, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages.front().second.size());
        for (const auto& [name, next] : c.pages)
            page(name, next);
        GUI::TakeRecordedMessageBoxes();
        const bool loaded = Load("<OUIML_WIDGET id='s' src='" + folder.Path() + "/a.xml'/>" + kRefs);
        ASSERT_NE(Sub(), nullptr);
        const std::string source = Str(String("s.src")->GetValue());
        size_t cuts = 0;
        // The comparison counts as 0 or 1, so the sum is the number of boxes with the warning: one
        // when two pages name each other, none otherwise.
        for (const auto& box : GUI::TakeRecordedMessageBoxes())
            cuts += box.text.find("source was changed while it loaded") != std::string::npos;
        EXPECT_EQ(cuts, c.cut ? 1u : 0u);
        EXPECT_TRUE(Sub()->IsLoaded());
        // What is shown is what the source says.
        const std::string shown = source.substr(source.rfind('/') + 1, 1);
        EXPECT_NE(Find(SubModel(), shown.c_str()), nullptr) << source;
        if (c.shown != nullptr) {
            EXPECT_TRUE(loaded);
            EXPECT_EQ(shown, c.shown);
            // Page a was loaded first and asked for its successor, so none of its objects may
            // remain.
            EXPECT_EQ(Sub()->GetSkinData().GetSkinModel().GetAllObjects()->Find("a"), nullptr);
        }
    }
}

// The names a value writes, in order; objects are not entered.
class CNameRecorder : public Serialization::IWriteDataStream
{
public:
    // Each write records its name and reports success, so a writer that stops at the first failure
    // still goes through to its end.
    bool WriteBool(const char* name, const bool&) override { return Add(name); }
    bool WriteInt32(const char* name, const int32_t&) override { return Add(name); }
    bool WriteInt64(const char* name, const int64_t&) override { return Add(name); }
    bool WriteFloat(const char* name, const float&) override { return Add(name); }
    bool WriteDouble(const char* name, const double&) override { return Add(name); }
    bool WriteString(const char* name, const char* text) override
    {
        // Texts are kept as well as names, with null recorded as empty, so that a test can check
        // what was written and not just where.
        strings.emplace_back(text != nullptr ? text : "");
        return Add(name);
    }
    bool WriteData(const char* name, const void*, size_t) override { return Add(name); }
    // The object's own Serialize is not called, so a nested state adds the one name "state" and
    // nothing of its contents.
    bool WriteObject(const char* name, const Serialization::ISerialize&) override { return Add(name); }
    const Containers::IConstNamedAttributes* GetContext() const override { return nullptr; }

    std::vector<std::string> names;
    std::vector<std::string> strings;

private:
    bool Add(const char* name)
    {
        names.emplace_back(name);
        return true;
    }
};

double StateParam(const CModelState& state, const char* name)
{
    for (const auto& param : state.GetParams())
        if (std::string(param.GetName()) == name)
            return param.GetValue();
    // Stands for "not there". The parameters looked up by these tests range from 0 to 1, so it
    // cannot be taken for a value.
    return -1.0;
}

TEST(SubSkinPersistentData, WritesTypeSourceAndStateOnly)
{
    for (int type : {0, 1}) {
        CSubSkinPersistentData value;
        value.sourceType = type;
        value.source.Set("a.xml");
        CNameRecorder recorder;
        EXPECT_TRUE(value.Serialize(recorder));
        // The comparison covers the order as well: type, source, state, and no fourth entry. Type
        // 0 is written as the word "file" and type 1 as "string".
        EXPECT_EQ(recorder.names, (std::vector<std::string>{"srcType", "src", "state"}));
        EXPECT_EQ(recorder.strings, (std::vector<std::string>{type == 0 ? "file" : "string", "a.xml"}));
    }
}

TEST(SubSkinPersistentData, ReadsWhatItCanAndFailsWithoutSourceOrState)
{
    CModelState state;
    // One stream to read and what must come of it. The rows leave out one entry at a time;
    // "partial" marks the stream as incomplete data, which makes the missing entries acceptable.
    struct SCase
    {
        const char* type;
        const char* source;
        bool withState;
        bool partial;
        bool expectResult;
        int expectType;
        const char* expectSource;
    } cases[] = {
        {"string", "<SKIN/>", true, false, true, 1, "<SKIN/>"},
        {"file", "a.xml", true, false, true, 0, "a.xml"},
        {"other", "a.xml", true, false, true, 1, "a.xml"},
        {nullptr, "a.xml", true, false, true, 1, "a.xml"},
        {"file", nullptr, true, false, false, 0, "kept"},
        {"file", "a.xml", false, false, false, 0, "a.xml"},
        {"file", nullptr, false, true, true, 0, "kept"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.type != nullptr ? c.type : "-") + " " + (c.source != nullptr ? c.source : "-"));
        Serialization::CMemDataObject stream;
        // Entries given as null are not written at all, so the reader meets a missing name and not
        // an empty text.
        if (c.type != nullptr)
            stream.WriteString("srcType", c.type);
        if (c.source != nullptr)
            stream.WriteString("src", c.source);
        if (c.withState)
            stream.WriteObject("state", state);
        // The same gaps count differently with this set: "file" alone fails in a complete stream,
        // but in a partial one it is a success that changes the type and keeps the old source.
        stream.SetPartialData(c.partial);
        CSubSkinPersistentData value;
        // Starting values that show what was left untouched: "kept" survives when there is no
        // source. A failed read is not undone, though: with "file" and no state the type is
        // already 0 and the source already "a.xml".
        value.sourceType = 1;
        value.source.Set("kept");
        EXPECT_EQ(value.DeSerialize(stream), c.expectResult);
        EXPECT_EQ(value.sourceType, c.expectType);
        EXPECT_STREQ(value.source.GetString(), c.expectSource);
    }
}

TEST(SubSkinPersistentData, IsCreatedByItsClassAndNeverEqual)
{
    // The object is made from its class id alone, as a stored value would be; the caller owns it,
    // as it does the clone below, hence the smart pointers.
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> made(
        Runtime::CreateObject<DataModel::Objects::IDynamicPropertyValue>(CSubSkinPersistentData::kClassGUID));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetTypeGUID(), CSubSkinPersistentData::kClassGUID);
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> clone(made->Clone());
    EXPECT_FALSE(made->IsEqual(*clone));
    // Not even the same object counts as equal, so a comparison can never be used to conclude that
    // two of these values hold the same thing.
    EXPECT_FALSE(made->IsEqual(*made));
    // Asking with the value's own class id gives the object back; null or a foreign id gives null.
    // The cast in the expectation is there because the result is an untyped pointer.
    EXPECT_EQ(made->GetConstMember(CSubSkinPersistentData::kClassGUID),
              static_cast<const void*>(made.get()));
    EXPECT_EQ(made->GetConstMember(nullptr), nullptr);
    EXPECT_EQ(made->GetConstMember("{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}"), nullptr);
}

class SubSkinPersistentTest : public SubSkinTest
{
protected:
    // Has to run before the other helpers of this class: it loads the host with a persistent
    // element and sets the pointers they use. The property and the wrapper are one object seen
    // through two types, owned by the host's model and valid until it is unloaded.
    void LoadPersistent()
    {
        first = Write("first.xml", kSub);
        second = Write("second.xml", kOther);
        ASSERT_TRUE(Load("<OUIML_WIDGET id='s' persistent='true' src='" + first + "'/>" + kRefs));
        property = Object<DataModel::ICaptureCustomProperty>("s.persistent_data");
        ASSERT_NE(property, nullptr);
        wrapper = dynamic_cast<CSubSkinPersistentWrapper*>(property);
        ASSERT_NE(wrapper, nullptr);
    }
    DataModel::ICaptureParam* SubParam(const char* id)
    {
        return FindTypedObject<DataModel::ICaptureParam>(*SubModel().GetAllObjects(), id, false);
    }
    // Reading is not passive: GetValue brings the stored value up to date with the sub-skin and
    // clears the dirty mark. A test that wants to check the mark must do so before it calls this.
    const CSubSkinPersistentData& Value()
    {
        return static_cast<const CSubSkinPersistentData&>(property->GetValue());
    }

    std::string first, second;
    DataModel::ICaptureCustomProperty* property = nullptr;
    CSubSkinPersistentWrapper* wrapper = nullptr;
};

TEST_F(SubSkinPersistentTest, RoundTripThroughTheHostModelsState)
{
    LoadPersistent();
    SubParam("x")->SetValue(0.625);
    CModelState saved;
    // Taken from the host's model, not from the sub-skin: the inner skin's source and its
    // parameters are in it by way of the element's persistent value.
    Model().GetState(saved, nullptr, false);

    String("s.src")->SetValue(second.c_str());
    StandIn::Cocoa::RunUntilIdle();
    ASSERT_NE(SubParam("y"), nullptr);

    // One call has to bring back both parts: the file, which needs a load through the queue, and
    // then the value 0.625 in place of the default 0.25.
    Model().SetState(saved);
    StandIn::Cocoa::RunUntilIdle();
    ASSERT_NE(SubParam("x"), nullptr);
    EXPECT_EQ(SubParam("x")->GetValue(), 0.625);
    EXPECT_EQ(std::string(Sub()->GetSource()), first);
}

TEST_F(SubSkinPersistentTest, ASavedStringValueReloadsItsMarkup)
{
    LoadPersistent();
    CSubSkinPersistentData value;
    value.sourceType = W::kSourceMarkup;
    value.source.Set(kOther);
    // Another source than the one shown, so the value cannot simply be applied and the load goes
    // through the queue.
    property->SetValue(value);
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_NE(SubParam("y"), nullptr);
    EXPECT_EQ(Sub()->GetSourceType(), W::kSourceMarkup);
    EXPECT_EQ(Value().sourceType, W::kSourceMarkup);
    // A load that the property itself asked for is not a change to be saved: value and sub-skin
    // agree, so nothing is marked.
    EXPECT_FALSE(wrapper->IsDirty());
}

TEST_F(SubSkinPersistentTest, RestoringWhatIsShownAppliesOnlyTheState)
{
    LoadPersistent();
    SubParam("x")->SetValue(0.625);
    // A clone, because the property's own value follows the sub-skin: read again after the next
    // change it would hold 0.125.
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> saved(property->GetValue().Clone());
    EXPECT_EQ(StateParam(static_cast<CSubSkinPersistentData&>(*saved).state, "x"), 0.625);
    SubParam("x")->SetValue(0.125);
    DataModel::ICaptureParam* x = SubParam("x");

    // The saved source is the one on show, so the state is applied at once. There is no request,
    // the parameter keeps its address, and 0.625 is there without running the queue.
    property->SetValue(*saved);
    EXPECT_EQ(Sub()->GetPendingRequestCount(), 0u);
    EXPECT_EQ(SubParam("x"), x) << "not reloaded";
    EXPECT_EQ(x->GetValue(), 0.625);
    EXPECT_FALSE(wrapper->IsDirty()) << "the model's own changes during SetValue mark nothing";
}

TEST_F(SubSkinPersistentTest, AChangeInsideTheSubSkinIsSeenByTheNextRead)
{
    LoadPersistent();
    EXPECT_EQ(StateParam(Value().state, "x"), 0.25);
    Testing::CCounter changes;
    property->GetValueChangedEvent().AddListener(&changes);
    // The change is made inside the sub-skin and has to reach the host's property as an event and
    // a dirty mark, although the stored value is not updated until somebody reads it.
    SubParam("x")->SetValue(0.375);
    EXPECT_GE(changes.count, 1);
    EXPECT_TRUE(wrapper->IsDirty());
    EXPECT_EQ(StateParam(Value().state, "x"), 0.375);
    // The read just above took the new value in, so property and sub-skin agree again.
    EXPECT_FALSE(wrapper->IsDirty());
    property->GetValueChangedEvent().RemoveListener(&changes);
}

TEST_F(SubSkinPersistentTest, AValueOfAnotherTypeResetsToSrcWithAnEmptyState)
{
    LoadPersistent();
    // Moves away from the attribute's file first, so that the reset below has something to undo.
    String("s.innerOUIML")->SetValue(kOther);
    StandIn::Cocoa::RunUntilIdle();
    ASSERT_NE(SubParam("y"), nullptr);
    property->SetValue(DataModel::Objects::CEmptyDynamicPropertyValue());
    StandIn::Cocoa::RunUntilIdle();
    ASSERT_NE(SubParam("x"), nullptr);
    // The default, not an earlier value: a foreign type carries no state, so the element goes back
    // to its src attribute with the parameters as the file declares them.
    EXPECT_EQ(SubParam("x")->GetValue(), 0.25);
    EXPECT_EQ(Sub()->GetSourceType(), W::kSourceFile);
    EXPECT_EQ(std::string(Sub()->GetSource()), first);
}

TEST_F(SubSkinPersistentTest, WithoutIdNothingIsPublished)
{
    first = Write("first.xml", kSub);
    ASSERT_TRUE(Load("<OUIML_WIDGET persistent='true' src='" + first + "'/>"));
    EXPECT_TRUE(Sub()->IsLoaded());
    // The two names that an empty id could lead to, with and without the dot. Neither may exist,
    // while the sub-skin itself loads as usual.
    EXPECT_EQ(Find(Model(), ".persistent_data"), nullptr);
    EXPECT_EQ(Find(Model(), "persistent_data"), nullptr);
}

} // namespace
} // namespace Orrin::AppEngine
