/*
 * Checks the helpers that add standard items, such as a lock switch or a persistence context, to a
 * metadata store. Each item is looked up by name through a proxy, compared with the expected
 * texts, range and value, and released to the same metadata. Whether an item can be written is
 * found by asking for it a second time through the writable interface, which gives null for a
 * read-only item. Tables of cases run the same checks over the variants of each helper.
 */
#include "datamodel/objects/common_properties.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"

namespace Orrin::DataModel::Objects {
namespace {

// Takes over a text allocated with new[], copies it and frees it. Null becomes a marker, so a
// missing text fails the comparison instead of crashing it.
std::string Text(char* text)
{
    const std::unique_ptr<char[]> owned(text);
    return text ? std::string(text) : std::string("<null>");
}

// What a metadata item shows of itself, read through a proxy.
struct SParamItem
{
    std::string name, unit, description, textAtZero, textAtOne, text;
    unsigned type;
    double min, max, defaultValue, value;
    bool writable;
};

// Gathers what an item shows into plain values, so the proxies can be released before anything is
// compared. A missing item is reported as a failure and gives an empty result, which spares the
// caller a null pointer.
SParamItem ReadParamItem(const CMTSharedMetadata& metadata, const char* name)
{
    auto* item = Runtime::CreateNamedObject<IConstCaptureParam>(metadata, name);
    EXPECT_NE(item, nullptr) << name;
    if (!item)
        return {};
    const IConstParamInfo& info = item->GetInfo();
    char* zero = nullptr;
    char* one = nullptr;
    // The converter allocates the text and returns it through the reference; Text frees it below.
    // The inputs 0 and 1 are the two states of a switch.
    info.GetValueToText().ValueToText(zero, 0);
    info.GetValueToText().ValueToText(one, 1);
    // The strings are copied here, while the proxy is still held. The last field is a placeholder
    // until the writable lookup below.
    SParamItem shown{info.GetName(), info.GetUnit(), info.GetDescription(), Text(zero), Text(one),
                     Text(item->GetValueAsText()), info.GetType(), info.GetMin(), info.GetMax(),
                     info.GetDefault(), item->GetValue(), false};
    Runtime::ReleaseNamedObject(metadata, item);
    auto* writable = Runtime::CreateNamedObject<ICaptureParam>(metadata, name);
    shown.writable = writable != nullptr;
    // For a read-only item this pointer is null, and it is handed to the release call all the
    // same.
    Runtime::ReleaseNamedObject(metadata, writable);
    return shown;
}

TEST(CommonProperties, TheSwitchesAreBooleanParametersWithTheirTexts)
{
    struct SCase
    {
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer.
        void (*add)(CMTSharedMetadata&);
        const char* item;
        SParamItem expected;
    };
    // The texts are for 0, for 1 and for the current value; then come type, minimum, maximum,
    // default, value and writability. The constant lock thus reads "Off", "On", "On" with default
    // and value 1 and no write access.
    const SCase cases[] = {
        {[](CMTSharedMetadata& m) { AddConstLockedProperty(m); }, "locked",
         {"Locked", "", "Item is Locked when loading presets", "Off", "On", "On", 0, 0, 1, 1, 1, false}},
        {[](CMTSharedMetadata& m) { AddLockedProperty(m, false); }, "locked",
         {"Locked", "", "If true, item is Locked when loading presets", "Off", "On", "Off", 0, 0, 1, 0, 0, true}},
        {[](CMTSharedMetadata& m) { AddLockedProperty(m, true); }, "locked",
         {"Locked", "", "If true, item is Locked when loading presets", "Off", "On", "On", 0, 0, 1, 1, 1, true}},
        {[](CMTSharedMetadata& m) { AddPersistentProperty(m, false); }, "persistent",
         {"Persistent", "", "Object not saved if false", "No", "Yes", "No", 0, 0, 1, 0, 0, false}},
        {[](CMTSharedMetadata& m) { AddPersistentProperty(m, true); }, "persistent",
         {"Persistent", "", "Object not saved if false", "No", "Yes", "Yes", 0, 0, 1, 1, 1, false}},
    };
    for (const SCase& c : cases)
    {
        // Each case needs fresh metadata, because several use the same item name and an item
        // already present would be kept.
        CMTSharedMetadata metadata;
        c.add(metadata);
        const SParamItem shown = ReadParamItem(metadata, c.item);
        const SParamItem& e = c.expected;
        EXPECT_EQ(shown.name, e.name);
        EXPECT_EQ(shown.unit, e.unit);
        EXPECT_EQ(shown.description, e.description);
        EXPECT_EQ(shown.textAtZero, e.textAtZero) << e.description;
        EXPECT_EQ(shown.textAtOne, e.textAtOne) << e.description;
        EXPECT_EQ(shown.text, e.text) << e.description;
        EXPECT_EQ(shown.type, e.type);
        EXPECT_EQ(shown.min, e.min);
        EXPECT_EQ(shown.max, e.max);
        EXPECT_EQ(shown.defaultValue, e.defaultValue) << e.description;
        EXPECT_EQ(shown.value, e.value) << e.description;
        EXPECT_EQ(shown.writable, e.writable) << e.description;
    }
}

TEST(CommonProperties, TheContextsAreStringsHoldingTheirText)
{
    CMTSharedMetadata metadata;
    AddLockContextProperty(metadata, "Init");
    AddPersistenceContextProperty(metadata, "-Preset;Init");
    struct SCase
    {
        const char* item;
        const char* name;
        const char* text;
        bool writable;
    };
    // The two contexts differ in access: the lock context can be written, the persistence context
    // can only be read.
    const SCase cases[] = {
        {"lock_context", "Lock Context", "Init", true},
        {"persistence_context", "Persistence Context", "-Preset;Init", false},
    };
    for (const SCase& c : cases)
    {
        auto* item = Runtime::CreateNamedObject<IConstCaptureString>(metadata, c.item);
        // The lines below use the pointer, so the test has to stop here if the item is missing.
        ASSERT_NE(item, nullptr) << c.item;
        EXPECT_STREQ(item->GetInfo().GetName(), c.name);
        EXPECT_STREQ(item->GetInfo().GetDescription(), "");
        EXPECT_STREQ(item->GetInfo().GetDefaultValue(), c.text);
        EXPECT_STREQ(item->GetValue(), c.text);
        Runtime::ReleaseNamedObject(metadata, item);
        auto* writable = Runtime::CreateNamedObject<ICaptureString>(metadata, c.item);
        EXPECT_EQ(writable != nullptr, c.writable) << c.item;
        Runtime::ReleaseNamedObject(metadata, writable);
    }
}

TEST(CommonProperties, ASecondLockKeepsTheFirst)
{
    CMTSharedMetadata metadata;
    AddLockedProperty(metadata, false);
    // This call would make the item read-only with the text "On". The item still reads "Off" and
    // is writable, so the second one under the same name was ignored.
    AddConstLockedProperty(metadata);
    const SParamItem shown = ReadParamItem(metadata, "locked");
    EXPECT_EQ(shown.text, "Off");
    EXPECT_TRUE(shown.writable);
}

} // namespace
} // namespace Orrin::DataModel::Objects
