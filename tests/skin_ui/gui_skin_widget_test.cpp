// The skin widget: loading into a stand-in window, the published objects,
// failed loads, the SKIN element's attributes, the window opacity and the
// right-click command.
#include "skin_ui/gui_skin_widget.h"

#include <cairo.h>
#include <pthread.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>
#include <chrono>

#include "core/refresh_time.h"
#include "core/runtime/dynamic_object.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "gui/native_view.h"
#include "platform/cocoa/driver.h"
#include "tests/skin_ui/skin_ui_test_support.h"

// The one suppression list of this test binary. Fonts are found through
// fontconfig, which keeps what it reads in a form the leak checker cannot
// follow. Mesa's off-screen library (3D views) keeps the framebuffer it makes
// for each buffer made current until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    // The leak checker's runtime finds this hook by its unmangled name, and one definition serves
    // the whole binary. Each line is one "leak:" pattern, matched against the frames of a leak's
    // allocation stack.
    return "leak:libfontconfig.so\nleak:libOSMesa.so\n";
}

namespace Orrin::AppEngine {
namespace {

using StandIn::Cocoa::Testing::ContentView;
using StandIn::Cocoa::Testing::Sel;
using Testing::SkinWidgetTest;

// One pixel of a snapshot as 0xRRGGBB.
uint32_t PixelAt(cairo_surface_t* surface, int x, int y)
{
    // Cairo may still hold drawing back, so the surface is flushed before its memory is read
    // directly.
    cairo_surface_flush(surface);
    // The row offset uses the stride, which is in bytes and may be larger than four times the
    // width.
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    uint32_t argb;
    // A pixel is one 32-bit word in native byte order with alpha in the top byte. Copying it
    // avoids alignment trouble and the mask drops the alpha, so an opaque 0xFF3366CC becomes
    // 0x3366CC.
    std::memcpy(&argb, row + x * 4, 4);
    return argb & 0xFFFFFF;
}

// Adds a window, a skin file built from a body and attributes, and typed lookups in the loaded
// model to the shared widget fixture. Opening the window is a separate step, because some tests
// load a skin without one.
class GUISkinWidgetTest : public SkinWidgetTest
{
protected:
    void TearDown() override
    {
        // The widget is destroyed while the window it was shown in still exists. A test that
        // opened no window leaves it nil and skips the rest.
        widget.reset();
        if (window != nil) {
            objc_msgSend<void>(window, Sel("close"));
            objc_release(window);
        }
        SkinWidgetTest::TearDown();
    }

    void OpenWindow(int width, int height)
    {
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, width, height));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        ASSERT_TRUE(widget->CreateInNativeView(ContentView(window)));
    }
    double Alpha() const { return objc_msgSend<CGFloat>(window, Sel("alphaValue")); }
    bool Load(const std::string& body, const std::string& skinAttributes = "", double zoom = 1.0)
    {
        // Each call overwrites the same file, so the path stays the same while the content
        // changes. The result is returned and not asserted, because several tests expect a load to
        // fail.
        path = Write("skin.xml", "<SKIN " + skinAttributes + ">" + body + "</SKIN>");
        return widget->LoadSkinFile(path.c_str(), zoom);
    }
    ISkinModel& Model() { return widget->GetSkinData().GetSkinModel(); }
    template <typename Interface>
    Interface* Find(const char* id)
    {
        return FindTypedObject<Interface>(*Model().GetAllObjects(), id, false);
    }
    // The member of that interface of the named object, or null.
    template <typename Interface>
    Interface* Member(const char* id)
    {
        Runtime::IDynamicObject* object = Model().GetAllObjects()->Find(id);
        // GetMember hands back an untyped pointer for the interface's GUID, so the cast is right
        // only when the GUID and the template argument name the same interface.
        return object != nullptr ? static_cast<Interface*>(object->GetMember(Runtime::GetInterfaceGUID<Interface>()))
                                 : nullptr;
    }
    // Position of each text in the box text, in order; -1 when missing.
    static std::vector<size_t> Positions(const std::string& text, std::initializer_list<const char*> parts)
    {
        std::vector<size_t> positions;
        for (const char* part : parts)
            positions.push_back(text.find(part));
        return positions;
    }

    id window = nil;
    std::string path;
};

TEST_F(GUISkinWidgetTest, ASkinOpensInItsWindowAtTheZoomWithItsObjectsAndBackground)
{
    OpenWindow(600, 400);
    // The size is given in skin units: 300 by 200 at zoom 2 fills the 600 by 400 window exactly,
    // which the size and snapshot checks below depend on.
    ASSERT_TRUE(Load("<PARAM id=\"a\"/><PARAM id=\"b\"/><PARAM_LINK from=\"a\" to=\"b\"/>",
                     "width=\"300\" height=\"200\" background_color=\"#3366CC\" show_info=\"true\"", 2.0));
    EXPECT_TRUE(Model().IsEnabled());
    EXPECT_TRUE(widget->IsOpen());
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "OUIML Info");
    const auto positions = Positions(boxes[0].text, {"Pre-Parsing the model...", "Parsing the skin...",
                                                     "Linking objects...", "Executing Post Open Commands",
                                                     "Building widgets..."});
    for (size_t i = 0; i < positions.size(); ++i) {
        // A missing text is reported as npos, the largest size_t, which would pass the "greater
        // than the previous" check, so it is ruled out first.
        ASSERT_NE(positions[i], std::string::npos) << i;
        if (i > 0) {
            EXPECT_GT(positions[i], positions[i - 1]) << i;
        }
    }

    EXPECT_EQ(widget->GetSize(), Core::C2DSize(600, 400));
    // The run loop has to go idle before the snapshot, so that the view has had its chance to
    // draw.
    StandIn::Cocoa::RunUntilIdle();
    cairo_surface_t* snapshot = StandIn::Cocoa::CopyViewSnapshot(widget->GetNativeHandle());
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(snapshot), 600);
    EXPECT_EQ(cairo_image_surface_get_height(snapshot), 400);
    // The first pixel, the centre and the last pixel are sampled, so a background painted at the
    // unzoomed size would be noticed.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{300, 200}, std::pair{599, 399}})
        EXPECT_EQ(PixelAt(snapshot, x, y), 0x3366CCu) << x << "," << y;
    cairo_surface_destroy(snapshot);

    auto* self = Member<GUI::IWidget>("orrinUI.widget");
    // The cast picks the widget's IWidget base. With several bases its address can differ from
    // that of the object itself.
    EXPECT_EQ(self, static_cast<GUI::IWidget*>(widget.get()));
    EXPECT_STREQ(Runtime::GetInterfaceGUID<GUI::IWidget>(), "{38101C8C-BF9A-4DC9-A467-2ED34D14D7CB}");
    auto* queue = Member<Core::IRefreshTime>("orrinUI.model_thread");
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->GetRefreshTime(), 50u);
    EXPECT_TRUE(widget->IsSkinLoaded(path.c_str(), 2.0));
    // The zoom is part of what identifies a loaded skin, so the same file at 1.0 does not count as
    // loaded.
    EXPECT_FALSE(widget->IsSkinLoaded(path.c_str(), 1.0));
    EXPECT_STREQ(widget->GetEngineVersion(), "2.7.4");
}

TEST_F(GUISkinWidgetTest, ALoadThatLogsAnErrorFailsClearsTheSkinAndKeepsTheSavedState)
{
    OpenWindow(100, 100);
    ASSERT_TRUE(Load("<PARAM id=\"kept\" persistent=\"true\" min=\"0\" max=\"1\" default=\"0\"/>"));
    auto* kept = Find<DataModel::ICaptureParam>("kept");
    ASSERT_NE(kept, nullptr);
    kept->SetValue(0.75);
    // Unloading moves the 0.75 into the saved state and ends the life of the object behind "kept",
    // which is why it is looked up again after the next load.
    widget->UnloadSkin();
    ASSERT_EQ(widget->GetSavedState().GetParams().size(), 1u);
    // Boxes returns what was shown since the last call, so calling it here leaves only the box of
    // the failing load for the next check.
    Boxes();

    // The second STRING of one id is refused with an error; the pass itself
    // succeeds.
    EXPECT_FALSE(Load("<STRING id=\"s\"/><STRING id=\"s\"/><PARAM_TEXT param_id=\"s\"/>"));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "OUIML Loading Error");
    EXPECT_NE(boxes[0].text.find("\n- error: "), std::string::npos) << boxes[0].text;
    // Both the widget's own published object and the STRING that had been accepted are gone, so a
    // failed load leaves no half-built model behind.
    EXPECT_EQ(Model().GetAllObjects()->Find("orrinUI.widget"), nullptr);
    EXPECT_EQ(Model().GetAllObjects()->Find("s"), nullptr);
    EXPECT_FALSE(widget->IsOpen());
    EXPECT_FALSE(widget->GetRefreshTimer().IsEnabled());
    EXPECT_FALSE(widget->GetModelTimerThread().IsEnabled());
    EXPECT_FALSE(widget->IsSkinLoaded(path.c_str(), 1.0));
    // The failed skin has no "kept" parameter, yet the entry stays, so a failed load does not
    // write its own model over the saved state.
    EXPECT_EQ(widget->GetSavedState().GetParams().size(), 1u);

    // The next load starts from the saved values.
    ASSERT_TRUE(Load("<PARAM id=\"kept\" persistent=\"true\" min=\"0\" max=\"1\" default=\"0\"/>"));
    kept = Find<DataModel::ICaptureParam>("kept");
    ASSERT_NE(kept, nullptr);
    // The default is 0, so 0.75 can only have come from the saved state.
    EXPECT_DOUBLE_EQ(kept->GetValue(), 0.75);
}

TEST_F(GUISkinWidgetTest, RefreshPrioritySelectsTheTimerThreadAndAnAbsentOneKeepsThePrevious)
{
    OpenWindow(100, 100);
    // The rows run in order on one widget and depend on each other. An absent attribute keeps 1
    // after "normal" and 0 after "low", and "High" leaves 0 because the names are case-sensitive.
    const struct
    {
        const char* attribute;
        int priority;
    } cases[] = {
        {"refresh_priority=\"normal\"", 1}, {"", 1},   {"refresh_priority=\"high\"", 2},
        {"refresh_priority=\"low\"", 0},    {"", 0},   {"refresh_priority=\"High\"", 0},
    };
    for (const auto& c : cases) {
        widget->UnloadSkin();
        ASSERT_TRUE(Load("", c.attribute)) << c.attribute;
        EXPECT_EQ(widget->GetSkinData().GetRefreshPriority(), c.priority) << c.attribute;
        // The timer thread runs for priorities 1 and 2 and is off for 0, while the refresh timer
        // is on for every one of them.
        EXPECT_EQ(widget->GetModelTimerThread().IsEnabled(), c.priority != 0) << c.attribute;
        EXPECT_TRUE(widget->GetRefreshTimer().IsEnabled());
    }
}

TEST_F(GUISkinWidgetTest, WindowOpacityIsReadClampedAndNeverMakesTheWindowInvisible)
{
    const struct
    {
        const char* text;
        double opacity;
    } cases[] = {{"50%", 0.5}, {"0.5", 0.5}, {"150%", 1.0}, {"2", 1.0}, {"-1", 0.0}, {"abc", 1.0}};
    for (const auto& c : cases) {
        widget->UnloadSkin();
        // Setting 0.3 before each load shows that the attribute replaces the old opacity: the
        // unreadable "abc" gives 1.0 and not the leftover 0.3.
        widget->SetWindowOpacity(0.3);
        ASSERT_TRUE(Load("", std::string("window.opacity=\"") + c.text + "\""));
        EXPECT_DOUBLE_EQ(widget->GetWindowOpacity(), c.opacity) << c.text;
    }

    OpenWindow(100, 100);
    widget->SetWindowOpacity(0.0);
    // The stored opacity and the window's alpha differ on purpose. Opacity 0 gives 35.5/255, about
    // 0.14, and 0.5 gives 145.5/255, about 0.57, so the window stays faintly visible at the lowest
    // setting.
    EXPECT_FLOAT_EQ(static_cast<float>(Alpha()), 35.5f / 255.0f);
    // Not-a-number passes through ordinary range comparisons as false, so it gets its own check;
    // the alpha must stay at the floor.
    widget->SetWindowOpacity(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FLOAT_EQ(static_cast<float>(Alpha()), 35.5f / 255.0f);
    widget->SetWindowOpacity(0.5);
    EXPECT_FLOAT_EQ(static_cast<float>(Alpha()), 145.5f / 255.0f);
    widget->SetWindowOpacity(-3.0);
    EXPECT_DOUBLE_EQ(widget->GetWindowOpacity(), 0.0);
}

TEST_F(GUISkinWidgetTest, WindowObjectsArePublishedOnlyWhenTheSkinRefersToThem)
{
    const struct
    {
        const char* body;
        bool opacity, loaded;
    } cases[] = {
        {"<PARAM id=\"x\"/>", false, false},
        {"<PARAM id=\"x\"/><PARAM_LINK from=\"window.loaded\" to=\"x\"/>", false, true},
        {"<PARAM id=\"x\"/><PARAM_LINK from=\"window.opacity\" to=\"x\"/>", true, false},
    };
    OpenWindow(100, 100);
    for (const auto& c : cases) {
        widget->UnloadSkin();
        // The opacity attribute is present in every row, so it is the reference in a PARAM_LINK,
        // and not the attribute, that decides whether the object is published.
        ASSERT_TRUE(Load(c.body, "window.opacity=\"40%\"")) << c.body;
        EXPECT_EQ(Model().GetAllObjects()->Find("window.opacity") != nullptr, c.opacity) << c.body;
        EXPECT_EQ(Model().GetAllObjects()->Find("window.loaded") != nullptr, c.loaded) << c.body;
    }
    // The last row is the one that refers to window.opacity, so its object is still in the model
    // after the loop. Reordering the rows would break this lookup.
    auto* opacity = Find<DataModel::ICaptureParam>("window.opacity");
    ASSERT_NE(opacity, nullptr);
    EXPECT_DOUBLE_EQ(opacity->GetInfo().GetDefault(), 0.4);
    // The published parameter drives the real window, with the same floor as SetWindowOpacity.
    opacity->SetValue(0.0);
    EXPECT_FLOAT_EQ(static_cast<float>(Alpha()), 35.5f / 255.0f);

    widget->UnloadSkin();
    ASSERT_TRUE(Load("<PARAM id=\"x\"/><PARAM_LINK from=\"window.loaded\" to=\"x\"/>"));
    auto* loaded = Find<DataModel::IConstCaptureParam>("window.loaded");
    ASSERT_NE(loaded, nullptr);
    EXPECT_DOUBLE_EQ(loaded->GetValue(), 1.0);
}

TEST_F(GUISkinWidgetTest, TheBlendModeVariableFollowsTheKitVersion)
{
    const struct
    {
        double version;
        const char* value;
    } cases[] = {{1388, "true"}, {1389, "false"}, {2100, "false"}};
    for (const auto& c : cases) {
        // The version is set before the widget is built, and each row builds its own. The rows sit
        // on the boundary: 1388 is the highest tested version that needs buffering and 1389 no
        // longer does.
        StandIn::Cocoa::SetAppKitVersion(c.version);
        CGUISkinWidget skinWidget;
        const char* value = skinWidget.GetFactory().GetElementsHandler().GetModelFactory().GetVariables().GetValue(
            "_blend_mode_requires_buffering_");
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value, c.value) << c.version;
    }
}

TEST_F(GUISkinWidgetTest, AnEmptyRightClickActionSilencesTheFallbackAndAnUnknownOneFailsTheLoad)
{
    int fallbackRuns = 0;
    struct SCount : Core::ICommand
    {
        // The command counts through a reference, so the test can read the runs after handing the
        // object to the widget.
        explicit SCount(int& runs) : runs(runs) {}
        void Execute() override { ++runs; }
        int& runs;
    };
    widget->SetFallbackRightClickCommand(new SCount(fallbackRuns), true);

    ASSERT_TRUE(Load(""));
    ASSERT_NE(widget->GetRightClickCommand(), nullptr);
    widget->GetRightClickCommand()->Execute();
    EXPECT_EQ(fallbackRuns, 1);

    widget->UnloadSkin();
    ASSERT_TRUE(Load("", "right_click_action=\"\""));
    // An empty action still yields a command, but running it leaves the fallback's count at 1.
    // That is how a skin can switch the fallback off, which leaving the attribute out does not do.
    ASSERT_NE(widget->GetRightClickCommand(), nullptr);
    widget->GetRightClickCommand()->Execute();
    EXPECT_EQ(fallbackRuns, 1);

    widget->UnloadSkin();
    Boxes();
    EXPECT_FALSE(Load("", "right_click_action=\"x\""));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("error: SKIN (line 1): x: Unknown identifier (object does not exist)."), std::string::npos)
        << boxes[0].text;
}

TEST_F(GUISkinWidgetTest, ASizeThatIsNoSizeOrTooLargeIsReplacedAndReported)
{
    // All rows load at zoom 2. A width of 300 becomes 600 and an absent height stays 0. A width of
    // 12.9 is cut to 12 before zooming and so gives 24, where zooming first would give 25. Text
    // such as "abc" counts as 0 without a warning.
    const struct
    {
        const char* attributes;
        Core::C2DSize size;
        std::vector<std::string> warnings;
    } cases[] = {
        {"width=\"300\"", Core::C2DSize(600, 0), {}},
        {"width=\"inf\" height=\"10\"", Core::C2DSize(0, 20),
         {"SKIN (line 1): width=\"inf\" is not a size; the natural size is used instead."}},
        {"width=\"1e9\" height=\"nan\"", Core::C2DSize(0, 0),
         {"SKIN (line 1): width=\"1e9\" is above the largest element size of 10000 pixels; the natural size is used "
          "instead.",
          "SKIN (line 1): height=\"nan\" is not a size; the natural size is used instead."}},
        {"width=\"-3\" height=\"-1\"", Core::C2DSize(0, 0),
         {"SKIN (line 1): width=\"-3\" is not a size; the natural size is used instead."}},
        {"width=\"12.9\" height=\"abc\"", Core::C2DSize(24, 0), {}},
    };
    for (const auto& c : cases) {
        widget->UnloadSkin();
        // The size is cleared first, so a width or height left by the previous row cannot pass for
        // this row's result.
        widget->SetSize(Core::C2DSize(0, 0));
        Boxes();
        ASSERT_TRUE(Load("", c.attributes, 2.0)) << c.attributes;
        EXPECT_EQ(widget->GetSize(), c.size) << c.attributes;
        const auto boxes = Boxes();
        // However many warnings a load has, they share one box: the row with two bad sizes still
        // expects a single box, and a row without warnings expects none.
        ASSERT_EQ(boxes.size(), c.warnings.empty() ? 0u : 1u) << c.attributes;
        for (const std::string& warning : c.warnings)
            EXPECT_NE(boxes[0].text.find("\n- warning: " + warning), std::string::npos) << boxes[0].text;
    }
}

TEST_F(GUISkinWidgetTest, AFailedLoadIsReportedOnceAndNeverAsASuccess)
{
    const std::string log = folder.Path() + "/load.log";
    path = Write("skin.xml", "<SKIN show_info='true' log_file_path='" + log +
                                 "'>\n<IMAGE_PARAM_KNOB param_id='missing'/></SKIN>");
    Boxes();
    // The file is pre-parsed separately first and then loaded. The load must still tell the whole
    // story in one box, including the pre-parsing stage.
    ASSERT_NE(widget->PreParseSkinFile(path.c_str()), nullptr);
    EXPECT_FALSE(widget->LoadSkinFile(path.c_str(), 1.0));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "OUIML Loading Error");
    // Searching backwards from position 0 can only match at the very start, so this is a "starts
    // with" test. The message names the file without its folder.
    EXPECT_EQ(boxes[0].text.rfind("There were errors while loading skin.xml:", 0), 0u) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("Pre-Parsing the model..."), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("IMAGE_PARAM_KNOB (line 2): missing: Unknown identifier"), std::string::npos)
        << boxes[0].text;
    EXPECT_EQ(boxes[0].text.find("Skin loading successful"), std::string::npos) << boxes[0].text;
    // The log file must give the same account as the box: the stages, the error and no success
    // message, although show_info asks for messages about a good load too.
    std::ifstream in(log);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_NE(written.str().find("Pre-Parsing the model..."), std::string::npos) << written.str();
    EXPECT_NE(written.str().find("missing: Unknown identifier"), std::string::npos) << written.str();
    EXPECT_EQ(written.str().find("Skin loading successful"), std::string::npos) << written.str();
}

} // namespace
} // namespace Orrin::AppEngine

namespace Orrin::AppEngine {
namespace {

struct STicks : Core::ICommand
{
    void Execute() override
    {
        ++count;
        // Once a tick arrives on another thread the flag stays false, whatever later ticks do.
        onMainThread = onMainThread && pthread_equal(pthread_self(), mainThread);
    }
    pthread_t mainThread = pthread_self();
    int count = 0;
    bool onMainThread = true;
};

class GUISkinWidgetThreadsTest : public GUISkinWidgetTest
{
};

TEST_F(GUISkinWidgetThreadsTest, TimerThreadTicksRunOnTheGUIThreadAndNothingPostedOutlivesTheWidget)
{
    OpenWindow(50, 50);
    ASSERT_TRUE(Load("", "refresh_priority=\"normal\""));
    ASSERT_TRUE(widget->GetModelTimerThread().IsEnabled());
    STicks ticks;
    System::ITimerProvider* timers = Model().GetTimerProvider();
    ASSERT_NE(timers, nullptr);
    timers->AddTimer(10, &ticks);
    // The timer thread follows the virtual clock and hands its ticks to the
    // main run loop; the real-time bound only ends a failing test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Each pass moves the virtual clock by a hundredth of a second and then yields, so the timer
    // thread gets processor time to notice it. Three ticks show that the timer repeats.
    while (ticks.count < 3 && std::chrono::steady_clock::now() < deadline) {
        StandIn::Cocoa::AdvanceTime(0.01);
        std::this_thread::yield();
    }
    EXPECT_GE(ticks.count, 3);
    EXPECT_TRUE(ticks.onMainThread);
    // The command is on this test's stack, so the timer must let go of it before the test ends.
    timers->RemoveTimer(&ticks, false);

    // A command queued for the model and posted, but not yet run, goes with
    // the widget.
    int runs = 0;
    struct SRun : Core::ICommand
    {
        explicit SRun(int& runs) : runs(runs) {}
        void Execute() override { ++runs; }
        int& runs;
    };
    Model().GetThreadInvoker()->InvokeAsync(new SRun(runs), true);
    // The widget is destroyed before the main run loop gets a turn, while the queued command may
    // still be waiting.
    widget.reset();
    StandIn::Cocoa::RunUntilIdle();
    // One run is allowed, since the command may have been carried out before the widget went. The
    // second drain must leave the count unchanged, which shows that nothing is still queued.
    EXPECT_LE(runs, 1);
    const int after = runs;
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(runs, after);
}

} // namespace
} // namespace Orrin::AppEngine
