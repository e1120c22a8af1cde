/*
 * Checks how script elements reach the script engine, with a recording engine in place of a real
 * one. The model factory asks CRecordingEngineFactory for an engine, which writes sections, file
 * paths and class assignments into that factory's vectors, and the tests read them there after the
 * parse. The vectors are shared by the engines of one factory and keep growing over several parses
 * until a test clears them.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/skin/model_elements_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Testing::CModelElementsFixture;

struct SSection
{
    std::string name;
    std::string text;
    int lineOffset;
};

// Records the sources and classes it is given.
class CRecordingEngine : public Testing::CFakeScriptEngine
{
public:
    CRecordingEngine(std::vector<SSection>& sections, std::vector<std::string>& files)
        : CFakeScriptEngine(m_scripts, m_runs), m_sections(sections), m_files(files)
    {
    }
    bool AddScriptFile(const char* path, Core::IMessageLog*) override
    {
        // The path is recorded without opening the file, so a test sees what the model factory
        // passed on and not whether it could be read.
        m_files.emplace_back(path);
        return true;
    }
    bool AddScriptSection(const char* name, const char* text, Core::IMessageLog*, int lineOffset) override
    {
        m_sections.push_back({name, text, lineOffset});
        return true;
    }
    bool SetObjectClass(const char* id, const char* className) override
    {
        // Class assignments share the list with the file paths; the leading word class tells them
        // apart.
        m_files.push_back(std::string("class ") + id + " " + className);
        return true;
    }

private:
    std::vector<CFakeScriptEngine::SScript> m_scripts;
    int m_runs = 0;
    std::vector<SSection>& m_sections;
    std::vector<std::string>& m_files;
};

class CRecordingEngineFactory : public IAppScriptEngineFactory
{
public:
    IAppScriptEngine* CreateScriptEngine(const SScriptOptions*) override
    {
        return new CRecordingEngine(sections, files);
    }
    std::vector<SSection> sections;
    std::vector<std::string> files;
};

class SkinModelFactoryScriptsTest : public ::testing::Test
{
protected:
    SkinModelFactoryScriptsTest() { f.factory.SetScriptEngineFactory(&engines); }

    bool ParseFile(const std::string& text)
    {
        // The path is kept because section names and $_FILE_$ are checked against it. Passing
        // false leaves out the pre-parsing pass.
        path = f.folder.WriteFile("skin.xml", text);
        return f.factory.ParseModel(path.c_str(), false);
    }

    CModelElementsFixture f;
    CRecordingEngineFactory engines;
    std::string path;
};

TEST_F(SkinModelFactoryScriptsTest, InlineSectionsAreNumberedPerFileWithTheirLines)
{
    ASSERT_TRUE(ParseFile("<MODEL>\n<SCRIPT script=\"one\"/>\n\n<SCRIPT script=\"two\" src=\"ignored.as\"/>\n"
                          "<SCRIPT src=\"\"/></MODEL>"));
    ASSERT_EQ(2u, engines.sections.size());
    EXPECT_EQ(path + "#1", engines.sections[0].name);
    EXPECT_EQ("one", engines.sections[0].text);
    EXPECT_EQ(1, engines.sections[0].lineOffset);
    EXPECT_EQ(path + "#2", engines.sections[1].name);
    EXPECT_EQ("two", engines.sections[1].text);
    EXPECT_EQ(3, engines.sections[1].lineOffset);
    EXPECT_TRUE(engines.files.empty());

    // A second model of the same factory numbers from 1 again.
    engines.sections.clear();
    ASSERT_TRUE(f.factory.ParseModel(path.c_str(), false));
    ASSERT_EQ(2u, engines.sections.size());
    EXPECT_EQ(path + "#1", engines.sections[0].name);
}

TEST_F(SkinModelFactoryScriptsTest, FilesAreAddedOrPreprocessedWithTheirOwnLocation)
{
    f.folder.MakeDirectory("lib");
    const std::string script = f.folder.WriteFile("lib/s.as", "// $_FILE_$ | $_DIR_$ | $colour$");
    f.factory.SetVariable("colour", "red");
    // Without preprocess the path goes to the engine as it is. With it the factory loads the text,
    // replaces the variables and adds a section instead. The inline script comes after the missing
    // file to show that a failed load also restores the location.
    ASSERT_TRUE(ParseFile("<MODEL><SCRIPT src=\"lib/s.as\"/><SCRIPT src=\"lib/s.as\" preprocess=\"true\"/>"
                          "<SCRIPT src=\"lib/missing.as\" preprocess=\"1\"/><SCRIPT script=\"$_FILE_$\"/></MODEL>"));
    ASSERT_EQ(1u, engines.files.size());
    EXPECT_EQ(script, engines.files[0]);
    ASSERT_EQ(2u, engines.sections.size());
    // Numbers count per file, so the script's first section and the skin's first section both end
    // in #1.
    EXPECT_EQ(script + "#1", engines.sections[0].name);
    // Adding 1 keeps the slash: a script /x/lib/s.as has the directory /x/lib/.
    const std::string directory = script.substr(0, script.rfind('/') + 1);
    EXPECT_EQ("// " + script + " | " + directory + " | red", engines.sections[0].text);
    EXPECT_EQ(0, engines.sections[0].lineOffset);
    // The skin's own location is back for the elements that follow.
    EXPECT_EQ(path, engines.sections[1].text);
    EXPECT_EQ(path + "#1", engines.sections[1].name);
    // The unreadable file was reported by the loader and did not fail the element.
    EXPECT_FALSE(f.Errors().empty());
}

TEST_F(SkinModelFactoryScriptsTest, RefusalsReportTheirMessages)
{
    // With neither script nor src there is nothing to run, and requires does not make up for it.
    EXPECT_FALSE(ParseFile("<MODEL><SCRIPT requires=\"x\"/></MODEL>"));
    EXPECT_TRUE(f.HasError("SCRIPT: missing mandatory src attribute."));

    // Inside a collection item the element fails the item's build, and the
    // prototype's failure fails the load, saying why.
    CModelElementsFixture g;
    g.factory.SetScriptEngineFactory(&engines);
    EXPECT_FALSE(g.Parse("<COLLECTION id=\"C\" count=\"1\"><SCRIPT script=\"x\"/></COLLECTION>"));
    EXPECT_TRUE(engines.sections.empty());
    EXPECT_TRUE(g.HasError("cannot use SCRIPT tag inside of a collection - tag is ignored."));

    CModelElementsFixture h;
    h.factory.SetScriptEngineFactory(nullptr);
    EXPECT_FALSE(h.Parse("<SCRIPT script=\"x\"/>"));
    ASSERT_LE(1u, h.log.GetCount());
    bool warned = false;
    // Text and severity must belong to the same message, and other messages may stand around it,
    // so the whole log is searched. The parse fails although this message is a warning.
    for (uint32_t i = 0; i < h.log.GetCount(); ++i)
        warned = warned || (std::string(h.log.GetMessage(i).text) == "SCRIPT: current engine does not supports scripts." &&
                            h.log.GetMessage(i).type == Core::IMessageLog::kWarning);
    EXPECT_TRUE(warned);
    EXPECT_FALSE(h.Parse("<SCRIPT_OBJECT_CLASS object_id=\"p\" class_name=\"Knob\"/>"));
    EXPECT_TRUE(h.HasError("SCRIPT_OBJECT_CLASS: no script engine available."));
}

TEST_F(SkinModelFactoryScriptsTest, ObjectClassesAndRequirementsReachTheEngineAndThePatterns)
{
    // The list is split at the semicolon, and the star inside the brackets matches an index such
    // as 3.
    ASSERT_TRUE(ParseFile("<MODEL><SCRIPT script=\"x\" requires=\"gain;voices[*].level\"/>"
                          "<SCRIPT_OBJECT_CLASS object_id=\"gain\" class_name=\"Knob\"/></MODEL>"));
    EXPECT_EQ((std::vector<std::string>{"class gain Knob"}), engines.files);
    EXPECT_TRUE(f.model.GetExposedPatterns()->Matches("gain"));
    EXPECT_TRUE(f.model.GetExposedPatterns()->Matches("voices[3].level"));
}

} // namespace
} // namespace Orrin::AppEngine
