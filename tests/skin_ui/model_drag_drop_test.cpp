// Drag and drop of model objects played over a loaded skin: what a drag of
// the skin carries and does to its objects, what a drop on a widget loads,
// and the messages of identifiers that cannot take part.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "actions/gui/object_file_loader.h"
#include "actions/gui/object_transfer.h"
#include "platform/cocoa/driver.h"
#include "platform/cocoa/ns_dragging.h"
#include "platform/cocoa/ns_event.h"
#include "core/system/mem_clipboard.h"
#include "gui/macos/clipboard_text.h"
#include "skin_ui/model_drag_drop.h"
#include "tests/gui/drag_drop_test_support.h"
#include "tests/skin_ui/open_skin_test_support.h"
#include "widgets/gui_invisible_param_knob.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::GUIWidgets::CGUIInvisibleParamKnob;
using Testing::CCounter;

// Offered together so that the answer of a target shows which of the two it picked, not merely
// that it accepted the drag.
const NSUInteger kCopyMove = NSDragOperationCopy | NSDragOperationMove;

// The characters without a terminating zero, as a pasteboard holds them: "0.5" gives three bytes.
std::vector<unsigned char> Bytes(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

std::string FileURL(const std::string& path)
{
    return "file://" + path;
}

class DragDropTest : public Testing::OpenSkinTest
{
protected:
    void TearDown() override
    {
        // A test may end, or fail an assertion, with its drag still running. The drag is cancelled
        // while the widget and window exist, since the base class destroys both.
        if (StandIn::Cocoa::IsDragging())
            StandIn::Cocoa::CancelDrag();
        // Option held by a test would turn a move into a copy for whatever runs next.
        StandIn::Cocoa::SetModifiers(0);
        OpenSkinTest::TearDown();
    }
    // The skin has the size of the 200 by 200 window the tests open, so the points StartDrag uses
    // lie inside it. Each call unloads the skin before it, and pointers taken from that one must
    // not be used afterwards.
    bool LoadSkin(const std::string& skinAttributes, const std::string& body)
    {
        return Load(body, 1.0, "width='200' height='200' " + skinAttributes);
    }
    // The first such knob in tree order. The loaded skin must hold one: EXPECT_NE records a
    // failure but does not return, and the reference is formed regardless.
    CGUIInvisibleParamKnob& Knob()
    {
        auto* knob = Find<CGUIInvisibleParamKnob>();
        EXPECT_NE(knob, nullptr);
        return *knob;
    }
    double Value(const char* id)
    {
        auto* param = ConstParam(id);
        EXPECT_NE(param, nullptr) << id;
        // No test expects -1.0, so a missing parameter fails the caller's comparison too instead
        // of passing for a real value.
        return param != nullptr ? param->GetValue() : -1.0;
    }
    std::string Text(const char* id)
    {
        auto* string = Object<DataModel::IConstCaptureString>(id);
        EXPECT_NE(string, nullptr) << id;
        // As with Value, the result for a missing string is one that no test expects.
        return string != nullptr ? string->GetValue() : "?";
    }
    // The identifier must name a string of the loaded skin, since the lookup result is used
    // unchecked.
    void SetText(const char* id, const char* text) { Object<DataModel::ICaptureString>(id)->SetValue(text); }
    // A drag started on the skin away from its widgets.
    void StartDrag()
    {
        // The points lie well outside the 40 by 40 knob, and the ten points moved each way are
        // enough to turn the press into a drag. The button is not released here: the test drops,
        // cancels or releases.
        StandIn::Cocoa::PressMouse(window, NSMakePoint(150, 150));
        StandIn::Cocoa::MoveMouse(window, NSMakePoint(160, 160));
    }
    // Streamed behind ASSERT_TRUE(LoadSkin(...)), this is evaluated only when the load fails, and
    // then shows the recorded message boxes one to a line.
    std::string Joined()
    {
        std::string all;
        for (const auto& box : Boxes())
            all += box.text + "\n";
        return all;
    }
    // The object saved as an export file with the value it has then.
    void Export(const char* id, const std::string& path)
    {
        // The tests export into subfolders such as "/r/sub" that nothing else has created.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        auto* object = Object<Runtime::IDynamicObject>(id);
        ASSERT_NE(object, nullptr);
        // The file keeps the current value, so callers set the value first and change it again
        // afterwards, or a later load could not be told from no load. A failed ASSERT returns from
        // this helper only; the test itself goes on.
        ASSERT_TRUE(GUIActions::SaveObjectToFile(*object, path.c_str(), nullptr, nullptr));
    }
};

// A knob "t" over "copy", which takes the value of a text.
const char kModel[] = "<PARAM id='gain' min='0' max='1' default='0.5'/><STRING id='name' default='hello'/>"
                      "<PARAM id='copy' min='0' max='1'/>"
                      "<REQUIRED_OBJECTS object_ids='s.dragging;s.drag_operation;s.drag_enabled;t.dropping;t.drop_operation'/>"
                      "<INVISIBLE_PARAM_KNOB id='t' param_id='copy' width='40' height='40' drop_target_ids='copy' "
                      "drop_applicative_types='system::text'/>";

// The two source identifiers pair by position with the applicative types. "gain" meets
// 'system::text' and travels as text, while "name" has no entry left and travels under its own
// object type. The drop on the knob is then a move, which feeds "copy" and resets both sources.
TEST_F(DragDropTest, ADragCarriesTheValueAsTextAndTheOtherObjectWithoutApplicativeType)
{
    OpenWindow(200, 200);
    ASSERT_TRUE(LoadSkin("id='s' drag_source_ids='gain;name' drag_applicative_types='system::text'", kModel))
        << Joined();
    // Both sources are moved away from their defaults, 0.5 and "hello", so that the reset after
    // the move can be seen.
    Param("gain")->SetValue(0.3);
    SetText("name", "moved");
    // The counters live on the stack while the events belong to the skin data, so they are removed
    // again before the test returns.
    CCounter begins, ends;
    widget->GetSkinData().GetBeginCaptureEvent().AddListener(&begins);
    widget->GetSkinData().GetEndCaptureEvent().AddListener(&ends);

    StartDrag();
    ASSERT_TRUE(StandIn::Cocoa::IsDragging());
    EXPECT_EQ(Value("s.dragging"), 1.0);
    // The whole drag is one capture gesture: it begins here and ends with the drop, so each
    // counter reaches exactly one.
    EXPECT_TRUE(widget->GetSkinData().IsCapturing());
    EXPECT_EQ(begins.count, 1);

    // The value as its text, the string as object data of its kind.
    char* gainText = Param("gain")->GetValueAsText();
    // GetValueAsText hands over an array the caller must delete, so the text is copied first.
    const std::string expectedText = gainText;
    delete[] gainText;
    EXPECT_EQ(StandIn::Cocoa::GetPasteboardData("public.utf8-plain-text", true), Bytes(expectedText));
    const Core::CCharString nameType =
        GUIActions::GetTransferTypeName(nullptr, Object<Runtime::IDynamicObject>("name"));
    // One type for the text of "gain" and one for "name"; a third would mean that an object was
    // carried twice.
    EXPECT_EQ(StandIn::Cocoa::GetPasteboardTypes(true).size(), 2u);
    EXPECT_NE(std::string(nameType.GetString()).find("-[]-"), std::string::npos) << nameType.GetString();
    EXPECT_FALSE(StandIn::Cocoa::GetPasteboardData(nameType.GetString(), true).empty());

    // Onto the knob: a move, which takes the objects back to their defaults.
    StandIn::Cocoa::MoveDrag(window, At(Knob(), 20, 20));
    // The operation reads 0 for none, 1 for copy and 2 for move. With no modifier held, a source
    // and target that both allow copy and move settle on move.
    EXPECT_EQ(Value("t.drop_operation"), 2.0);
    EXPECT_EQ(Value("t.dropping"), 1.0);
    EXPECT_EQ(StandIn::Cocoa::DropDrag(), NSDragOperationMove);
    // "copy" has no default and took 0.3 by way of the text, while "gain" falls back from 0.3 to
    // 0.5.
    EXPECT_DOUBLE_EQ(Value("copy"), 0.3);
    EXPECT_EQ(Value("gain"), 0.5);
    EXPECT_EQ(Text("name"), "hello");
    EXPECT_EQ(Value("s.dragging"), 0.0);
    EXPECT_FALSE(widget->GetSkinData().IsCapturing());
    EXPECT_EQ(ends.count, 1);
    widget->GetSkinData().GetBeginCaptureEvent().RemoveListener(&begins);
    widget->GetSkinData().GetEndCaptureEvent().RemoveListener(&ends);
}

// A source is reset only if the drop was a move and reset_drag_source_on_move is not off. The
// first skin drops a move with the reset switched off; the second leaves the attribute out but
// drops a copy.
TEST_F(DragDropTest, WithoutResetOnMoveAMoveLeavesTheSourceAndACopyNeverResets)
{
    OpenWindow(200, 200);
    ASSERT_TRUE(LoadSkin("id='s' drag_source_ids='gain' drag_applicative_types='system::text' "
                         "reset_drag_source_on_move='0'",
                         kModel))
        << Joined();
    Param("gain")->SetValue(0.3);
    StartDrag();
    StandIn::Cocoa::MoveDrag(window, At(Knob(), 20, 20));
    EXPECT_EQ(StandIn::Cocoa::DropDrag(), NSDragOperationMove);
    EXPECT_DOUBLE_EQ(Value("copy"), 0.3);
    // A reset would have put 0.5 here.
    EXPECT_EQ(Value("gain"), 0.3);

    ASSERT_TRUE(LoadSkin("id='s' drag_source_ids='gain' drag_applicative_types='system::text'", kModel));
    // The second load built new objects, so the value is set afresh. 0.7 differs from the default
    // and from the 0.3 of the first round.
    Param("gain")->SetValue(0.7);
    StartDrag();
    // Option goes down after the drag has started and before it reaches the knob, and the move
    // that follows picks it up: the operation is 1, copy, where the same drag without the key gave
    // 2.
    StandIn::Cocoa::SetModifiers(NSEventModifierFlagOption);
    StandIn::Cocoa::MoveDrag(window, At(Knob(), 20, 20));
    EXPECT_EQ(Value("t.drop_operation"), 1.0);
    EXPECT_EQ(StandIn::Cocoa::DropDrag(), NSDragOperationCopy);
    EXPECT_DOUBLE_EQ(Value("copy"), 0.7);
    EXPECT_EQ(Value("gain"), 0.7);
}

// The source allows link and the target copy or move, so they have no operation in common. The
// drag itself still starts; it is the target that answers none and shows no sign of being dropped
// on.
TEST_F(DragDropTest, ALinkOnlyDragOverACopyAndMoveTargetDropsNothing)
{
    OpenWindow(200, 200);
    ASSERT_TRUE(LoadSkin("id='s' drag_source_ids='gain' drag_applicative_types='system::text' drag_operations='LINK'",
                         kModel))
        << Joined();
    Param("gain")->SetValue(0.3);
    StartDrag();
    ASSERT_TRUE(StandIn::Cocoa::IsDragging());
    EXPECT_EQ(Value("s.dragging"), 1.0);
    StandIn::Cocoa::MoveDrag(window, At(Knob(), 20, 20));
    EXPECT_EQ(StandIn::Cocoa::GetDragAnswer(), NSDragOperationNone);
    EXPECT_EQ(Value("t.drop_operation"), 0.0);
    EXPECT_EQ(Value("t.dropping"), 0.0);
    // Dropping without an agreed operation still has to close the gesture: "s.dragging" returns to
    // 0 and the capture ends, while "copy" keeps 0 and "gain" keeps 0.3, since nothing was moved.
    EXPECT_EQ(StandIn::Cocoa::DropDrag(), NSDragOperationNone);
    EXPECT_EQ(Value("copy"), 0.0);
    EXPECT_EQ(Value("gain"), 0.3);
    EXPECT_EQ(Value("s.dragging"), 0.0);
    EXPECT_FALSE(widget->GetSkinData().IsCapturing());
}

// With 'none' no platform drag can run, so no later drop or cancel would end the capture. Begin
// and end must therefore both have fired by the time StartDrag returns, or the host would be left
// with an open gesture.
TEST_F(DragDropTest, ADragThatAllowsNothingBeginsAndEndsItsGestureAtOnce)
{
    OpenWindow(200, 200);
    ASSERT_TRUE(LoadSkin("id='s' drag_source_ids='gain' drag_operations='none'", kModel)) << Joined();
    CCounter begins, ends, dragging;
    widget->GetSkinData().GetBeginCaptureEvent().AddListener(&begins);
    widget->GetSkinData().GetEndCaptureEvent().AddListener(&ends);
    ConstParam("s.dragging")->GetValueChangedEvent().AddListener(&dragging);
    StartDrag();
    EXPECT_FALSE(StandIn::Cocoa::IsDragging());
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(ends.count, 1);
    EXPECT_FALSE(widget->GetSkinData().IsCapturing());
    // No drag took over the mouse, so the press made by StartDrag is still held and has to be let
    // go.
    StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(160, 160));
    widget->GetSkinData().GetBeginCaptureEvent().RemoveListener(&begins);
    widget->GetSkinData().GetEndCaptureEvent().RemoveListener(&ends);
    ConstParam("s.dragging")->GetValueChangedEvent().RemoveListener(&dragging);
}

TEST_F(DragDropTest, DragEnabledNeedsAnId)
{
    OpenWindow(200, 200);
    // Without an id the attribute is not read: the drag starts.
    ASSERT_TRUE(LoadSkin("drag_source_ids='gain' drag_enabled='false'", kModel)) << Joined();
    StartDrag();
    EXPECT_TRUE(StandIn::Cocoa::IsDragging());
    // The first drag is ended and the button released before the next load, so that the second
    // StartDrag begins with a fresh press.
    StandIn::Cocoa::CancelDrag();
    StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(160, 160));

    // With an id the same attribute becomes the parameter "s.drag_enabled", which starts at 0 and
    // blocks the drag.
    ASSERT_TRUE(LoadSkin("id='s' drag_source_ids='gain' drag_enabled='false'", kModel)) << Joined();
    EXPECT_EQ(Value("s.drag_enabled"), 0.0);
    StartDrag();
    EXPECT_FALSE(StandIn::Cocoa::IsDragging());
    StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(160, 160));
    // The parameter is read when a drag is about to start: setting it to 1 is enough, without
    // loading the skin again.
    Param("s.drag_enabled")->SetValue(1.0);
    StartDrag();
    // This drag is left running; TearDown cancels it.
    EXPECT_TRUE(StandIn::Cocoa::IsDragging());
}

// The drag image is the source drawn, and the drag's begin is heard by the
// host: a canvas's script in the image, or a listener of the begin, that ends
// the item holding the source ends it once the drag has started, not under it.
TEST_F(DragDropTest, AnItemEndedWhileItsDragStartsGoesAfterTheStart)
{
    // Three ways to lose the source during the start: the canvas script sets the count to 0 while
    // it is drawn, a listener of the capture begin does the same, or that listener unloads the
    // whole skin.
    enum { kByScript, kByListener, kUnloadedByListener };
    OpenWindow(200, 200);
    for (const int how : {kByScript, kByListener, kUnloadedByListener})
    {
        SCOPED_TRACE(how);
        ASSERT_TRUE(LoadSkin("", "<PARAM id='gain' max='1'/><PARAM id='armed' max='1'/><PARAM id='runs' max='1000000'/>"
                                 "<COLLECTION id='O' count='1' max_count='4'><WIDGET width='200' height='200' "
                                 "drag_source_ids='gain'><CANVAS width='200' height='200' requires='armed;runs;O.count' "
                                 "render_script='runs = runs + 1; if (armed &gt; 0) O.count = 0;'/></WIDGET></COLLECTION>"))
            << Joined();
        // Work left over from loading is finished first, so that it is not mistaken for the
        // drawing of the drag image.
        StandIn::Cocoa::RunUntilIdle();
        Testing::CRunOnce listener;
        if (how == kByScript)
            Param("armed")->SetValue(1.0);
        else if (how == kByListener)
            listener.run = [count = Param("O.count")] { count->SetValue(0.0); };
        else
            listener.run = [this] { widget->UnloadSkin(); };
        CGUISkinData& data = widget->GetSkinData();
        data.GetBeginCaptureEvent().AddListener(&listener);
        // The canvas script adds one to "runs" each time it is drawn, so a higher count after
        // StartDrag shows that the canvas was drawn for the image.
        const double before = Value("runs");
        StartDrag();
        // The listener is taken off only where the skin survives. After UnloadSkin the reference
        // to the skin data is not touched again.
        if (how != kUnloadedByListener)
        {
            data.GetBeginCaptureEvent().RemoveListener(&listener);
            EXPECT_TRUE(StandIn::Cocoa::IsDragging());
            EXPECT_GT(Value("runs"), before) << "the drag image was drawn";
            // The item may go only after the start has finished, so the loop is run before the
            // count is checked.
            StandIn::Cocoa::RunUntilIdle();
            EXPECT_EQ(Value("O.count"), 0.0);
        }
        else
        {
            StandIn::Cocoa::RunUntilIdle();
            // The lookup finds nothing because the model holding "gain" has been unloaded.
            EXPECT_EQ(Param("gain"), nullptr) << "the skin went";
        }
        // The unloading round makes no claim about whether its drag still runs, so this asks
        // before cancelling. Each round must leave neither a drag nor a pressed button to the
        // next.
        if (StandIn::Cocoa::IsDragging())
            StandIn::Cocoa::CancelDrag();
        StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(160, 160));
    }
}

// ---------------------------------------------------------------------------
// Drops of files from other applications.

class FileDropTest : public DragDropTest
{
protected:
    // A knob "t" over "gain" that takes files into it.
    void LoadTarget(const std::string& attributes)
    {
        // Each call opens a new window. A test that calls this more than once must close the
        // previous one itself, as the file type test does.
        OpenWindow(200, 200);
        ASSERT_TRUE(LoadSkin("", "<PARAM id='gain' min='0' max='1' default='0.5'/><STRING id='path'/>"
                                 "<STRING id='name'/><REQUIRED_OBJECTS object_ids='t.dropping;t.drop_operation;"
                                 "t.dropped;t.drop_enabled'/>"
                                 "<INVISIBLE_PARAM_KNOB id='t' param_id='gain' width='40' height='40' " +
                                     attributes + "/>"))
            << Joined();
        // Reached only after a successful load, because the lookups in Listen use their results
        // unchecked.
        Listen();
    }
    void Listen()
    {
        Object<Core::IEventProvider>("t.dropped")->AddListener(&dropped);
        ConstParam("t.dropping")->GetValueChangedEvent().AddListener(&dropping);
    }
    // The events are found by identifier, so this must run while the skin is loaded, and before
    // the counters are destroyed.
    void Forget()
    {
        Object<Core::IEventProvider>("t.dropped")->RemoveListener(&dropped);
        ConstParam("t.dropping")->GetValueChangedEvent().RemoveListener(&dropping);
    }
    void TearDown() override
    {
        // A test that has already called Forget and unloaded its skin finds no "t.dropped" here
        // and is passed over. Otherwise the listeners must come off before the base class destroys
        // the widget.
        if (widget && Object<Core::IEventProvider>("t.dropped") != nullptr)
            Forget();
        DragDropTest::TearDown();
    }
    // Leaves the drag hovering over the middle of the 40 by 40 knob, not dropped. The test reads
    // the answer and then drops, moves or cancels.
    void DragFile(const std::string& path, NSUInteger mask = kCopyMove)
    {
        StandIn::Cocoa::BeginExternalDrag({{"public.file-url", Bytes(FileURL(path))}}, mask, window,
                                          At(Knob(), 20, 20));
    }
    // Just the path: the folder comes into being when Export writes below it.
    std::string Root() const { return folder.Path() + "/r"; }

    CCounter dropped, dropping;
};

// The dragged name ends in ".WAV". '*.wav' differs in case and refuses it, '*.aif,*.WAV' matches
// with its second entry, and '*.*' takes it whether alone or in a list.
TEST_F(FileDropTest, FileTypesCompareTheExtensionExactly)
{
    const struct
    {
        const char* types;
        NSUInteger answer;
    } cases[] = {
        {"*.wav", NSDragOperationNone},
        {"*.aif,*.WAV", NSDragOperationCopy},
        {"*.*", NSDragOperationCopy},
        {"*.aif,*.*", NSDragOperationCopy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.types);
        LoadTarget(std::string("drop_target_ids='gain' drop_file_types='") + c.types + "'");
        // The file is never written: hovering is judged by the name.
        DragFile("/somewhere/x.WAV");
        EXPECT_EQ(StandIn::Cocoa::GetDragAnswer(), c.answer);
        StandIn::Cocoa::CancelDrag();
        // The order matters: the listeners come off while their events exist, then the skin goes,
        // then the window.
        Forget();
        widget->UnloadSkin();
        objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("close"));
        objc_release(window);
        // Without this, TearDown would close and release the same window a second time.
        window = nil;
    }
}

// The target stores the path itself as text and does not open the file, so "/elsewhere/take.aif"
// need not exist.
TEST_F(FileDropTest, AFilePathTargetTakesThePathOfTheDroppedFile)
{
    LoadTarget("drop_target_ids='path' drop_applicative_types='system::filepath'");
    DragFile("/elsewhere/take.aif");
    EXPECT_EQ(StandIn::Cocoa::GetDragAnswer(), NSDragOperationCopy);
    EXPECT_EQ(StandIn::Cocoa::DropDrag(), NSDragOperationCopy);
    EXPECT_EQ(Text("path"), "/elsewhere/take.aif");
    // A file-path target takes no object data: only file URLs are accepted.
    EXPECT_EQ(StandIn::Cocoa::GetDraggedTypes(widget->GetNativeHandle()),
              (std::vector<std::string>{"public.file-url"}));
}

TEST_F(FileDropTest, AFileUnderARootIsLoadedAndReportedRelativeToIt)
{
    // The list has a root that does not match, and blanks around the one that does. Getting
    // "sub/x.wav" requires going past the first entry and trimming the second.
    LoadTarget("drop_target_ids='gain' drop_file_types='*.wav' dropped_file_path_string_ids='path' "
               "dropped_file_name_string_ids='name' dropped_file_root_paths='/nowhere, " +
               Root() + " '");
    // The file is written with 0.8 and the parameter then set to 0.1, so that a final 0.8 can only
    // have come from the file.
    Param("gain")->SetValue(0.8);
    Export("gain", Root() + "/sub/x.wav");
    Param("gain")->SetValue(0.1);

    // What the skin reads when "t.dropped" fires: the copy it will get.
    struct COperationAtDrop : Core::INotify
    {
        // Records the operation at the moment of the event. After the drop it is 0 again, so
        // reading it later would not show what a skin's handler sees.
        void Notify() override { operations.push_back(operation->GetValue()); }
        DataModel::IConstCaptureParam* operation = nullptr;
        std::vector<double> operations;
    } atDrop;
    atDrop.operation = ConstParam("t.drop_operation");
    Object<Core::IEventProvider>("t.dropped")->AddListener(&atDrop);

    DragFile(Root() + "/sub/x.wav");
    EXPECT_EQ(Value("t.dropping"), 1.0);
    EXPECT_EQ(dropping.count, 1);
    EXPECT_EQ(Value("t.drop_operation"), 1.0);
    EXPECT_EQ(StandIn::Cocoa::DropDrag(), NSDragOperationCopy);
    EXPECT_EQ(dropped.count, 1);
    // A single 1.0 means the event fired once, with the copy still in force.
    EXPECT_EQ(atDrop.operations, std::vector<double>{1.0});
    Object<Core::IEventProvider>("t.dropped")->RemoveListener(&atDrop);
    EXPECT_DOUBLE_EQ(Value("gain"), 0.8);
    EXPECT_EQ(Text("path"), "sub/x.wav");
    // The name is reported without folder or extension: "sub/x.wav" gives "x".
    EXPECT_EQ(Text("name"), "x");
    EXPECT_EQ(Value("t.dropping"), 0.0);
    EXPECT_EQ(Value("t.drop_operation"), 0.0);
    EXPECT_FALSE(widget->GetSkinData().IsCapturing());

    // Outside every root: the full path.
    Param("gain")->SetValue(0.3);
    // This folder lies beside the root "/r" and not below it, so there is no prefix to remove.
    Export("gain", folder.Path() + "/other/y.wav");
    Param("gain")->SetValue(0.1);
    DragFile(folder.Path() + "/other/y.wav");
    EXPECT_EQ(StandIn::Cocoa::DropDrag(), NSDragOperationCopy);
    EXPECT_DOUBLE_EQ(Value("gain"), 0.3);
    EXPECT_EQ(Text("path"), folder.Path() + "/other/y.wav");
    EXPECT_EQ(Text("name"), "y");
}

// The reported path "sub/x.wav" is for display. Loading must use the full path, since the short
// one would be resolved against whatever directory the process is in.
TEST_F(FileDropTest, ARelativePathIsNeverReadAgainstTheWorkingDirectory)
{
    LoadTarget("drop_target_ids='gain' drop_file_types='*.wav' dropped_file_path_string_ids='path' "
               "dropped_file_root_paths='" +
               Root() + "'");
    // Another file at the same relative place under the working directory.
    const std::string decoy = folder.Path() + "/cwd";
    // Three values tell the outcomes apart: 0.2 is the decoy, 0.9 the dropped file and 0.5 no load
    // at all.
    Param("gain")->SetValue(0.2);
    Export("gain", decoy + "/sub/x.wav");
    Param("gain")->SetValue(0.9);
    Export("gain", Root() + "/sub/x.wav");
    Param("gain")->SetValue(0.5);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(decoy);
    DragFile(Root() + "/sub/x.wav");
    const NSUInteger answer = StandIn::Cocoa::DropDrag();
    // The working directory belongs to the whole process, so it is restored before the
    // expectations run; the answer is kept in a variable for that reason.
    std::filesystem::current_path(previous);
    EXPECT_EQ(answer, NSDragOperationCopy);
    EXPECT_DOUBLE_EQ(Value("gain"), 0.9);
    EXPECT_EQ(Text("path"), "sub/x.wav");
}

// The extension matches, so the drag is accepted while hovering, and the failure comes only when
// the drop reads the contents. The strings for path and name are written only for a file that
// loaded, hence "before" in both.
TEST_F(FileDropTest, AFileThatDoesNotLoadChangesNothingButStillFiresDropped)
{
    LoadTarget("drop_target_ids='gain' drop_file_types='*.wav' dropped_file_path_string_ids='path' "
               "dropped_file_name_string_ids='name'");
    SetText("path", "before");
    SetText("name", "before");
    Param("gain")->SetValue(0.3);
    Write("bad.wav", "RIFF not an export file");
    DragFile(folder.Path() + "/bad.wav");
    EXPECT_EQ(StandIn::Cocoa::DropDrag(), NSDragOperationNone);
    // The event reports that a drop took place, not that it succeeded; a skin has to be ready for
    // it without new values.
    EXPECT_EQ(dropped.count, 1);
    EXPECT_DOUBLE_EQ(Value("gain"), 0.3);
    EXPECT_EQ(Text("path"), "before");
    EXPECT_EQ(Text("name"), "before");
    EXPECT_FALSE(widget->GetSkinData().IsCapturing());
}

TEST_F(FileDropTest, TheOperationFollowsTheModifiersAndALeaveClearsTheState)
{
    LoadTarget("drop_target_ids='gain' drop_file_types='*.*'");
    // Only copy is accepted for files: copy whatever the mask.
    DragFile("/x.wav", kCopyMove);
    EXPECT_EQ(Value("t.drop_operation"), 1.0);
    EXPECT_EQ(Value("t.dropping"), 1.0);
    EXPECT_TRUE(widget->GetSkinData().IsCapturing());
    StandIn::Cocoa::SetModifiers(NSEventModifierFlagOption);
    StandIn::Cocoa::MoveDrag(window, At(Knob(), 22, 22));
    // Option asks for a copy, which is already the operation for files, so nothing changes.
    EXPECT_EQ(Value("t.drop_operation"), 1.0);
    // This point is off the knob, so the drag leaves the target. Leaving must undo what entering
    // did, including the capture, because no drop will follow to end it.
    StandIn::Cocoa::MoveDrag(window, NSMakePoint(150, 150));
    EXPECT_EQ(Value("t.drop_operation"), 0.0);
    EXPECT_EQ(Value("t.dropping"), 0.0);
    EXPECT_FALSE(widget->GetSkinData().IsCapturing());
    StandIn::Cocoa::CancelDrag();
    // Neither leaving nor cancelling counts as a drop.
    EXPECT_EQ(dropped.count, 0);

    // Object data of the knob's value: copy or move, Option for copy.
    const Core::CCharString type = GUIActions::GetTransferTypeName(nullptr, Object<Runtime::IDynamicObject>("gain"));
    // Option is still held from the file part and would hide the move expected next.
    StandIn::Cocoa::SetModifiers(0);
    // The single byte is no valid object, but while hovering the type name alone decides.
    StandIn::Cocoa::BeginExternalDrag({{type.GetString(), Bytes("x")}}, kCopyMove, window, At(Knob(), 20, 20));
    EXPECT_EQ(Value("t.drop_operation"), 2.0);
    StandIn::Cocoa::SetModifiers(NSEventModifierFlagOption);
    StandIn::Cocoa::MoveDrag(window, At(Knob(), 21, 21));
    EXPECT_EQ(Value("t.drop_operation"), 1.0);
    StandIn::Cocoa::CancelDrag();
}

// '*.*' would take this file, so the refusal comes from drop_enabled alone. The attribute can be
// read back as "t.drop_enabled".
TEST_F(FileDropTest, ADisabledTargetTakesNoDrop)
{
    LoadTarget("drop_target_ids='gain' drop_file_types='*.*' drop_enabled='0'");
    EXPECT_EQ(Value("t.drop_enabled"), 0.0);
    DragFile("/x.wav");
    EXPECT_EQ(StandIn::Cocoa::GetDragAnswer(), NSDragOperationNone);
    EXPECT_EQ(Value("t.dropping"), 0.0);
    StandIn::Cocoa::CancelDrag();
}

// ---------------------------------------------------------------------------
// Link-time errors.

// The connection goes on past an identifier that cannot take part; the load
// fails. Seen through the widget's own source and target, since a failed
// load is not shown.
TEST_F(DragDropTest, IdentifiersThatCannotTakePartAreReportedAndTheOthersStillWork)
{
    // "w.mouse_double_clicked" exists but can be neither saved nor restored, "missing" and
    // "nothing" do not exist, and "other" has the same data type as "gain".
    const std::string model = "<PARAM id='gain' min='0' max='1' default='0.5'/><STRING id='path'/>"
                              "<PARAM id='other'/><REQUIRED_OBJECTS object_ids='w.mouse_double_clicked'/>"
                              "<INVISIBLE_PARAM_KNOB id='w' param_id='gain' width='20' height='20'/>";
    // Identifiers and applicative types pair by position, empty entries included: in
    // ';system::filepath' the empty first entry belongs to the rejected identifier, and "path"
    // still gets the file path type. The two flags tell what must go on working although the load
    // fails.
    const struct
    {
        const char* attributes;
        const char* message;
        bool carriesGain;
        bool takesFiles;
    } cases[] = {
        {"drag_source_ids=';'", "drag_source_ids string is empty", false, false},
        {"drag_source_ids='gain;w.mouse_double_clicked;;' drag_applicative_types=';;;'",
         "w.mouse_double_clicked: cannot use as drag source, object is not serializable.", true, false},
        {"drag_source_ids='w.mouse_double_clicked;gain' drag_applicative_types=';'",
         "w.mouse_double_clicked: cannot use as drag source, object is not serializable.", true, false},
        {"drag_source_ids='missing;gain'", "missing: Unknown identifier (object does not exist).", true, false},
        {"drag_source_ids='gain;other'",
         "other: cannot use as drag source, its data type is already carried by another object.", true, false},
        {"drop_target_ids='w.mouse_double_clicked;path' drop_applicative_types=';system::filepath'",
         "w.mouse_double_clicked: cannot use as drop target, object is not deserializable.", false, true},
        {"drop_target_ids='path' drop_applicative_types='system::filepath' dropped_file_name_string_ids='gain'",
         "gain: Unknown string identifier (wrong object type).", false, true},
        {"drop_target_ids='path' drop_applicative_types='system::filepath' dropped_file_path_string_ids='nothing'",
         "nothing: Unknown identifier (object does not exist).", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A fresh widget each time: the loader alone keeps the build state.
        widget.reset();
        // Resetting first destroys the old widget before the new one is built; a plain assignment
        // would build the new one first and have both alive for a moment.
        widget = std::make_unique<CGUISkinWidget>();
        const std::string path =
            Write("skin.xml", "<SKIN width='200' height='200'>" + model +
                                  "<INVISIBLE_PARAM_KNOB id='k' param_id='gain' width='40' height='40' " +
                                  c.attributes + "/></SKIN>");
        EXPECT_FALSE(FactoryLoad(path));
        const std::vector<std::string> errors = Messages();
        EXPECT_TRUE(Testing::Contains(errors, c.message)) << ::testing::PrintToString(errors);

        GUI::ILightWidget* knob = nullptr;
        // Goes down level by level, looking for a child 40 wide and otherwise following the first
        // child. It ends with the knob found or with a level that has no children, and a missing
        // root leaves the knob null for the assertion below.
        for (GUI::ILightWidget* found = widget->GetRootLightWidget(); found != nullptr && knob == nullptr;) {
            std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(found->CreateChildrenIterator());
            found = nullptr;
            for (children->First(); !children->IsEnd(); children->Next()) {
                GUI::ILightWidget& child = children->GetItem();
                // Width sets the two knobs apart: "k" is 40 wide and "w" is 20.
                if (child.GetSize().width == 40)
                    knob = &child;
                else if (found == nullptr)
                    found = &child;
            }
        }
        ASSERT_NE(knob, nullptr);
        // The point is inside the knob. The source is null if no identifier could be carried, as
        // with ';', and the same holds for the target below.
        GUI::IDragDropSource* source = knob->GetDragSourceAt(Core::C2DPoint(5, 5));
        EXPECT_EQ(source != nullptr, c.carriesGain);
        if (source != nullptr) {
            System::CMemClipboard clipboard;
            // Saved under the type name of "gain", which shows that the identifier beside the
            // rejected one is still connected.
            const Core::CCharString gainType =
                GUIActions::GetTransferTypeName(nullptr, Object<Runtime::IDynamicObject>("gain"));
            EXPECT_TRUE(source->SaveDataForType(clipboard, gainType.GetString()));
            EXPECT_TRUE(clipboard.HasFormat(gainType.GetString()));
        }
        GUI::IDragDropTarget* target = knob->GetDropTargetAt(Core::C2DPoint(5, 5));
        EXPECT_EQ(target != nullptr, c.takesFiles);
        if (target != nullptr) {
            System::CMemClipboard clipboard;
            ASSERT_TRUE(System::ClipboardSetFile(clipboard, "/a/b.txt"));
            GUI::Testing::CFakeMouseEvent event;
            // The target is called directly, without a window or a platform drag, because a failed
            // load is not shown.
            EXPECT_EQ(target->OnDrop(clipboard, event, GUI::kDragDropCopy), GUI::kDragDropCopy);
            EXPECT_EQ(Text("path"), "/a/b.txt");
        }
    }
}

// The skin goes while a drag is under way: the platform's later calls reach
// nothing of it (the sanitizer sees any use of what was freed).
TEST_F(DragDropTest, UnloadingTheSkinDuringADragLeavesNothingBehind)
{
    OpenWindow(200, 200);
    ASSERT_TRUE(LoadSkin("id='s' drag_source_ids='gain' drag_applicative_types='system::text'", kModel)) << Joined();
    StartDrag();
    ASSERT_TRUE(StandIn::Cocoa::IsDragging());
    // First the skin is the source of the drag. Once it is unloaded the drag still runs on the
    // platform's side, and the drop must find no target.
    widget->UnloadSkin();
    StandIn::Cocoa::MoveDrag(window, NSMakePoint(20, 20));
    EXPECT_EQ(StandIn::Cocoa::DropDrag(), NSDragOperationNone);
    StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(20, 20));

    ASSERT_TRUE(LoadSkin("", kModel)) << Joined();
    StandIn::Cocoa::BeginExternalDrag({{"public.utf8-plain-text", Bytes("0.5")}}, kCopyMove, window,
                                      At(Knob(), 20, 20));
    // Now the skin is the target of a drag from outside. The answer shows that the knob had
    // accepted it before the skin is unloaded beneath the pointer.
    EXPECT_EQ(StandIn::Cocoa::GetDragAnswer(), NSDragOperationMove);
    widget->UnloadSkin();
    StandIn::Cocoa::MoveDrag(window, NSMakePoint(22, 22));
    EXPECT_EQ(StandIn::Cocoa::DropDrag(), NSDragOperationNone);
}

// The drag image of a widget with a view of its own.
TEST_F(DragDropTest, TheRecursiveGraphicsOfANativeWidgetIsTheWidget)
{
    OpenWindow(200, 200);
    CRecursiveWidgetGraphics graphics(*widget);
    // The size goes through in both directions: set on the widget it is read from the graphics,
    // and set on the graphics it reaches the widget.
    widget->SetSize(Core::C2DSize(120, 80));
    EXPECT_EQ(graphics.GetSize(), Core::C2DSize(120, 80));
    CCounter sizes;
    graphics.GetSizeChangedEventProvider().AddListener(&sizes);
    graphics.SetSize(Core::C2DSize(100, 60));
    EXPECT_EQ(widget->GetSize(), Core::C2DSize(100, 60));
    // The listener was added after the first resize, so the one notification belongs to the
    // second.
    EXPECT_EQ(sizes.count, 1);
    graphics.GetSizeChangedEventProvider().RemoveListener(&sizes);
    EXPECT_EQ(graphics.IsTransparent(), widget->IsTransparent());
    // Alone, the widget's own opacity is multiplied in and the answer is no.
    EXPECT_FALSE(graphics.SetOpacity(0.5));
}

} // namespace
} // namespace Orrin::AppEngine
