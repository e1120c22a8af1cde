/*
 * Checks that the plug-in editor hands its calls on to the GUI it was given. A recording GUI
 * writes each action down as text, so one comparison covers which calls arrive and in what order.
 */
#include "audio/plugin/plugin_editor.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/events/event_provider.h"

namespace Orrin::Audio::Plugin {
namespace {

class CRecordingGUI : public IPluginGUI
{
public:
    bool Open(void*) override
    {
        calls.push_back("open");
        return opens;
    }
    void Close() override { calls.push_back("close"); }
    bool SetScaleFactor(double factor) override
    {
        // std::to_string prints six decimals, so a factor of 2.0 is logged as "scale 2.000000".
        calls.push_back("scale " + std::to_string(factor));
        return true;
    }
    void SetVisible(bool visible) override { calls.push_back(visible ? "show" : "hide"); }
    Core::C2DSize GetSize() const override { return {320, 200}; }
    Core::IEventProvider& GetSizeChangedEventProvider() override { return event; }
    void* GetNativeView() const override { return nullptr; }

    bool opens = true;
    std::vector<std::string> calls;
    Core::CEventProvider event;
};

TEST(PluginEditorTest, OpenOpensThenShowsTheGUIAndTheRestForwards)
{
    CRecordingGUI gui;
    CPluginEditor editor(&gui);
    int parent = 0;
    EXPECT_TRUE(editor.Open(&parent));
    EXPECT_TRUE(editor.SetZoomFactor(2.0));
    // Has no entry in the list below: idling leads to none of the recorded calls.
    editor.Idle();
    editor.Close();
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"open", "show", "scale 2.000000", "close"}));
    EXPECT_EQ(editor.GetSize(), Core::C2DSize(320, 200));
    EXPECT_EQ(&editor.GetSizeChangedEventProvider(), &gui.event);
    // A GUI that fails to open makes the editor's Open fail as well.
    gui.opens = false;
    EXPECT_FALSE(editor.Open(&parent));
}

} // namespace
} // namespace Orrin::Audio::Plugin
