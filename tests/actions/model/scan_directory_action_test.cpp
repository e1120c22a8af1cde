/*
 * Scans a real folder tree through a parsed model and checks which entries reach the collections,
 * in what order and under which names. The fixture builds the tree, Parse declares the collections
 * and the action, RunScan executes it, and Field reads the items back. In the threaded tests the
 * scan runs on its own thread and only queues a publish step. The collections change when the test
 * runs that queue, or when the model is disconnected.
 */
#include "actions/model/scan_directory_action.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/skin/model_elements_test_support.h"

namespace Orrin::AppEngine::ModelActions {
namespace {

using Strings = std::vector<std::string>;

// $item_id$ stands for the id of each item, so the first item of "files" answers to files[0].name.
// Field builds its ids in the same form.
std::string Collection(const char* id)
{
    return std::string("<COLLECTION id='") + id +
           "'><STRING id='$item_id$.name'/><STRING id='$item_id$.relative_path'/>"
           "<STRING id='$item_id$.absolute_path'/><STRING id='$item_id$.path'/></COLLECTION>";
}

class CScanFixture
{
public:
    explicit CScanFixture(bool withInvoker = false) : model(withInvoker)
    {
        // The folders come before the files written into them. "release.2" looks as if it had an
        // extension, and "empty" has to be listed although it holds nothing.
        for (const char* folder : {"tree/sub/deep", "tree/release.2", "tree/empty"})
            model.folder.MakeDirectory(folder);
        // "a.txt" and "a-b.txt" tell two orders apart: '-' sorts before '.', so whole names would
        // put "a-b.txt" first, while the stems put "a" before "a-b". "X.WAV" tests case,
        // "x.tar.gz" a double extension and ".profile" a name with an empty stem.
        for (const char* file : {"a.txt", "a-b.txt", "X.WAV", "b.wav", "c.aif", "x.tar.gz", ".profile",
                                 "sub/inner.txt", "sub/deep/d.wav", "release.2/r.txt"})
            model.folder.WriteFile(std::string("tree/") + file, "x");
        tree = model.folder / "tree";
    }

    bool Parse(const std::string& attributes, const std::string& extra = "")
    {
        // `extra` comes before the action, so anything it declares already exists when the action
        // is read.
        return model.Parse(Collection("files") + Collection("dirs") + "<STRING id='dir'/>" + extra +
                           "<ACTION type='ScanDirectory' id='scan' " + attributes + "/>");
    }
    void RunScan()
    {
        auto* action = model.Find<DataModel::Objects::IConstAction>("scan");
        ASSERT_NE(action, nullptr);
        action->Execute();
    }
    // The field of every item of the collection.
    Strings Field(const char* collection, const char* field)
    {
        Strings values;
        // The number of items is itself a parameter of the model, named after the collection, and
        // is read as a double.
        const int count = static_cast<int>(model.Value((std::string(collection) + ".count").c_str()));
        for (int i = 0; i < count; ++i)
        {
            const std::string id = std::string(collection) + "[" + std::to_string(i) + "]." + field;
            auto* string = model.Find<DataModel::IConstCaptureString>(id.c_str());
            // A missing string keeps its place as a marker, so it shows up in the comparison
            // instead of shifting the items after it.
            values.emplace_back(string ? string->GetValue() : "<none>");
        }
        return values;
    }
    std::string Scan(const std::string& attributes)
    {
        return "root_path='" + tree + "' " + attributes;
    }

    // Waits, bounded, for the scan thread's publish steps to reach the model
    // thread's queue.
    bool WaitForQueued(int count)
    {
        // A steady clock isn't moved by changes to the system time. Giving up after 20 seconds
        // turns a lost step into a failed test instead of a hang. Nothing is run here, so the
        // steps stay queued until the test calls RunPending.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (model.invoker.GetQueuedCount() < count)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    AppEngine::Testing::CModelElementsFixture model;
    std::string tree;
};

class ScanDirectoryTest : public ::testing::Test, public CScanFixture
{
};

TEST_F(ScanDirectoryTest, FileTypesFilterByExactExtension)
{
    // "X.WAV" is missing from the first result because the extension is compared with case.
    // file_extensions='1' keeps the extensions in the names. Without recursion, nothing from the
    // subfolders appears.
    const struct
    {
        const char* types;
        Strings names;
    } cases[] = {
        {"*.wav;*.aif", {"b.wav", "c.aif"}},
        // In scan order: byte order of the stems, the shorter stem first.
        {"*.*", {".profile", "X.WAV", "a.txt", "a-b.txt", "b.wav", "c.aif", "x.tar.gz"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.types);
        // Each case gets its own tree and model, since the attributes are fixed when the model is
        // parsed.
        CScanFixture fresh;
        ASSERT_TRUE(fresh.Parse(fresh.Scan(std::string("files_collection_id='files' file_extensions='1' file_types='") +
                                           c.types + "'")));
        fresh.RunScan();
        EXPECT_EQ(fresh.Field("files", "name"), c.names);
    }
}

TEST_F(ScanDirectoryTest, EntriesComeInStemOrderAndNamesLoseTheirExtension)
{
    ASSERT_TRUE(Parse(Scan("files_collection_id='files' dirs_collection_id='dirs'")));
    RunScan();
    const Strings relative = Field("files", "relative_path");
    // Gives the entry's index, or the list's size if it is absent. The fields are read item by
    // item, so the same index finds the entry's name below.
    const auto at = [&](const char* name) { return std::find(relative.begin(), relative.end(), name) - relative.begin(); };
    EXPECT_LT(at("a.txt"), at("a-b.txt"));
    const Strings names = Field("files", "name");
    // Only the last extension is dropped. In ".profile" the only dot comes first, so nothing is
    // left of the name.
    EXPECT_EQ(names[static_cast<std::size_t>(at("x.tar.gz"))], "x.tar");
    EXPECT_EQ(names[static_cast<std::size_t>(at(".profile"))], "");
    // Folder names lose what follows their last dot too, while the relative path keeps it. Index 2
    // below is "sub".
    EXPECT_EQ(Field("dirs", "name"), (Strings{"empty", "release", "sub"}));
    EXPECT_EQ(Field("dirs", "relative_path"), (Strings{"empty", "release.2", "sub"}));
    EXPECT_EQ(Field("dirs", "absolute_path")[2], tree + "/sub");
    EXPECT_EQ(Field("dirs", "path")[2], "sub");
}

TEST_F(ScanDirectoryTest, WildcardsMatchTheRelativePath)
{
    // Depth first in listing order: a folder's entries come where the folder
    // is listed, "deep" before "inner.txt".
    const struct
    {
        const char* wildcards;
        Strings files;
        Strings folders;
    } cases[] = {
        {"*.txt", {"a.txt", "a-b.txt", "release.2/r.txt", "sub/inner.txt"}, {}},
        {"sub/*", {"sub/deep/d.wav", "sub/inner.txt"}, {"sub/deep"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wildcards);
        CScanFixture fresh;
        ASSERT_TRUE(fresh.Parse(fresh.Scan(std::string("files_collection_id='files' dirs_collection_id='dirs' "
                                                       "recursive='true' wildcards='") + c.wildcards + "'")));
        fresh.RunScan();
        EXPECT_EQ(fresh.Field("files", "relative_path"), c.files);
        EXPECT_EQ(fresh.Field("dirs", "relative_path"), c.folders);
    }
}

TEST_F(ScanDirectoryTest, FoldersOnlyAndBothInOneCollection)
{
    {
        CScanFixture fresh;
        // Without a files collection the parse reports failure, yet the action can still run and
        // fills the folders. The files collection exists in the model but isn't named by the
        // action, so it stays empty.
        ASSERT_TRUE(!fresh.Parse(fresh.Scan("dirs_collection_id='dirs'")));
        fresh.RunScan();
        EXPECT_EQ(fresh.Field("dirs", "name"), (Strings{"empty", "release", "sub"}));
        EXPECT_EQ(fresh.model.Value("files.count"), 0.0);
    }
    // With one collection for both, files and folders are merged into a single order. Keeping
    // extensions applies to folders as well, hence "release.2" in full.
    ASSERT_TRUE(Parse(Scan("files_collection_id='files' dirs_collection_id='files' file_extensions='true'")));
    RunScan();
    const Strings names = Field("files", "name");
    // In scan order: byte order of the stems, folders among the files.
    EXPECT_EQ(names, (Strings{".profile", "X.WAV", "a.txt", "a-b.txt", "b.wav", "c.aif", "empty", "release.2", "sub",
                              "x.tar.gz"}));
}

TEST_F(ScanDirectoryTest, TheDirectoryStringIsRelativeToTheRoots)
{
    const std::string other = model.folder.MakeDirectory("other");
    model.folder.WriteFile("other/o.txt", "x");
    ASSERT_TRUE(Parse("root_path='" + other + ";" + tree + "' directory_string_id='dir' files_collection_id='files'"));
    // Empty with roots: every root.
    RunScan();
    // One file from "other" and the seven at the top of "tree". The roots are taken in the order
    // given, so "o.txt" comes first.
    EXPECT_EQ(Field("files", "path").size(), 8u);
    EXPECT_EQ(Field("files", "path")[0], "o.txt");

    auto* dir = model.Find<DataModel::ICaptureString>("dir");
    // Only "tree" has a folder of this name, so the first root adds nothing. The relative path
    // then starts at the scanned folder, while `path` starts at the root.
    dir->SetValue("sub");
    RunScan();
    EXPECT_EQ(Field("files", "relative_path"), (Strings{"inner.txt"}));
    // The path is relative to the first root that begins it, case ignored.
    EXPECT_EQ(Field("files", "path"), (Strings{"sub/inner.txt"}));
    EXPECT_EQ(Field("files", "absolute_path"), (Strings{tree + "/sub/inner.txt"}));
}

TEST_F(ScanDirectoryTest, WithoutFilesCollectionConnectFailsWithItsMessage)
{
    EXPECT_FALSE(Parse(Scan("files_collection_id='nothing'")));
    EXPECT_TRUE(model.HasError("nothing: Unknown identifier (object does not exist)."));
    // "dir" exists but is a string, not a collection, and that fails too.
    EXPECT_FALSE(Parse(Scan("files_collection_id='dir'"), "<STRING id='dir2'/>"));
}

// Notes every value the parameter takes while it lives.
class CCountWatcher : public Core::INotify
{
public:
    // Keeps references to both the parameter and the list, so it must not outlive either. The
    // destructor leaves the event, which ends the notifications with the watcher's scope.
    CCountWatcher(DataModel::ICaptureParam& param, std::vector<double>& values) : m_param(param), m_values(values)
    {
        m_param.GetValueChangedEvent().AttachListener(this);
    }
    ~CCountWatcher() override { m_param.GetValueChangedEvent().RemoveListener(this); }
    void Notify() override { m_values.push_back(m_param.GetValue()); }

private:
    DataModel::ICaptureParam& m_param;
    std::vector<double>& m_values;
};

class ThreadedScanDirectoryTest : public ::testing::Test, public CScanFixture
{
protected:
    // Gives the model an invoker, the queue on which the threaded scan leaves its publish steps.
    ThreadedScanDirectoryTest() : CScanFixture(true) {}
};

TEST_F(ThreadedScanDirectoryTest, ExecuteReturnsAtOnceAndTheModelThreadPublishes)
{
    ASSERT_TRUE(Parse(Scan("files_collection_id='files' threaded='1' recursive='1'")));
    RunScan();
    // Still zero however fast the scan was, because only RunPending lets the step touch the model.
    // The same check is repeated once the step is known to be queued.
    EXPECT_EQ(model.Value("files.count"), 0.0);
    ASSERT_TRUE(WaitForQueued(1));
    EXPECT_EQ(model.Value("files.count"), 0.0);
    EXPECT_EQ(model.invoker.RunPending(), 1);
    // The seven files at the top, and with recursion one each from "sub", "sub/deep" and
    // "release.2".
    EXPECT_EQ(model.Value("files.count"), 10.0);
}

TEST_F(ThreadedScanDirectoryTest, AnOlderRunsPublishStepIsDroppedAndDisconnectDeliversThePending)
{
    ASSERT_TRUE(Parse(Scan("files_collection_id='files' threaded='1' wildcards_string_id='dir'")));
    auto* wildcards = model.Find<DataModel::ICaptureString>("dir");
    wildcards->SetValue("*.wav");
    RunScan();
    // Waiting until the first step is queued before starting the second run guarantees that both
    // are in the queue together, whatever the speed of the threads.
    ASSERT_TRUE(WaitForQueued(1));
    wildcards->SetValue("*.txt");
    RunScan();
    ASSERT_TRUE(WaitForQueued(2));
    // Both queued: the first run's step finds a newer run and does nothing,
    // so the count changes once, to the second run's.
    std::vector<double> counts;
    CCountWatcher watcher(model.Param("files.count"), counts);
    // Counts the steps run, including the one that finds itself outdated and publishes nothing.
    EXPECT_EQ(model.invoker.RunPending(), 2);
    // "*.txt" matches "a.txt" and "a-b.txt". Had the older run published as well, its single match
    // "b.wav" would have put a 1 ahead of the 2.
    EXPECT_EQ(counts, (std::vector<double>{2.0}));
    EXPECT_EQ(Field("files", "name"), (Strings{"a", "a-b"}));

    wildcards->SetValue("*.aif");
    RunScan();
    ASSERT_TRUE(WaitForQueued(1));
    model.model.Disconnect();
    // Delivered by the disconnection; the queued step then does nothing.
    EXPECT_EQ(model.Value("files.count"), 1.0);
    // A marker: if the step still in the queue published again, the count would go back to 1.
    model.Param("files.count").SetValue(0);
    // The step outlives the disconnection and still runs, so it has to notice that its result has
    // already been delivered.
    EXPECT_EQ(model.invoker.RunPending(), 1);
    EXPECT_EQ(model.Value("files.count"), 0.0);
}

} // namespace
} // namespace Orrin::AppEngine::ModelActions
