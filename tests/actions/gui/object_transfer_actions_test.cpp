/*
 * Checks how a model object's data is copied, pasted, saved and loaded, both through actions in a
 * parsed model and by calling the provider, receiver and file loader directly. The model tests
 * build a small skin body, run actions by id, then compare parameter values, pasteboard contents,
 * files and recorded message boxes. Taking the boxes also empties the record, so each check covers
 * what happened since the last one. Paste actions learn of a new clipboard from the model timer,
 * which is why tests tick 500 between a copy and a paste. Two small object classes stand in for
 * targets with their own file handling and for reads that fail late.
 */
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actions/gui/object_data_provider.h"
#include "actions/gui/object_data_receiver.h"
#include "actions/gui/object_file_loader.h"
#include "core/serialization/value_serializable.h"
#include "core/system/mem_clipboard.h"
#include "datamodel/values/file_loader.h"
#include "datamodel/values/file_saver.h"
#include "gui/macos/clipboard.h"
#include "gui/macos/clipboard_text.h"
#include "tests/core/scoped_environment_variable.h"
#include "tests/core/scoped_file_size_limit.h"
#include "tests/actions/gui/gui_actions_test_support.h"

namespace Orrin::AppEngine::GUIActions {
namespace {

using Testing::GUIActionsTest;
using Strings = std::vector<std::string>;
using Boxes = std::vector<GUI::SRecordedMessageBox>;

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Gives one "title: text" line for each box, so a single string comparison checks the number,
// order and wording of the boxes.
std::string BoxText(const Boxes& boxes)
{
    std::string text;
    for (const auto& box : boxes)
        text += box.title + ": " + box.text + "\n";
    return text;
}

// The kind part expected for a PARAM, both at the end of its offered type name and inside a saved
// export.
const char kParamTypeGUID[] = "{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}";

TEST_F(GUIActionsTest, TextCopiesTheFormattedValueAndPastesThroughTheConverter)
{
    ASSERT_TRUE(Parse("<PARAM id='gain' max='1' default='0.25'/>"
                      "<STRING id='note' default='hello'/>"
                      "<ACTION type='CopyObject' id='copy' object_id='gain' applicative_type='system::text'/>"
                      "<ACTION type='CopyObject' id='copyNote' object_id='note' applicative_type='system::filepath'/>"
                      "<ACTION type='PasteObject' id='paste' object_id='gain' applicative_type='system::text'/>"));
    Run("copy");
    // The applicative type system::text selects the plain text pasteboard type, and the object is
    // then offered as text rather than as serialized data.
    EXPECT_EQ(StandIn::Cocoa::GetPasteboardTypes(), (Strings{"public.utf8-plain-text"}));
    const auto bytes = StandIn::Cocoa::GetPasteboardData("public.utf8-plain-text");
    // The converter's text, without the unit.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), model->Text("gain"));

    System::ClipboardSetText(System::CClipboard::GetInstance(), "0.5");
    // Lets the paste action's timer notice the changed clipboard before the action runs.
    model->time.Tick(500);
    Run("paste");
    EXPECT_EQ(Value("gain"), 0.5);
    EXPECT_TRUE(GUI::TakeRecordedMessageBoxes().empty());

    Run("copyNote");
    // The same kind of copy under system::filepath is offered as a file URL instead.
    EXPECT_EQ(StandIn::Cocoa::GetPasteboardTypes(), (Strings{"public.file-url"}));

    System::ClipboardSetText(System::CClipboard::GetInstance(), "not a number");
    model->time.Tick(500);
    Run("paste");
    // Text that does not convert leaves the parameter at the 0.5 pasted before, and the user sees
    // exactly one error.
    EXPECT_EQ(Value("gain"), 0.5);
    EXPECT_EQ(BoxText(GUI::TakeRecordedMessageBoxes()), "Paste Error: Could not paste data from clipboard.\n");
}

TEST_F(GUIActionsTest, ObjectDataTravelsUnderItsApplicativeTypeAndKind)
{
    ASSERT_TRUE(Parse("<PARAM id='gain' max='1' default='0.25'/>"
                      "<PARAM id='other' max='1'/><CURVE id='curve'/>"
                      "<ACTION type='CopyObject' id='copy' object_id='gain' applicative_type='Gain'/>"
                      "<ACTION type='PasteObject' id='paste' object_id='other' applicative_type='Gain'/>"
                      "<ACTION type='PasteObject' id='toCurve' object_id='curve' applicative_type='Gain'/>"
                      "<ACTION type='PasteObject' id='toOther' object_id='other' applicative_type='Volume'/>"));
    Run("copy");
    EXPECT_EQ(StandIn::Cocoa::GetPasteboardTypes().size(), 1u);
    CObjectDataProvider provider("Gain", "");
    provider.SetObject(model->Find<Runtime::IDynamicObject>("gain"));
    // The offered name joins a fixed prefix, the applicative type in brackets, a fixed identifier
    // and the identifier of the object's kind. A change to any of these parts stops a paste from
    // matching.
    EXPECT_EQ(std::string(provider.GetOfferedType()),
              std::string("_QuenloAudio_-[Gain]-{A94BDC9F-2AAA-4E3B-B357-9653AF2678CC}") + kParamTypeGUID);

    model->time.Tick(500);
    Run("paste");
    EXPECT_EQ(Value("other"), 0.25);
    EXPECT_TRUE(GUI::TakeRecordedMessageBoxes().empty());

    // The others follow the clipboard: nothing there fits them.
    for (const char* id : {"toCurve", "toOther"})
        EXPECT_FALSE(model->Find<DataModel::Objects::IConstAction>(id)->IsEnabled()) << id;
    EXPECT_TRUE(model->Find<DataModel::Objects::IConstAction>("paste")->IsEnabled());
}

TEST_F(GUIActionsTest, ThePasteActionFollowsTheClipboardOnTheModelTimer)
{
    ASSERT_TRUE(Parse("<PARAM id='gain' max='1'/><CURVE id='curve'/>"
                                            "<ACTION type='CopyObject' id='copyCurve' object_id='curve'/>"
                      "<ACTION type='CopyObject' id='copyGain' object_id='gain'/>"
                      "<ACTION type='PasteObject' id='paste' object_id='gain'/>"));
    // The tests advance the clock by this same period, so one Tick(500) is one look at the
    // clipboard.
    EXPECT_EQ(model->time.timers.GetPeriod(), 500);
    EXPECT_EQ(Value("paste.enabled"), 0.0);
    Watch("paste.enabled");

    Run("copyGain");
    // Copying does not enable the paste by itself; the state changes at the next tick.
    EXPECT_EQ(Value("paste.enabled"), 0.0);
    model->time.Tick(500);
    EXPECT_EQ(Value("paste.enabled"), 1.0);
    // The poll wraps its write in a complete edit gesture, with the value change between begin and
    // end.
    EXPECT_EQ(journal, (Strings{"paste.enabled begin", "paste.enabled=1", "paste.enabled end"}));

    // The same change count: nothing looked at, nothing written.
    journal.clear();
    model->time.Tick(500);
    EXPECT_TRUE(journal.empty());

    Run("copyCurve");
    model->time.Tick(500);
    // Curve data does not fit a parameter, so the action goes from enabled back to disabled.
    EXPECT_EQ(Value("paste.enabled"), 0.0);

    // A gesture already open stays open.
    Param("paste.enabled").BeginCapture();
    journal.clear();
    Run("copyGain");
    model->time.Tick(500);
    // The test holds the gesture, so the poll writes the value alone. A begin or end of its own
    // would close the gesture under its holder.
    EXPECT_EQ(journal, (Strings{"paste.enabled=1"}));
    EXPECT_TRUE(Param("paste.enabled").IsCapturing());
    Param("paste.enabled").EndCapture();

    // Disconnecting the model must unregister the paste action's timer. The count is compared with
    // its earlier value because removals may already have happened.
    const int removes = model->time.timers.removes;
    model->model.Disconnect();
    EXPECT_GT(model->time.timers.removes, removes);
}

TEST_F(GUIActionsTest, SaveObjectWritesAnExportAndLoadObjectChecksItsTypes)
{
    const std::string file = model->folder.Path() + "/gain.xml";
    ASSERT_TRUE(Parse("<PARAM id='gain' max='1' default='0.75'/>"
                      "<PARAM id='other' max='1'/><STRING id='text'/>"
                      "<ACTION type='SaveObject' id='save' object_id='gain' applicative_type='Gain' file_path='" + file +
                      "'/>"
                      "<ACTION type='LoadObject' id='load' object_id='other' applicative_type='Gain' file_path='" + file +
                      "'/>"
                      "<ACTION type='LoadObject' id='wrongType' object_id='other' applicative_type='Volume' "
                      "file_path='" + file + "'/>"
                      "<ACTION type='LoadObject' id='wrongKind' object_id='text' applicative_type='Gain' file_path='" +
                      file + "'/>"));
    Run("save");
    const std::string text = ReadFile(file);
    const auto at = [&](const char* name) { return text.find(name); };
    ASSERT_NE(at("<Export"), std::string::npos) << text;
    // Fixes the order of the attributes in the written text: applicative type, then data type,
    // then content.
    EXPECT_LT(at("applicative_type=\"Gain\""), at("data_type="));
    EXPECT_LT(at("data_type="), at("content="));
    EXPECT_NE(at(kParamTypeGUID), std::string::npos);

    Run("load");
    EXPECT_EQ(Value("other"), 0.75);
    EXPECT_TRUE(GUI::TakeRecordedMessageBoxes().empty());
    // The file was saved as Gain from a parameter. The first load asks for Volume, the second asks
    // for Gain but has a string as its target, so each one is refused with its own box.
    Run("wrongType");
    Run("wrongKind");
    EXPECT_EQ(BoxText(GUI::TakeRecordedMessageBoxes()),
              "Load File Error: Could not load data from file.\nLoad File Error: Could not load data from file.\n");
}

TEST_F(GUIActionsTest, AFailedSaveIsShownAndItsDialogStillReportsTheChoice)
{
    ASSERT_TRUE(Parse("<PARAM id='gain' max='1'/><PARAM id='result' max='1'/>"
                      "<ACTION type='DisplayObjectSaveDialog' id='save' object_id='gain' result_param_id='result' "
                      "file_types='*.gain'/>"));
    // The folder of the chosen path does not exist, so the dialog is answered but the write fails.
    StandIn::Cocoa::QueuePanelPath(model->folder.Path() + "/missing/folder/x.gain");
    Run("save");
    // The result parameter tells whether a file was chosen, not whether it was saved, so it reads
    // 1 beside the error box.
    EXPECT_EQ(Value("result"), 1.0);
    EXPECT_EQ(BoxText(GUI::TakeRecordedMessageBoxes()), "Save File Error: Could not save data to file.\n");
}

TEST_F(GUIActionsTest, TheLoadAndSaveDialogsRunTheirEmbeddedActionWithTheChosenFile)
{
    ASSERT_TRUE(Parse("<PARAM id='gain' max='1' default='0.5'/>"
                      "<PARAM id='result' max='1'/>"
                      "<ACTION type='DisplayObjectSaveDialog' id='save' object_id='gain' result_param_id='result' "
                      "file_types='*.gain;*.xml' title='Save'/>"
                      "<ACTION type='DisplayObjectLoadDialog' id='load' object_id='gain' result_param_id='result'/>"));
    // The name has no extension on purpose. The save adds the first listed file type, so "take" is
    // written as "take.gain".
    const std::string chosen = model->folder.Path() + "/take";
    StandIn::Cocoa::QueuePanelPath(chosen);
    Run("save");
    // The pattern list "*.gain;*.xml" is split at the semicolon and reaches the panel as bare
    // extensions.
    EXPECT_EQ(StandIn::Cocoa::GetShownPanels().back().allowedTypes, (Strings{"gain", "xml"}));
    EXPECT_EQ(StandIn::Cocoa::GetShownPanels().back().title, "Save");
    EXPECT_NE(ReadFile(chosen + ".gain").find("<Export"), std::string::npos);

    // Moves the value away from the saved 0.5, so that the later check can pass only if the load
    // restored it.
    Param("gain").SetValue(0.0);
    StandIn::Cocoa::QueuePanelPath(chosen + ".gain");
    Run("load");
    EXPECT_EQ(Value("gain"), 0.5);
    StandIn::Cocoa::QueuePanelCancel();
    Run("load");
    // A cancelled dialog writes 0 to the result parameter and shows no error.
    EXPECT_EQ(Value("result"), 0.0);
    EXPECT_TRUE(GUI::TakeRecordedMessageBoxes().empty());
}

// A bound file path string remembers a file; the file chosen in a dialog is
// the one saved or loaded all the same, and a remembered name alone lies in
// the Documents folder, never in the host's working directory.
TEST_F(GUIActionsTest, TheChosenFileWinsAndARememberedNameLiesInTheDocumentsFolder)
{
    const std::string home = Folder("home");
    const std::string documents = Folder("home/Documents");
    // Points HOME at the temporary folder for the length of the test, so the Documents folder
    // resolves to the one made above and not to the user's own.
    const Orrin::Testing::CScopedEnvironmentVariable variable("HOME", home.c_str());
    const char* const stray = "remembered.gain";
    // Removes what an earlier run may have left, so that the check for a stray file at the end
    // speaks for this run alone.
    std::remove(stray);
    ASSERT_TRUE(Parse("<PARAM id='gain' max='1' default='0.5'/><STRING id='remembered' default='remembered.gain'/>"
                      "<ACTION type='DisplayObjectSaveDialog' id='saveAs' object_id='gain' "
                      "file_path_string_id='remembered' file_types='*.gain'/>"
                      "<ACTION type='DisplayObjectLoadDialog' id='open' object_id='gain' "
                      "file_path_string_id='remembered'/>"
                      "<ACTION type='SaveObject' id='save' object_id='gain' file_path_string_id='remembered'/>"
                      "<ACTION type='LoadObject' id='load' object_id='gain' file_path_string_id='remembered'/>"));
    const std::string chosen = model->folder.Path() + "/chosen.gain";
    StandIn::Cocoa::QueuePanelPath(chosen);
    Run("saveAs");
    EXPECT_NE(ReadFile(chosen).find("<Export"), std::string::npos);
    // Gives the two files different contents: chosen.gain holds 0.5 and the remembered file gets
    // 0.25. The value loaded later therefore shows which file was read.
    Param("gain").SetValue(0.25);
    Run("save");
    EXPECT_NE(ReadFile(documents + "/remembered.gain").find("<Export"), std::string::npos);

    // The dialog must load the chosen file and yield 0.5, although the bound string names another
    // one. The plain load has no choice to go by, uses the remembered name and yields 0.25.
    const struct
    {
        const char* action;
        bool choose;
        double value;
    } loads[] = {{"open", true, 0.5}, {"load", false, 0.25}};
    for (const auto& load : loads)
    {
        SCOPED_TRACE(load.action);
        // Zero is in neither file, so a load that does nothing cannot pass.
        Param("gain").SetValue(0.0);
        if (load.choose)
            StandIn::Cocoa::QueuePanelPath(chosen);
        Run(load.action);
        EXPECT_EQ(Value("gain"), load.value);
    }
    EXPECT_EQ(BoxText(GUI::TakeRecordedMessageBoxes()), "");
    EXPECT_FALSE(System::FileExists(stray)) << "written in the working directory";
    std::remove(stray);
}

TEST_F(GUIActionsTest, ARelativePathLoadsFromThePreferredRootWhenTheFileIsThere)
{
    const std::string a = Folder("a");
    const std::string b = Folder("b");
    // Builds an export without a data type and with an empty applicative type, which the load
    // action below accepts because it names no type either.
    const auto exportOf = [](double value) {
        return "<Export applicative_type='' content='" + std::to_string(value) + "'/>";
    };
    model->folder.WriteFile("a/p.xml", exportOf(0.25));
    model->folder.WriteFile("b/p.xml", exportOf(0.5));
    model->folder.WriteFile("b/only.xml", exportOf(0.75));
    ASSERT_TRUE(Parse("<PARAM id='gain' max='1'/>"
                      "<PARAM id='root' min='-1' max='5'/><STRING id='file' default='p.xml'/>"
                      "<ACTION type='LoadObject' id='load' object_id='gain' file_path_string_id='file' "
                      "root_path_index_param_id='root' root_path='" + a + ";" + b + "'/>"));
    const struct
    {
        const char* file;
        double root;
        double value;
    } cases[] = {{"p.xml", 1, 0.5}, {"p.xml", 0, 0.25}, {"p.xml", -1, 0.25}, {"only.xml", 0, 0.75}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.root));
        Param("gain").SetValue(0);
        // The action is built once, so the file name and the root index must be read anew at each
        // run.
        String("file").SetValue(c.file);
        Param("root").SetValue(c.root);
        Run("load");
        EXPECT_EQ(Value("gain"), c.value);
    }
    EXPECT_TRUE(GUI::TakeRecordedMessageBoxes().empty());
}

TEST_F(GUIActionsTest, AliveReadsZeroWhileALoadOrPasteRuns)
{
    const std::string file = model->folder.Path() + "/p.xml";
    model->folder.WriteFile("p.xml", "<Export content='0.5'/>");
    ASSERT_TRUE(Parse("<PARAM id='gain' max='1'/>"
                      "<ACTION type='LoadObject' id='load' object_id='gain' file_path='" + file + "'/>"
                      "<ACTION type='CopyObject' id='copy' object_id='gain'/>"
                      "<ACTION type='PasteObject' id='paste' object_id='gain'/>"));
    Watch("alive");
    Watch("gain");
    Run("load");
    // The order matters to listeners of gain: alive is already 0 when the value changes, and it is
    // back at 1 before the gesture ends.
    EXPECT_EQ(journal, (Strings{"gain begin", "alive=0", "gain=0.5", "alive=1", "gain end"}));

    Run("copy");
    model->time.Tick(500);
    // Starts the paste with alive already at 0, to show that the action restores the earlier state
    // instead of setting 1.
    Param("alive").SetValue(0);
    journal.clear();
    Param("gain").SetValue(0);
    Run("paste");
    // The first entry comes from the test's own reset of gain. No alive entry follows, since the
    // value was 0 before the paste and stays 0.
    EXPECT_EQ(journal, (Strings{"gain=0", "gain begin", "gain=0.5", "gain end"}));
    EXPECT_EQ(Value("alive"), 0.0);
}

// Saves and loads its own files: the text "own:" and the value.
class CFileObject : public Runtime::IDynamicObject, public DataModel::IFileSaver, public DataModel::IFileLoader
{
public:
    const void* GetConstMember(const char* name) const override
    {
        return const_cast<CFileObject*>(this)->GetMember(name);
    }
    void* GetMember(const char* name) override
    {
        // The result is a void pointer, so the object must first be cast to the very interface
        // that was asked for. With several base classes their addresses differ, and the caller
        // casts back without any adjustment.
        if (std::string(name) == Runtime::GetInterfaceGUID<DataModel::IFileSaver>())
            return static_cast<DataModel::IFileSaver*>(this);
        if (std::string(name) == Runtime::GetInterfaceGUID<DataModel::IFileLoader>())
            return static_cast<DataModel::IFileLoader*>(this);
        return nullptr;
    }
    bool Save(const char* path) override
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when Save returns.
        std::ofstream(path) << "own:" << value;
        return true;
    }
    bool Load(const char* path) override
    {
        const std::string text = ReadFile(path);
        // Text without the prefix is refused before the value is touched.
        if (text.rfind("own:", 0) != 0)
            return false;
        // Skips the four characters of the prefix: "own:42" gives 42.
        value = std::stoi(text.substr(4));
        return true;
    }

    int value = 0;
};

TEST(ObjectFileLoader, AnObjectWithItsOwnFileHandlingRoundTripsThroughIt)
{
    Orrin::Testing::CScopedTempDirectory folder;
    const std::string path = folder / "own.dat";
    CFileObject saved;
    saved.value = 42;
    ASSERT_TRUE(SaveObjectToFile(saved, path.c_str(), "Own", ""));
    // The file holds the object's own text with no Export element around it, so the object's saver
    // took the place of the general export.
    EXPECT_EQ(ReadFile(path), "own:42");

    CFileObject loaded;
    CObjectFileLoader loader("Own", "");
    loader.SetObject(&loaded);
    EXPECT_TRUE(loader.LoadFile(path.c_str()));
    EXPECT_EQ(loaded.value, 42);
    loader.ClearObject();
    // Once the object is cleared the loader has no target, and even a readable file is reported as
    // a failure.
    EXPECT_FALSE(loader.LoadFile(path.c_str()));
}

TEST(ObjectDataProvider, OffersNothingWithoutObjectOrForAnotherType)
{
    System::CMemClipboard clipboard;
    CObjectDataProvider provider("system::text", "");
    // A null type name is accepted when an object is set, as the paste test further down shows;
    // here the missing object makes the save fail.
    EXPECT_FALSE(provider.SaveDataForType(clipboard, nullptr));
    std::unique_ptr<GUI::CTypeNamesIterator> types(provider.GetDataTypes());
    types->First();
    // The list of types does not depend on an object: it has one entry, and a single step reaches
    // its end.
    EXPECT_FALSE(types->IsEnd());
    types->Next();
    EXPECT_TRUE(types->IsEnd());
}

// A value whose reader takes the stored value, then reports failure for any
// value above 0.5: a read that breaks after it changed something.
class CHalfReadObject : public Runtime::IDynamicObject, public Serialization::IValueSerializable
{
public:
    const void* GetConstMember(const char* name) const override
    {
        return const_cast<CHalfReadObject*>(this)->GetMember(name);
    }
    void* GetMember(const char* name) override
    {
        const std::string wanted(name);
        if (wanted == Runtime::GetInterfaceGUID<Serialization::IValueSerialize>())
            return static_cast<Serialization::IValueSerialize*>(this);
        if (wanted == Runtime::GetInterfaceGUID<Serialization::IValueDeSerialize>())
            return static_cast<Serialization::IValueDeSerialize*>(this);
        return nullptr;
    }
    bool Serialize(Serialization::IWriteDataHolder& holder) const override { return holder.WriteDouble(value); }
    bool DeSerialize(const Serialization::IReadDataHolder& holder) override
    {
        // Content that is not a number fails here, before a value is recorded.
        if (!holder.ReadDouble(value))
            return false;
        // Records each value taken, so a test can see a failed read and the restoring read that
        // follows it.
        values.push_back(value);
        return value <= 0.5;
    }

    double value = 0.0;
    std::vector<double> values;
};

TEST(ObjectFileLoader, AReadThatBreaksHalfwayLeavesTheObjectAsItWas)
{
    Orrin::Testing::CScopedTempDirectory folder;
    const std::string path = folder.WriteFile("broken.xml", "<Export content='0.9'/>");
    CHalfReadObject target;
    target.value = 0.3;
    CObjectFileLoader loader("", "");
    loader.SetObject(&target);
    EXPECT_FALSE(loader.LoadFile(path.c_str()));
    EXPECT_EQ(target.value, 0.3);
    // The loader restores the old state by reading it back through the same DeSerialize: 0.9 is
    // taken and refused, then the earlier 0.3 is read in again.
    EXPECT_EQ(target.values, (std::vector<double>{0.9, 0.3}));

    folder.WriteFile("good.xml", "<Export content='0.4'/>");
    // The failure above does not spoil the loader; 0.4 is within the object's limit of 0.5 and is
    // kept.
    EXPECT_TRUE(loader.LoadFile((folder / "good.xml").c_str()));
    EXPECT_EQ(target.value, 0.4);
}

// An export cut short by a full disk or a quota leaves the file it was saving
// over byte for byte.
TEST(ObjectFileLoader, AnExportCutShortByAFileSizeLimitKeepsTheOldFile)
{
    Orrin::Testing::CScopedTempDirectory folder;
    const std::string old = "<Export applicative_type=\"Bulk\"/>";
    const std::string path = folder.WriteFile("bulk.xml", old);
    CHalfReadObject object;
    // The type name alone is 12288 characters, three times the limit set below, so the export
    // cannot fit whatever else it contains.
    const std::string type(3 * 4096, 't');
    {
        // The limit lasts only for this block. The second save must run without it, to show that
        // the same export succeeds when there is room.
        const Orrin::Testing::CScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.IsActive());
        EXPECT_FALSE(SaveObjectToFile(object, path.c_str(), type.c_str(), ""));
    }
    // The old content must survive in full, neither emptied nor partly overwritten by the failed
    // save.
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_TRUE(SaveObjectToFile(object, path.c_str(), type.c_str(), ""));
    EXPECT_NE(ReadFile(path).find(type), std::string::npos);
}

TEST(ObjectDataReceiver, APasteThatBreaksHalfwayLeavesTheObjectAsItWas)
{
    System::CMemClipboard clipboard;
    CHalfReadObject source;
    source.value = 0.9;
    CObjectDataProvider provider("Half", "ctx");
    provider.SetObject(&source);
    // Writing the source succeeds although its value is 0.9; this object fails only when it is
    // read.
    ASSERT_TRUE(provider.SaveDataForType(clipboard, nullptr));

    CHalfReadObject target;
    target.value = 0.3;
    CObjectDataReceiver receiver("Half", "ctx");
    receiver.SetObject(&target);
    // The type name and context match, so the receiver accepts the clipboard. The failure below
    // therefore comes from reading the data and not from a refused type.
    ASSERT_TRUE(receiver.CanLoadData(clipboard));
    EXPECT_FALSE(receiver.LoadData(clipboard));
    EXPECT_EQ(target.value, 0.3);
    // The receiver undoes a broken paste as the file loader does, by reading the earlier 0.3 back
    // into the object.
    EXPECT_EQ(target.values, (std::vector<double>{0.9, 0.3}));
}

} // namespace
} // namespace Orrin::AppEngine::GUIActions
