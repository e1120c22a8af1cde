/*
 * Fills a native menu from a temporary folder through a directory menu builder and compares the
 * outcome as text. A test writes files, lets Make create the builder on the fixture's menu, calls
 * Rebuild, and reads the result back with Picture and Paths. A second fixture binds capture
 * objects to the builder, so a choice can be followed from the menu or a bound value to the others
 * and back. Builder, menu and bound objects hold on to one another, so bindings and listeners are
 * undone before the objects they name are destroyed.
 */
#include "actions/menus/directory_menu_builder.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actions/menus/directory_menu_connect_commands.h"
#include "datamodel/objects/capture_string.h"
#include "gui/macos/menu.h"
#include "tests/actions/menus/menu_test_support.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/skin/model_elements_test_support.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::Objects::CCaptureParam;
using DataModel::Objects::CCaptureString;
using Orrin::AppEngine::Testing::Attributes;

// Tells one notification from none or several, which a flag could not.
struct CCounter : Core::INotify
{
    void Notify() override { ++count; }
    int count = 0;
};

// Appends a name to a journal when notified.
struct CJournalListener : Core::INotify
{
    // The journal is held by reference so that several listeners write into one list and their
    // relative order shows. It has to outlive them.
    CJournalListener(std::vector<std::string>& journal, std::string name) : journal(journal), name(std::move(name)) {}
    void Notify() override { journal.push_back(name); }
    std::vector<std::string>& journal;
    std::string name;
};

class DirectoryMenuBuilderTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void TearDown() override
    {
        // The builder was given the menu's address, so it is destroyed before the base class tears
        // down and before the menu member goes.
        builder.reset();
        AppKitTest::TearDown();
    }

    void Touch(const std::string& relative) { folder.WriteFile(relative, "x"); }
    CDirectoryMenuBuilder& Make(std::initializer_list<std::pair<const char*, const char*>> attributes)
    {
        // The new builder is constructed before the assignment destroys the previous one, so for a
        // moment two builders hold the same menu. References to the old builder or its recorder
        // are invalid from here on.
        builder = std::make_unique<CDirectoryMenuBuilder>(&menu);
        builder->ReadAttributes(Testing::Attributes(attributes));
        return *builder;
    }
    std::string Picture() { return Testing::Describe(menu); }
    // Position in the result equals the index that GetFile and SelectFile take.
    std::vector<std::string> Paths()
    {
        std::vector<std::string> paths;
        for (int i = 0; i < builder->GetFilesCount(); ++i)
            paths.emplace_back(builder->GetFile(i)->path.GetString());
        return paths;
    }

    // Members are destroyed in reverse order: builder, then menu, then folder. Keep this order
    // when adding members, since the builder points at the menu.
    Orrin::Testing::CScopedTempDirectory folder;
    GUI::CMenu menu{"Files"};
    std::unique_ptr<CDirectoryMenuBuilder> builder;
};

TEST_F(DirectoryMenuBuilderTest, SubFoldersComeFirstAndPathsAreRelativeToTheFirstRootHoldingThem)
{
    folder.MakeDirectory("root/B");
    folder.MakeDirectory("root/A");
    Touch("root/B/x.wav");
    Touch("root/A/x.wav");
    Touch("root/top.wav");
    // Left out of the expected picture, because the file type filter below lets "*.wav" through
    // alone.
    Touch("root/notes.txt");
    const std::string root = folder / "root";
    // The narrower root is listed first. A/x.wav lies under both roots and takes the first, giving
    // "x.wav" with root index 0. B/x.wav lies under the second alone, giving "B/x.wav" with index
    // 1.
    const std::string roots = root + "/A;" + root;
    Make({{"directories", root.c_str()}, {"file_types", "*.wav"}, {"root_path", roots.c_str()}}).Rebuild();
    // B was created before A, so the order shown comes from the names and not from creation.
    EXPECT_EQ("A{x} B{x} top", Picture());
    EXPECT_EQ(Paths(), (std::vector<std::string>{"x.wav", "B/x.wav", "top.wav"}));
    EXPECT_EQ(0, builder->GetFile(0)->rootIndex);
    EXPECT_EQ(1, builder->GetFile(1)->rootIndex);
    EXPECT_EQ("x", std::string(builder->GetFile(0)->name.GetString()));
    // The chain leads from the target menu to the sub-menu.
    ASSERT_EQ(1u, builder->GetFile(1)->chain.size());
    EXPECT_EQ(&menu, builder->GetFile(1)->chain[0].first);
    // The second half of a chain entry is the position of the sub-menu's item in its parent: A
    // stands at 0, B at 1.
    EXPECT_EQ(1, builder->GetFile(1)->chain[0].second);
    // top.wav sits directly in the target menu, so no sub-menu item leads to it.
    EXPECT_TRUE(builder->GetFile(2)->chain.empty());
}

TEST_F(DirectoryMenuBuilderTest, FilesAreListedInNameStemOrderAndTitledWithoutTheLastExtension)
{
    // Comparing whole names would put "a.b.wav" before "a.wav", since 'b' sorts before 'w'.
    // Comparing stems puts "a" before "a.b", and "a.b" before "a1" because '.' sorts before '1'.
    for (const char* name : {"b.wav", "a.wav", "a1.wav", "a.b.wav", ".DS_Store"})
        Touch(name);
    folder.MakeDirectory(".git");
    Make({{"directories", folder.Path().c_str()}}).Rebuild();
    // The hidden folder is listed, empty as it is, while the hidden file ".DS_Store" is not.
    EXPECT_EQ(".git{} a a.b a1 b", Picture());
}

TEST_F(DirectoryMenuBuilderTest, FileTypesFilterByExactExtension)
{
    Touch("x.wav");
    Touch("y.txt");
    Touch("z.aif");
    // A null type list means the attribute is absent. "*.*" anywhere in the list lifts the filter,
    // letter case counts, and a type written without "*." matches no file here.
    const struct
    {
        const char* types;
        const char* picture;
    } cases[] = {
        {nullptr, "x y z"},
        {"*.wav;*.*;*.aif", "x y z"},
        {"*.wav;*.aif", "x z"},
        {"*.WAV", ""},
        {"wav", ""},
        {"*.txt", "y"},
    };
    // Each row puts a new builder on the same menu. The exact pictures therefore also show that
    // entries of the row before are gone.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.types ? c.types : "<none>");
        if (c.types)
            Make({{"directories", folder.Path().c_str()}, {"file_types", c.types}}).Rebuild();
        else
            Make({{"directories", folder.Path().c_str()}}).Rebuild();
        EXPECT_EQ(c.picture, Picture());
    }
}

TEST_F(DirectoryMenuBuilderTest, MissingFoldersAddNothing)
{
    const std::string missing = folder / "missing";
    Make({{"directories", missing.c_str()}}).Rebuild();
    // Recorded after the first rebuild, so the second shows that a fixed item appears even when
    // the folder gives no files.
    builder->GetRecorder().AddItem("Refresh", nullptr);
    builder->Rebuild();
    EXPECT_EQ("Refresh", Picture());
    EXPECT_EQ(0, builder->GetFilesCount());
}

TEST_F(DirectoryMenuBuilderTest, SelectingCheckTheFileAndTheSubMenuItemsLeadingToIt)
{
    folder.MakeDirectory("A/C");
    folder.MakeDirectory("B");
    Touch("A/C/x.wav");
    Touch("B/y.wav");
    Touch("z.wav");
    Make({{"directories", folder.Path().c_str()}}).Rebuild();
    EXPECT_EQ("A{C{x}} B{y} z", Picture());
    // Files are numbered through the sub-menus in display order: x is 0, y is 1, z is 2. Selecting
    // x marks its item and both items on the way, A and C.
    builder->SelectFile(0);
    EXPECT_EQ("A*{C*{x*}} B{y} z", Picture());
    builder->SelectFile(1);
    EXPECT_EQ("A{C{x}} B*{y*} z", Picture());
    builder->SelectFile(2);
    EXPECT_EQ("A{C{x}} B{y} z*", Picture());
    EXPECT_EQ(2, builder->GetSelectedIndex());
    // An index past the three files clears the old marks and leaves no selection, instead of
    // keeping the previous one.
    builder->SelectFile(7);
    EXPECT_EQ("A{C{x}} B{y} z", Picture());
    EXPECT_EQ(-1, builder->GetSelectedIndex());
}

TEST_F(DirectoryMenuBuilderTest, RecordedItemsAreCopiedBeforeOrAfterTheFilesAtEveryRebuild)
{
    Touch("a.wav");
    Touch("b.wav");
    for (bool before : {true, false})
    {
        SCOPED_TRACE(before);
        CDirectoryMenuBuilder& b = Make({{"directories", folder.Path().c_str()}});
        b.SetShowSubItemsBefore(before);
        CFakeMenu& recorder = b.GetRecorder();
        // The separator takes an index of its own: Refresh is 0, the separator 1, Off 2. The state
        // calls below count that way.
        recorder.AddItem("Refresh", nullptr);
        recorder.AddSeparator();
        recorder.AddItem("Off", nullptr);
        recorder.SetItemChecked(0, true);
        recorder.SetItemEnabled(2, false);
        b.Rebuild();
        // File indexes ignore the recorded items. 1 is b in both passes, though its item stands at
        // position 4 when the recorded items come first.
        b.SelectFile(1);
        const std::string expected = before ? "Refresh* - Off! a b*" : "a b* Refresh* - Off!";
        EXPECT_EQ(expected, Picture());
        b.Rebuild();
        EXPECT_EQ(expected, Picture()) << "again, with the selection kept";
        // A state set on the recorder reaches the copy of this rebuild.
        recorder.SetItemEnabled(2, true);
        // No rebuild lies between the change and this check. The copy of Off stands at position 2
        // in the first pass and at 4 in the second, so the recorder has to know where its copies
        // went.
        EXPECT_EQ(before ? "Refresh* - Off a b*" : "a b* Refresh* - Off", Picture());
    }
}

// Binds four capture objects to the builder. They are members of this derived class and so are
// destroyed before the builder in the base class, which is why they are disconnected in TearDown.
class CBoundBuilderTest : public DirectoryMenuBuilderTest
{
protected:
    CBoundBuilderTest()
    {
        // The range starts as -1 to -1, the state for no files, so any wider maximum seen later
        // was set by the builder. The range is set before the value so that -1 lies inside it.
        selection.GetWritableInfo().SetMin(-1);
        selection.GetWritableInfo().SetMax(-1);
        selection.GetWritableInfo().SetDefault(-1);
        selection.SetValue(-1);
        root.GetWritableInfo().SetMin(-1);
        root.GetWritableInfo().SetMax(10);
        root.SetValue(-1);
    }
    // The order of connecting is not the order of writing: name is connected before path here, yet
    // a choice writes path before name.
    void Bind(CDirectoryMenuBuilder& b)
    {
        b.ConnectRootPathIndexParam(&root);
        b.ConnectFileNameString(&name);
        b.ConnectFilePathString(&path);
        b.ConnectSelectionParam(&selection);
    }
    void TearDown() override
    {
        // The pointer is null when a test ends before its first Make.
        if (builder)
            builder->Disconnect();
        DirectoryMenuBuilderTest::TearDown();
    }

    CCaptureParam selection;
    CCaptureParam root;
    CCaptureString path;
    CCaptureString name;
};

TEST_F(CBoundBuilderTest, SettingTheSelectionParameterWritesTheFileAndRaisesItemSelected)
{
    for (const char* file : {"a.wav", "b.wav", "c.wav", "d.wav"})
        Touch(file);
    const std::string roots = folder.Path();
    CDirectoryMenuBuilder& b = Make({{"directories", roots.c_str()}, {"root_path", roots.c_str()}});
    Bind(b);
    b.Rebuild();
    // Four files give indexes 0 to 3, so the maximum is the count less one.
    EXPECT_EQ(3.0, selection.GetInfo().GetMax());

    std::vector<std::string> journal;
    // Three listeners for each of the three objects, one per event, so the journal shows where
    // every capture opens and closes around its change.
    CJournalListener rootChanged(journal, "root"), pathChanged(journal, "path"), nameChanged(journal, "name");
    CJournalListener rootBegin(journal, "root{"), pathBegin(journal, "path{"), nameBegin(journal, "name{");
    CJournalListener rootEnd(journal, "}root"), pathEnd(journal, "}path"), nameEnd(journal, "}name");
    root.GetValueChangedEvent().AddListener(&rootChanged);
    path.GetValueChangedEvent().AddListener(&pathChanged);
    name.GetValueChangedEvent().AddListener(&nameChanged);
    root.GetBeginCaptureEvent().AddListener(&rootBegin);
    path.GetBeginCaptureEvent().AddListener(&pathBegin);
    name.GetBeginCaptureEvent().AddListener(&nameBegin);
    root.GetEndCaptureEvent().AddListener(&rootEnd);
    path.GetEndCaptureEvent().AddListener(&pathEnd);
    name.GetEndCaptureEvent().AddListener(&nameEnd);
    CCounter selected;
    menu.GetItemSelectedEventProvider().AddListener(&selected);

    selection.SetValue(2);
    // One object's capture is closed before the next one opens. The order is root index, path,
    // name.
    EXPECT_EQ(journal, (std::vector<std::string>{"root{", "root", "}root", "path{", "path", "}path", "name{", "name",
                                                 "}name"}));
    EXPECT_EQ(0.0, root.GetValue());
    EXPECT_STREQ("c.wav", path.GetValue());
    EXPECT_STREQ("c", name.GetValue());
    EXPECT_EQ(1, selected.count);
    EXPECT_EQ("a b c* d", Picture());

    // The count of files, or values no file has, do nothing.
    journal.clear();
    // With clipping on, 4 and 100 would be held at the maximum 3, which names d.wav, and the
    // values outside the files would not reach the builder.
    selection.SetClipValue(false);
    for (double value : {4.0, -1.0, 100.0})
        selection.SetValue(value);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(1, selected.count);
    // The mark stays on c. An out-of-range parameter value is ignored, unlike an out-of-range
    // SelectFile, which clears the selection.
    EXPECT_EQ("a b c* d", Picture());

    // The builder's own write of the index does not select again.
    journal.clear();
    // Selecting from code writes 0 to the parameter. If the builder took its own write for a
    // user's choice, the count of selected events would rise to 2.
    b.SelectFile(0);
    EXPECT_EQ(0.0, selection.GetValue());
    EXPECT_EQ(1, selected.count);

    // The listeners are locals and go before the fixture's parameters, so they are taken off
    // first. The loops try each listener on all three events although it was added to one, which
    // relies on removal accepting a listener that was not added.
    for (CJournalListener* listener : {&rootChanged, &rootBegin, &rootEnd})
    {
        root.GetValueChangedEvent().RemoveListener(listener);
        root.GetBeginCaptureEvent().RemoveListener(listener);
        root.GetEndCaptureEvent().RemoveListener(listener);
    }
    for (CJournalListener* listener : {&pathChanged, &pathBegin, &pathEnd})
    {
        path.GetValueChangedEvent().RemoveListener(listener);
        path.GetBeginCaptureEvent().RemoveListener(listener);
        path.GetEndCaptureEvent().RemoveListener(listener);
    }
    for (CJournalListener* listener : {&nameChanged, &nameBegin, &nameEnd})
    {
        name.GetValueChangedEvent().RemoveListener(listener);
        name.GetBeginCaptureEvent().RemoveListener(listener);
        name.GetEndCaptureEvent().RemoveListener(listener);
    }
    menu.GetItemSelectedEventProvider().RemoveListener(&selected);
}

TEST_F(CBoundBuilderTest, ThePathStringSelectsAndRebuildsKeepItsFile)
{
    Touch("a.wav");
    Touch("b.wav");
    const std::string roots = folder.Path();
    CDirectoryMenuBuilder& b = Make({{"directories", roots.c_str()}, {"root_path", roots.c_str()}});
    Bind(b);
    b.Rebuild();
    // Writing the path works as a choice: the file is looked up, its item checked, and name and
    // index follow.
    path.SetValue("b.wav");
    EXPECT_EQ("a b*", Picture());
    EXPECT_STREQ("b", name.GetValue());
    EXPECT_EQ(1.0, selection.GetValue());

    // "0" sorts before "a", so b moves from index 1 to 2. The selection follows the file and not
    // the number.
    Touch("0.wav");
    b.Rebuild();
    EXPECT_EQ("0 a b*", Picture());
    EXPECT_EQ(2.0, selection.GetValue()) << "the kept file moved";
    EXPECT_EQ(2.0, selection.GetInfo().GetMax());

    // A path no file has removes the check marks and leaves the model alone.
    path.SetValue("gone.wav");
    EXPECT_EQ("0 a b", Picture());
    EXPECT_EQ(-1, b.GetSelectedIndex());
    EXPECT_STREQ("b", name.GetValue());

    // With no file left the maximum is -1.
    b.Disconnect();
    // Only the index is bound again, so the emptied folder is tested on the range without path or
    // name taking part.
    b.ConnectSelectionParam(&selection);
    std::remove((folder / "0.wav").c_str());
    std::remove((folder / "a.wav").c_str());
    std::remove((folder / "b.wav").c_str());
    b.Rebuild();
    EXPECT_EQ("", Picture());
    EXPECT_EQ(-1.0, selection.GetInfo().GetMax());
}

TEST_F(CBoundBuilderTest, WithoutCheckMarksEveryPathChangeLooksTheFileUpAgain)
{
    Touch("a.wav");
    Touch("b.wav");
    const std::string roots = folder.Path();
    CDirectoryMenuBuilder& b = Make({{"directories", roots.c_str()}, {"root_path", roots.c_str()}});
    // Without check marks the builder reports no selected index, so it cannot use one to decide
    // that a file is already chosen.
    b.SetCheckMarks(false);
    Bind(b);
    b.Rebuild();
    path.SetValue("a.wav");
    EXPECT_STREQ("a", name.GetValue());
    EXPECT_EQ(-1, b.GetSelectedIndex());
    // Overwritten by hand so that the final "a" can come only from a new look-up. Going to b.wav
    // and back makes the path change again.
    name.SetValue("renamed");
    path.SetValue("b.wav");
    path.SetValue("a.wav");
    EXPECT_STREQ("a", name.GetValue());
    EXPECT_EQ(-1, b.GetSelectedIndex());
    EXPECT_EQ("a b", Picture());
}

// What a skin that refreshes the menu when the chosen path changes does.
struct CRebuildOnNotify : Core::INotify
{
    // Calls Rebuild from inside the builder's own write of the path, while the chosen item's
    // action is still running.
    explicit CRebuildOnNotify(CDirectoryMenuBuilder& builder) : builder(builder) {}
    void Notify() override { builder.Rebuild(); }
    CDirectoryMenuBuilder& builder;
};

// Chooses a native item as the user does: its target gets its action.
void Choose(id item)
{
    using StandIn::Cocoa::Testing::Sel;
    // Target and action are read before the outer message is sent. Nothing here touches the item
    // after its action has begun, when a rebuild may already have replaced it.
    objc_msgSend<void, id>(objc_msgSend<id>(item, Sel("target")), objc_msgSend<SEL>(item, Sel("action")), item);
}

id NativeItem(id menu, NSInteger index)
{
    return objc_msgSend<id, NSInteger>(menu, StandIn::Cocoa::Testing::Sel("itemAtIndex:"), index);
}

TEST_F(CBoundBuilderTest, AFileWhosePathChangeRebuildsTheMenuOutlivesItsOwnRun)
{
    using StandIn::Cocoa::Testing::Sel;
    folder.MakeDirectory("sub");
    Touch("sub/a.wav");
    Touch("b.wav");
    const std::string roots = folder.Path();
    CDirectoryMenuBuilder& b = Make({{"directories", roots.c_str()}, {"root_path", roots.c_str()}});
    Bind(b);
    b.Rebuild();
    CRebuildOnNotify refresh(b);
    // Added after the first rebuild and removed at the end, because this listener is a local while
    // the path string belongs to the fixture.
    path.GetValueChangedEvent().AddListener(&refresh);
    ASSERT_EQ("sub{a} b", Picture());

    // The sub-menu's item and the sub-menu itself are freed by the rebuild
    // they run unless the builder keeps them to the end of the run.
    Choose(NativeItem(objc_msgSend<id>(NativeItem(menu.GetNativeMenu(), 0), Sel("submenu")), 0));
    EXPECT_STREQ("sub/a.wav", path.GetValue());
    // The marks are on items made by the nested rebuild, so the selection was carried over to the
    // new items during the run.
    EXPECT_EQ("sub*{a*} b", Picture());
    Choose(NativeItem(menu.GetNativeMenu(), 1));
    EXPECT_STREQ("b.wav", path.GetValue());
    EXPECT_EQ("sub{a} b*", Picture());
    // Once no run is left the kept items go with the next rebuild.
    b.Rebuild();
    EXPECT_EQ("sub{a} b*", Picture());
    path.GetValueChangedEvent().RemoveListener(&refresh);
}

TEST(DirectoryMenuBuilderKey, SeparatesPiecesAndKeepsTheFolderOrder)
{
    using Orrin::AppEngine::Testing::Attributes;
    // MakeKey is called without a builder, so the key depends on the attributes alone.
    const auto key = [](std::initializer_list<std::pair<const char*, const char*>> pairs) {
        return std::string(CDirectoryMenuBuilder::MakeKey(Attributes(pairs)).GetString());
    };
    // "/b/" loses its trailing slash, "*.wav" its star, and the empty piece in "/r;;/s" is
    // dropped. Different spellings of one set-up thus give one key.
    EXPECT_EQ("directories=[/a;/b]-filetypes=[.wav;.aif]-root_path=[/r;/s]",
              key({{"directories", "/a;/b/"}, {"file_types", "*.wav;*.aif"}, {"root_path", "/r;;/s"}}));
    EXPECT_NE(key({{"directories", "/a;/b"}}), key({{"directories", "/a/b"}}));
    // Folder order is part of the key: swapping two folders gives a different one.
    EXPECT_NE(key({{"directories", "/a;/b"}}), key({{"directories", "/b;/a"}}));
    EXPECT_EQ(key({{"directories", "/a;/b"}, {"file_types", "*.wav"}}),
              key({{"directories", "/a/./;/b"}, {"file_types", "*.wav"}}));
    // "*.*" empties the whole type list, which gives the same piece as having no types.
    EXPECT_EQ("directories=[]-filetypes=[]-root_path=[]", key({{"file_types", "*.wav;*.*;*.aif"}}));
}

// The connect commands in a skin model: the identifiers given become
// bindings at link time; an absent one gives no command.
TEST_F(DirectoryMenuBuilderTest, ConnectCommandsBindTheNamedObjects)
{
    Testing::CModelElementsFixture model;
    ASSERT_TRUE(model.Parse("<STRING id='p'/><STRING id='n'/><PARAM id='r' min='-1' max='5'/><PARAM id='q'/>"));
    Touch("a.wav");
    const std::string roots = folder.Path();
    CDirectoryMenuBuilder& b = Make({{"directories", roots.c_str()}, {"root_path", roots.c_str()}});
    b.Rebuild();

    // The returned commands belong to the caller, so each is deleted after its single run. One
    // result per command also gives the number of commands made.
    auto run = [&](std::initializer_list<std::pair<const char*, const char*>> attributes) {
        std::vector<bool> results;
        for (Core::TIReturnCommand<bool>* command :
             NewDirectoryMenuConnectCommands(model.model.GetAllObjects(), &b, Testing::Attributes(attributes)))
        {
            results.push_back(command->Execute());
            delete command;
        }
        return results;
    };
    EXPECT_TRUE(run({}).empty());
    // Each identifier exists but names the wrong kind: q is a parameter and p a string. The
    // commands are still created, and the failure comes from Execute.
    EXPECT_EQ(run({{"file_path_string_id", "q"}, {"root_path_index_param_id", "p"}}), (std::vector<bool>{false, false}));
    EXPECT_TRUE(model.HasError("q: Unknown string identifier (wrong object type)."));
    EXPECT_TRUE(model.HasError("p: Unknown parameter identifier (wrong object type)."));
    EXPECT_EQ(run({{"file_path_string_id", "p"}, {"file_name_string_id", "n"}, {"root_path_index_param_id", "r"}}),
              (std::vector<bool>{true, true, true}));
    b.SelectFile(0);
    EXPECT_EQ(0.0, model.Value("r"));
    auto* name = model.Find<DataModel::IConstCaptureString>("n");
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ("a", name->GetValue());
    // The model is local to this test and goes before the fixture's builder, and this fixture does
    // not disconnect in TearDown, so the bindings are undone here.
    b.Disconnect();
}

} // namespace
} // namespace Orrin::AppEngine

namespace Orrin::AppEngine {
namespace {

// Has no menu member, because its test must delete the menu while the builder is still alive.
class DirectoryMenuBuilderTargetTest : public StandIn::Cocoa::Testing::AppKitTest
{
};

TEST_F(DirectoryMenuBuilderTargetTest, ABuilderWhoseMenuWentFirstFillsNothing)
{
    Orrin::Testing::CScopedTempDirectory folder;
    folder.WriteFile("a.wav", "x");
    auto menu = std::make_unique<GUI::CMenu>("Files");
    CDirectoryMenuBuilder builder(menu.get());
    builder.ReadAttributes(Testing::Attributes({{"directories", folder.Path().c_str()}}));
    builder.GetRecorder().AddItem("fixed", nullptr);
    builder.Rebuild();
    EXPECT_EQ(builder.GetFilesCount(), 1);
    builder.SelectFile(0);

    // Must come before the deletion: after it the builder holds no menu, so its file list and
    // selection are dropped too.
    builder.ForgetTargetMenu();
    menu.reset();
    EXPECT_EQ(builder.GetFilesCount(), 0);
    EXPECT_EQ(builder.GetSelectedIndex(), -1);
    // Neither a rebuild nor the builder's end reaches the deleted menu.
    builder.Rebuild();
    EXPECT_EQ(builder.GetFilesCount(), 0);
}

} // namespace
} // namespace Orrin::AppEngine
