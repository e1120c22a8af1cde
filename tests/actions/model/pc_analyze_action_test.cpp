/*
 * Runs the PCAnalyze action against preset files written to a test folder and checks the outputs
 * it leaves in the model: a point cloud, a results string, an accuracy parameter and optional
 * collections. A test first writes its files, then parses a small XML model that binds the action
 * by identifiers, runs the action and reads the outputs back through the fixture. Samples are
 * compared as parameter positions from 0 to 1, not as the raw numbers in the files. Further cases
 * cover bad path lists, too many variables, a comma locale, file filters and identifiers that
 * cannot be bound.
 */
#include "actions/model/pc_analyze_action.h"

#include <cmath>
#include <cstdio>
#include <locale>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actions/model/pca_data_property_value.h"
#include "datamodel/objects/action.h"
#include "tests/core/comma_locale.h"
#include "tests/skin/model_elements_test_support.h"

namespace Orrin::AppEngine::ModelActions {
namespace {

using DataModel::IConstCaptureCustomProperty;
using DataModel::IConstCaptureString;
using DataModel::IConstCollection;
using DataModel::Objects::IConstAction;

// An empty argument leaves its attribute out altogether, which is how a test gets a missing value
// rather than an empty one. Values are pasted without escaping, so they must not hold quotes or
// markup.
std::string Preset(const std::string& a, const std::string& b, const std::string& c)
{
    std::string text = "<Preset><P";
    if (!a.empty())
        text += " a='" + a + "'";
    if (!b.empty())
        text += " b='" + b + "'";
    if (!c.empty())
        text += " c='" + c + "'";
    return text + "/></Preset>";
}

// Three parameters of range 0..10 (defaults 5, 2, 0), a cloud property, the
// results and an accuracy parameter; `action` adds its own attributes.
class CAnalyzeFixture : public Testing::CModelElementsFixture
{
public:
    CAnalyzeFixture() { presets = folder.MakeDirectory("presets"); }

    // The action text lands inside the ACTION element, so it must be attributes, while the second
    // argument must be whole elements. Those come after the action, so the action can name objects
    // declared later than itself. Returns the result of the parse, which callers assert before
    // running.
    bool Build(const std::string& action, const std::string& more = "")
    {
        return Parse("<PARAM id='a' max='10' default='5'/><PARAM id='b' max='10' default='2'/>"
                     "<PARAM id='c' max='10'/><PROPERTY id='cloud'/><STRING id='results'/>"
                     "<PARAM id='accuracy' max='1' default='0.5'/>"
                     "<ACTION type='PCAnalyze' id='analyze' property_id='cloud' results_string_id='results' "
                     "accuracy_param_id='accuracy' " +
                     action + "/>" + more);
    }
    // The assertion returns from this helper alone; the calling test goes on with its own checks.
    void Run()
    {
        IConstAction* action = Find<IConstAction>("analyze");
        ASSERT_NE(nullptr, action);
        action->Execute();
    }
    // Gives null when the property is not found, so callers check the pointer before they read the
    // model. The pointer is fetched anew on each call, so a call after a run sees what that run
    // stored.
    const CPCADataPropertyValue* Cloud()
    {
        auto* property = Find<IConstCaptureCustomProperty>("cloud");
        return property ? CPCADataPropertyValue::From(property->GetValue()) : nullptr;
    }
    // The placeholder keeps a missing string or a null value apart from a string that is present
    // and empty, which several tests expect.
    std::string String(const char* id)
    {
        auto* string = Find<IConstCaptureString>(id);
        return string && string->GetValue() ? string->GetValue() : "<none>";
    }
    // The rows of the cloud's samples, as a set (the walk's order is the
    // file system's).
    std::set<std::vector<double>> Points()
    {
        // Being a set, it merges files that give identical rows, so a size check counts files only
        // when their values differ. A missing cloud gives the same empty set as a cloud without
        // samples.
        std::set<std::vector<double>> points;
        const CPCADataPropertyValue* cloud = Cloud();
        if (!cloud)
            return points;
        const auto& samples = cloud->GetModel().GetSamples();
        for (Eigen::Index r = 0; r < samples.rows(); ++r)
        {
            std::vector<double> row;
            for (Eigen::Index c = 0; c < samples.cols(); ++c)
                row.push_back(samples(r, c));
            points.insert(row);
        }
        return points;
    }

    // Path of the preset directory, passed as root_path. Files are written relative to the parent
    // folder instead, hence the "presets/" prefix in the tests.
    std::string presets;
};

TEST(PCAnalyzeAction, EachFileGivesOnePointOfPositions)
{
    CAnalyzeFixture f;
    f.folder.WriteFile("presets/one.preset", Preset("10", "0", "5"));
    f.folder.WriteFile("presets/two.preset", Preset("", "4", "2.5"));    // a missing: a's default
    f.folder.WriteFile("presets/three.preset", Preset("x", "10", "1e1")); // not a number: 0
    f.folder.WriteFile("presets/broken.preset", "<Preset><P a='1'");
    ASSERT_TRUE(f.Build("param_ids='a;b;c' param_paths='P/a;P/b;P/c' root_path='" + f.presets + "'"));
    f.Run();
    using P = std::vector<double>;
    // Each value is its place in the range 0..10: in two.preset the missing a takes its default 5
    // and gives 0.5, 4 gives 0.4 and 2.5 gives 0.25. In three.preset 1e1 is read as 10 and gives
    // 1.0. The broken file adds no row.
    EXPECT_EQ(f.Points(), (std::set<P>{P{1.0, 0.0, 0.5}, P{0.5, 0.4, 0.25}, P{0.0, 1.0, 1.0}}));
    ASSERT_NE(nullptr, f.Cloud());
    EXPECT_EQ(3, f.Cloud()->GetModel().GetVariablesCount());
    // Computed and mapped: ready for the synthesis.
    EXPECT_FALSE(f.Cloud()->GetMap().GetTriangles().empty());
}

TEST(PCAnalyzeAction, MorePathsOrFewerThanParametersTakeNoFile)
{
    // Three parameters against two, four and no paths: a mismatch in either direction has the same
    // outcome.
    for (const char* paths : {"P/a;P/b", "P/a;P/b;P/c;P/c", ""})
    {
        SCOPED_TRACE(paths);
        CAnalyzeFixture f;
        f.folder.WriteFile("presets/one.preset", Preset("1", "2", "3"));
        f.folder.WriteFile("presets/two.preset", Preset("3", "2", "1"));
        ASSERT_TRUE(f.Build(std::string("param_ids='a;b;c' root_path='") + f.presets + "' param_paths='" + paths +
                            "'"));
        f.Run();
        // The run still stores a cloud, one with no samples, and accuracy drops from its default
        // 0.5 to 0.
        ASSERT_NE(nullptr, f.Cloud());
        EXPECT_EQ(0, f.Cloud()->GetModel().GetSamplesCount());
        EXPECT_EQ("", f.String("results"));
        EXPECT_EQ(0.0, f.Value("accuracy"));
    }
}

// A cloud of more variables than a stored cloud may have would be refused
// when the state comes back: it is not built, and the cloud held stays.
TEST(PCAnalyzeAction, MoreVariablesThanACloudMayHaveBuildNothing)
{
    // The expected result is worked out from kMaxVariables, so these counts sit on both sides of
    // the limit only while it is 512.
    for (const int count : {512, 513})
    {
        SCOPED_TRACE(count);
        // The plain fixture is used because Build always declares its own three parameters.
        Testing::CModelElementsFixture f;
        const std::string presets = f.folder.MakeDirectory("presets");
        std::string params, ids, paths, attributes;
        for (int i = 0; i < count; ++i)
        {
            // The lists grow in step, so that entry i of the identifiers matches entry i of the
            // paths: "p0;p1" goes with "P/p0;P/p1".
            const std::string id = "p" + std::to_string(i);
            params += "<PARAM id='" + id + "' max='10'/>";
            ids += (i ? ";" : "") + id;
            paths += (i ? ";P/" : "P/") + id;
            attributes += " " + id + "='5'";
        }
        f.folder.WriteFile("presets/one.preset", "<Preset><P" + attributes + "/></Preset>");
        ASSERT_TRUE(f.Parse(params + "<PROPERTY id='cloud'/><ACTION type='PCAnalyze' id='analyze' property_id='cloud' "
                                     "param_ids='" + ids + "' param_paths='" + paths + "' root_path='" + presets +
                            "'/>"));
        f.Find<IConstAction>("analyze")->Execute();
        auto* property = f.Find<IConstCaptureCustomProperty>("cloud");
        // No cloud is held before the run, so after a refused build the pointer may be null; the
        // checks below count that as zero variables and zero samples.
        const CPCADataPropertyValue* cloud = property ? CPCADataPropertyValue::From(property->GetValue()) : nullptr;
        const int expected = count <= CPCADataPropertyValue::kMaxVariables ? count : 0;
        EXPECT_EQ(cloud ? cloud->GetModel().GetVariablesCount() : 0, expected);
        EXPECT_EQ(cloud ? cloud->GetModel().GetSamplesCount() : 0, expected ? 1 : 0);
    }
}

TEST(PCAnalyzeAction, AnEmptyPathEntryReadsAsAMissingAttribute)
{
    CAnalyzeFixture f;
    f.folder.WriteFile("presets/one.preset", Preset("10", "10", "10"));
    ASSERT_TRUE(f.Build("param_ids='a;b;c' param_paths='P/a;;P/c' root_path='" + f.presets + "'"));
    f.Run();
    using P = std::vector<double>;
    // The empty entry keeps its place in the list, so there are still three paths for three
    // parameters. The file's b of 10 is not read: b takes its default 2, which gives 0.2.
    EXPECT_EQ(f.Points(), (std::set<P>{P{1.0, 0.2, 1.0}}));
}

// Points far apart on a line along a, slightly spread along b: x follows a.
void WriteLinePresets(const CAnalyzeFixture& f)
{
    // The positions are (0, 0.5, 0), (0.5, 0.6, 0) and (1, 0.5, 0). The bump in b is symmetric
    // about the middle of a, so a and b do not correlate and the principal axes fall exactly on
    // them.
    f.folder.WriteFile("presets/low.preset", Preset("0", "5", "0"));
    f.folder.WriteFile("presets/mid.preset", Preset("5", "6", "0"));
    f.folder.WriteFile("presets/high.preset", Preset("10", "5", "0"));
}

// Tests run under a comma locale too: numbers are read in the "C" locale.
double Number(const std::string& text)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    // Empty text leaves this -1, while text that does not start with a number gives 0.
    double value = -1.0;
    stream >> value;
    return value;
}

// name -> (x, y) parsed from the results string; every line must be well formed.
std::map<std::string, std::pair<std::string, std::string>> ParseResults(const std::string& text)
{
    std::map<std::string, std::pair<std::string, std::string>> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
    {
        // A line without any ';' is caught too: first is then npos, first + 1 wraps to 0 and the
        // second search finds nothing either. For "low;0.1;0.2" the name is "low", x is "0.1" and
        // y is "0.2".
        const std::size_t first = line.find(';');
        const std::size_t second = line.find(';', first + 1);
        // A non-fatal check is needed here, since the ASSERT macros work only in functions
        // returning void. The bad line is then skipped.
        EXPECT_NE(std::string::npos, second) << line;
        if (second == std::string::npos)
            continue;
        lines[line.substr(0, first)] = {line.substr(first + 1, second - first - 1), line.substr(second + 1)};
    }
    return lines;
}

TEST(PCAnalyzeAction, ResultsStringHasOneLinePerFileWithTwentyDecimalsInAnyLocale)
{
    for (bool comma : {false, true})
    {
        SCOPED_TRACE(comma ? "comma locale" : "C locale");
        Orrin::Testing::CCommaLocaleScope* scope = nullptr;
        // Declared before the fixture so that the scope outlives it: parsing, the run and the
        // checks all happen inside the scope.
        std::unique_ptr<Orrin::Testing::CCommaLocaleScope> holder;
        if (comma)
        {
            holder = std::make_unique<Orrin::Testing::CCommaLocaleScope>();
            scope = holder.get();
            // Skipping ends the whole test, but the pass without the scope comes first and has
            // already run by then.
            if (!scope->IsActive())
                GTEST_SKIP() << "no comma locale";
        }
        CAnalyzeFixture f;
        WriteLinePresets(f);
        ASSERT_TRUE(f.Build("param_ids='a;b;c' param_paths='P/a;P/b;P/c' root_path='" + f.presets + "'"));
        f.Run();
        const std::string text = f.String("results");
        // Must stop the test on an empty string, because back() below is undefined for one.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ('\n', text.back());
        const auto lines = ParseResults(text);
        ASSERT_EQ(3u, lines.size()) << text;
        for (const auto& [name, xy] : lines)
        {
            for (const std::string& number : {xy.first, xy.second})
            {
                // Looks for a point and not a comma, so a number written in the comma locale's
                // style fails here. One digit, the point and 20 decimals make 22 characters: 22 -
                // 1 - 1 = 20.
                const std::size_t point = number.find('.');
                ASSERT_NE(std::string::npos, point) << number;
                EXPECT_EQ(20u, number.size() - point - 1) << number;
            }
        }
        // x is the principal axis, which here is a: low and high at its ends.
        ASSERT_EQ(1u, lines.count("low"));
        ASSERT_EQ(1u, lines.count("high"));
        const double low = Number(lines.at("low").first);
        const double high = Number(lines.at("high").first);
        // The sign of a principal axis is arbitrary, so low may be at 0 and high at 1 or the other
        // way round; only the distance is fixed. The middle preset is at 0.5 in both cases.
        EXPECT_EQ(1.0, std::fabs(high - low));
        EXPECT_EQ(0.5, Number(lines.at("mid").first));
        // y: the mid preset alone off the line.
        EXPECT_EQ(lines.at("low").second, lines.at("high").second);
        EXPECT_NE(lines.at("low").second, lines.at("mid").second);
        // Two components hold all the variance (c never changes).
        EXPECT_DOUBLE_EQ(1.0, f.Value("accuracy"));
    }
}

TEST(PCAnalyzeAction, AccuracyIsSetInOneGesture)
{
    CAnalyzeFixture f;
    WriteLinePresets(f);
    ASSERT_TRUE(f.Build("param_ids='a;b;c' param_paths='P/a;P/b;P/c' root_path='" + f.presets + "'"));
    // Three separate counters, added after the parse so that they count the run alone.
    struct CCounter : Core::INotify
    {
        void Notify() override { ++count; }
        int count = 0;
    } begins, ends, changes;
    DataModel::ICaptureParam& accuracy = f.Param("accuracy");
    accuracy.GetBeginCaptureEvent().AddListener(&begins);
    accuracy.GetEndCaptureEvent().AddListener(&ends);
    accuracy.GetValueChangedEvent().AddListener(&changes);
    f.Run();
    EXPECT_EQ(1, begins.count);
    EXPECT_EQ(1, ends.count);
    // The value really changes here, from the default 0.5 to 1, so one change is due between the
    // begin and the end.
    EXPECT_EQ(1, changes.count);
    // The counters are declared after the fixture and so are destroyed before it; left registered,
    // they would leave the parameter with dangling pointers.
    accuracy.GetBeginCaptureEvent().RemoveListener(&begins);
    accuracy.GetEndCaptureEvent().RemoveListener(&ends);
    accuracy.GetValueChangedEvent().RemoveListener(&changes);
}

// The starting counts differ from those expected after a run: files must shrink from 4, and points
// must grow from 1 to 2 or fall to 0.
const char kCollections[] = "<COLLECTION id='files' count='4'><STRING id='$item_id$.path'/></COLLECTION>"
                            "<COLLECTION id='points' count='1'><STRING id='$item_id$.name'/>"
                            "<PARAM id='$item_id$.x' max='1'/><PARAM id='$item_id$.y' max='1'/></COLLECTION>";

TEST(PCAnalyzeAction, FilesCollectionListsTheFilesAndShrinksToTheFilesTaken)
{
    CAnalyzeFixture f;
    WriteLinePresets(f);
    f.folder.WriteFile("presets/broken.preset", "not xml");
    // The root here is the parent folder, not the preset directory, so that the relative entries
    // below, which begin with "presets/", exist under it.
    ASSERT_TRUE(f.Build("param_ids='a;b;c' param_paths='P/a;P/b;P/c' root_path='" + f.folder.Path() +
                            "' io_files_collection_id='files' results_collection_id='points'",
                        kCollections));
    // Relative paths are completed with the root they exist under.
    const char* paths[] = {"presets/low.preset", "presets/broken.preset", f.presets.c_str(), "presets/high.preset"};
    // Entry 1 is not XML and entry 2 is a directory, so both drop out and high moves from index 3
    // to index 1. mid.preset is on disk but not listed, and it must not be picked up from the
    // root.
    for (int i = 0; i < 4; ++i)
        f.Find<DataModel::ICaptureString>(("files[" + std::to_string(i) + "].path").c_str())->SetValue(paths[i]);
    f.Run();
    EXPECT_EQ(2.0, f.Value("files.count"));
    // The entries keep the relative form they were given, not the completed path.
    EXPECT_EQ("presets/low.preset", f.String("files[0].path"));
    EXPECT_EQ("presets/high.preset", f.String("files[1].path"));
    // Collection order: the results follow it.
    EXPECT_EQ(2.0, f.Value("points.count"));
    // The name is the file name without directory and extension.
    EXPECT_EQ("low", f.String("points[0].name"));
    EXPECT_EQ("high", f.String("points[1].name"));
    EXPECT_EQ(1.0, std::fabs(f.Value("points[0].x") - f.Value("points[1].x")));
    EXPECT_EQ("low;", f.String("results").substr(0, 4));
}

TEST(PCAnalyzeAction, NoFileGivesAnEmptyCloudAndEmptyResults)
{
    CAnalyzeFixture f;
    ASSERT_TRUE(f.Build("param_ids='a;b;c' param_paths='P/a;P/b;P/c' root_path='" + f.presets +
                            "' results_collection_id='points' wildcards='*.fxp'",
                        kCollections));
    WriteLinePresets(f);
    // Old text is put in first, so the empty string checked below shows that a run without files
    // clears it.
    f.Find<DataModel::ICaptureString>("results")->SetValue("old");
    f.Run();
    ASSERT_NE(nullptr, f.Cloud());
    EXPECT_EQ(0, f.Cloud()->GetModel().GetSamplesCount());
    EXPECT_EQ(0.0, f.Value("accuracy"));
    EXPECT_EQ("", f.String("results"));
    EXPECT_EQ(0.0, f.Value("points.count"));
}

TEST(PCAnalyzeAction, WildcardsFromTheStringReplaceTheAttribute)
{
    CAnalyzeFixture f;
    WriteLinePresets(f);
    f.folder.WriteFile("presets/other.fxp", Preset("1", "1", "1"));
    ASSERT_TRUE(f.Build("param_ids='a;b;c' param_paths='P/a;P/b;P/c' root_path='" + f.presets +
                            "' wildcards='*.fxp' wildcards_string_id='filter' current_file_path_string_id='current'",
                        "<STRING id='filter' default='*.preset;x*'/><STRING id='current'/>"));
    f.Run();
    // The attribute alone would take one file, other.fxp. The string holds two patterns split by
    // ';', and neither matches that file, so the three line presets remain; their rows differ, so
    // the set counts them all.
    EXPECT_EQ(3u, f.Points().size());
    // The current file string went through every file taken; the last stays.
    const std::string current = f.String("current");
    // Which file comes last depends on the walk, so only the directory and the seven characters of
    // ".preset" are checked.
    EXPECT_EQ(f.presets, current.substr(0, f.presets.size()));
    EXPECT_EQ(".preset", current.substr(current.size() - 7));
}

TEST(PCAnalyzeAction, ConnectNeedsThePropertyAndReportsEachUnknownIdentifier)
{
    CAnalyzeFixture f;
    // Each reference is wrong in its own way: an existing object of another type, or no object at
    // all. The valid a in param_ids gives no error, and one bad entry does not stop the others
    // from being reported. The vector comparison fixes the order of the messages as well.
    EXPECT_FALSE(f.Parse("<PARAM id='a'/><STRING id='s'/>"
                         "<ACTION type='PCAnalyze' id='analyze' property_id='s' param_ids='a;zz;s' "
                         "results_string_id='a' io_files_collection_id='nothing'/>"));
    EXPECT_EQ(f.Errors(), (std::vector<std::string>{"s: Unknown property identifier (wrong object type).",
                                                    "a: Unknown string identifier (wrong object type).",
                                                    "zz: Unknown identifier (object does not exist).",
                                                    "s: Unknown parameter identifier (wrong object type).",
                                                    "nothing: Unknown identifier (object does not exist).",
                                                    "Fatal error: model parsing failed"}));
    // Unbound: a run does nothing.
    f.Run();
}

} // namespace
} // namespace Orrin::AppEngine::ModelActions
