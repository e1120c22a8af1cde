// The parameter attribute groups on their own: bindings made at link time,
// the axis attributes with a caller's minimum count, the objects each group
// publishes (only under an id and when the skin refers to them), and the
// state images of a multi-image graphics.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>

#include "core/containers/named_attributes.h"
#include "core/files/mem_message_log.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/values/param_control.h"
#include "datamodel/values/param_viewer.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "graphics/pushable_image_widget_graphics.h"
#include "skin/skin_parser.h"
#include "skin_ui/gui_skin_data.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::AppEngine {
namespace {

// Drives an elements handler directly with hand-built attribute lists, without loading a skin
// document. The fixture wires one log, parser, skin data and handler together and adds an integer
// parameter named steps to the skin model, for the tests to bind to. A binding takes effect only
// when Link ends the model, and disconnecting the skin data releases it again. Published objects
// are looked up in the model by name, and a test requires their names before it applies the
// attributes that create them. The image test uses real PNG files in the fixture's temporary
// directory.
Containers::CNamedAttributes Attributes(std::initializer_list<std::pair<const char*, const char*>> values)
{
    Containers::CNamedAttributes attributes;
    for (const auto& [name, value] : values)
        attributes.SetValue(name, value);
    return attributes;
}

// Callers depend only on the picture's size, so it is filled with one flat colour. The return type
// is void because a fatal gtest assertion needs it; a failing one leaves this helper, not the test
// that called it.
void WritePNG(const std::string& path, int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
    cairo_paint(cr);
    // The surface holds its own reference, so it outlives the drawing context and can still be
    // written out.
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

class ParamGroupsTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // Relative image names, such as b.png in the state image test, are resolved against the
        // temporary directory.
        parser.SetBaseDirectory((folder.Path() + "/").c_str());
        auto* param = new DataModel::Objects::CCaptureParam();
        DataModel::Objects::CParamInfo& info = param->GetWritableInfo();
        // An integer range from 0 to 10 has 10 - 0 + 1 = 11 positions, the steps count that an
        // axis bound to this info reports.
        info.SetType(DataModel::Objects::kParamTypeInteger);
        info.SetMin(0);
        info.SetMax(10);
        // Asked for before the parameter is added, so that its info object is there under
        // steps.info for BindParamInfo to find.
        Require({"steps.info"});
        ASSERT_TRUE(Model().AddParam("steps", param, nullptr, 1));
    }
    void TearDown() override
    {
        // The handler and the skin data are emptied while the AppKit support is still up; the
        // members themselves are destroyed only after TearDown has returned.
        handler.Reset();
        data.Clear();
        AppKitTest::TearDown();
    }

    ISkinModel& Model() { return data.GetSkinModel(); }
    void Require(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            Model().GetRequiredObjects()->AddPattern(name);
    }
    Runtime::IDynamicObject* Object(const char* id)
    {
        return FindTypedObject<Runtime::IDynamicObject>(*Model().GetAllObjects(), id, false);
    }
    // Null means either that nothing has this name or that the object is not a writable parameter.
    // Paired with Object it tells the two apart: k.x_capturing is found by Object but not by
    // Param, so it exists and is read-only.
    DataModel::ICaptureParam* Param(const char* id)
    {
        return FindTypedObject<DataModel::ICaptureParam>(*Model().GetAllObjects(), id, false);
    }
    // Resolves the identifiers bound so far and returns false when one of them cannot be resolved.
    bool Link() { return handler.GetModelFactory().EndModel(); }
    bool Logged(const std::string& text) const
    {
        // A link-time message may name its element first: "NAME (line N): ",
        // or "NAME: " outside a document.
        const std::string placed = ": " + text;
        for (uint32_t i = 0; i < log.GetCount(); ++i)
        {
            const std::string message = log.GetMessage(int(i)).text.GetString();
            // The size test comes first because the subtraction is unsigned: for a message shorter
            // than the suffix it would wrap, and compare would throw for a position past the end.
            if (message == text || (message.size() > placed.size() &&
                                    message.compare(message.size() - placed.size(), placed.size(), placed) == 0))
                return true;
        }
        return false;
    }

    Orrin::Testing::CScopedTempDirectory folder;
    // The order of these members matters: the parser, the data and the handler are given pointers
    // to members declared before them, so they are built after those and destroyed before them.
    CoreUtilities::CMemMessageLog log;
    CSkinParser parser{&log};
    CGUISkinData data{nullptr, nullptr, nullptr, nullptr, &log};
    CSkinUIElementsHandler handler{&log, &parser, &data, nullptr, nullptr};
};

TEST_F(ParamGroupsTest, BindingsConnectAtLinkTimeAndReportTheWrongKind)
{
    DataModel::Controls::CParamViewer viewer;
    DataModel::Controls::CParamControl control;
    DataModel::Controls::CParamViewerConfig axis;
    // The prefix goes in front of the attribute name, so this reads v_param_id; a null prefix
    // reads the plain name.
    handler.BindViewerParam("param_id", viewer, Attributes({{"v_param_id", "steps"}}), "v_");
    handler.BindParam("param_id", control, Attributes({{"param_id", "steps"}}), nullptr);
    handler.BindParamInfo(axis, Attributes({{"param_info_id", "steps.info"}}), nullptr);
    EXPECT_EQ(viewer.GetParam(), nullptr);
    EXPECT_TRUE(Link());
    EXPECT_NE(viewer.GetParam(), nullptr);
    EXPECT_EQ(control.GetWritableParam(), Param("steps"));
    ASSERT_NE(axis.GetInfo(), nullptr);
    EXPECT_EQ(axis.GetStepsCount(), 11);

    // The skin's disconnection lets go of them.
    data.Disconnect();
    EXPECT_EQ(viewer.GetParam(), nullptr);
    EXPECT_EQ(control.GetWritableParam(), nullptr);
    EXPECT_EQ(axis.GetInfo(), nullptr);

    DataModel::Controls::CParamControl absent;
    // With no attribute the identifier is empty, and the link reports it as an object that does
    // not exist. The next binding names an object that exists but is a parameter, not an info, and
    // so gets the other message.
    handler.BindParam("param_id", absent, Attributes({}), nullptr);
    DataModel::Controls::CParamViewerConfig notAnInfo;
    handler.BindParamInfo(notAnInfo, Attributes({{"param_info_id", "steps"}}), nullptr);
    EXPECT_FALSE(Link());
    EXPECT_TRUE(Logged(": Unknown identifier (object does not exist)."));
    EXPECT_TRUE(Logged("steps: Unknown parameter info identifier (wrong object type)."));
    // The bound controls are locals and die before the fixture's data, so the skin is made to let
    // go of them first.
    data.Disconnect();
}

TEST_F(ParamGroupsTest, TheCountTakesTheCallersMinimum)
{
    // Every axis starts at 7. With a minimum of 0, an absent count or -1 leaves the 7; with a
    // minimum of 3 both give 3, so the old 7 is not kept. An explicit 2 is raised to 3 and 5
    // stands. An explicit 0 is not the same as -1: it gives 1.
    const struct
    {
        const char* count;
        int minimum;
        int expected;
    } cases[] = {
        {nullptr, 0, 7}, {"-1", 0, 7}, {"4", 0, 4}, {"-1", 3, 3}, {nullptr, 3, 3}, {"2", 3, 3}, {"5", 3, 5},
        {"0", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count ? c.count : "(absent)");
        DataModel::Controls::CParamViewerConfig axis;
        axis.SetStepsCount(7);
        const auto attributes = c.count ? Attributes({{"positions_count", c.count}}) : Attributes({});
        EXPECT_TRUE(handler.ApplyConfigAttributes(axis, attributes, nullptr, c.minimum));
        EXPECT_EQ(axis.GetStepsCount(), c.expected);
    }
    DataModel::Controls::CParamViewerConfig axis;
    // Values that are not finite leave the zoom at 1 and the offset at 0. The plain zoom of 3
    // lacks the x_ prefix and is ignored, otherwise the zoom would read 3.
    handler.ApplyConfigAttributes(axis, Attributes({{"x_zoom", "nan"}, {"x_offset", "inf"}, {"zoom", "3"}}), "x_", 0);
    EXPECT_EQ(axis.GetZoom(), 1.0);
    EXPECT_EQ(axis.GetZoomPosition(), 0.0);
}

TEST_F(ParamGroupsTest, ObjectsAreMadeOnlyUnderAnIdAndWhenReferredTo)
{
    Require({"k.x_value", "k.x_capturing", "k.x_zoom", "k.x_positions_count", "v.value", "v.offset"});
    DataModel::Controls::CParamControl control;
    DataModel::Controls::CParamControl unnamed;
    // Applying succeeds without an id, but there is no name to publish under, although k.x_value
    // is already required.
    EXPECT_TRUE(handler.ApplyControlAttributes(unnamed, Attributes({{"x_param_id", "steps"}}), "x_", 0));
    EXPECT_EQ(Object("k.x_value"), nullptr);
    // Object names are the id, a dot, the prefix and the property, as in k.x_zoom. The x_max_zoom
    // of 20 becomes the upper limit of that zoom object.
    EXPECT_TRUE(handler.ApplyControlAttributes(control, Attributes({{"id", "k"}, {"x_max_zoom", "20"}}), "x_", 0));
    EXPECT_NE(Param("k.x_value"), nullptr);
    EXPECT_EQ(Param("k.x_capturing"), nullptr); // read-only
    ASSERT_NE(Object("k.x_capturing"), nullptr);
    ASSERT_NE(Param("k.x_zoom"), nullptr);
    EXPECT_EQ(Param("k.x_zoom")->GetInfo().GetMax(), 20.0);
    EXPECT_EQ(Param("k.x_positions_count")->GetInfo().GetType(), unsigned(DataModel::Objects::kParamTypeInteger));
    // Nobody required k.x_offset, and k.value lacks the prefix, so neither exists.
    EXPECT_EQ(Object("k.x_offset"), nullptr);
    EXPECT_EQ(Object("k.value"), nullptr);

    // Written, the count and zoom reach the axis; a NaN count does nothing.
    Param("k.x_positions_count")->SetValue(6);
    EXPECT_EQ(control.GetStepsCount(), 6);
    Param("k.x_positions_count")->SetValue(std::nan(""));
    EXPECT_EQ(control.GetStepsCount(), 6);
    Param("k.x_zoom")->SetValue(3);
    EXPECT_EQ(control.GetZoom(), 3.0);

    // A viewer's value is read-only and it has no gesture object.
    Require({"v.capturing"});
    DataModel::Controls::CParamViewer viewer;
    EXPECT_TRUE(handler.ApplyViewerAttributes(viewer, Attributes({{"id", "v"}})));
    EXPECT_EQ(Param("v.value"), nullptr);
    EXPECT_NE(Object("v.value"), nullptr);
    EXPECT_NE(Param("v.offset"), nullptr);
    EXPECT_EQ(Object("v.capturing"), nullptr);

    // A name taken already is refused.
    EXPECT_FALSE(handler.ApplyViewerAttributes(viewer, Attributes({{"id", "v"}})));

    // The skin counted the control's gestures; it lets go before the control goes.
    control.BeginCapture();
    EXPECT_EQ(data.GetCaptureCount(), 1);
    control.EndCapture();
    data.Clear();
}

TEST_F(ParamGroupsTest, StateImagesFillTheirSlotsFromTheBaseImageOrTheirOwnFile)
{
    WritePNG(folder / "b.png", 10, 8);
    WritePNG(folder / "b_hover.png", 14, 6);
    Core::TValue<int> state(3);
    DataModel::GUIWidgets::CPushableImageWidgetGraphics graphics(state);
    EXPECT_TRUE(handler.LoadStateImages(graphics, Attributes({{"image", "b.png"}})));
    // The size is the largest width and the largest height over the images: 14 can only come from
    // b_hover.png and 8 only from b.png. So the hover file was found from the base name alone, and
    // the base image was loaded too.
    EXPECT_EQ(graphics.GetSize(), Core::C2DSize(14, 8));
}

} // namespace
} // namespace Orrin::AppEngine
