#include "script/gui/gui_script_api.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/cursor_type.h"
#include "gui/input_state.h"
#include "platform/cocoa/driver.h"
#include "tests/platform/cocoa/appkit_test_support.h"
#include "tests/script/script_test_support.h"

namespace Orrin::GUI {
namespace {

using namespace StandIn::Cocoa::Testing;

// A skin engine with the "Orn::GUI" module, over a freshly reset application
// kit stand-in whose key, mouse and cursor state the tests set.
class GUIScriptAPI : public AngelScriptEngine::Testing::ScriptEngineTest
{
protected:
    void SetUp() override
    {
        m_pool = objc_autoreleasePoolPush();
        StandIn::Cocoa::Reset();
        objc_msgSend<id>(ClassObject("NSApplication"), Sel("sharedApplication"));
        ScriptEngineTest::SetUp();
        ASSERT_TRUE(engine.RegisterModule("Orn::GUI"));
    }
    void TearDown() override
    {
        ScriptEngineTest::TearDown();
        StandIn::Cocoa::RunUntilIdle();
        objc_autoreleasePoolPop(m_pool);
    }

    std::string Text(const std::string& script) { return AngelScriptEngine::Testing::EvaluateText(engine, script); }

    // "<x>,<y>" of the script's mouse position.
    std::string ScriptMousePosition()
    {
        return Text("return \"\" + Orn::Mouse::GetXPosition() + \",\" + Orn::Mouse::GetYPosition();");
    }

    // The current cursor after the script loaded the name and set what it got:
    // "null" when it got no cursor.
    std::string LoadAndSet(const std::string& name)
    {
        return Text("Orn::Mouse::Cursor@ c = Orn::Mouse::LoadCursor(\"" + name +
                    "\"); if (c is null) return \"null\"; Orn::Mouse::SetCursor(c); return \"set\";");
    }

    static void MakeCurrent(int type)
    {
        id cursor = CreateSystemCursor(type);
        SetCursor(cursor);
        objc_release(cursor);
    }

private:
    void* m_pool = nullptr;
};

TEST_P(GUIScriptAPI, ModifierKeysFollowEitherKeyWhateverWindowHasTheFocus)
{
    // No window at all has the focus: the keys are the system's.
    const struct
    {
        unsigned short keyCode;
        const char* expected; // Alt, Shift, Cmd, Ctrl
    } cases[] = {
        {58, "1000"}, {61, "1000"}, {56, "0100"}, {60, "0100"}, {55, "0010"}, {54, "0000"}, {59, "0001"}, {62, "0001"},
    };
    const std::string script =
        "return (Orn::Keyboard::IsAltKeyDown() ? \"1\" : \"0\") + (Orn::Keyboard::IsShiftKeyDown() ? \"1\" : \"0\") + "
        "(Orn::Keyboard::IsCmdKeyDown() ? \"1\" : \"0\") + (Orn::Keyboard::IsCtrlKeyDown() ? \"1\" : \"0\");";
    EXPECT_EQ(Text(script), "0000");
    for (const auto& c : cases)
    {
        StandIn::Cocoa::SetKeyDown(c.keyCode, true);
        EXPECT_EQ(Text(script), c.expected) << c.keyCode;
        StandIn::Cocoa::SetKeyDown(c.keyCode, false);
    }

    // A window of another part of the application has the focus.
    id window = MakeWindow(NSRect{{0, 0}, {100, 100}});
    objc_msgSend<void, id>(window, Sel("makeKeyAndOrderFront:"), nil);
    StandIn::Cocoa::SetKeyDown(61, true);
    EXPECT_EQ(Text(script), "1000");
    StandIn::Cocoa::SetKeyDown(61, false);
    objc_msgSend<void>(window, Sel("close"));
    objc_release(window);
}

TEST_P(GUIScriptAPI, MouseYGrowsDownwardsFromTheTopOfTheMainScreen)
{
    StandIn::Cocoa::SetScreen(NSRect{{0, 0}, {800, 600}}, 1);
    id window = MakeWindow(NSRect{{50, 100}, {300, 200}});
    objc_msgSend<void, id>(window, Sel("orderFront:"), nil);

    // The window's top content row lies 300 rows below the top of the screen.
    StandIn::Cocoa::MoveMouse(window, NSPoint{10, 0});
    EXPECT_EQ(ScriptMousePosition(), "60,300");
    StandIn::Cocoa::MoveMouse(window, NSPoint{10, 25});
    EXPECT_EQ(ScriptMousePosition(), "60,325");
    const Core::C2DPoint native = GetMousePosition();
    EXPECT_EQ(ScriptMousePosition(), std::to_string(native.x) + "," + std::to_string(native.y));

    const std::string buttons = "string s; for (uint i = 0; i < 3; ++i) s += Orn::Mouse::IsButtonDown(i) ? \"1\" : \"0\";"
                                "return s + (Orn::Mouse::IsButtonDown(31) ? \"1\" : \"0\") + "
                                "(Orn::Mouse::IsButtonDown(4294967295) ? \"1\" : \"0\");";
    EXPECT_EQ(Text(buttons), "00000");
    for (int button = 0; button < 3; ++button)
        StandIn::Cocoa::PressMouse(window, NSPoint{10, 25}, button);
    EXPECT_EQ(Text(buttons), "11100");
    for (int button = 0; button < 3; ++button)
        StandIn::Cocoa::ReleaseMouse(window, NSPoint{10, 25}, button);
    EXPECT_EQ(Text(buttons), "00000");

    objc_msgSend<void>(window, Sel("close"));
    objc_release(window);
}

TEST_P(GUIScriptAPI, SystemCursorNamesAreExactAndOtherNamesAreResources)
{
    const struct
    {
        const char* name;
        const char* cursor; // the current cursor afterwards; null: no cursor
    } cases[] = {
        {"system::normal", "arrowCursor"},
        {"system::hand", "pointingHandCursor"},
        {"system::cross", "crosshairCursor"},
        {"system::size", "resizeLeftRightCursor"},
        {"system::size_h", "resizeLeftRightCursor"},
        {"system::size_v", "resizeUpDownCursor"},
        {"system::size_up_left", "arrowCursor"},
        {"system::size_up_right", "arrowCursor"},
        {"system::wait", "arrowCursor"},
        {"system::no", "operationNotAllowedCursor"},
        {"system::Ibeam", "IBeamCursor"},
        {"system::working", "arrowCursor"},
        {"system::up", "resizeUpCursor"},
        {"system::open_hand", "openHandCursor"},
        {"system::Hand", nullptr},
        {"system::", nullptr},
        {"system::hand ", nullptr},
        {"System::hand", nullptr},
        // No "system::" at the start: cursor resources, which this platform
        // cannot load from files.
        {"hand", nullptr},
        {"cursors/hand.cur", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
    {
        // Something else is current before, so that setting shows.
        MakeCurrent(c.cursor && std::string(c.cursor) == "openHandCursor" ? kCursorIBeam : kCursorOpenHand);
        const std::string before = StandIn::Cocoa::GetCurrentCursorName();
        EXPECT_EQ(LoadAndSet(c.name), c.cursor ? "set" : "null") << c.name;
        EXPECT_EQ(StandIn::Cocoa::GetCurrentCursorName(), c.cursor ? c.cursor : before) << c.name;
    }
}

TEST_P(GUIScriptAPI, SetCursorWithNullChangesNothingAndHandlesAreReleased)
{
    MakeCurrent(kCursorCross);
    EXPECT_TRUE(engine.ExecuteScript("Orn::Mouse::SetCursor(null);", nullptr));
    EXPECT_EQ(StandIn::Cocoa::GetCurrentCursorName(), "crosshairCursor");

    // A handle kept, copied and set twice: the leak checker and the address
    // checker see whether every reference is given back exactly once.
    EXPECT_EQ(Text("Orn::Mouse::Cursor@ a = Orn::Mouse::LoadCursor(\"system::hand\"); Orn::Mouse::Cursor@ b = a;"
                   "Orn::Mouse::SetCursor(a); Orn::Mouse::SetCursor(b); @a = null; Orn::Mouse::SetCursor(b);"
                   "return \"done\";"),
              "done");
    EXPECT_EQ(StandIn::Cocoa::GetCurrentCursorName(), "pointingHandCursor");
    EXPECT_TRUE(log.lines.empty());
}

TEST_P(GUIScriptAPI, RegisteringTheModuleAgainChangesNothing)
{
    AngelScript::asIScriptEngine* scriptEngine = engine.GetScriptEngine();
    const AngelScript::asUINT functions = scriptEngine->GetGlobalFunctionCount();
    const AngelScript::asUINT types = scriptEngine->GetObjectTypeCount();
    EXPECT_TRUE(engine.RegisterModule("Orn::GUI"));
    EXPECT_EQ(scriptEngine->GetGlobalFunctionCount(), functions);
    EXPECT_EQ(scriptEngine->GetObjectTypeCount(), types);
    EXPECT_STREQ(scriptEngine->GetDefaultNamespace(), "");
    // Every declaration was accepted the first time.
    EXPECT_TRUE(log.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(CallingConventions, GUIScriptAPI, ::testing::Bool(),
                         AngelScriptEngine::Testing::PrintCallingConvention);

} // namespace
} // namespace Orrin::GUI
