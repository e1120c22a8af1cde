// The generic editor of a hosted plug-in: a plug-in skin GUI attached to a
// hosted instance, opened by its editor in a native view of the application
// kit stand-in.
#include "hosting/hosted_plugin_skin_gui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/named_attributes.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "gui/message_box.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/hosting/fake_hosted_plugin.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::Audio::PluginHost {
namespace {

using namespace StandIn::Cocoa::Testing;
using DataModel::Objects::CCaptureParam;

// Tests the generic skin editor against a fake plug-in. A test makes the GUI, loads a skin file
// and opens the editor in a window, then compares the skin's objects and variables with the
// plug-in's own. CParams is the parameter list behind the fake plug-in's processor, so a test can
// write a value there and read it through the skin's object, or the reverse. The GUI has to be
// given its skin and opened before the skin's objects are looked up. Recorded message boxes
// outlive a test, so SetUp drains them.
class CParams : public Containers::IVector<DataModel::ICaptureParam>
{
public:
    explicit CParams(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            items.push_back(std::make_unique<CCaptureParam>());
            items.back()->SetClipValue(false);
        }
    }
    int GetCount() const override { return static_cast<int>(items.size()); }
    const DataModel::ICaptureParam& GetItem(int index) const override { return *items[static_cast<size_t>(index)]; }
    DataModel::ICaptureParam& GetItem(int index) override { return *items[static_cast<size_t>(index)]; }
    std::vector<std::unique_ptr<CCaptureParam>> items;
};

class HostedPluginSkinGUITest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        GUI::TakeRecordedMessageBoxes();
        window = MakeWindow(NSMakeRect(0, 0, 300, 200));
        // The wildcard stands in for a list of names, so objects such as dsp.input0 turn up in the
        // model although the skin does not mention them.
        skin = folder.WriteFile("generic.xml", "<SKIN><REQUIRED_OBJECTS object_ids='*'/></SKIN>");
        plugin.processor.params = &params;
    }
    void TearDown() override
    {
        // The editor sits in the window's content view, so the GUI is destroyed while the window
        // still exists.
        gui.reset();
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }

    bool Open()
    {
        // The answer is kept before the run loop is drained; draining lets the work queued by
        // opening finish, so a caller can look at the skin straight afterwards.
        const bool opened = gui->GetEditor().Open(ContentView(window));
        StandIn::Cocoa::RunUntilIdle();
        return opened;
    }
    // Answers null when the model has no object of that id, which the first test uses to show that
    // two parameters give no dsp.input2.
    template <typename Interface>
    Interface* Find(const char* id)
    {
        AppEngine::ISkinModel& model = gui->GetSkinWidget().GetSkinData().GetSkinModel();
        return AppEngine::FindTypedObject<Interface>(*model.GetAllObjects(), id, false);
    }
    const char* Variable(const char* name)
    {
        return gui->GetSkinWidget().GetFactory().GetElementsHandler().GetModelFactory().GetVariables().GetValue(
            name);
    }

    Orrin::Testing::CScopedTempDirectory folder;
    std::string skin;
    // Declared before the plug-in, whose processor keeps a pointer to it, so that it is destroyed
    // after the plug-in.
    CParams params{2};
    Orrin::Testing::CFakePlugin plugin{2, 2, nullptr, "Hosted Synth"};
    id window = nil;
    std::unique_ptr<CHostedPluginSkinGUI> gui;
};

TEST_F(HostedPluginSkinGUITest, TheSkinEditsTheHostedParametersAndFollowsTheirChanges)
{
    gui = std::make_unique<CHostedPluginSkinGUI>(&plugin, 1.5);
    gui->LoadSkin(skin.c_str());
    ASSERT_TRUE(Open());
    EXPECT_TRUE(gui->GetSkinWidget().IsSkinLoaded(skin.c_str(), 1.5)) << "at the scale it was made with";
    EXPECT_STREQ(Variable("PLUGIN_NAME"), "Hosted Synth");
    EXPECT_STREQ(Variable("PLUGIN_INPUT_PARAMS_COUNT"), "2");
    EXPECT_STREQ(Variable("PLUGIN_AUDIO_INPUTS_COUNT"), "2");

    auto* first = Find<DataModel::ICaptureParam>("dsp.input0");
    auto* second = Find<DataModel::ICaptureParam>("dsp.input1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Find<DataModel::ICaptureParam>("dsp.input2"), nullptr);

    // The edit is bracketed by a capture, as a control does while it is held. The value 0.25 is
    // exact in binary, so plain equality will do.
    first->BeginCapture();
    first->SetValue(0.25);
    first->EndCapture();
    EXPECT_EQ(params.items[0]->GetValue(), 0.25) << "a skin edit reaches the hosted plug-in";

    // As the plug-in's own thread would: the skin learns it on its timer.
    params.items[1]->SetValue(0.75);
    StandIn::Cocoa::AdvanceTime(0.2);
    EXPECT_EQ(second->GetValue(), 0.75);
    EXPECT_EQ(GUI::TakeRecordedMessageBoxes().size(), 0u);
}

TEST_F(HostedPluginSkinGUITest, DetachingUnloadsTheSkinAndForgetsThePlugin)
{
    gui = std::make_unique<CHostedPluginSkinGUI>(&plugin, 1.0);
    gui->LoadSkin(skin.c_str());
    ASSERT_TRUE(Open());
    ASSERT_NE(Find<DataModel::ICaptureParam>("dsp.input0"), nullptr);

    gui->SetPlugin(&plugin);
    EXPECT_TRUE(gui->GetSkinWidget().IsSkinLoaded(skin.c_str(), 1.0)) << "the same plug-in again changes nothing";

    gui->SetPlugin(nullptr);
    EXPECT_EQ(gui->GetPlugin(), nullptr);
    EXPECT_FALSE(gui->GetSkinWidget().IsSkinLoaded(skin.c_str(), 1.0));
    EXPECT_EQ(gui->GetConnections().GetInputParams(), nullptr);
    EXPECT_EQ(gui->GetConnections().GetProductInfo(), nullptr);
}

TEST_F(HostedPluginSkinGUITest, AScaleNothingCanBeDrawnAtKeepsTheSkinsOwnSize)
{
    // One value from each way of being unusable: zero, negative, not a number (which fails every
    // ordered comparison) and far too large. They must all end at scale 1.0.
    for (const double scale : {0.0, -2.0, std::nan(""), 1e9})
    {
        gui = std::make_unique<CHostedPluginSkinGUI>(&plugin, scale);
        gui->LoadSkin(skin.c_str());
        ASSERT_TRUE(Open()) << scale;
        EXPECT_TRUE(gui->GetSkinWidget().IsSkinLoaded(skin.c_str(), 1.0)) << scale;
        // Destroyed here because the assignment at the top of the loop would build the next GUI
        // before destroying this one, putting two editors in the same view.
        gui.reset();
    }
}

TEST_F(HostedPluginSkinGUITest, ABrokenSkinIsReportedAndLeavesAnEmptyEditor)
{
    // The closing SKIN tag meets an open UNCLOSED element, so the text is not well-formed XML.
    const std::string broken = folder.WriteFile("broken.xml", "<SKIN><UNCLOSED></SKIN>");
    gui = std::make_unique<CHostedPluginSkinGUI>(&plugin, 1.0);
    gui->LoadSkin(broken.c_str());
    // The person asked for another skin declines.
    StandIn::Cocoa::QueuePanelCancel();
    // The cancel is queued beforehand because the panel comes up while the editor opens. The
    // answer is not checked; the skin's state and the boxes are.
    Open();
    EXPECT_FALSE(gui->GetSkinWidget().IsSkinLoaded(broken.c_str(), 1.0));
    const std::vector<GUI::SRecordedMessageBox> boxes = GUI::TakeRecordedMessageBoxes();
    // Fatal when empty, since front and back below need at least one box.
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front().title, "OUIML Loading Error");
    EXPECT_NE(boxes.front().text.find("broken.xml"), std::string::npos) << boxes.front().text;
    EXPECT_EQ(boxes.back().title, "Error") << "the skin GUI's last fall-back failed too";
    EXPECT_EQ(params.items[0]->GetValue(), 0.0) << "the plug-in untouched";
}

} // namespace
} // namespace Orrin::Audio::PluginHost
