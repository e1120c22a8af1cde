/*
 * Tests how a custom property is loaded from and saved to files through helper objects looked up
 * by the file's extension. The fixture's property asks a recording metadata factory for these
 * helpers, so a test can check which name and interface pairs were requested, in what order, and
 * how many helpers were released. The test loaders and savers write what they receive into vectors
 * owned by the test. The last test covers a value whose load finishes only after Load has
 * returned.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_custom_property.h"
#include "datamodel/objects/dynamic_property_value_loader.h"
#include "datamodel/values/custom_property_file_loader.h"
#include "datamodel/values/model_objects.h"
#include "tests/datamodel/values/model_test_support.h"

namespace Orrin::DataModel {
namespace {

using Objects::IDynamicPropertyValue;
using Objects::IDynamicPropertyValueLoader;
using Objects::IDynamicPropertyValueSaver;
using Testing::CTestMetadata;
using Testing::CTestPropertyValue;
using Testing::NumberOf;

// Spelled out as text instead of read from the interface, so a changed interface GUID makes the
// request comparisons fail.
constexpr const char* kLoaderGUID = "{B65A11D7-5588-436B-9418-4E0C965068B1}";
constexpr const char* kSaverGUID = "{07868611-591A-4A07-8231-FCC096AFD03C}";

// The load that values of the delayed loader join.
std::shared_ptr<Testing::CTestLoad> g_load;

// Records each path it is given and returns a new value holding its number. A negative number
// makes Load return null after recording the path, which plays a loader that finds its file but
// produces nothing.
class CTestLoader : public IDynamicPropertyValueLoader
{
public:
    CTestLoader(int number, std::vector<std::string>* paths) : m_number(number), m_paths(paths) {}
    IDynamicPropertyValue* Load(const char* path) override
    {
        m_paths->push_back(path);
        return m_number < 0 ? nullptr : new CTestPropertyValue(m_number);
    }

private:
    int m_number;
    std::vector<std::string>* m_paths;
};

class CTestSaver : public IDynamicPropertyValueSaver
{
public:
    explicit CTestSaver(std::vector<std::string>* saved) : m_saved(saved) {}
    bool Save(const IDynamicPropertyValue& value, const char* path) override
    {
        // Path and number go into one string, so a single comparison shows both where the value
        // was written and which value it was.
        m_saved->push_back(std::string(path) + "=" + std::to_string(NumberOf(value)));
        return true;
    }

private:
    std::vector<std::string>* m_saved;
};

// The property starts with the value 1, a number no test loader produces, so a failed load can be
// told from a successful one. Metadata is set only by UseMetadata, which leaves a test free to try
// the property without it first.
class FileLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override { property.SetValue(CTestPropertyValue(1)); }

    void UseMetadata() { property.GetWritableInfo().SetObjectsFactory(&metadata); }
    // Clones of the metadata share one log, so requests made through a clone appear here too.
    const std::vector<std::string>& Requests() { return metadata.Shared().requests; }

    CTestMetadata metadata;
    Objects::CCaptureCustomProperty property;
    std::vector<std::string> paths;
};

TEST_F(FileLoaderTest, AnUpperCaseExtensionAsksForItsLowerCaseLoaderThenForAny)
{
    metadata.Add<IDynamicPropertyValueLoader>("ANY_file_loader", [this] { return new CTestLoader(7, &paths); });
    UseMetadata();
    CCustomPropertyFileLoader loader(property, nullptr, nullptr);

    EXPECT_TRUE(loader.Load("/samples/kick.WAV"));
    EXPECT_EQ(NumberOf(property.GetValue()), 7);
    // Only the ANY loader is registered, so the lower-case "wav" request finds nothing and the
    // second request follows.
    ASSERT_EQ(Requests().size(), 2u);
    EXPECT_EQ(Requests()[0], CTestMetadata::Key("wav_file_loader", kLoaderGUID));
    EXPECT_EQ(Requests()[1], CTestMetadata::Key("ANY_file_loader", kLoaderGUID));
    // Only the lookup name is lower-cased; the loader receives the path as it was given.
    EXPECT_EQ(paths, std::vector<std::string>{"/samples/kick.WAV"});
    // The loader object is used for one load and then handed back to the factory that made it.
    EXPECT_EQ(metadata.Shared().released, 1);
}

TEST_F(FileLoaderTest, TheExtensionsOwnLoaderComesFirst)
{
    metadata.Add<IDynamicPropertyValueLoader>("wav_file_loader", [this] { return new CTestLoader(3, &paths); });
    metadata.Add<IDynamicPropertyValueLoader>("ANY_file_loader", [this] { return new CTestLoader(7, &paths); });
    UseMetadata();
    CCustomPropertyFileLoader loader(property, nullptr, nullptr);
    EXPECT_TRUE(loader.Load("a.wav"));
    EXPECT_EQ(NumberOf(property.GetValue()), 3);
    // A hit on the first name ends the search, so the ANY loader is not even requested.
    EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(FileLoaderTest, NoMetadataExtensionOrLoaderFailsWithoutChange)
{
    CCustomPropertyFileLoader loader(property, nullptr, nullptr);
    EXPECT_FALSE(loader.Load("a.wav")); // no metadata

    metadata.Add<IDynamicPropertyValueLoader>("ANY_file_loader", [this] { return new CTestLoader(7, &paths); });
    UseMetadata();
    // The paths have no dot, nothing after the dot, a dot only in a directory name, and no text at
    // all. None of them yields an extension.
    for (const char* path : {"/samples/kick", "/samples/kick.", "/samples.d/kick", static_cast<const char*>(nullptr)})
    {
        SCOPED_TRACE(path ? path : "null");
        EXPECT_FALSE(loader.Load(path));
        // An ANY loader is registered, yet the log stays empty: a path without an extension is
        // refused before the fallback is considered.
        EXPECT_TRUE(Requests().empty());
    }

    // A loader that makes nothing fails too.
    CTestMetadata failing;
    failing.Add<IDynamicPropertyValueLoader>("ANY_file_loader", [this] { return new CTestLoader(-1, &paths); });
    property.GetWritableInfo().SetObjectsFactory(&failing);
    EXPECT_FALSE(loader.Load("a.wav"));
    // The loader object is released even though its load failed, and the property keeps its
    // initial 1.
    EXPECT_EQ(failing.Shared().released, 1);
    EXPECT_EQ(NumberOf(property.GetValue()), 1);
}

TEST_F(FileLoaderTest, TheSaverWritesTheCurrentValueThroughItsFormatSaver)
{
    std::vector<std::string> saved;
    metadata.Add<IDynamicPropertyValueSaver>("ANY_file_saver", [&saved] { return new CTestSaver(&saved); });
    UseMetadata();
    CCustomPropertyFileSaver saver(property);

    EXPECT_TRUE(saver.Save("/out/State.PRST"));
    ASSERT_EQ(Requests().size(), 2u);
    EXPECT_EQ(Requests()[0], CTestMetadata::Key("prst_file_saver", kSaverGUID));
    EXPECT_EQ(Requests()[1], CTestMetadata::Key("ANY_file_saver", kSaverGUID));
    // The request used "prst", but the saver still sees the original upper-case path, together
    // with the 1 from SetUp.
    EXPECT_EQ(saved, std::vector<std::string>{"/out/State.PRST=1"});

    EXPECT_FALSE(saver.Save("/out/State"));
    EXPECT_FALSE(saver.Save("/out/State."));
    EXPECT_EQ(saved.size(), 1u);
    const Objects::CCaptureCustomProperty bare;
    EXPECT_FALSE(CCustomPropertyFileSaver(bare).Save("x.prst"));
}

TEST_F(FileLoaderTest, ALoadedValueIsPreparedByTheValueHookAndMayFinishLater)
{
    // Must be set before Load, because the delayed loader reads this global when it creates its
    // value.
    g_load = std::make_shared<Testing::CTestLoad>();
    metadata.Add<IDynamicPropertyValueLoader>("ANY_file_loader", [] {
        struct CDelayedLoader : IDynamicPropertyValueLoader
        {
            IDynamicPropertyValue* Load(const char*) override { return new CTestPropertyValue(5, g_load); }
        };
        return new CDelayedLoader();
    });
    UseMetadata();

    struct CHook : Objects::ICustomPropertyInit
    {
        void Connect(const Objects::IConstCustomPropertyInfo&) override { calls += "connect "; }
        void Execute(IDynamicPropertyValue* value) override { calls += "init " + std::to_string(NumberOf(*value)); }
        std::string calls;
    };
    auto* hook = new CHook();
    CCustomPropertyFileLoader loader(property, hook, nullptr);
    ASSERT_TRUE(loader.Load("a.dat"));
    // The hook is connected before it receives the value, and it sees the loaded 5 rather than the
    // property's old 1.
    EXPECT_EQ(hook->calls, "connect init 5");
    EXPECT_TRUE(g_load->IsConnected());

    // Finish passes the 8 to the connected handler, which puts it in place of the provisional 5.
    g_load->Finish(new CTestPropertyValue(8));
    EXPECT_EQ(NumberOf(property.GetValue()), 8);
    EXPECT_TRUE(loader.GetDelayLoadHandler().HasSucceeded());
    g_load.reset();
}

} // namespace
} // namespace Orrin::DataModel
