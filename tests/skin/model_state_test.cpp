/*
 * Pins down the stored form of a model state and how a stream is read back into one. Small helpers
 * turn a state into XML text, read one from a piece of XML, and describe its lists as a line of
 * names and values, so many checks are plain string comparisons. What a read keeps, replaces or
 * empties depends on the version, the counts and whether the stream is partial, so such cases
 * start from a state that already has entries. Further tests cover curves shared between copies,
 * the depth limit for nested states and the lifetime of property initialisers.
 */
#include "skin/model_state.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/serialization/mem_data_object.h"
#include "core/serialization/xml_data_object.h"
#include "math/constant.h"

namespace Orrin::AppEngine {
namespace {

using Serialization::CMemDataObject;
using Serialization::CXmlBaseDataObject;
using Serialization::CXmlDataObject;

std::string Text(const CXmlDataObject& document)
{
    // SaveToString hands back a character array that the caller frees with delete[]. A null array
    // gives an empty string, and text without a declaration is returned whole.
    char* text = nullptr;
    EXPECT_TRUE(document.SaveToString(text));
    std::string result(text ? text : "");
    delete[] text;
    // Without the declaration.
    const size_t end = result.find("?>");
    return end == std::string::npos ? result : result.substr(end + 2);
}

std::string Written(const CModelState& state)
{
    CXmlDataObject document("Root");
    EXPECT_TRUE(state.Serialize(document));
    return Text(document);
}

// Reads the state from <Root>inner</Root>, full or partial.
bool Read(CModelState& state, const std::string& inner, bool partial)
{
    // "<Root" is left open, so inner has to bring the rest of the start tag: a version attribute
    // followed by ">" gives a root with a version, and ">" alone gives one without attributes.
    CXmlDataObject document("Root");
    EXPECT_TRUE(document.LoadFromString(("<Root" + inner + "</Root>").c_str()));
    const CXmlBaseDataObject view(document.GetElement(), CXmlBaseDataObject::kAttributes, nullptr, partial);
    return state.DeSerialize(view);
}

// Every list but curves, surfaces and properties, as names and values.
std::string Describe(const CModelState& state)
{
    std::string text;
    auto list = [&text](const char* title, const auto& entries, auto value) {
        text += title;
        text += "[";
        const char* separator = "";
        for (const auto& entry : entries)
        {
            text += separator + std::string(entry.GetName()) + value(entry);
            separator = " ";
        }
        text += "] ";
    };
    // The cast drops fractions, so 0.5 is shown as 0 and such values need a check of their own.
    auto number = [](const auto& entry) { return "=" + std::to_string(static_cast<int>(entry.GetValue())); };
    auto none = [](const auto&) { return std::string(); };
    list("params", state.GetParams(), number);
    list("strings", state.GetStrings(), [](const auto& entry) { return "=" + std::string(entry.GetValue()); });
    list("counts", state.GetCollectionCounts(), number);
    list("groups", state.GetGroups(), none);
    list("meta", state.GetMeta(), none);
    text.pop_back();
    return text;
}

// Each list that Describe shows gets at least one entry, so it is visible whether a read emptied,
// kept or overwrote it. The names are in sorted order, and having two parameters makes replacement
// by position visible.
CModelState Prefilled()
{
    CModelState state;
    state.GetParams().emplace_back("x", 1.0);
    state.GetParams().emplace_back("y", 2.0);
    state.GetStrings().emplace_back("s", Core::CCharString("t"));
    state.GetCollectionCounts().emplace_back("c.count", 3);
    state.GetGroups().emplace_back("g", CModelState());
    state.GetMeta().emplace_back("m.meta", CModelState());
    return state;
}

TEST(ModelStateTest, AnEmptyStateWritesOnlyItsVersion)
{
    CModelState state;
    EXPECT_EQ(Written(state), "<Root version=\"5\"/>");
    // Reading into a filled state shows that a full version 5 stream clears lists it does not
    // mention; an empty target would pass either way.
    CModelState read = Prefilled();
    EXPECT_TRUE(Read(read, " version=\"5\">", false));
    EXPECT_EQ(Describe(read), "params[] strings[] counts[] groups[] meta[]");
}

TEST(ModelStateTest, AParameterIsWrittenAsACountedListOfNameAndValue)
{
    CModelState state;
    state.GetParams().emplace_back("gain", 0.5);
    EXPECT_EQ(Written(state), "<Root version=\"5\"><params pCount=\"1\"><p0 name=\"gain\" value=\"0.5\"/></params></Root>");
}

TEST(ModelStateTest, ListsAreWrittenInTheirOrderWithTheirPrefixes)
{
    // The lists are filled in the reverse of the order expected in the text, so the order found
    // there comes from the writer and not from the calls.
    CModelState state;
    state.GetMeta().emplace_back("o.meta", CModelState());
    state.GetGroups().emplace_back("g", CModelState());
    state.GetProperties().emplace_back("p", new DataModel::Objects::CEmptyDynamicPropertyValue());
    state.GetCollectionCounts().emplace_back("l.count", 2);
    state.GetStrings().emplace_back("t", Core::CCharString("text"));
    state.GetSurfaces().emplace_back("s", new Math::CConstantBinaryFunction(2.0));
    state.GetCurves().emplace_back("c", new Math::CConstantFunction(1.0));
    state.GetParams().emplace_back("p", 0.25);
    const std::string text = Written(state);

    const std::vector<std::string> parts = {"<params pCount=", "<curves cCount=", "<surfaces sCount=",
                                            "<strings sCount=", "<collectionCounts cCount=", "<properties pCount=",
                                            "<groups gCount=", "<meta mCount="};
    size_t at = 0;
    for (const std::string& part : parts)
    {
        const size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << " after " << at << " in " << text;
        // The next search starts where this one matched, so a list written too early is not found
        // and the test stops there.
        at = found;
    }
    // Different lists share a prefix letter, "c0" for curves and counts and "s0" for surfaces and
    // strings, so the entry's name is needed to tell them apart.
    for (const char* entry : {"<p0 name=\"p\"", "<c0 name=\"c\"", "<s0 name=\"s\"", "<s0 name=\"t\"",
                              "<c0 name=\"l.count\" value=\"2\"", "<g0 name=\"g\"", "<m0 name=\"o.meta\""})
        EXPECT_NE(text.find(entry), std::string::npos) << entry;
    // Nested states are complete states of their own.
    EXPECT_NE(text.find("<g0 name=\"g\"><value version=\"5\"/></g0>"), std::string::npos) << text;
}

// One state with every kind of entry goes through XML and memory and comes
// back equal, nested states and typed values included.
TEST(ModelStateTest, AStateRoundTripsThroughXmlAndMemory)
{
    CModelState state;
    state.GetParams().emplace_back("gain", 0.5);
    state.GetCurves().emplace_back("curve", new Math::CConstantFunction(3.0));
    // A null curve is a valid entry: it must come back as an entry holding null, not vanish from
    // the list.
    state.GetCurves().emplace_back("empty", nullptr);
    state.GetSurfaces().emplace_back("surface", new Math::CConstantBinaryFunction(4.0));
    state.GetStrings().emplace_back("name", Core::CCharString("hello"));
    state.GetCollectionCounts().emplace_back("list.count", 7);
    state.GetProperties().emplace_back("prop", new DataModel::Objects::CEmptyDynamicPropertyValue());
    CModelState nested;
    nested.GetParams().emplace_back("inner", 0.75);
    state.GetGroups().emplace_back("group", nested);
    state.GetMeta().emplace_back("gain.meta", nested);

    auto check = [](const CModelState& read) {
        EXPECT_EQ(Describe(read), "params[gain=0] strings[name=hello] counts[list.count=7] groups[group] meta[gain.meta]");
        EXPECT_DOUBLE_EQ(read.GetParams().front().GetValue(), 0.5);
        ASSERT_EQ(read.GetCurves().size(), 2u);
        EXPECT_STREQ(read.GetCurves().front().GetName(), "curve");
        ASSERT_NE(read.GetCurves().front().GetObject(), nullptr);
        EXPECT_DOUBLE_EQ(read.GetCurves().front().GetObject()->GetValue(0.0), 3.0);
        EXPECT_EQ(read.GetCurves().back().GetObject(), nullptr);
        ASSERT_NE(read.GetSurfaces().front().GetObject(), nullptr);
        EXPECT_DOUBLE_EQ(read.GetSurfaces().front().GetObject()->GetValue(0.0, 0.0), 4.0);
        ASSERT_NE(read.GetProperties().front().GetObject(), nullptr);
        EXPECT_DOUBLE_EQ(read.GetGroups().front().GetValue().GetParams().front().GetValue(), 0.75);
        EXPECT_DOUBLE_EQ(read.GetMeta().front().GetValue().GetParams().front().GetValue(), 0.75);
    };

    CXmlDataObject document("Root");
    ASSERT_TRUE(document.WriteObject("state", state));
    // Going through text and a second document means that only what was really written can come
    // back; the memory object further down covers the path without text.
    CXmlDataObject reloaded("Other");
    ASSERT_TRUE(reloaded.LoadFromString(Text(document).c_str()));
    CModelState fromXml;
    ASSERT_TRUE(reloaded.ReadObject("state", fromXml));
    check(fromXml);

    CMemDataObject memory;
    ASSERT_TRUE(memory.WriteObject("state", state));
    CModelState fromMemory;
    ASSERT_TRUE(memory.ReadObject("state", fromMemory));
    check(fromMemory);
}

struct SReadCase
{
    const char* title;
    const char* inner; // the attributes and content of the root element
    bool partial;
    bool result;
    const char* lists; // Describe after reading into Prefilled()
};

TEST(ModelStateTest, ReadingFollowsVersionsCountsAndPositions)
{
    // A full read empties a list that its version knows but the stream lacks, while a partial read
    // keeps it. A failure in one list does not stop the others: the case without pCount returns
    // false and keeps x and y, yet strings, counts, groups and meta end up empty.
    const SReadCase cases[] = {
        {"no version: only the four old lists, emptied when absent", ">", false, true,
         "params[] strings[] counts[c.count=3] groups[g] meta[m.meta]"},
        {"version 2 reads counts but not the newer lists",
         " version=\"2\"><collectionCounts cCount=\"1\"><c0 name=\"n.count\" value=\"7\"/></collectionCounts>"
         "<groups gCount=\"0\"/>",
         false, true, "params[] strings[] counts[n.count=7] groups[g] meta[m.meta]"},
        {"a partial stream of any version reads all eight lists",
         " version=\"1\"><groups gCount=\"1\"><g0 name=\"h\"><value/></g0></groups><meta mCount=\"0\"/>", true, true,
         "params[x=1 y=2] strings[s=t] counts[c.count=3] groups[h] meta[]"},
        {"entries are replaced by position, then sorted",
         " version=\"5\"><params pCount=\"2\"><p0 name=\"z\" value=\"5\"/><p1 name=\"a\" value=\"6\"/></params>",
         false, true, "params[a=6 z=5] strings[] counts[] groups[] meta[]"},
        {"a longer stored list extends, a shorter one trims",
         " version=\"5\"><params pCount=\"3\"><p0 name=\"x\" value=\"1\"/><p1 name=\"y\" value=\"2\"/>"
         "<p2 name=\"w\" value=\"3\"/></params><strings sCount=\"0\"/><groups gCount=\"0\"/>",
         true, true, "params[w=3 x=1 y=2] strings[] counts[c.count=3] groups[] meta[m.meta]"},
        {"a count of 0 or less empties the list and succeeds",
         " version=\"5\"><params pCount=\"-4\"><p0 name=\"q\" value=\"1\"/></params>", false, true,
         "params[] strings[] counts[] groups[] meta[]"},
        {"a missing count fails a full read and keeps the list",
         " version=\"5\"><params><p0 name=\"q\" value=\"1\"/></params>", false, false,
         "params[x=1 y=2] strings[] counts[] groups[] meta[]"},
        {"equal names keep their stored order",
         " version=\"5\"><params pCount=\"3\"><p0 name=\"b\" value=\"1\"/><p1 name=\"a\" value=\"2\"/>"
         "<p2 name=\"a\" value=\"3\"/></params>",
         false, true, "params[a=2 a=3 b=1] strings[] counts[] groups[] meta[]"},
        {"a huge count makes no entry beyond the stream's (full)",
         " version=\"5\"><params pCount=\"2147483647\"><p0 name=\"q\" value=\"9\"/><p5 name=\"r\" value=\"8\"/>"
         "</params>",
         false, false, "params[q=9 y=2] strings[] counts[] groups[] meta[]"},
        {"a huge count makes no entry beyond the stream's (partial)",
         " version=\"5\"><params pCount=\"2147483647\"><p0 name=\"q\" value=\"9\"/><p3 name=\"r\" value=\"8\"/>"
         "</params>",
         true, true, "params[q=9 y=2] strings[s=t] counts[c.count=3] groups[g] meta[m.meta]"},
        {"a new entry without value holds 0",
         " version=\"5\"><params pCount=\"3\"><p2 name=\"n\"/></params>", true, true,
         "params[n=0 x=1 y=2] strings[s=t] counts[c.count=3] groups[g] meta[m.meta]"},
    };
    // With two entries in place, a count of 2147483647 adds none past a gap: p0 replaces x, y
    // stays because there is no p1, and p3 or p5 adds nothing while p2 is absent. A p2 right
    // behind the kept entries does add one, which holds 0 when no value is given. The list's size
    // thus follows the stream's content, not its count.
    for (const SReadCase& c : cases)
    {
        CModelState state = Prefilled();
        EXPECT_EQ(Read(state, c.inner, c.partial), c.result) << c.title;
        EXPECT_EQ(Describe(state), c.lists) << c.title;
        // The flag comes from the stream and is set even when the read fails.
        EXPECT_EQ(state.IsPartial(), c.partial) << c.title;
    }
}

TEST(ModelStateTest, ReadingACurveOfTheSameClassIntoACopyChangesTheOriginal)
{
    CModelState original;
    original.GetCurves().emplace_back("c", new Math::CConstantFunction(1.0));
    // Copying a state copies the pointer to the curve, not the curve, so both states share one
    // function object.
    CModelState copy(original);
    ASSERT_TRUE(Read(copy,
                     " version=\"5\"><curves cCount=\"1\"><c0 name=\"c\"><value isNull=\"0\" type=\"" +
                         std::string(Math::CConstantFunction::kClassGUID) +
                         "\"><content value=\"2\"/></value></c0></curves>",
                     false));
    // The stream names the class the entry already holds, so the content is read into the existing
    // object. The pointer stays the same, and the value seen through the other state goes from 1
    // to 2.
    EXPECT_EQ(copy.GetCurves().front().GetObject(), original.GetCurves().front().GetObject());
    EXPECT_DOUBLE_EQ(original.GetCurves().front().GetObject()->GetValue(0.0), 2.0);

    // "isNull" gives null, and only the reading state lets go of the function.
    ASSERT_TRUE(Read(copy, " version=\"5\"><curves cCount=\"1\"><c0 name=\"c\"><value isNull=\"1\"/></c0></curves>",
                     false));
    EXPECT_EQ(copy.GetCurves().front().GetObject(), nullptr);
    EXPECT_NE(original.GetCurves().front().GetObject(), nullptr);
}

TEST(ModelStateTest, NestedStatesAreReadToABoundedDepth)
{
    // Group states nested `levels` deep, read from memory (the XML reader
    // refuses such depths by itself).
    auto readNested = [](int levels) {
        CModelState state;
        // Each round wraps the state so far in a new outer one: with 2 levels the result holds a
        // "g", which holds another "g", which is empty.
        for (int i = 0; i < levels; ++i)
        {
            CModelState outer;
            outer.GetGroups().emplace_back("g", state);
            state = outer;
        }
        CMemDataObject memory;
        EXPECT_TRUE(memory.WriteObject("state", state));
        CModelState read;
        const bool result = memory.ReadObject("state", read);
        // The too deep entry fails, and with it every entry that holds it.
        EXPECT_EQ(read.GetGroups().empty(), !result);
        return result;
    };
    // The two sides of the limit: kMaxReadNesting levels are read in full, while one more makes
    // the whole read fail and leaves no group at the top.
    EXPECT_TRUE(readNested(CModelState::kMaxReadNesting));
    EXPECT_FALSE(readNested(CModelState::kMaxReadNesting + 1));
    EXPECT_FALSE(readNested(60));
}

// Counts the initialisers a factory makes and the ones still alive.
class CCountingInit : public DataModel::Objects::ICustomPropertyInit
{
public:
    // The counter is the factory's, held by reference, so the factory has to outlive the
    // initialisers it made.
    explicit CCountingInit(int& alive) : m_alive(alive) { ++m_alive; }
    ~CCountingInit() override { --m_alive; }
    void Connect(const DataModel::Objects::IConstCustomPropertyInfo&) override {}
    void Execute(DataModel::Objects::IDynamicPropertyValue*) override {}

private:
    int& m_alive;
};

class CCountingInitFactory : public DataModel::Objects::ICustomPropertyInitFactory
{
public:
    DataModel::Objects::ICustomPropertyInit* CreateInit() override
    {
        // made only grows, while alive falls when an initialiser is deleted; the gap between them
        // shows how many were released.
        ++made;
        return new CCountingInit(alive);
    }
    int made = 0;
    int alive = 0;
};

TEST(ModelStateTest, PropertyEntriesTakeInitialisersOfTheStatesFactory)
{
    // Declared outside the block below so that it still exists when the states in the block delete
    // their initialisers.
    CCountingInitFactory factory;
    {
        CModelState state;
        state.GetProperties().emplace_back("p", new DataModel::Objects::CEmptyDynamicPropertyValue());
        CModelState nested;
        nested.GetProperties().emplace_back("q", nullptr);
        state.GetGroups().emplace_back("g", nested);

        // Returns the factory set before, null at first, and gives each property entry an
        // initialiser, going down into groups. The nested entry holds no value and still gets one.
        EXPECT_EQ(state.SetPropertyValueFactory(&factory), nullptr);
        EXPECT_EQ(factory.made, 2); // the nested state's entry too
        EXPECT_NE(state.GetProperties().front().GetInitCommand(), nullptr);
        // The same factory again changes nothing.
        EXPECT_EQ(state.SetPropertyValueFactory(&factory), &factory);
        EXPECT_EQ(factory.made, 2);

        // New initialisers replace the old ones for both entries: two more are made, and alive
        // staying at 2 shows that the old pair was deleted.
        state.ResetPropertyInits();
        EXPECT_EQ(factory.made, 4);
        EXPECT_EQ(factory.alive, 2);
        EXPECT_FALSE(state.IsBound());

        // Entries read into a state with a factory get one as they are made;
        // so do the property entries of nested states read anew.
        CModelState read(&factory);
        // The state starts empty, so the nested state and its property entry are both created by
        // this read; the factory is passed down from the outer state.
        ASSERT_TRUE(Read(read,
                         " version=\"5\"><groups gCount=\"1\"><g0 name=\"h\"><value version=\"5\"><properties "
                         "pCount=\"1\"><p0 name=\"r\"><value isNull=\"1\"/></p0></properties></value></g0></groups>",
                         false));
        ASSERT_EQ(read.GetGroups().size(), 1u);
        EXPECT_EQ(read.GetGroups().front().GetValue().GetPropertyValueFactory(), &factory);
        EXPECT_NE(read.GetGroups().front().GetValue().GetProperties().front().GetInitCommand(), nullptr);

        // Taking the factory away also removes the initialisers, and the call returns the one that
        // was in use.
        EXPECT_EQ(state.SetPropertyValueFactory(nullptr), &factory);
        EXPECT_EQ(state.GetProperties().front().GetInitCommand(), nullptr);
    }
    // This covers the initialisers of read as well, which still had its factory when the block
    // ended.
    EXPECT_EQ(factory.alive, 0);
}

} // namespace
} // namespace Orrin::AppEngine
