// The input objects of a skin widget, played by the user over a loaded skin:
// mouse position, buttons, wheel, double clicks and filtered keys.
#include <gtest/gtest.h>

#include <string>

#include "gui/light_widget_coordinates.h"
#include "platform/cocoa/driver.h"
#include "skin_ui/widget_event_wrappers.h"
#include "core/containers/named_attributes.h"
#include "core/files/mem_message_log.h"
#include "datamodel/objects/capture_param.h"
#include "skin/skin_parser.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "tests/gui/light_widget_test_support.h"
#include "tests/gui/macos/native_widget_test_support.h"
#include "tests/skin_ui/open_skin_test_support.h"
#include "widgets/gui_invisible_param_knob.h"

namespace Orrin::AppEngine {
namespace {

using CKnob = DataModel::GUIWidgets::CGUIInvisibleParamKnob;
using Testing::CCounter;
using StandIn::Cocoa::KeyStroke;

// A 40 x 20 knob "b" without keys of its own, whose objects the skin asks
// for.
std::string Button(const std::string& required, const std::string& attributes = "")
{
    // The ids in `required` are separated by semicolons. They make the skin refer to the knob's
    // objects, without which none would be published. Values are quoted with apostrophes, so
    // `attributes` must not contain a stray one.
    return "<PARAM id='p'/><REQUIRED_OBJECTS object_ids='" + required +
           "'/><INVISIBLE_PARAM_KNOB id='b' param_id='p' width='40' height='20' default_keys_enabled='false' " +
           attributes + "/>";
}

class InputObjectsTest : public Testing::OpenSkinTest
{
protected:
    CKnob& LoadButton(const std::string& required, const std::string& attributes = "",
                                          double zoom = 1.0)
    {
        // A failed load prints the skin's messages, which usually name the element at fault.
        EXPECT_TRUE(Load(Button(required, attributes), zoom)) << ::testing::PrintToString(Messages());
        button = Find<CKnob>();
        EXPECT_NE(button, nullptr);
        return *button;
    }
    double Value(const char* id)
    {
        DataModel::IConstCaptureParam* param = ConstParam(id);
        EXPECT_NE(param, nullptr) << id;
        // A missing object has already been reported by the expectation. The -1 keeps the test
        // running instead of dereferencing null, and is a value these tests never expect.
        return param != nullptr ? param->GetValue() : -1.0;
    }
    std::string Text(const char* id)
    {
        auto* string = Object<DataModel::IConstCaptureString>(id);
        EXPECT_NE(string, nullptr) << id;
        // "?" marks a missing string object, so that it cannot be mistaken for an empty text.
        return string != nullptr ? string->GetValue() : "?";
    }
    // Counts the event object's firings, or a value's changes.
    void Listen(const char* id, Core::INotify& counter)
    {
        // The id is tried as an event, then as a parameter, then as a string, and the first kind
        // that fits is used. The listener is not owned, so a counter must outlive the object or be
        // removed from it.
        if (auto* event = Object<Core::IEventProvider>(id))
            event->AddListener(&counter);
        else if (auto* param = ConstParam(id))
            param->GetValueChangedEvent().AddListener(&counter);
        else if (auto* string = Object<DataModel::IConstCaptureString>(id))
            string->GetValueChangedEvent().AddListener(&counter);
        else
            ADD_FAILURE() << "no object " << id;
    }
    // The default (10, 10) lies well inside the unscaled 40 x 20 button. The coordinates count
    // from the button's corner, not the window's.
    NSPoint In(int x = 10, int y = 10) { return At(*button, x, y); }

    // Set by LoadButton and null until then; the widget belongs to the loaded skin.
    CKnob* button = nullptr;
};

TEST_F(InputObjectsTest, MousePositionIsInUnscaledPixelsAndOnTheScreenInWidgetPixels)
{
    OpenWindow(200, 200, 100, 50);
    LoadButton("b.mouse_position.x;b.mouse_position.y;b.mouse_screen_position.x;b.mouse_screen_position.y", "",
               1.5);
    ASSERT_NE(button, nullptr);
    // 40 skin pixels at zoom 1.5 make a widget 60 pixels wide.
    EXPECT_EQ(button->GetSize().width, 60);
    CCounter x, y, screenX, screenY;
    Listen("b.mouse_position.x", x);
    Listen("b.mouse_position.y", y);
    Listen("b.mouse_screen_position.x", screenX);
    Listen("b.mouse_screen_position.y", screenY);
    // Before the first mouse event the position reads 0.
    EXPECT_EQ(Value("b.mouse_position.x"), 0.0);

    StandIn::Cocoa::MoveMouse(window, In(30, 6));
    // The position is divided by the zoom: 30 / 1.5 = 20 across and 6 / 1.5 = 4 down.
    EXPECT_EQ(Value("b.mouse_position.x"), 20.0);
    EXPECT_EQ(Value("b.mouse_position.y"), 4.0);
    // The screen position is not divided: it is the widget's origin on the screen plus the raw
    // offsets 30 and 6. The origin must be above 0, or the sum could not be told from the plain
    // offset.
    const Core::C2DPoint origin = GUI::GetScreenPosition(*button);
    EXPECT_GT(origin.x, 0);
    EXPECT_EQ(Value("b.mouse_screen_position.x"), origin.x + 30.0);
    EXPECT_EQ(Value("b.mouse_screen_position.y"), origin.y + 6.0);
    EXPECT_EQ(x.count, 1);
    EXPECT_EQ(screenX.count, 1);

    // Only vertically: the x objects hear nothing.
    StandIn::Cocoa::MoveMouse(window, In(30, 9));
    // 9 / 1.5 = 6. The vertical objects hear their second change, while the horizontal ones stay
    // at one notification because their value is the same.
    EXPECT_EQ(Value("b.mouse_position.y"), 6.0);
    EXPECT_EQ(x.count, 1);
    EXPECT_EQ(screenX.count, 1);
    EXPECT_EQ(y.count, 2);
    EXPECT_EQ(screenY.count, 2);

    // The position is published as a continuous parameter, but only through the constant
    // interface: the lookup for a writable one finds nothing, so a skin cannot move the mouse by
    // writing to it.
    EXPECT_EQ(ConstParam("b.mouse_position.x")->GetInfo().GetType(),
              unsigned(DataModel::Objects::kParamTypeContinuous));
    EXPECT_EQ(Param("b.mouse_position.x"), nullptr);
}

TEST_F(InputObjectsTest, OnlyTheObjectsTheSkinRefersToExist)
{
    OpenWindow(200, 200);
    // Naming one coordinate must not bring its sibling with it: mouse_position.x stays absent
    // although the same mouse position supplies both.
    LoadButton("b.mouse_position.y");
    EXPECT_NE(ConstParam("b.mouse_position.y"), nullptr);
    for (const char* absent : {"b.mouse_position.x", "b.mouse_screen_position.x", "b.mouse_down", "b.mouse_wheel_up",
                               "b.mouse_double_clicked", "b.key_pressed", "b.key_pressed.key"})
        EXPECT_EQ(Model().GetAllObjects()->FindObject(absent), nullptr) << absent;
}

// Plays one sequence over a single button, so later counts build on earlier steps: wheelDown is
// still 3 after the wheel has turned the other way.
TEST_F(InputObjectsTest, ButtonsWheelAndDoubleClicks)
{
    OpenWindow(200, 200);
    LoadButton("b.mouse_down;b.mouse_wheel_up;b.mouse_wheel_down;b.mouse_double_clicked");
    CCounter down, wheelUp, wheelDown, doubleClicked;
    Listen("b.mouse_down", down);
    Listen("b.mouse_wheel_up", wheelUp);
    Listen("b.mouse_wheel_down", wheelDown);
    Listen("b.mouse_double_clicked", doubleClicked);

    StandIn::Cocoa::MoveMouse(window, In());
    StandIn::Cocoa::PressMouse(window, In(), 0);
    // The state is a sum with one bit for each button: button 0 adds 1 and button 1 adds 2, so
    // both held read 3.
    EXPECT_EQ(Value("b.mouse_down"), 1.0);
    StandIn::Cocoa::PressMouse(window, In(), 1);
    EXPECT_EQ(Value("b.mouse_down"), 3.0);
    StandIn::Cocoa::ReleaseMouse(window, In(), 1);
    StandIn::Cocoa::ReleaseMouse(window, In(), 0);
    EXPECT_EQ(Value("b.mouse_down"), 0.0);

    // A knob holds the mouse while dragged: leaving it keeps the button.
    StandIn::Cocoa::PressMouse(window, In(), 0);
    // y = 150 is far below the 20 pixel high button, so the mouse is no longer over it, yet the
    // capture keeps the pressed state at 1 until the release.
    StandIn::Cocoa::MoveMouse(window, In(10, 150));
    EXPECT_TRUE(button->HasMouseCapture());
    EXPECT_FALSE(button->IsMouseOver());
    EXPECT_EQ(Value("b.mouse_down"), 1.0);
    StandIn::Cocoa::ReleaseMouse(window, In(10, 150));
    EXPECT_EQ(Value("b.mouse_down"), 0.0);
    StandIn::Cocoa::MoveMouse(window, In());

    // Time passes after the presses above, so that the first Click below counts as a single one.
    StandIn::Cocoa::AdvanceTime(5);
    // An event fires once for each wheel step, not once for each wheel message: -3 gives three
    // "down" firings and +2 gives two "up" firings.
    StandIn::Cocoa::ScrollWheel(window, In(), 0, -3);
    EXPECT_EQ(wheelDown.count, 3);
    EXPECT_EQ(wheelUp.count, 0);
    StandIn::Cocoa::ScrollWheel(window, In(), 0, 2);
    EXPECT_EQ(wheelUp.count, 2);
    EXPECT_EQ(wheelDown.count, 3);

    StandIn::Cocoa::Click(window, In());
    EXPECT_EQ(doubleClicked.count, 0);
    // No time passes between the two clicks, which makes the second one a double click.
    StandIn::Cocoa::Click(window, In());
    EXPECT_EQ(doubleClicked.count, 1);
}

// The light widget alone, with events that hold any buttons.
class CButtonsEvent : public GUI::IMouseEvent
{
public:
    // Bit b of the value says that button b is held, so 5 means buttons 0 and 2.
    explicit CButtonsEvent(int buttons) : m_buttons(buttons) {}
    GUI::INativeEvent* GetNativeEvent() const override { return nullptr; }
    // The point lies inside the 40 x 20 test widget.
    Core::C2DPoint GetPosition() const override { return {5, 5}; }
    bool IsModifierDown(GUI::EModifierKey) const override { return false; }
    // The range check comes before the shift, because shifting by a negative count is undefined.
    // For 5 (binary 101), button 2 gives (5 >> 2) & 1 = 1 and button 1 gives 0.
    bool IsButtonDown(int button) const override { return button >= 0 && button < 3 && (m_buttons >> button) & 1; }
    bool IsAnyButtonDown() const override { return m_buttons != 0; }

private:
    int m_buttons;
};

TEST_F(InputObjectsTest, TheButtonStateAddsTheButtonsHeldAndClearsWhenTheMouseLeavesWithoutCapture)
{
    GUI::Testing::CTestLightWidget light(Core::C2DSize(40, 20));
    // The state object watches `light` and is declared after it, so it is destroyed first.
    CWidgetMouseButtonsState state(light);
    CCounter changes;
    state.GetStateChangedEvent().AddListener(&changes);
    // The mouse enters with no button held, which leaves the state at 0 as the starting point for
    // the counting.
    light.GetMouseTarget()->OnMouseEnter(CButtonsEvent(0));
    int expectedChanges = 0;
    double previous = 0;
    // The sequence adds, drops and swaps buttons. The repeated 7 must not count as a change, which
    // makes seven changes out of eight events.
    for (int buttons : {1, 3, 2, 4, 5, 7, 7, 0}) {
        // The left-button handler is called whatever buttons the event holds: the state comes from
        // the buttons reported by the event, not from which handler ran.
        light.GetMouseTarget()->OnLeftButtonDown(CButtonsEvent(buttons));
        EXPECT_EQ(state.GetState(), double(buttons));
        expectedChanges += buttons != previous ? 1 : 0;
        previous = buttons;
    }
    EXPECT_EQ(changes.count, expectedChanges);

    // Leaving with a button held: nobody holds the mouse, so it is let go.
    light.GetMouseTarget()->OnLeftButtonDown(CButtonsEvent(1));
    // The rule under test applies only without capture; with it, leaving keeps the state, as the
    // dragged knob above shows.
    ASSERT_FALSE(light.HasMouseCapture());
    // The event still reports button 0 as held, so the 0 read next comes from the leaving itself
    // and not from the event's buttons.
    light.GetMouseTarget()->OnMouseLeave(CButtonsEvent(1));
    EXPECT_EQ(state.GetState(), 0.0);
    // One change for the press to 1 and one for the clearing to 0.
    EXPECT_EQ(changes.count, expectedChanges + 2);
    // `changes` is declared after `state` and destroyed before it, so it must be taken off the
    // event first.
    state.GetStateChangedEvent().RemoveListener(&changes);
}

TEST_F(InputObjectsTest, APositionScaleThatIsNotAFinitePositiveNumberCountsAsOne)
{
    GUI::Testing::CTestLightWidget light(Core::C2DSize(40, 20));
    // Zero, a negative number, NaN and infinity: dividing by any of them would give a useless
    // position. With 1 in their place, the point (7, 3) comes back unchanged.
    for (double scale : {0.0, -2.0, std::nan(""), HUGE_VAL}) {
        // A new wrapper is made on the same widget in each round, and the one before has been
        // destroyed by then.
        CWidgetMousePositionWrapper position(light, scale);
        light.GetMouseTarget()->OnMouseMove(GUI::Testing::CTestMouseEvent(Core::C2DPoint(7, 3)));
        EXPECT_EQ(position.GetX(), 7.0) << scale;
        EXPECT_EQ(position.GetY(), 3.0) << scale;
    }
}

// Keys reach the button once it has the focus (a click gives it).
class KeyObjectsTest : public InputObjectsTest
{
protected:
    // The function returns void because gtest's ASSERT macros leave it with a plain return;
    // results go to the members instead.
    void LoadKeys(const std::string& attributes)
    {
        OpenWindow(200, 200);
        LoadButton("b.key_pressed;b.key_pressed.key;b.key_pressed.characters;b.key_released;b.key_released.key;"
                   "b.key_released.characters",
                   attributes);
        ASSERT_NE(button, nullptr);
        StandIn::Cocoa::Click(window, In());
        ASSERT_TRUE(button->HasFocus());
        // Listening starts after the focusing click, so the counters hold only what the tests' own
        // keys cause.
        Listen("b.key_pressed", pressed);
        Listen("b.key_released", released);
        Listen("b.key_pressed.key", key);
        Listen("b.key_pressed.characters", characters);
    }
    bool Handled(const KeyStroke& stroke)
    {
        // What the widget's keyboard target answers for the key, as its
        // window asks before dispatching it.
        struct CKey : GUI::IKeyEvent
        {
            GUI::Keys::EVirtualKey key;
            int character;
            GUI::INativeEvent* GetNativeEvent() const override { return nullptr; }
            GUI::Keys::EVirtualKey GetVirtualKey() const override { return key; }
            int GetCharacter() const override { return character; }
            const char* GetText() const override { return nullptr; }
            bool IsModifierDown(GUI::EModifierKey) const override { return false; }
            bool IsValid() const override { return true; }
        } event;
        // Only the return character maps to a named key; other strokes are offered as characters.
        // That is enough for the strokes these tests pass in.
        event.key = stroke.characters == "\r" ? GUI::Keys::kEnter : GUI::Keys::kCharacter;
        // A text of exactly one byte gives its character code, so "a" gives 97. Empty or longer
        // texts give -1, meaning no character.
        event.character = stroke.characters.size() == 1 ? stroke.characters[0] : -1;
        // Asks the target directly without dispatching, so no event fires and the counters stay as
        // they are.
        return button->GetKeyboardTarget()->WantsKey(event);
    }

    CCounter pressed, released, key, characters;
};

// Fills in only the text and the key code; the other fields keep their defaults.
KeyStroke Letter(const char* text, unsigned short code)
{
    KeyStroke stroke;
    stroke.characters = text;
    stroke.keyCode = code;
    return stroke;
}

TEST_F(KeyObjectsTest, HandledKeysLetThroughOnlyTheKeysTheyName)
{
    LoadKeys("handled_keys='Enter;a'");
    // Before any accepted key the parameter holds 38, the value whose text is "unknown".
    EXPECT_EQ(Value("b.key_pressed.key"), 38.0);
    char* text = ConstParam("b.key_pressed.key")->GetValueAsText();
    EXPECT_STREQ(text, "unknown");
    // GetValueAsText returns a new array that the caller has to delete.
    delete[] text;

    StandIn::Cocoa::KeyDown(StandIn::Cocoa::ReturnKey());
    // One firing for Return, although the window also types a line break after it: that character
    // is not in the filter and is dropped. With 'all' it gets through, as a later test shows.
    EXPECT_EQ(pressed.count, 1);
    EXPECT_EQ(Value("b.key_pressed.key"), 1.0);
    // A named key leaves the characters empty; its identity is in the key value alone, here 1.
    EXPECT_EQ(Text("b.key_pressed.characters"), "");
    StandIn::Cocoa::KeyUp(StandIn::Cocoa::ReturnKey());
    EXPECT_EQ(released.count, 1);
    EXPECT_EQ(Value("b.key_released.key"), 1.0);

    StandIn::Cocoa::KeyDown(Letter("a", 0));
    EXPECT_EQ(pressed.count, 2);
    // A typed character has the key value 0, and the characters object says which one it was.
    EXPECT_EQ(Value("b.key_pressed.key"), 0.0);
    EXPECT_EQ(Text("b.key_pressed.characters"), "a");
    StandIn::Cocoa::KeyUp(Letter("a", 0));

    // The same key again: the event fires, the values do not change.
    const int keyChanges = key.count;
    // Remembering the counts separates the two kinds of notification: the event fires for each
    // accepted stroke, while the values notify only when they differ from before.
    const int characterChanges = characters.count;
    StandIn::Cocoa::KeyDown(Letter("a", 0));
    EXPECT_EQ(pressed.count, 3);
    EXPECT_EQ(key.count, keyChanges);
    EXPECT_EQ(characters.count, characterChanges);
    StandIn::Cocoa::KeyUp(Letter("a", 0));

    // The filter holds for both directions: neither the press nor the release of "b" fires, and
    // the values of the last accepted key stay.
    StandIn::Cocoa::KeyDown(Letter("b", 11));
    StandIn::Cocoa::KeyUp(Letter("b", 11));
    EXPECT_EQ(pressed.count, 3);
    // The three releases are Return, "a" and "a" again.
    EXPECT_EQ(released.count, 3);
    EXPECT_EQ(Text("b.key_pressed.characters"), "a");

    // WantsKey must agree with the filter. A key that the skin did not name is refused, which
    // leaves it for others to handle.
    EXPECT_TRUE(Handled(Letter("a", 0)));
    EXPECT_TRUE(Handled(StandIn::Cocoa::ReturnKey()));
    EXPECT_FALSE(Handled(Letter("b", 11)));
}

TEST_F(KeyObjectsTest, WithoutHandledKeysNoKeyFires)
{
    // A missing handled_keys accepts nothing. The key objects still exist, as the skin refers to
    // them, but stay silent.
    LoadKeys("");
    StandIn::Cocoa::KeyDown(StandIn::Cocoa::ReturnKey());
    StandIn::Cocoa::KeyDown(Letter("a", 0));
    EXPECT_EQ(pressed.count, 0);
    EXPECT_FALSE(Handled(Letter("a", 0)));
}

TEST_F(KeyObjectsTest, AllLetsEveryKeyThroughUnknownOnesToo)
{
    LoadKeys("handled_keys='all'");
    // The values are up to date when the event fires.
    struct CRecorder : Core::INotify
    {
        void Notify() override
        {
            // Reads the values from inside the notification. If the event fired before the values
            // were set, each entry would show the stroke before it.
            keys.push_back(int(key->GetValue()));
            texts.emplace_back(characters->GetValue());
        }
        DataModel::IConstCaptureParam* key;
        DataModel::IConstCaptureString* characters;
        std::vector<int> keys;
        std::vector<std::string> texts;
    } recorder;
    // The pointers must be set before the recorder starts listening, as Notify uses them
    // unchecked.
    recorder.key = ConstParam("b.key_pressed.key");
    recorder.characters = Object<DataModel::IConstCaptureString>("b.key_pressed.characters");
    Listen("b.key_pressed", recorder);

    StandIn::Cocoa::KeyDown(Letter("b", 11));
    KeyStroke unknown;
    unknown.characters = "\xEF\x9C\xB6"; // a function key without a name
    unknown.keyCode = 105;
    unknown.function = true;
    StandIn::Cocoa::KeyDown(unknown);
    // Return comes with the line break the window types after it.
    StandIn::Cocoa::KeyDown(StandIn::Cocoa::ReturnKey());
    // Entry by entry: "b" is a character (0), the unnamed function key is unknown (38) with no
    // text, and Return gives two firings, first the key (1) and then its line break as a character
    // (0).
    EXPECT_EQ(recorder.keys, (std::vector<int>{0, 38, 1, 0}));
    EXPECT_EQ(recorder.texts, (std::vector<std::string>{"b", "", "", "\n"}));
    // The recorder is a local of this test and would be gone before the skin's event object.
    Object<Core::IEventProvider>("b.key_pressed")->RemoveListener(&recorder);
}

TEST(KeysFilterTest, NamesAreWholeItemsOfTheFilterText)
{
    struct CKey : GUI::IKeyEvent
    {
        // Tests the filter alone, with no window or widget: a key is just a virtual key and a
        // character, where -1 stands for none.
        CKey(GUI::Keys::EVirtualKey k, int c) : key(k), character(c) {}
        GUI::Keys::EVirtualKey key;
        int character;
        GUI::INativeEvent* GetNativeEvent() const override { return nullptr; }
        GUI::Keys::EVirtualKey GetVirtualKey() const override { return key; }
        int GetCharacter() const override { return character; }
        const char* GetText() const override { return nullptr; }
        bool IsModifierDown(GUI::EModifierKey) const override { return false; }
        bool IsValid() const override { return true; }
    };
    using GUI::Keys::EVirtualKey;
    const struct
    {
        const char* filter;
        EVirtualKey key;
        int character;
        // Items match whole and with their case: "Ent" does not accept Enter, "F2" does not accept
        // the key that "F20" does, and 'A' is not 'a'. Empty items in ";;" accept nothing, so a
        // semicolon cannot be named. "unknown" and "character" are not usable names; only "all"
        // lets unknown keys through.
        bool accepted;
    } cases[] = {
        {"Enter;a", GUI::Keys::kEnter, -1, true},
        {"Enter;a", GUI::Keys::kCharacter, 'a', true},
        {"Enter;a", GUI::Keys::kCharacter, 'A', false},
        {"Enter;a", GUI::Keys::kCharacter, 'b', false},
        {"Ent", GUI::Keys::kEnter, -1, false},
        {"F20;Backspace", EVirtualKey(37), -1, true},
        {"F20;Backspace", GUI::Keys::kBackspace, -1, true},
        {"F2", EVirtualKey(37), -1, false},
        {"ArrowLeft", GUI::Keys::kArrowLeft, -1, true},
        {";;", GUI::Keys::kCharacter, ';', false},
        {"", GUI::Keys::kEnter, -1, false},
        {"unknown", GUI::Keys::kUnknown, -1, false},
        {"character", GUI::Keys::kCharacter, -1, false},
        {"all", GUI::Keys::kUnknown, -1, true},
    };
    for (const auto& c : cases) {
        // The filter is built from the text alone, so each row is independent of the others.
        CWidgetKeyEventsWrapper::CKeysFilter filter(c.filter);
        EXPECT_EQ(filter.Accept(CKey(c.key, c.character)), c.accepted) << c.filter << " " << int(c.key);
    }
}

// A name the model already has is refused: the widget's later objects are
// not published and the element fails, the widget staying where it is.
class RefusedObjectTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    // The handler is reset before the data it points to is cleared, and both happen before the
    // base class takes its environment down.
    void TearDown() override
    {
        handler.Reset();
        data.Clear();
        AppKitTest::TearDown();
    }
    bool Add(GUI::ILightWidget& widget, std::initializer_list<std::pair<const char*, const char*>> values)
    {
        Containers::CNamedAttributes attributes;
        for (const auto& [name, value] : values)
            attributes.SetValue(name, value);
        CElementContext context;
        // The test supplies the parents that an enclosing element would normally have pushed, by
        // restoring a context that holds them.
        context.containerLevel.nativeParent = &nativeParent;
        context.containerLevel.lightParent = &lightParent;
        handler.RestoreContext(context);
        // The result is kept so that PopContainer runs after a failure as well; otherwise the
        // container level would leak into the next call.
        const bool added = handler.AddWidget(widget, attributes, true, false, true, true, true);
        handler.PopContainer();
        return added;
    }
    // Must run before Add: an object is published only if a pattern already asks for its name.
    void Require(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            data.GetSkinModel().GetRequiredObjects()->AddPattern(name);
    }
    // Occupies a name with an unrelated parameter, so that the widget's own object of that name is
    // refused later.
    void Take(const char* name)
    {
        ISkinModel::TPlain<double, ISkinModel::ParamInfo>* taken = new DataModel::Objects::CCaptureParam;
        ASSERT_TRUE(data.GetSkinModel().AddParam(name, taken, nullptr, 1));
    }
    bool Has(const char* name) { return data.GetSkinModel().GetAllObjects()->Find(name) != nullptr; }

    CoreUtilities::CMemMessageLog log;
    CSkinParser parser{&log};
    CGUISkinData data{nullptr, nullptr, nullptr, nullptr, &log};
    CSkinUIElementsHandler handler{&log, &parser, &data, nullptr, nullptr};
    // Both parents are declared after the handler and so are destroyed before it; TearDown has
    // reset the handler by then, so it holds no pointers to them.
    GUI::Testing::CPlainWidget nativeParent;
    GUI::Testing::CTestLightWidget lightParent{Core::C2DSize(300, 200)};
};

TEST_F(RefusedObjectTest, AnInputObjectRefusedStopsTheObjectsAfterIt)
{
    // Names one object from each stage of publishing, so that the place where it stops can be seen
    // from which of them exist.
    Require({"w.mouse_over", "w.mouse_down", "w.mouse_wheel_up", "w.mouse_wheel_down", "w.key_pressed", "w.focus"});
    Take("w.mouse_wheel_up");
    auto* widget = new GUI::Testing::CTestLightWidget;
    EXPECT_FALSE(Add(*widget, {{"id", "w"}, {"handled_keys", "all"}}));
    // The failure does not undo the insertion: the widget is already in its parent and stays
    // there.
    EXPECT_EQ(widget->GetContainer(), &lightParent);
    // The objects that come before the refused wheel_up exist. wheel_down, the key event and the
    // focus come after it and are missing.
    EXPECT_TRUE(Has("w.mouse_over"));
    EXPECT_TRUE(Has("w.mouse_down"));
    EXPECT_FALSE(Has("w.mouse_wheel_down"));
    EXPECT_FALSE(Has("w.key_pressed"));
    EXPECT_FALSE(Has("w.focus"));
}

// Taking "w.dragging" fails the drag source at its first object, so w.drag_operation is missing
// too.
TEST_F(RefusedObjectTest, ADragObjectRefusedStopsEveryStateObjectOfTheWidget)
{
    Require({"w.dragging", "w.drag_operation", "w.dropping", "w.mouse_over", "w.mouse_down"});
    Take("w.dragging");
    auto* widget = new GUI::Testing::CTestLightWidget;
    // The two id attributes make the widget both a drag source and a drop target, so that the two
    // can be told apart when one of them fails.
    EXPECT_FALSE(Add(*widget, {{"id", "w"}, {"drag_source_ids", "x"}, {"drop_target_ids", "x"}}));
    EXPECT_FALSE(Has("w.drag_operation"));
    // The drop target's objects are made all the same, the state objects not.
    EXPECT_TRUE(Has("w.dropping"));
    // Unlike in the test above, mouse_over is missing too: the failed drag objects come before the
    // state objects and keep them all from being made.
    EXPECT_FALSE(Has("w.mouse_over"));
    EXPECT_FALSE(Has("w.mouse_down"));
}

} // namespace
} // namespace Orrin::AppEngine
