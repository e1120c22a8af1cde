/*
 * Tests the skin model factory mostly below the level of whole elements: attribute readers,
 * variables, parse passes, action factory maps and the text file loader. A typical test fills a
 * CNamedAttributes, hands it to one reader together with an info or a switch object, and checks
 * the object, the result and the log. SkinModelFactoryReaders gives the factory nothing but a log,
 * while ParamInfoAttributes adds a model in which derived parameters can be published and found.
 * What gets published depends on the model's required patterns, so a test adds these before it
 * calls the reader.
 */
#include "skin/skin_model_factory.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/containers/named_attributes.h"
#include "core/events/event_provider.h"
#include "core/files/mem_message_log.h"
#include "core/runtime/objects_factory_registry.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/dynamic_property_value_loader.h"
#include "datamodel/objects/reverse.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "skin/event_connector.h"
#include "skin/skin_model.h"
#include "skin/skin_parser.h"
#include "tests/core/comma_locale.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/skin/skin_parser_test_support.h"
#include "skin/skin_model_exposure.h"

namespace Orrin::AppEngine {
namespace {

using Containers::CNamedAttributes;
using CoreUtilities::CMemMessageLog;
namespace Objects = DataModel::Objects;

class SkinModelFactoryReaders : public ::testing::Test
{
protected:
    CMemMessageLog log;
    // There is no parser and no model here, so the readers under test have to work without them.
    // The log is declared first and therefore outlives the factory that points to it.
    CSkinModelFactory factory{&log, nullptr, nullptr, nullptr};
    CNamedAttributes attributes;
};

TEST_F(SkinModelFactoryReaders, ValueFormatSetsFormatOrWarnsAndKeepsIt)
{
    struct Case
    {
        const char* value;
        const char* expected;
        bool warns;
    };
    // An accepted value is put between % and f, so +8.2 becomes %+8.2f. The refused ones leave the
    // format as it was: a trailing letter, a second point, and 99999 although it is all digits.
    const Case cases[] = {
        {".3", "%.3f", false}, {"", "%.1f", false},   {"+8.2", "%+8.2f", false},
        {".2x", "%.4f", true}, {"1.2.3", "%.4f", true}, {"99999", "%.4f", true},
    };
    for (const Case& c : cases)
    {
        // The starting format differs from the accepted results, so a kept format cannot be
        // mistaken for a newly set one.
        Objects::CParamValueToText converter("%.4f");
        log.Clear();
        attributes.SetValue("x_value_format", c.value);
        // The result is true for refused values too, since a bad format is worth a warning but
        // does not fail the element.
        EXPECT_TRUE(factory.ReadValueFormatAttributes(converter, attributes, "x_")) << c.value;
        EXPECT_STREQ(c.expected, converter.GetFormat()) << c.value;
        ASSERT_EQ(c.warns ? 1u : 0u, log.GetCount()) << c.value;
        if (c.warns)
        {
            EXPECT_EQ(Core::IMessageLog::kWarning, log.GetMessage(0).type);
            EXPECT_EQ(", '" + std::string(c.value) + "' : Invalid value format. Using default.",
                      std::string(log.GetMessage(0).text));
        }
    }
}

TEST_F(SkinModelFactoryReaders, ValueFormatFlagsAreAlwaysApplied)
{
    Objects::CParamValueToText converter("%.0f");
    attributes.SetValue("value_suffix", "true");
    attributes.SetValue("add_space_after_value", "1");
    factory.ReadValueFormatAttributes(converter, attributes, nullptr);
    char* text = nullptr;
    // The suffix scales the value, so 2000 is shown as 2 with k, and the second flag puts the
    // space between them. The text comes back through the reference argument and the caller frees
    // it with delete[].
    EXPECT_STREQ("2 k", converter.ValueToText(text, 2000.0));
    delete[] text;

    // Absent attributes reset what the previous read switched on.
    CNamedAttributes empty;
    factory.ReadValueFormatAttributes(converter, empty, nullptr);
    EXPECT_STREQ("2000", converter.ValueToText(text, 2000.0));
    delete[] text;
}

TEST_F(SkinModelFactoryReaders, MuxFunctionByName)
{
    struct Case
    {
        const char* value;
        Objects::MuxFunction expected;
    };
    // A name that is not known, such as sum, and a missing attribute both fall back to the mean,
    // so a misspelt name changes the result without failing.
    const Case cases[] = {
        {"max", &Objects::CombineMax},          {"-min", &Objects::CombineNegatedMin},
        {"<=", &Objects::CombineIsNonDecreasing}, {"=", &Objects::CombineAreEqual},
        {"sum", &Objects::CombineMean},         {nullptr, &Objects::CombineMean},
    };
    for (const Case& c : cases)
    {
        CNamedAttributes muxAttributes;
        if (c.value != nullptr)
            muxAttributes.SetValue("mux_function", c.value);
        EXPECT_EQ(c.expected, CSkinModelFactory::ParseMuxFunction(muxAttributes)) << (c.value ? c.value : "null");
    }
}

TEST_F(SkinModelFactoryReaders, CurveOperationByName)
{
    struct Case
    {
        const char* value;
        const char* guid;
    };
    // Unlike the mux functions, curve operations have no default: max is a known mux function but
    // gives null here, as does a missing attribute.
    const Case cases[] = {
        {"+", Math::TFunctionsOperation<&Math::FunctionsLibrary::Sum>::kClassGUID},
        {"-", Math::TFunctionsOperation<&Math::FunctionsLibrary::Difference>::kClassGUID},
        {"/", Math::TFunctionsOperation<&Math::FunctionsLibrary::Division>::kClassGUID},
        {"*", Math::TFunctionsOperation<&Math::FunctionsLibrary::Product>::kClassGUID},
        {"max", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        CNamedAttributes curveAttributes;
        if (c.value != nullptr)
            curveAttributes.SetValue("mux_function", c.value);
        Math::TNFunctionsAggregate<Math::IFunction>* operation = CSkinModelFactory::ParseCurveOperation(curveAttributes);
        if (c.guid == nullptr)
            EXPECT_EQ(nullptr, operation);
        else
        {
            ASSERT_NE(nullptr, operation);
            // The operation is known just through its base type, so the class GUID tells which
            // function it was built with.
            EXPECT_STREQ(c.guid, operation->GetTypeGUID());
            EXPECT_EQ(0, operation->GetCount());
        }
        // The caller owns the operation. For the cases without one this deletes null, which does
        // nothing.
        delete operation;
    }
}

TEST_F(SkinModelFactoryReaders, RequirePatternsAddsEveryItem)
{
    CSkinModelExposure patterns(false);
    // The list is split at semicolons. The empty item between two of them does no harm, nor does a
    // null list.
    factory.RequirePatterns("a;;b.*", &patterns);
    factory.RequirePatterns(nullptr, &patterns);
    EXPECT_TRUE(patterns.Matches("a"));
    EXPECT_TRUE(patterns.Matches("b.x"));
    EXPECT_FALSE(patterns.Matches("c"));
}

// Metadata item "locked" as it shows: absent, writable or read only, and on.
struct SLocked
{
    bool present;
    bool writable;
    // Has a meaning only while present is true; an absent item is reported with 0.
    double value;
};

// Asks the metadata factory for the same item twice. The const interface is offered by read only
// and writable items alike, so it settles presence and value; the second request, for
// ICaptureParam, succeeds just for a writable one. An info without a metadata factory counts as
// having no item.
SLocked ReadLocked(const DataModel::IConstObjectInfo& info)
{
    const Runtime::IClonableNamedObjectsFactory* metadata = info.GetObjectsFactory();
    if (metadata == nullptr)
        return {false, false, 0};
    auto* item = Runtime::CreateNamedObject<DataModel::IConstCaptureParam>(*metadata, "locked");
    if (item == nullptr)
        return {false, false, 0};
    // The value is copied before the release, after which the item must not be touched.
    SLocked shown{true, false, item->GetValue()};
    Runtime::ReleaseNamedObject(*metadata, item);
    auto* writable = Runtime::CreateNamedObject<DataModel::ICaptureParam>(*metadata, "locked");
    shown.writable = writable != nullptr;
    Runtime::ReleaseNamedObject(*metadata, writable);
    return shown;
}

TEST_F(SkinModelFactoryReaders, MetadataNamesAndLockRules)
{
    struct Case
    {
        const char* locked;
        SLocked expected;
    };
    // No attribute and never both leave the item out. With always it is there, on and read only.
    // Other texts give a writable item whose start value is the text read as a switch: 1 is on,
    // yes is off.
    const Case cases[] = {
        {nullptr, {false, false, 0}}, {"never", {false, false, 0}}, {"always", {true, false, 1}},
        {"yes", {true, true, 0}},     {"1", {true, true, 1}},
    };
    for (const Case& c : cases)
    {
        Objects::CParamInfo info;
        CNamedAttributes metadataAttributes;
        // The prefix goes in front of each attribute name with its dot already included, so p. and
        // name make p.name. The comment attribute ends up as the description.
        metadataAttributes.SetValue("p.name", "Gain");
        metadataAttributes.SetValue("p.comment", "Output gain");
        if (c.locked != nullptr)
            metadataAttributes.SetValue("p.locked", c.locked);
        EXPECT_TRUE(factory.ApplyMetadataAttributes(info, metadataAttributes, "p."));
        EXPECT_STREQ("Gain", info.GetName());
        EXPECT_STREQ("Output gain", info.GetDescription());
        const SLocked shown = ReadLocked(info);
        const char* name = c.locked ? c.locked : "absent";
        EXPECT_EQ(c.expected.present, shown.present) << name;
        EXPECT_EQ(c.expected.writable, shown.writable) << name;
        EXPECT_EQ(c.expected.value, shown.value) << name;
    }
    EXPECT_EQ(0u, log.GetCount());
}

// Creates nothing, because the test is about whether a loader class is registered and not about
// loading a file.
class CFakeLoaderCreator : public Runtime::IObjectFactory
{
public:
    void* CreateObject(const char*, const char*) const override { return nullptr; }
};

TEST_F(SkinModelFactoryReaders, FileTypesNeedARegisteredLoaderEach)
{
    // Static because the registration is not undone at the end of the test and refers to the
    // object by its address.
    static CFakeLoaderCreator creator;
    const char* loaderClass = "{0C7E51A2-44D0-4E2B-9C61-0F3D8A6B2E11}";
    const char* loaderInterface = Runtime::GetInterfaceGUID<Objects::IDynamicPropertyValueLoader>();
    // Registrations last for the whole process, so a repeated run of this test finds the class
    // already there and must not register it again.
    if (!Runtime::IsObjectRegistered(loaderClass, loaderInterface))
    {
        ASSERT_TRUE(Runtime::RegisterObjectFactory(loaderClass, loaderInterface, &creator));
    }

    Objects::CParamInfo info;
    // Each pattern asks for a loader attribute named after its extension: *.wav needs
    // wav_file_loader, and *.* needs ANY_file_loader.
    attributes.SetValue("load_file_types", "*.wav;*.*");
    attributes.SetValue("wav_file_loader", loaderClass);
    attributes.SetValue("ANY_file_loader", loaderClass);
    EXPECT_TRUE(factory.ApplyMetadataAttributes(info, attributes, nullptr));
    EXPECT_NE(nullptr, info.GetObjectsFactory());
    EXPECT_EQ(0u, log.GetCount());

    // Both errors, and the remaining item still processed.
    attributes.SetValue("load_file_types", "*.aif;*.*;*.wav");
    attributes.SetValue("ANY_file_loader", "{00000000-0000-0000-0000-000000000000}");
    Objects::CParamInfo failing;
    EXPECT_FALSE(factory.ApplyMetadataAttributes(failing, attributes, nullptr));
    // The info gets its metadata factory even though the call returned false, so a failed result
    // does not mean an untouched info.
    EXPECT_NE(nullptr, failing.GetObjectsFactory());
    // Messages follow the order of the list: aif has no loader attribute, then the *.* loader is
    // refused. The wav item adds none, as its attribute is still set from before.
    ASSERT_EQ(2u, log.GetCount());
    EXPECT_STREQ("missing aif_file_loader attribute", log.GetMessage(0).text);
    EXPECT_STREQ("{00000000-0000-0000-0000-000000000000}: invalid file loader type", log.GetMessage(1).text);
}

TEST_F(SkinModelFactoryReaders, SubParamAttributesKeepWhatIsAbsent)
{
    Objects::CParamInfo info;
    info.SetMin(0);
    info.SetMax(50);
    info.SetDefault(10);
    attributes.SetValue("refresh.min", "true");
    attributes.SetValue("refresh.default", "20.5");
    attributes.SetValue("refresh.name", "Refresh");
    // The prefix is given without a dot here and the method adds it, unlike
    // ApplyMetadataAttributes, whose prefix brings its own.
    EXPECT_TRUE(factory.ApplySubParamAttributes(info, attributes, "refresh"));
    // No refresh.max was given, so 50 stays. The minimum shows that true is read as the number 1.
    EXPECT_EQ(50, info.GetMax());
    EXPECT_EQ(1, info.GetMin());
    EXPECT_EQ(20.5, info.GetDefault());
    EXPECT_STREQ("Refresh", info.GetName());
}

TEST(EventConnector, AttachesUntilDisconnected)
{
    struct CCounter : Core::INotify
    {
        void Notify() override { ++count; }
        int count = 0;
    } counter;
    Core::CEventProvider event;
    // Connected from construction on. It is declared after the event and the counter, so it goes
    // away before the two objects it links.
    CEventConnector connector(&event, &counter);
    event.Notify();
    connector.Disconnect();
    event.Notify();
    // The first notification was counted and the one after Disconnect was not.
    EXPECT_EQ(1, counter.count);
}

std::string ShowValue(const Objects::IConstParamInfo& info, double value)
{
    char* text = nullptr;
    info.GetValueToText().ValueToText(text, value);
    // A std::string must not be built from a null pointer, so a missing text is shown as a marker
    // that a comparison can print.
    std::string shown = text != nullptr ? text : "<null>";
    delete[] text;
    return shown;
}

class ParamInfoAttributes : public ::testing::Test
{
protected:
    bool Read(std::initializer_list<std::pair<const char*, const char*>> pairs)
    {
        // The attributes are new for each call, but info is the fixture's and keeps what earlier
        // calls set. A second Read in a test therefore starts from the first one's result.
        CNamedAttributes attributes;
        for (const auto& pair : pairs)
            attributes.SetValue(pair.first, pair.second);
        return factory.ReadParamInfoAttributes(info, attributes, nullptr);
    }

    CMemMessageLog log;
    // Outlives the model, as the parameter that owns it would.
    Objects::CParamInfo info;
    CSkinModel model{nullptr, nullptr, nullptr, &log};
    CSkinModelFactory factory{&log, nullptr, &model, nullptr};
};

TEST_F(ParamInfoAttributes, TypeAndRange)
{
    info.SetMin(-5);
    info.SetMax(5);
    // The type alone replaces the old range of -5 to 5 by 0 to 1. An explicit max is applied over
    // that, which gives 3 in the next call.
    EXPECT_TRUE(Read({{"type", "boolean"}}));
    EXPECT_EQ(0u, info.GetType());
    EXPECT_EQ(0, info.GetMin());
    EXPECT_EQ(1, info.GetMax());
    EXPECT_TRUE(Read({{"type", "boolean"}, {"max", "3"}}));
    EXPECT_EQ(3, info.GetMax());

    // Without type, min or max the info keeps what it had.
    Objects::CParamInfo kept;
    kept.SetMin(-2);
    kept.SetMax(2);
    CNamedAttributes none;
    EXPECT_TRUE(factory.ReadParamInfoAttributes(kept, none, nullptr));
    EXPECT_EQ(-2, kept.GetMin());
    EXPECT_EQ(2, kept.GetMax());
    // A new info shows one decimal, and reading no attributes leaves that alone too.
    EXPECT_EQ("1.0", ShowValue(kept, 1.0));
}

TEST_F(ParamInfoAttributes, EnumerationListSetsRangeAndDefaultByName)
{
    // Values count up from min, so a, b and c are 1, 2 and 3. The maximum is 1 + 3 - 1 = 3, and
    // the default b is looked up by name and becomes 2.
    EXPECT_TRUE(Read({{"type", "enumeration"}, {"enum_values", "a;b;c"}, {"min", "1"}, {"default", "b"}}));
    EXPECT_EQ(1u, info.GetType());
    EXPECT_EQ(1, info.GetMin());
    EXPECT_EQ(3, info.GetMax());
    EXPECT_EQ(2, info.GetDefault());
    EXPECT_EQ("c", ShowValue(info, 3));
    EXPECT_EQ(0u, log.GetCount());

    // Three names from 1 on end at 3, which contradicts the max of 5. The list wins, and the call
    // still succeeds with a warning.
    EXPECT_TRUE(Read({{"type", "enumeration"}, {"enum_values", "a;b;c"}, {"min", "1"}, {"max", "5"}}));
    EXPECT_EQ(3, info.GetMax());
    ASSERT_EQ(1u, log.GetCount());
    EXPECT_EQ(Core::IMessageLog::kWarning, log.GetMessage(0).type);
    EXPECT_STREQ("the number of values in the enumeration list is different from specified min/max",
                 log.GetMessage(0).text);
}

TEST_F(ParamInfoAttributes, PublishedEnumValuesFallBackToTheFormat)
{
    // The patterns have to be in place before Read, which publishes the two strings under the
    // parameter's id only if they are required.
    model.GetRequiredObjects()->AddPattern("p.enum_values");
    model.GetRequiredObjects()->AddPattern("p.value_format");
    EXPECT_TRUE(Read({{"id", "p"},
                      {"type", "enumeration"},
                      {"enum_values", "a;b;c"},
                      {"value_format", ".2"},
                      {"default", "c"}}));
    // Without a min the names start at 0, so c is 2, both as the maximum and as the default.
    EXPECT_EQ(2, info.GetMax());
    EXPECT_EQ(2, info.GetDefault());
    EXPECT_EQ("b", ShowValue(info, 1));

    auto* list = FindTypedObject<DataModel::ICaptureString>(*model.GetAllObjects(), "p.enum_values", true);
    ASSERT_NE(nullptr, list);
    EXPECT_STREQ("Enum Values", list->GetInfo().GetName());
    // The published string stays tied to the info: once the list names no values, 1 is shown
    // through the .2 format as 1.00.
    list->SetValue("");
    EXPECT_EQ("1.00", ShowValue(info, 1));

    auto* format = FindTypedObject<DataModel::ICaptureString>(*model.GetAllObjects(), "p.value_format", true);
    ASSERT_NE(nullptr, format);
    // The format string is live as well, so the same value now has three decimals.
    format->SetValue(".3");
    EXPECT_EQ("1.000", ShowValue(info, 1));
    EXPECT_EQ(0u, log.GetCount());
}

// Plays the object behind a switch and a refresh time. It starts disabled and with a period of 40,
// so a test can tell a value set by the factory from one that was never touched.
class CFakeSwitches : public Core::IEnable, public Core::IRefreshTime
{
public:
    bool IsEnabled() const override { return enabled; }
    void SetEnabled(bool value) override
    {
        enabled = value;
        // Notifies after the value is stored, so a listener that asks IsEnabled in response sees
        // the new state.
        event.Notify();
    }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return event; }
    void SetRefreshTime(unsigned milliseconds) override { period = milliseconds; }
    unsigned GetRefreshTime() const override { return period; }

    bool enabled = false;
    unsigned period = 40;
    // Mutable because the const getter has to hand out a reference that can be changed.
    mutable Core::CEventProvider event;
};

TEST_F(ParamInfoAttributes, EnabledSwitchDefaultsOnAndIsPublishedWhenRequired)
{
    CFakeSwitches object;
    CNamedAttributes attributes;
    // The object is switched on even though nothing is published: without the attribute the
    // default is on, and the required patterns decide just about the parameter.
    EXPECT_TRUE(factory.ExposeEnabledParam(object, attributes, nullptr));
    EXPECT_TRUE(object.enabled);
    EXPECT_EQ(nullptr, model.GetAllObjects()->FindObject("k.op.enabled"));

    // The published name is the id, a dot, the prefix and enabled, so k and op. make k.op.enabled.
    model.GetRequiredObjects()->AddPattern("k.op.enabled");
    attributes.SetValue("id", "k");
    attributes.SetValue("op.enabled", "false");
    EXPECT_TRUE(factory.ExposeEnabledParam(object, attributes, "op."));
    EXPECT_FALSE(object.enabled);
    auto* param = FindTypedObject<DataModel::ICaptureParam>(*model.GetAllObjects(), "k.op.enabled", true);
    ASSERT_NE(nullptr, param);
    EXPECT_EQ("enabled", ShowValue(param->GetInfo(), 1));
    // The object was set to off by the attribute. Writing to the parameter switches it on, so the
    // two stay linked after the call.
    param->SetValue(1);
    EXPECT_TRUE(object.enabled);
}

TEST_F(ParamInfoAttributes, ReverseFlagIsAlwaysSetAndPublishedWhenRequired)
{
    struct CFakeReverse : DataModel::IReverse
    {
        void SetReverse(bool value) override { reverse = value; }
        bool IsReverse() const override { return reverse; }
        Core::IEventProvider& GetReverseChangedEvent() const override { return event; }
        // Starts as true so that the reset is visible: with no reverse attribute the flag must be
        // set to false and not left alone.
        bool reverse = true;
        mutable Core::CEventProvider event;
    } object;
    model.GetRequiredObjects()->AddPattern("link.reverse");
    CNamedAttributes attributes;
    attributes.SetValue("id", "link");
    EXPECT_TRUE(factory.ExposeReverseParam(object, attributes, nullptr));
    EXPECT_FALSE(object.reverse);
    auto* param = FindTypedObject<DataModel::ICaptureParam>(*model.GetAllObjects(), "link.reverse", true);
    ASSERT_NE(nullptr, param);
    EXPECT_EQ("reverse", ShowValue(param->GetInfo(), 1));
    param->SetValue(1);
    EXPECT_TRUE(object.reverse);
}

TEST_F(ParamInfoAttributes, RefreshTimeParamDefaultsToTheObjectsOwnPeriod)
{
    CFakeSwitches object;
    model.GetRequiredObjects()->AddPattern("k.refresh_time_ms");
    CNamedAttributes attributes;
    attributes.SetValue("id", "k");
    // The minimum is 0, so -5 ends up as 0. The setter takes an unsigned number, in which a
    // negative one would turn into a huge period.
    attributes.SetValue("refresh_time_ms", "-5");
    attributes.SetValue("refresh_time_ms.max", "500");
    EXPECT_TRUE(factory.ExposeRefreshTimeParam(object, attributes));
    EXPECT_EQ(0u, object.period);
    auto* param = FindTypedObject<DataModel::ICaptureParam>(*model.GetAllObjects(), "k.refresh_time_ms", true);
    ASSERT_NE(nullptr, param);
    const Objects::IConstParamInfo& info = param->GetInfo();
    // The default is the period the object had before the call, 40, and not the 0 it was just
    // given.
    EXPECT_EQ(40, info.GetDefault());
    EXPECT_EQ(0, info.GetMin());
    // The maximum comes from refresh_time_ms.max, a sub attribute named after the parameter
    // itself.
    EXPECT_EQ(500, info.GetMax());
    EXPECT_STREQ("ms", info.GetUnit());
    EXPECT_EQ(Objects::kParamTypeInteger, info.GetType());
    param->SetValue(25);
    EXPECT_EQ(25u, object.period);
}

TEST_F(ParamInfoAttributes, ReferencedObjectBecomesRequired)
{
    CNamedAttributes attributes;
    attributes.SetValue("param_id", "gain");
    factory.RequireReferencedObject(attributes, "param_id");
    // This attribute is absent, and the call must not add an empty pattern for it.
    factory.RequireReferencedObject(attributes, "string_id");
    EXPECT_TRUE(model.GetRequiredObjects()->Matches("gain"));
    EXPECT_FALSE(model.GetRequiredObjects()->Matches(""));
}

TEST(SkinModelFactoryVariables, ParserVariablesThenTheBuiltInNumbersReachTheParser)
{
    // Under this locale a decimal comma would appear in numbers formatted the usual way. The
    // variables must keep the point, or expressions in a skin would read them wrongly.
    Testing::CCommaLocaleScope comma;
    CMemMessageLog log;
    CSkinParser parser(&log);
    // Defined before the factory is built, which takes the parser's variables into its own set.
    parser.DefineVariable("skin_name", "demo");
    CSkinModelFactory factory(&log, &parser, nullptr, nullptr);
    factory.SetVariable("extra", "1");

    const std::string max = factory.GetVariables().GetValue("_PARAM_MAX_");
    // The largest double has 309 digits before the point; the point and six decimals add 7.
    EXPECT_EQ(309u + 7u, max.size()) << max;
    EXPECT_EQ("179769313486231570", max.substr(0, 18));
    EXPECT_EQ(".000000", max.substr(309));
    // This is 2 to the power of 53, up to which a double holds each whole number exactly.
    EXPECT_STREQ("9007199254740992", factory.GetVariables().GetValue("_PARAM_MAX_INT_"));
    EXPECT_STREQ("2.7.4", factory.GetVariables().GetValue("_OUIML_VERSION_"));
    EXPECT_STREQ("demo", factory.GetVariables().GetValue("skin_name"));

    // After the reset the factory's own set is the source, so skin_name reaches the parser again
    // although it first came from there.
    parser.Reset();
    factory.PassVariablesToParser();
    EXPECT_STREQ(max.c_str(), parser.GetVariables().GetValue("_PARAM_MAX_"));
    EXPECT_STREQ("1", parser.GetVariables().GetValue("extra"));
    EXPECT_STREQ("demo", parser.GetVariables().GetValue("skin_name"));
}

TEST(SkinModelFactoryPasses, WithoutDeclarationPassEverythingIsRequiredAndFailuresAreFatal)
{
    CMemMessageLog log;
    CSkinParser parser(&log);
    CSkinModel model{nullptr, nullptr, nullptr, &log};
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    // Nothing is required before the first parse. Without a declaration pass the factory cannot
    // know what is needed, so it then requires everything, and does so even when the file cannot
    // be read.
    EXPECT_FALSE(model.GetRequiredObjects()->Matches("anything"));
    EXPECT_FALSE(factory.ParseModel("/nonexistent/model.xml", false));
    EXPECT_TRUE(model.GetRequiredObjects()->Matches("anything"));
    // The loader may put its own messages between the heading and the fatal error, so the test
    // fixes the first and the last and leaves the number open.
    ASSERT_LE(2u, log.GetCount());
    EXPECT_STREQ("Parsing the model...", log.GetMessage(0).text);
    EXPECT_EQ(Core::IMessageLog::kError, log.GetMessage(log.GetCount() - 1).type);
    EXPECT_STREQ("Fatal error: model parsing failed", log.GetMessage(log.GetCount() - 1).text);

    Testing::CScopedTempDirectory folder;
    const std::string path = folder.WriteFile("model.xml", "<MODEL><PARAM id=\"$_OUIML_VERSION_$\"/></MODEL>");
    log.Clear();
    // Passing true runs the pre-parsing pass first, which is why its heading now opens the log.
    EXPECT_TRUE(factory.ParseModel(path.c_str(), true));
    EXPECT_STREQ("Pre-Parsing the model...", log.GetMessage(0).text);

    // The first factory has been through its declaration pass, so a new one is needed to see a
    // failure inside that pass. It ends in the same fatal error as a failed main pass.
    CSkinModelFactory fresh(&log, &parser, &model, nullptr);
    log.Clear();
    EXPECT_FALSE(fresh.ParseModel("/nonexistent/model.xml", true));
    EXPECT_STREQ("Pre-Parsing the model...", log.GetMessage(0).text);
    EXPECT_STREQ("Fatal error: model parsing failed", log.GetMessage(log.GetCount() - 1).text);
}

// Counts its living instances; Clone may be told to fail.
class CFakeActionFactory : public CBaseCustomActionFactory
{
public:
    explicit CFakeActionFactory(int& living, bool cloneFails = false) : m_living(living), m_cloneFails(cloneFails)
    {
        ++m_living;
    }
    ~CFakeActionFactory() override { --m_living; }
    ICustomActionFactory* Clone() const override
    {
        // A clone shares the counter but not the order to fail, so it can itself be cloned.
        return m_cloneFails ? nullptr : new CFakeActionFactory(m_living);
    }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes&) override { return nullptr; }
    // Makes the base class's log visible, so a test can check that adding the factory to the maps
    // has set it.
    Core::IMessageLog* GetLog() const { return m_log; }

private:
    int& m_living;
    bool m_cloneFails;
};

TEST(ActionFactoryMaps, FirstRegistrationWinsAndClonesAreOwnedWithoutOwner)
{
    // Lives outside the block because the factories count themselves down through a reference to
    // it while the block is being left.
    int living = 0;
    CMemMessageLog log;
    {
        CSkinModelFactory factory(&log, nullptr, nullptr, nullptr);
        auto* first = new CFakeActionFactory(living);
        EXPECT_TRUE(factory.AddCustomActionFactory("Play", first, true));
        EXPECT_EQ(&log, first->GetLog());
        // The name is taken, so the call is refused. Ownership was handed over all the same, so
        // the refused object is deleted and the count stays at 1.
        EXPECT_FALSE(factory.AddCustomActionFactory("Play", new CFakeActionFactory(living), true));
        EXPECT_EQ(1, living);
        EXPECT_EQ(first, factory.GetCustomActionFactories().Find("Play")->GetFactory());
        EXPECT_EQ(&factory, factory.GetCustomActionFactories().Find("Play")->GetOwner());

        // Passed with false, so a refusal must leave it alone. The count of 2 is first and
        // borrowed; the object offered under a null name was owned and is gone.
        CFakeActionFactory borrowed(living);
        EXPECT_FALSE(factory.AddBuiltInActionFactory("", &borrowed, false));
        EXPECT_FALSE(factory.AddBuiltInActionFactory(nullptr, new CFakeActionFactory(living), true));
        EXPECT_EQ(2, living);
        EXPECT_TRUE(factory.AddBuiltInActionFactory("Stop", &borrowed, false));

        CFakeActionFactory failing(living, true);
        EXPECT_TRUE(factory.AddCustomActionFactory("Fails", &failing, false));
        // Copying a map clones each entry's factory. The entry whose Clone returns null is left
        // out, so Play is the one that remains.
        CActionFactoryMap clones(factory.GetCustomActionFactories());
        EXPECT_EQ(1, clones.GetCount());
        const CActionFactoryEntry* clone = clones.Find("Play");
        ASSERT_NE(nullptr, clone);
        EXPECT_NE(first, clone->GetFactory());
        // The copy belongs to no model factory, so its entries have no owner, yet it owns the
        // clones themselves.
        EXPECT_EQ(nullptr, clone->GetOwner());
        // The four are first, borrowed, failing and the clone of first.
        EXPECT_EQ(4, living);

        EXPECT_TRUE(factory.RemoveCustomActionFactory("Play"));
        EXPECT_FALSE(factory.RemoveCustomActionFactory("Play"));
        // Removal deleted first, which was owned. Its clone in the copied map is independent and
        // lives on.
        EXPECT_EQ(3, living);
    }
    // Zero shows that the owned factories were deleted with their maps, and that the two borrowed
    // ones were counted down once, by their own scope.
    EXPECT_EQ(0, living);
}

class LoadTextFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable
        // array.
        char pattern[] = "/tmp/orrin_text_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder = pattern;
    }
    void TearDown() override
    {
        // rmdir removes an empty directory and nothing else, so the files go first. A test that
        // writes under a new name needs a line here; removing a file that was not made just fails
        // without effect.
        std::remove((folder + "/empty.txt").c_str());
        std::remove((folder + "/full.txt").c_str());
        std::remove((folder + "/fifo.txt").c_str());
        rmdir(folder.c_str());
    }
    std::string Write(const char* name, const char* content)
    {
        std::string path = folder + "/" + name;
        // Binary mode writes the line breaks unchanged, so the loaded text can be compared with
        // the same literal.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fputs(content, file);
        std::fclose(file);
        return path;
    }

    std::string folder;
    CMemMessageLog log;
    char* text = nullptr;
};

TEST_F(LoadTextFile, ReadsWholeFileAndEmptyFileGivesNoText)
{
    EXPECT_TRUE(CSkinModelFactory::LoadTextFile(Write("full.txt", "ab\ncd").c_str(), text, &log));
    EXPECT_STREQ("ab\ncd", text);
    delete[] text;
    // The pointer still holds the freed text here, so the null below proves that the call resets
    // it even when there is nothing to read.
    EXPECT_TRUE(CSkinModelFactory::LoadTextFile(Write("empty.txt", "").c_str(), text, &log));
    EXPECT_EQ(nullptr, text);
    EXPECT_EQ(0u, log.GetCount());
}

TEST_F(LoadTextFile, WhatIsNotARegularFileIsAnOpenError)
{
    const std::string missing = folder + "/missing.txt";
    const std::string fifo = folder + "/fifo.txt";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // The four ways to fail are a path that does not exist, a directory, a pipe without a writer
    // and an endless device. A check for existence would stop just the first.
    for (const std::string& path : {missing, folder, fifo, std::string("/dev/zero")})
    {
        // Opening a FIFO waits for a writer, reading /dev/zero never ends.
        Testing::ExpectToReturn([&] {
            // This trial run uses its own pointer and no log, so the checks below start from
            // untouched state.
            char* ignored = nullptr;
            CSkinModelFactory::LoadTextFile(path.c_str(), ignored, nullptr);
        });
        // If the trial did not return, the direct call below would hang the whole test program, so
        // the loop ends here.
        if (HasFailure())
            break;
        // The log is shared by the four paths, and each must add exactly one message.
        log.Clear();
        EXPECT_FALSE(CSkinModelFactory::LoadTextFile(path.c_str(), text, &log)) << path;
        EXPECT_EQ(nullptr, text);
        ASSERT_EQ(1u, log.GetCount());
        EXPECT_EQ(Core::IMessageLog::kError, log.GetMessage(0).type);
        EXPECT_EQ("Failed to open file '" + path + "'", std::string(log.GetMessage(0).text));
    }
}

} // namespace
} // namespace Orrin::AppEngine
