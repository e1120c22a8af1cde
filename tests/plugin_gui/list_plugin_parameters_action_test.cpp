/*
 * Tests the skin action that writes a hosted plug-in's parameter names into a skin string. The
 * fixture registers the action type and the "plugin" property before any markup is parsed, because
 * the markup refers to both by name. Host puts a new plug-in into the property, Run executes an
 * action by id, and List reads the resulting string. Without sync the string changes on a run;
 * with sync it follows the connection and each change of the property.
 */
#include "plugin_gui/list_plugin_parameters_action.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/containers/vector_adapters.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_custom_property.h"
#include "datamodel/objects/capture_param.h"
#include "tests/plugin_gui/plugin_gui_test_support.h"
#include "tests/skin/model_elements_test_support.h"

namespace Orrin::Audio::PluginHost {
namespace {

using Plugin::Testing::CFakeHostedValue;
using Params = CoreUtilities::TCollection<DataModel::Objects::CCaptureParam, DataModel::ICaptureParam>;
using PropertyPlain = AppEngine::ISkinModel::TPlain<AppEngine::ISkinModel::PropertyValue,
                                                    AppEngine::ISkinModel::PropertyInfo>;

// A model with a custom property "plugin" and the listing action type.
class CListFixture : public AppEngine::Testing::CModelElementsFixture
{
public:
    CListFixture()
    {
        factory.AddCustomActionFactory("PluginHost::ListPluginParameters", new CListPluginParametersActionFactory,
                                       true);
        property = new DataModel::Objects::CCaptureCustomProperty();
        model.AddProperty("plugin", static_cast<PropertyPlain*>(property), nullptr, 1);
    }

    // A plug-in with parameters of these names, held by a new property value.
    void Host(std::initializer_list<const char*> names)
    {
        // The plug-in passes to the hosted value built below, whose shared holder owns it. The
        // plug-in refers to its parameters by a raw pointer.
        auto* plugin = new Orrin::Testing::CFakePlugin(2, 2);
        auto params = std::make_unique<Params>();
        for (const char* name : names)
        {
            auto* param = new DataModel::Objects::CCaptureParam();
            param->GetWritableInfo().SetName(name);
            params->Add(param);
        }
        plugin->processor.params = params.get();
        // Moving the unique_ptr keeps the collection at the same address, so the raw pointer given
        // to the plug-in above still points to it.
        m_params.push_back(std::move(params));
        property->SetValue(CFakeHostedValue(plugin));
    }

    std::string List()
    {
        auto* list = Find<DataModel::IConstCaptureString>("list");
        return list && list->GetValue() ? list->GetValue() : "<none>";
    }
    void Run(const char* id) { Find<DataModel::Objects::IConstAction>(id)->Execute(); }

    DataModel::Objects::CCaptureCustomProperty* property;

private:
    // Outlive the property's values, which hold the plug-ins that use them.
    std::vector<std::unique_ptr<Params>> m_params;
};

// The ACTION tag is left open on purpose: each test appends its own ending, either "/>" or "
// sync='true'/>".
const char kListAction[] = "<STRING id='list' default='untouched'/>"
                           "<ACTION type='PluginHost::ListPluginParameters' id='l' plugin_property_id='plugin' "
                           "params_list_string_id='list'";

TEST(ListPluginParametersAction, JoinsTheNamesWithSemicolonsAndBlanksTheOnesInsideANameAndGivesNothingWithoutAPlugin)
{
    CListFixture fixture;
    // The semicolon inside the second name would read as a separator. It becomes a blank, so two
    // names give exactly one semicolon: "Gain;Mix Dry".
    fixture.Host({"Gain", "Mix;Dry"});
    ASSERT_TRUE(fixture.Parse(std::string(kListAction) + "/>")) << ::testing::PrintToString(fixture.Errors());
    EXPECT_EQ(fixture.List(), "untouched") << "no run without sync";
    fixture.Run("l");
    EXPECT_EQ(fixture.List(), "Gain;Mix Dry");

    // This value is of the right type but has no plug-in, so its GetPlugin returns null. The run
    // then has to clear the list, not keep the old names.
    fixture.property->SetValue(CFakeHostedValue());
    EXPECT_EQ(fixture.List(), "Gain;Mix Dry") << "without sync a change waits for a run";
    fixture.Run("l");
    EXPECT_EQ(fixture.List(), "");
    // A value of another type passes through the property here. Without sync nothing runs until
    // Host has replaced it.
    fixture.property->SetValue(DataModel::Objects::CEmptyDynamicPropertyValue());
    fixture.Host({});
    fixture.Run("l");
    EXPECT_EQ(fixture.List(), "") << "a plug-in without parameters";
}

TEST(ListPluginParametersAction, WithSyncItListsAtConnectionAndWheneverThePropertyChanges)
{
    CListFixture fixture;
    fixture.Host({"A"});
    ASSERT_TRUE(fixture.Parse(std::string(kListAction) + " sync='true'/>"));
    EXPECT_EQ(fixture.List(), "A");
    fixture.Host({"B", "C"});
    EXPECT_EQ(fixture.List(), "B;C") << "a new plug-in updates the list at once";
}

TEST(ListPluginParametersAction, IdentifiersOfNothingOrOfTheWrongKindAreReported)
{
    CListFixture fixture;
    // Both references are wrong in different ways: "missing" names no object, while "p" exists but
    // is a parameter and not a string. One parse must report the two of them.
    EXPECT_FALSE(fixture.Parse("<PARAM id='p'/><ACTION type='PluginHost::ListPluginParameters' id='l' "
                               "plugin_property_id='missing' params_list_string_id='p'/>"));
    EXPECT_TRUE(fixture.HasError("missing: Unknown identifier (object does not exist)."))
        << ::testing::PrintToString(fixture.Errors());
    EXPECT_TRUE(fixture.HasError("p: Unknown object identifier (wrong object type)."));
    fixture.Run("l"); // bound to nothing: does nothing
}

} // namespace
} // namespace Orrin::Audio::PluginHost
