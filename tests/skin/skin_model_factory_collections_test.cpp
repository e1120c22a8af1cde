/*
 * Loads small skins with COLLECTION and FOREACH elements and checks the items, count objects and
 * limits that come of them. Tests hand markup to the fixture's Parse, look up the results by
 * identifiers such as "C[2].gain", and change "C.count" to make items appear or vanish after the
 * load. Others run the declaration pass alone or call the factory's element methods directly.
 * CWatchingEngine looks into the model in the middle of a build, when prototypes exist but items
 * do not. The later tests check how much one load or one count change may build, how deep items
 * may nest and what is reported or freed on failure.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "datamodel/objects/named_objects_factory.h"
#include "datamodel/values/collection.h"
#include "skin/skin_load_budget.h"
#include "tests/skin/model_elements_test_support.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::ICaptureParam;
using DataModel::IConstCaptureParam;
using DataModel::IConstCollection;
using Testing::CModelElementsFixture;

bool Has(CModelElementsFixture& f, const char* id)
{
    return f.model.GetAllObjects()->FindObject(id) != nullptr;
}

// GetMember's result carries no type of its own, so the GUID and the cast must name the same
// interface. An unknown identifier gives null.
IConstCollection* Readable(CModelElementsFixture& f, const char* id)
{
    Runtime::IDynamicObject* object = f.model.GetAllObjects()->FindObject(id);
    return object != nullptr ? static_cast<IConstCollection*>(
                                   object->GetMember(Runtime::GetInterfaceGUID<IConstCollection>()))
                             : nullptr;
}

// The same lookup for the interface that also offers the count's info. It suits a COLLECTION,
// while the tests read a FOREACH through the other helper.
DataModel::ICollection* Writable(CModelElementsFixture& f, const char* id)
{
    Runtime::IDynamicObject* object = f.model.GetAllObjects()->FindObject(id);
    return object != nullptr ? static_cast<DataModel::ICollection*>(
                                   object->GetMember(Runtime::GetInterfaceGUID<DataModel::ICollection>()))
                             : nullptr;
}

TEST(SkinModelFactoryCollectionsTest, InitialCountIsTheCountBoundedByTheAttributes)
{
    struct SCase
    {
        const char* attributes;
        int count;
    };
    // The count is brought into the range of the attributes: 7 with a maximum of 5 gives 5, a
    // missing count with a minimum of 3 gives 3, and -4 gives 0.
    for (const SCase& c : {SCase{"count=\"7\" min_count=\"2\" max_count=\"5\"", 5}, SCase{"min_count=\"3\"", 3},
                           SCase{"count=\"2\"", 2}, SCase{"count=\"-4\"", 0}, SCase{"", 0}})
    {
        CModelElementsFixture f;
        ASSERT_TRUE(f.Parse(std::string("<COLLECTION id=\"C\" ") + c.attributes +
                            "><PARAM id=\"$item_id$.gain\" default=\"$item_index$\" max=\"9\"/></COLLECTION>"))
            << c.attributes;
        EXPECT_EQ(c.count, f.Value("C.count")) << c.attributes;
        // Runs up to 7, the largest count asked for, so that items 5 and 6 are shown to be missing
        // when the maximum is 5.
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(i < c.count, Has(f, ("C[" + std::to_string(i) + "].gain").c_str())) << c.attributes << " " << i;
        if (c.count > 0)
        {
            // Each item's default is its own index, so with five items "C[4].gain" must read 4.
            // That tells a real item from a copy of the first.
            EXPECT_EQ(c.count - 1, f.Value(("C[" + std::to_string(c.count - 1) + "].gain").c_str()));
        }
        // The prototype is gone after the build.
        EXPECT_FALSE(Has(f, "C[].gain"));
    }
}

TEST(SkinModelFactoryCollectionsTest, MissingIdentifiersAreRefused)
{
    CModelElementsFixture f;
    EXPECT_FALSE(f.Parse("<COLLECTION count=\"2\"><PARAM id=\"$item_id$.x\"/></COLLECTION>"));
    EXPECT_TRUE(f.HasError("Cannot create collection, id field is empty."));
    // A second fixture keeps the two logs apart, so each message is known to come from its own
    // element.
    CModelElementsFixture g;
    EXPECT_FALSE(g.Parse("<FOREACH id=\"E\"/>"));
    EXPECT_TRUE(g.HasError("Cannot create \"foreach\" collection, collection_id field is empty."));
    EXPECT_FALSE(Has(g, "E"));
}

TEST(SkinModelFactoryCollectionsTest, CountObjectsCarryTheirInfo)
{
    CModelElementsFixture f;
    // "max_count" bounds the collection itself, while "count.max" only sets the maximum in the
    // count parameter's info. The differing values 9 and 8 show which is which below.
    ASSERT_TRUE(f.Parse("<COLLECTION id=\"C\" count=\"3\" min_count=\"1\" max_count=\"9\" count.max=\"8\"/>"
                        "<FOREACH id=\"E\" collection_id=\"C\"/>"));
    EXPECT_EQ("3", f.Text("C.count"));
    const auto& info = f.Param("C.count").GetInfo();
    EXPECT_EQ(1.0, info.GetMin());
    EXPECT_EQ(8.0, info.GetMax());
    EXPECT_EQ(3.0, info.GetDefault());
    ASSERT_NE(nullptr, info.GetObjectsFactory());
    auto* priority = Runtime::CreateNamedObject<IConstCaptureParam>(*info.GetObjectsFactory(), "persistence_priority");
    ASSERT_NE(nullptr, priority);
    EXPECT_EQ(1.0, priority->GetValue());
    // Named objects go back to the factory that made them and are not deleted directly.
    Runtime::ReleaseNamedObject(*info.GetObjectsFactory(), priority);
    // The collection keeps the info for the model state.
    auto* collection = Writable(f, "C");
    ASSERT_NE(nullptr, collection);
    // Compares addresses: the collection refers to the very info of the count parameter, not to an
    // equal copy.
    EXPECT_EQ(&info, collection->GetCountInfo());

    // Writing the count sets the collection's count, bounded.
    f.Param("C.count").SetValue(20);
    // Bounded to 9 by the collection, not to the 8 in the parameter's info.
    EXPECT_EQ(9, collection->GetCount());

    // The count of a FOREACH follows its sources, so it is offered for reading only. It already
    // shows the 9 set just above.
    EXPECT_EQ(nullptr, f.Find<ICaptureParam>("E.count"));
    auto* each = f.Find<IConstCaptureParam>("E.count");
    ASSERT_NE(nullptr, each);
    EXPECT_EQ(9.0, each->GetValue());
    EXPECT_EQ(0.0, each->GetInfo().GetMin());
    EXPECT_EQ(2147483647.0, each->GetInfo().GetMax());
}

TEST(SkinModelFactoryCollectionsTest, AnUnrequiredCountObjectIsNotBuilt)
{
    CModelElementsFixture f;
    // No pattern asks for "C.count" here, so the parameter is left out. The collection still takes
    // its count of 2, which does not depend on that parameter.
    const std::string path = f.folder.WriteFile("m.xml", "<MODEL><COLLECTION id=\"C\" count=\"2\"/></MODEL>");
    ASSERT_TRUE(f.factory.ParseModel(path.c_str(), true));
    EXPECT_FALSE(Has(f, "C.count"));
    auto* collection = f.Find<IConstCollection>("C");
    ASSERT_NE(nullptr, collection);
    EXPECT_EQ(2, collection->GetCount());
}

TEST(SkinModelFactoryCollectionsTest, ItemVariablesNameTheItemAndItsSources)
{
    CModelElementsFixture f;
    // "item_name" renames the variables of the first collection to $track_id$ and $track_index$.
    // Within a FOREACH, $a_item_id$ and $b_item_id$ name the source items at the same index and
    // $item_id$ the FOREACH's own item.
    ASSERT_TRUE(f.Parse("<COLLECTION id=\"a\" count=\"3\" item_name=\"track\">"
                        "<PARAM id=\"$track_id$.x\" default=\"$track_index$\" max=\"9\"/></COLLECTION>"
                        "<COLLECTION id=\"b\" count=\"5\"/>"
                        "<FOREACH id=\"E\" collection_id=\"a;b\">"
                        "<PARAM_LINK from=\"$a_item_id$.x\" to=\"$item_id$.y\"/><PARAM id=\"$item_id$.y\" max=\"9\"/>"
                        "<PARAM id=\"$b_item_id$.z$item_index$\"/></FOREACH>"
                        "<FOREACH collection_id=\"b\"><PARAM id=\"$b_item_id$.anonymous\"/></FOREACH>"
                        "<COLLECTION id=\"empty\" count=\"2\"/>"));
    EXPECT_EQ(2.0, f.Value("a[2].x"));
    // The shortest source decides: a has 3 items and b has 5, so E has 3 and "E[3].y" does not
    // exist.
    EXPECT_EQ(3.0, f.Value("E.count"));
    // The value comes through the link: "a[2].x" defaults to its index 2, and the link inside the
    // FOREACH carries it to "E[2].y".
    EXPECT_EQ(2.0, f.Value("E[2].y"));
    EXPECT_TRUE(Has(f, "b[2].z2"));
    EXPECT_FALSE(Has(f, "E[3].y"));
    // A FOREACH without an identifier still builds its content for each of b's five items.
    EXPECT_TRUE(Has(f, "b[4].anonymous"));
    auto* empty = f.Find<IConstCollection>("empty");
    ASSERT_NE(nullptr, empty);
    // A collection without content still makes an item object for each index.
    EXPECT_NE(nullptr, empty->GetItem(1));
}

TEST(SkinModelFactoryCollectionsTest, ImportFlagsDecideWhatTheItemsContextHolds)
{
    struct SCase
    {
        Containers::CNamedAttributes attributes;
        int flags;
    };
    using Testing::Attributes;
    const int location = CSkinParserContext::kContextFileLocation;
    const int variables = CSkinParserContext::kContextVariables;
    // Variables are imported unless the value is "0" or "false", so "no" keeps them. Defines and
    // templates are left out unless it is "1" or "true", so "yes" does not bring them in. The file
    // location is part of the flags in each case.
    const std::vector<SCase> cases = {
        {Attributes({{"id", "C"}}), location | variables},
        {Attributes({{"id", "C"}, {"import_variables", "0"}}), location},
        {Attributes({{"id", "C"}, {"import_variables", "false"}, {"import_defines", "1"}}),
         location | CSkinParserContext::kContextDefines},
        {Attributes({{"id", "C"}, {"import_variables", "no"}, {"import_templates", "true"}}),
         location | variables | CSkinParserContext::kContextTemplates},
        {Attributes({{"collection_id", "C"}, {"import_defines", "yes"}}), location | variables},
    };
    for (const SCase& c : cases)
    {
        CModelElementsFixture f;
        const bool foreach = c.attributes.GetValue("collection_id") != nullptr;
        EXPECT_TRUE(foreach ? f.factory.StartForeach(c.attributes) : f.factory.StartCollection(c.attributes));
        // Read between the start and the end of the element, while the flags belong to it.
        EXPECT_EQ(c.flags, f.factory.GetCollectionContextFlags());
        EXPECT_TRUE(foreach ? f.factory.EndForeach() : f.factory.EndCollection());
        // No build follows, so anything the two calls left pending is dropped.
        f.factory.Clear();
    }
}

TEST(SkinModelFactoryCollectionsTest, DeclarationPassReplaysThePrototypeOrEveryStaticIndex)
{
    struct SCase
    {
        const char* attributes;
        std::vector<std::string> declared;
        const char* warning;
    };
    // The first case replays the prototype and then the indices 0 to 2, hence "f0" twice before
    // "f1" and "f2"; the item identifier stays "C[]" throughout. The value "1" does not switch
    // this on. A negative or too large maximum falls back to the prototype alone and adds a
    // warning.
    const std::vector<SCase> cases = {
        {"preprocess_all=\"true\" max_count=\"3\"", {"C[].f0", "C[].f0", "C[].f1", "C[].f2"}, nullptr},
        {"preprocess_all=\"1\" max_count=\"3\"", {"C[].f0"}, nullptr},
        {"preprocess_all=\"true\" max_count=\"-2\"",
         {"C[].f0"},
         "COLLECTION: static requires valid finite max_count value. directive ignored"},
        {"preprocess_all=\"true\" max_count=\"70000\"",
         {"C[].f0"},
         "COLLECTION: static max_count above 65536. directive ignored"},
    };
    for (const SCase& c : cases)
    {
        CModelElementsFixture f;
        // An invalid formula reports the name of every replay.
        const std::string path = f.folder.WriteFile(
            "m.xml", std::string("<MODEL><COLLECTION id=\"C\" ") + c.attributes +
                         "><FORMULA_PARAM id=\"$item_id$.f$item_index$\" formula=\"((\"/></COLLECTION></MODEL>");
        f.factory.PreParseModel(path.c_str());
        std::vector<std::string> declared;
        // An error starts with the object's name and a colon, so the text before the first colon
        // is the name that was declared.
        for (const std::string& error : f.Errors())
            declared.push_back(error.substr(0, error.find(':')));
        EXPECT_EQ(c.declared, declared) << c.attributes;
        bool warned = false;
        for (uint32_t i = 0; i < f.log.GetCount(); ++i)
            warned = warned || (c.warning != nullptr && std::string(f.log.GetMessage(i).text) == c.warning &&
                                f.log.GetMessage(i).type == Core::IMessageLog::kWarning);
        EXPECT_EQ(c.warning != nullptr, warned) << c.attributes;
    }
}

TEST(SkinModelFactoryCollectionsTest, DeclarationPassDeclaresForeachSourcesAndRequiresPersistentCounts)
{
    CModelElementsFixture f;
    const std::string path = f.folder.WriteFile(
        "m.xml", "<MODEL><COLLECTION id=\"C\" persistent=\"true\"/><COLLECTION id=\"D\" exposed=\"true\"/>"
                 "<FOREACH id=\"E\" collection_id=\"C;D\">"
                 "<REQUIRED_OBJECTS object_ids=\"$C_item_id$.p;$D_item_id$.q;$item_id$.r\"/></FOREACH></MODEL>");
    // Only the declaration pass runs, so what can be checked are patterns and not objects.
    ASSERT_TRUE(f.factory.PreParseModel(path.c_str()));
    ISkinModelExposure& required = *f.model.GetRequiredObjects();
    // Both counts become required, one for being persistent and one for being exposed. Only the
    // exposed one is shown to scripts as well.
    EXPECT_TRUE(required.Matches("C.count"));
    EXPECT_TRUE(required.Matches("D.count"));
    EXPECT_TRUE(f.model.GetExposedPatterns()->Matches("D.count"));
    EXPECT_FALSE(f.model.GetExposedPatterns()->Matches("C.count"));
    // The patterns come from the prototype and are not tied to an index: "C[4].p" matches although
    // C was given no count.
    EXPECT_TRUE(required.Matches("C[4].p"));
    EXPECT_TRUE(required.Matches("D[0].q"));
    EXPECT_TRUE(required.Matches("E[2].r"));
}

// Sees which objects exist when the script model is prepared; its build
// result is the test's to choose.
class CWatchingEngine : public Testing::CFakeScriptEngine
{
public:
    // The two members handed to the base do not exist yet at that point, so the base may keep
    // references to them but must not read them in its constructor.
    CWatchingEngine(ISkinModel& model, std::vector<std::string>& seen)
        : CFakeScriptEngine(m_scripts, m_runs), m_model(model), m_seen(seen)
    {
    }
    // Notes which of three identifiers exist at this moment. "C[0].gain" is among them to show
    // that no real item has been built yet.
    bool DeclareObjects(const Runtime::IConstDynamicObjectsDictionary&, Core::IMessageLog*) override
    {
        for (const char* id : {"C[].gain", "C[0].gain", "E[].gain"})
            if (m_model.GetAllObjects()->FindObject(id) != nullptr)
                m_seen.emplace_back(id);
        return declareResult;
    }
    bool AddScriptSection(const char*, const char*, Core::IMessageLog*, int) override { return true; }

    bool declareResult = true;

private:
    std::vector<CFakeScriptEngine::SScript> m_scripts;
    int m_runs = 0;
    ISkinModel& m_model;
    std::vector<std::string>& m_seen;
};

class CWatchingEngineFactory : public IAppScriptEngineFactory
{
public:
    explicit CWatchingEngineFactory(ISkinModel& model) : m_model(model) {}
    IAppScriptEngine* CreateScriptEngine(const SScriptOptions*) override
    {
        auto* engine = new CWatchingEngine(m_model, seen);
        // Copied when the engine is created, so a test has to choose the result before it parses.
        engine->declareResult = declareResult;
        return engine;
    }
    std::vector<std::string> seen;
    bool declareResult = true;

private:
    ISkinModel& m_model;
};

TEST(SkinModelFactoryCollectionsTest, PrototypesExistWhileTheScriptModelIsPrepared)
{
    CModelElementsFixture f;
    CWatchingEngineFactory engines(f.model);
    f.factory.SetScriptEngineFactory(&engines);
    ASSERT_TRUE(f.Parse("<SCRIPT script=\"void f(){}\"/><COLLECTION id=\"C\" count=\"1\"><PARAM id=\"$item_id$.gain\"/>"
                        "</COLLECTION><FOREACH id=\"E\" collection_id=\"C\"><PARAM id=\"$item_id$.gain\"/></FOREACH>"));
    // Scripts are prepared against the prototypes of both elements, before the first item exists.
    // After the build it is the other way round: the prototypes are gone and the items are there.
    EXPECT_EQ((std::vector<std::string>{"C[].gain", "E[].gain"}), engines.seen);
    EXPECT_FALSE(Has(f, "C[].gain"));
    EXPECT_FALSE(Has(f, "E[].gain"));
    EXPECT_TRUE(Has(f, "C[0].gain"));
    EXPECT_TRUE(Has(f, "E[0].gain"));
}

TEST(SkinModelFactoryCollectionsTest, CountsAreSetOnlyWhenEveryEarlierStepSucceeded)
{
    {
        CModelElementsFixture f;
        // The collection itself is well formed. Its count still stays 0, because the FOREACH with
        // the unknown source fails before the counts are set.
        EXPECT_FALSE(f.Parse("<COLLECTION id=\"C\" count=\"2\"/><FOREACH collection_id=\"nowhere\"/>"));
        EXPECT_TRUE(f.HasError("nowhere: Unknown identifier (object does not exist)."));
        EXPECT_EQ(0.0, f.Value("C.count"));
    }
    {
        CModelElementsFixture f;
        CWatchingEngineFactory engines(f.model);
        // Makes the preparation of the script model fail, another step that comes before the
        // counts.
        engines.declareResult = false;
        f.factory.SetScriptEngineFactory(&engines);
        EXPECT_FALSE(f.Parse("<SCRIPT script=\"x\"/><COLLECTION id=\"C\" count=\"2\"/>"));
        EXPECT_EQ(0.0, f.Value("C.count"));
    }
}

TEST(SkinModelFactoryCollectionsTest, ItemsComeAndGoWithTheCountAndKeepTheirErrorsToThemselves)
{
    CModelElementsFixture f;
    // Only item 1 names a missing object.
    ASSERT_TRUE(f.Parse("<PARAM id=\"src0\"/><PARAM id=\"src2\"/><COLLECTION id=\"C\" count=\"3\">"
                        "<PARAM id=\"$item_id$.gain\"/><PARAM_LINK from=\"src$item_index$\" to=\"$item_id$.gain\"/>"
                        "</COLLECTION>"));
    // There is no "src1", so the link of item 1 cannot be made. The load succeeds without an error
    // all the same, and item 1 keeps its slot and its parameter.
    EXPECT_TRUE(f.Errors().empty());
    auto* collection = Writable(f, "C");
    ASSERT_NE(nullptr, collection);
    EXPECT_EQ(3, collection->GetCount());
    EXPECT_NE(nullptr, collection->GetItem(1));
    EXPECT_TRUE(Has(f, "C[1].gain"));
    // An item looks up its objects by the name within the item, without the "C[2]." in front.
    EXPECT_NE(nullptr, collection->GetItem(2)->FindObject("gain"));

    // A smaller count removes items from the end: going from 3 to 2 drops item 2 and leaves item 1
    // in place.
    f.Param("C.count").SetValue(2);
    EXPECT_FALSE(Has(f, "C[2].gain"));
    EXPECT_TRUE(Has(f, "C[1].gain"));
    f.Param("C.count").SetValue(0);
    EXPECT_FALSE(Has(f, "C[0].gain"));
}

// A valid formula of 2^levels ones multiplied, nesting within the parser's
// bounds: 4 * 2^levels - 3 characters.
std::string Product(int levels)
{
    // Each level doubles the text and adds two brackets and an asterisk: level 0 has 1 character,
    // level 1 has 5 as "(1*1)", and level 9 has 2,045.
    return levels == 0 ? "1" : "(" + Product(levels - 1) + "*" + Product(levels - 1) + ")";
}

TEST(SkinModelFactoryCollectionsTest, ItemsBuiltAfterTheLoadChargeItsFormulas)
{
    CModelElementsFixture f;
    // A quarter of the load's formula characters an item: the prototype and
    // one item at the load, then the items that fit once the count grows.
    // Unbounded, 40 items parse for seconds, and a count of 65536 for an hour.
    ASSERT_TRUE(f.Parse("<COLLECTION id=\"C\" count=\"1\"><REPEAT count=\"32\" index_name=\"i\">"
                        "<FORMULA_PARAM id=\"$item_id$.f$i$\" formula=\"" +
                        Product(9) + "\"/></REPEAT></COLLECTION>"));
    f.Param("C.count").SetValue(40);
    // One warning covers the whole change, although a long run of items is refused.
    EXPECT_EQ(f.Warnings(), std::vector<std::string>{CSkinLoadBudget::RefusalMessage(
                            CSkinLoadBudget::EKind::kFormulaCharacters, "FORMULA_PARAM")});
    // The last formula of item 1 shows that this item was built whole and not cut off halfway.
    EXPECT_TRUE(Has(f, "C[1].f31"));
    EXPECT_FALSE(Has(f, "C[39].f0"));
}

TEST(SkinModelFactoryCollectionsTest, TheItemsOfOneCountChangeAfterTheLoadShareOneBudget)
{
    CModelElementsFixture f;
    // Each item copies 128 KiB: with a budget of their own, 4,000 items
    // copied 512 MiB.
    ASSERT_TRUE(f.Parse("<COLLECTION id=\"C\" count=\"0\" max_count=\"65536\"><PARAM id=\"$item_id$.gain\" tag=\"" +
                        std::string(size_t{128} << 10, 'x') + "\"/></COLLECTION>"));
    CSkinLoadBudget* load = f.parser.GetLoadBudget();
    ASSERT_NE(load, nullptr);
    // Ends the load's own budget. The count changes below are then charged to a budget opened for
    // each change, not to what the load left over.
    load->Close();
    // The second round would build less or nothing if the first had used up a lasting budget.
    for (int round = 0; round < 2; ++round)
    {
        f.Param("C.count").SetValue(4000);
        // The count itself is not cut down when items are refused: it reads 4000 while the later
        // slots stay empty.
        EXPECT_EQ(4000, f.Value("C.count"));
        EXPECT_TRUE(Has(f, "C[0].gain"));
        EXPECT_TRUE(Has(f, "C[500].gain"));
        // A refused item leaves its slot empty.
        EXPECT_NE(nullptr, Writable(f, "C")->GetItem(0));
        EXPECT_EQ(nullptr, Writable(f, "C")->GetItem(3999));
        EXPECT_FALSE(Has(f, "C[3999].gain"));
        // The next change has a budget of its own.
        f.Param("C.count").SetValue(0);
    }
}

TEST(SkinModelFactoryCollectionsTest, ARefusedItemNamesTheElementWhoseItemItIs)
{
    // Each of the collection's items is one of the FOREACH's too: the
    // collection's fit, the FOREACH's pass the load's budget.
    const int count =
        static_cast<int>(CSkinLoadBudget::kMaxElementsPlayed / CSkinLoadBudget::kElementsPerItemBuilt / 2) + 8;
    CModelElementsFixture f;
    ASSERT_TRUE(f.Parse("<COLLECTION id=\"C\" count=\"" + std::to_string(count) +
                        "\" max_count=\"65536\"></COLLECTION><FOREACH id=\"E\" collection_id=\"C\">"
                        "<PARAM id=\"$item_id$.x\"/></FOREACH>"));
    EXPECT_EQ(f.Warnings(), std::vector<std::string>{CSkinLoadBudget::RefusalMessage(
                                CSkinLoadBudget::EKind::kElementsPlayed, "FOREACH")});
    EXPECT_TRUE(Has(f, "E[0].x"));
    // The FOREACH is refused partway, so its first item exists and its last does not.
    EXPECT_FALSE(Has(f, ("E[" + std::to_string(count - 1) + "].x").c_str()));
}

TEST(SkinModelFactoryCollectionsTest, TheFOREACHsThatFollowACountChangeShareItsBudget)
{
    // With a budget each, one change built the allowance's items nine times.
    CModelElementsFixture f;
    std::string body = "<COLLECTION id=\"C\" count=\"0\" max_count=\"65536\"><PARAM id=\"$item_id$.x\"/></COLLECTION>";
    // Eight FOREACHs and the collection they follow make nine elements that each want 4,000 items
    // from one change.
    for (int i = 0; i < 8; ++i)
        body += "<FOREACH id=\"E" + std::to_string(i) + "\" collection_id=\"C\"><PARAM id=\"$item_id$.x\"/></FOREACH>";
    ASSERT_TRUE(f.Parse(body));
    f.parser.GetLoadBudget()->Close();
    // Counts the filled slots over all nine elements. A refused item leaves a null slot, so the
    // counts themselves would not show how much was really built.
    const auto built = [&f] {
        size_t items = 0;
        for (const std::string id : {"C", "E0", "E1", "E2", "E3", "E4", "E5", "E6", "E7"})
        {
            IConstCollection* collection = Readable(f, id.c_str());
            for (int i = 0; collection != nullptr && i < collection->GetCount(); ++i)
                items += collection->GetItem(i) != nullptr ? 1 : 0;
        }
        return items;
    };
    const size_t allowance = CSkinLoadBudget::kMaxElementsPlayed / CSkinLoadBudget::kElementsPerItemBuilt;
    for (int round = 0; round < 2; ++round)
    {
        f.Param("C.count").SetValue(4000);
        ASSERT_NE(nullptr, Readable(f, "E7"));
        // The last FOREACH follows the count to 4000 even if the shared budget leaves its slots
        // empty.
        EXPECT_EQ(4000, Readable(f, "E7")->GetCount());
        EXPECT_TRUE(Has(f, "C[0].x"));
        // The upper bound shows that the nine elements share one budget. The lower bound keeps the
        // check meaningful, since a change that built next to nothing would also stay under the
        // limit.
        EXPECT_LE(built(), allowance);
        EXPECT_GE(built(), allowance / 2);
        // The next change has a budget of its own.
        f.Param("C.count").SetValue(0);
        // Setting the count to 0 empties the FOREACHs along with the collection, so the next round
        // starts from nothing.
        EXPECT_EQ(built(), 0u);
    }
}

TEST(SkinModelFactoryCollectionsTest, ContentThatHoldsItsOwnCollectionStopsAtSixteenLevels)
{
    CModelElementsFixture f;
    // Each use of the template adds an "x" to the identifier, giving "Cx", "Cxx" and so on, so the
    // levels never clash by name. Importing the templates is what lets an item use T again.
    EXPECT_FALSE(f.Parse("<TEMPLATE id=\"T\"><COLLECTION id=\"$p$x\" import_templates=\"true\">"
                         "<T p=\"$p$x\"/></COLLECTION></TEMPLATE><T p=\"C\"/>"));
    std::vector<std::string> nesting;
    // The refusal may bring other errors with it, so only those about nesting are kept, and
    // exactly one is expected.
    for (const std::string& error : f.Errors())
        if (error.find("nested") != std::string::npos)
            nesting.push_back(error);
    ASSERT_EQ(1u, nesting.size());
    // The identifier is "C" followed by 17 times "x": sixteen levels are built and the seventeenth
    // is the one refused.
    EXPECT_EQ(std::string(17, 'x').insert(0, "C") + ": collection items nested more than 16 levels deep, not built.",
              nesting[0]);
}

TEST(SkinModelFactoryCollectionsTest, AnItemThatTakesAnIdentifierInUseSaysWhichOnce)
{
    // The inner collection's identifier is the outer one's: the load fails,
    // and used to say only that it failed.
    CModelElementsFixture f;
    EXPECT_FALSE(f.Parse("<COLLECTION id=\"C\" count=\"2\"><COLLECTION id=\"C\" count=\"2\">"
                         "<PARAM id=\"$item_id$.x\"/></COLLECTION></COLLECTION>"));
    // The whole list is compared, so a message repeated for the second item would fail the test as
    // well.
    EXPECT_EQ(f.Errors(), (std::vector<std::string>{
                              "'C' : this object identifier already exists, use another identifier.",
                              "Fatal error: model parsing failed"}));
}

TEST(SkinModelFactoryCollectionsTest, ADeclarationPassThatEndsInsideARecordingFreesIt)
{
#if defined(__SANITIZE_ADDRESS__)
    // The first two bodies end while the collection or the FOREACH is still open, so the pass
    // stops with its recording unfinished.
    const char* bodies[] = {
        "<COLLECTION id=\"C\" count=\"2\"><PARAM id=\"$item_id$.x\"/>",
        "<FOREACH id=\"E\" collection_id=\"C\"><PARAM id=\"$item_id$.x\"/>",
        // An included document that stops early; the model itself is complete.
        "<INCLUDE content=\"&lt;COLLECTION id='C'&gt;&lt;PARAM id='x'/&gt;\"/></MODEL>",
    };
    for (const char* body : bodies)
    {
        {
            // The inner scope destroys the fixture before the leak check. Memory the factory still
            // held would not count as leaked.
            CModelElementsFixture f;
            const std::string path = f.folder.WriteFile("m.xml", std::string("<MODEL>") + body);
            EXPECT_FALSE(f.factory.PreParseModel(path.c_str())) << body;
        }
        // Gives a nonzero result when it finds leaks and lets the process go on, so the remaining
        // bodies are still tried.
        EXPECT_EQ(0, __lsan_do_recoverable_leak_check()) << body;
    }
#else
    // Reports the test as skipped in other builds, where a pass would claim a check that never
    // ran.
    GTEST_SKIP() << "leaks are found by the address sanitizer's build";
#endif
}

} // namespace
} // namespace Orrin::AppEngine
