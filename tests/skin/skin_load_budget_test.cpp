// One budget per skin load: every construct that multiplies work is refused
// past the budget with one warning naming it, and the rest of the skin loads.
#include "skin/skin_load_budget.h"

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/containers/named_attribute_functions.h"
#include "skin/skin_parser.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/skin/skin_parser_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Testing::CParserFixture;
using Testing::CScopedTempDirectory;
using Testing::ExpectToReturn;
using Strings = std::vector<std::string>;
using EKind = CSkinLoadBudget::EKind;

constexpr int kError = Core::IMessageLog::kError;
constexpr int kWarning = Core::IMessageLog::kWarning;

std::string Times(int count, const std::string& text)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

// Each doubles the one before: 64 bytes made 2^count times larger.
std::string DoublingVariables(int count)
{
    std::string body = "<VARIABLE id=\"v0\" value=\"" + Times(8, "01234567") + "\"/>";
    for (int i = 1; i <= count; ++i)
        body += "<VARIABLE id=\"v" + std::to_string(i) + "\" value=\"$v" + std::to_string(i - 1) + "$$v" +
                std::to_string(i - 1) + "$\"/>";
    return body + "<P v=\"$v" + std::to_string(count) + "$\"/>";
}

// A valid formula of 2^levels ones multiplied, balanced so that it nests
// within the parser's bounds: 4 * 2^levels - 3 characters, which the parser
// reads for milliseconds at 11 levels.
std::string Product(int levels)
{
    return levels == 0 ? "1" : "(" + Product(levels - 1) + "*" + Product(levels - 1) + ")";
}

// Templates T1..Tcount, each passing its parameter on doubled to the one
// below; T0 shows it.
std::string DoublingTemplates(int count)
{
    std::string body = "<TEMPLATE id=\"T0\" a=\"\"><P a=\"$a$\"/></TEMPLATE>";
    for (int i = 1; i <= count; ++i)
        body += "<TEMPLATE id=\"T" + std::to_string(i) + "\" a=\"\"><T" + std::to_string(i - 1) +
                " a=\"$a$$a$\"/></TEMPLATE>";
    return body + "<T" + std::to_string(count) + " a=\"" + Times(8, "01234567") + "\"/>";
}

struct CBudgetFixture : CParserFixture
{
    CBudgetFixture()
    {
        parser.SetRootElementName("SKIN");
        // Counted, and its f read as a count is, through the formula parser:
        // the bounds let hundreds of thousands through.
        parser.RegisterElementHandler("P", new Testing::CBeginHandler([this](const auto& attributes) {
            ++played;
            int value = 0;
            return parser.GetIntAttribute(attributes, "f", value);
        }));
        Record("X");
        Record("FRAG");
    }

    // The skin: the body, then the element that shows the rest still loads.
    bool Parse(const std::string& body)
    {
        const std::string skin = folder.WriteFile("skin.xml", "<SKIN><X first=\"1\"/>" + body + "<X last=\"1\"/></SKIN>");
        return parser.ParseFile(skin.c_str());
    }

    size_t Count(const std::string& event) const
    {
        if (event == "<P")
            return played;
        size_t count = 0;
        for (const std::string& e : Events())
            count += e == event;
        return count;
    }

    CScopedTempDirectory folder;
    size_t played = 0;
};

TEST(SkinLoadBudgetTest, EachConstructThatMultipliesWorkEndsWithOneWarningAndTheRestLoads)
{
    const struct
    {
        const char* construct;
        std::function<std::string(CBudgetFixture&)> body;
        // The one warning; empty: none.
        std::string warning;
        size_t maxP;
    } cases[] = {
        {"INCLUDE_ONCE through folder links",
         [](CBudgetFixture& f) {
             // Each level spells the fragment anew through d or e, twice.
             ::symlink(".", (f.folder / "d").c_str());
             ::symlink(".", (f.folder / "e").c_str());
             f.folder.WriteFile("frag.xml", "<FRAG><P/><INCLUDE_ONCE file=\"$_DIR_$/d/frag.xml\"/>"
                                            "<INCLUDE_ONCE file=\"$_DIR_$/e/frag.xml\"/></FRAG>");
             return std::string("<INCLUDE_ONCE file=\"frag.xml\"/><INCLUDE_ONCE file=\"d/e/frag.xml\"/>");
         },
         "", 1},
        {"nested REPEATs",
         [](CBudgetFixture&) {
             return "<REPEAT count=\"1000\"><REPEAT count=\"990\">" + Times(100, "<P/>") + "</REPEAT></REPEAT>";
         },
         CSkinLoadBudget::RefusalMessage(EKind::kElementsPlayed, "REPEAT"), CSkinLoadBudget::kMaxElementsPlayed},
        {"nested REPEATs of DEFINEs",
         [](CBudgetFixture&) {
             return "<REPEAT count=\"1000\" index_name=\"i\"><REPEAT count=\"990\" index_name=\"j\">" +
                    Times(20, "<DEFINE><D base_type=\"P\" w=\"$i$_$j$\"/></DEFINE>") + "</REPEAT></REPEAT><P/>";
         },
         CSkinLoadBudget::RefusalMessage(EKind::kElementsPlayed, "REPEAT"), 1},
        {"doubling variables", [](CBudgetFixture&) { return DoublingVariables(40); },
         CSkinLoadBudget::RefusalMessage(EKind::kExpandedBytes, "VARIABLE"), 1},
        // v18, 16 MiB, is the largest that fits: each use is refused.
        {"the largest doubled variable used by every element a REPEAT plays",
         [](CBudgetFixture&) {
             return DoublingVariables(40) + "<REPEAT count=\"65536\"><P v=\"$v18$\" w=\"$v18$\" x=\"$v18$\"/></REPEAT>";
         },
         CSkinLoadBudget::RefusalMessage(EKind::kExpandedBytes, "VARIABLE"), 65537},
        // A value of 1 MiB, expanded once, that the definition lends to every
        // element a REPEAT plays: 4 GiB of copies.
        {"a DEFINE lending a large value to every element a REPEAT plays",
         [](CBudgetFixture&) {
             return DoublingVariables(14) + "<DEFINE><D base_type=\"P\" v=\"$v14$\"/></DEFINE>" +
                    "<REPEAT count=\"4096\"><D/></REPEAT>";
         },
         CSkinLoadBudget::RefusalMessage(EKind::kExpandedBytes, "D"), 64},
        {"a template lending a large default to every use a REPEAT plays",
         [](CBudgetFixture&) {
             return DoublingVariables(14) + "<TEMPLATE id=\"T\" v=\"$v14$\"><P/></TEMPLATE>" +
                    "<REPEAT count=\"4096\"><T/></REPEAT>";
         },
         CSkinLoadBudget::RefusalMessage(EKind::kExpandedBytes, "T"), 64},
        // Each pair of delimiters is a name looked up, at every level.
        {"delimiters looked through by every element a REPEAT plays",
         [](CBudgetFixture&) {
             return "<REPEAT count=\"200\"><REPEAT count=\"200\"><P a=\"" + Times(1800, "$") +
                    "\"/></REPEAT></REPEAT>";
         },
         CSkinLoadBudget::RefusalMessage(EKind::kExpandedBytes, "P"), CSkinLoadBudget::kMaxElementsPlayed},
        {"a literal of a megabyte copied by every element a REPEAT plays",
         [](CBudgetFixture&) {
             return "<REPEAT count=\"65536\"><P v=\"" + std::string(size_t{1} << 20, 'x') + "\"/></REPEAT>";
         },
         CSkinLoadBudget::RefusalMessage(EKind::kElementsPlayed, "REPEAT"),
         CSkinLoadBudget::kMaxElementsPlayed / ((size_t{1} << 20) / CSkinLoadBudget::kBytesPerElementPlayed)},
        {"a self-using template with doubling parameters",
         [](CBudgetFixture&) {
             return std::string("<TEMPLATE id=\"T\" a=\"\"><P/><T a=\"$a$$a$\"/></TEMPLATE><T a=\"x\"/>");
         },
         CSkinLoadBudget::RefusalMessage(EKind::kExpandedBytes, "T"), CSkinParser::kMaxTemplateInstances},
        {"a chain of doubling templates", [](CBudgetFixture&) { return DoublingTemplates(40); },
         CSkinLoadBudget::RefusalMessage(EKind::kExpandedBytes, "T21"), 1},
        // Iterations that play no element are work too: 2^32 without a bound.
        {"nested REPEATs of nothing",
         [](CBudgetFixture&) {
             return std::string("<REPEAT count=\"65536\"><REPEAT count=\"65536\"></REPEAT></REPEAT><P/>");
         },
         CSkinLoadBudget::RefusalMessage(EKind::kElementsPlayed, "REPEAT"), 1},
        {"a formula read by every element a REPEAT plays",
         [](CBudgetFixture&) { return "<REPEAT count=\"8000\"><P f=\"" + Product(11) + "\"/></REPEAT>"; },
         CSkinLoadBudget::RefusalMessage(EKind::kFormulaCharacters, "P"), 8000},
        {"a VARIABLE formula in a REPEAT",
         [](CBudgetFixture&) {
             return "<REPEAT count=\"8000\"><VARIABLE id=\"v\" override=\"true\" formula=\"" + Product(11) +
                    "\"/></REPEAT><P f=\"$v$\"/>";
         },
         CSkinLoadBudget::RefusalMessage(EKind::kFormulaCharacters, "VARIABLE"), 1},
        // Each content is a document read by a reader of its own.
        {"a content INCLUDE in a REPEAT",
         [](CBudgetFixture&) {
             return std::string("<REPEAT count=\"65536\"><INCLUDE content=\"&lt;FRAG&gt;&lt;P/&gt;&lt;/FRAG&gt;\"/>"
                                "</REPEAT>");
         },
         CSkinLoadBudget::RefusalMessage(EKind::kFilesOpened, "INCLUDE"), CSkinLoadBudget::kMaxFilesOpened},
        // Each read scans the whole file again, a comment too: gigabytes for
        // 3,000.
        {"a file of a megabyte included by every iteration of a REPEAT",
         [](CBudgetFixture& f) {
             f.folder.WriteFile("big.xml", "<FRAG><P/><!--" + std::string(size_t{1} << 20, 'x') + "--></FRAG>");
             return std::string("<REPEAT count=\"3000\"><INCLUDE file=\"big.xml\"/></REPEAT>");
         },
         CSkinLoadBudget::RefusalMessage(EKind::kElementsPlayed, "INCLUDE"),
         CSkinLoadBudget::kMaxElementsPlayed / ((size_t{1} << 20) / CSkinLoadBudget::kDocumentBytesPerElement)},
        // Each name compared with every one before: minutes for 20,000.
        {"INCLUDE_ONCE of thousands of missing files",
         [](CBudgetFixture&) {
             return std::string("<REPEAT count=\"20000\" index_name=\"i\"><INCLUDE_ONCE file=\"missing$i$.xml\" "
                                "ignore_missing=\"true\"/></REPEAT><P/>");
         },
         "", 1},
        // Each play copies a hundred thousand empty attributes: half an hour.
        {"an element of 100,000 empty attributes played by every iteration of a REPEAT",
         [](CBudgetFixture&) {
             std::string attributes;
             for (int i = 0; i < 100000; ++i)
                 attributes += " a" + std::to_string(i) + "=\"\"";
             return "<REPEAT count=\"65536\"><P" + attributes + "/></REPEAT>";
         },
         CSkinLoadBudget::RefusalMessage(EKind::kElementsPlayed, "REPEAT"),
         CSkinLoadBudget::kMaxElementsPlayed * CSkinLoadBudget::kBytesPerElementPlayed /
             (100000 * Containers::kPairCopyBytes)},
        // Each start tag looked every open element up: minutes for 400,000.
        {"elements nested 400,000 deep",
         [](CBudgetFixture&) { return Times(400000, "<FRAG>") + "<P/>" + Times(400000, "</FRAG>"); }, "", 1},
        {"a REPEAT counting past its iterations",
         [](CBudgetFixture&) { return std::string("<REPEAT count=\"65537\"><P/></REPEAT><P/>"); },
         "REPEAT: more than 65536 iterations requested, nothing repeated.", 1},
        {"a REPEAT listing past its iterations",
         [](CBudgetFixture&) { return "<REPEAT index_list=\"" + Times(65537, "a;") + "\"><P/></REPEAT><P/>"; },
         "REPEAT: more than 65536 iterations requested, nothing repeated.", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.construct);
        // A hang guard in a child process first: the checks run only when the
        // load ends.
        const auto failures = [] {
            return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        };
        const int before = failures();
        ExpectToReturn(
            [&] {
                CBudgetFixture f;
                f.Parse(c.body(f));
            },
            60);
        if (failures() != before)
            continue;
        CBudgetFixture f;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(f.Parse(c.body(f)));
        // A hang guard, as the child's: a sanitizer build on a loaded machine
        // takes many times the optimised time.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        Strings warnings = f.MessagesOfType(kWarning);
        // Each redefinition of D says so.
        std::erase_if(warnings, [](const std::string& w) {
            return w.rfind("Recursion detected", 0) == 0 || w.rfind("D: this element has already been defined", 0) == 0;
        });
        EXPECT_EQ(warnings, c.warning.empty() ? Strings{} : Strings{c.warning});
        EXPECT_EQ(f.MessagesOfType(kError), Strings{});
        EXPECT_GE(f.Count("<P"), 1u);
        EXPECT_LE(f.Count("<P"), c.maxP);
        // The rest of the skin loads.
        ASSERT_EQ(f.Count("<X"), 2u);
        EXPECT_EQ(f.AttributesOf("X", 1).count("last"), 1u);
    }
}

// The skin's own file is read by the byte as an included one is: a value of
// a hundred megabytes held a gigabyte and more.
TEST(SkinLoadBudgetTest, ASkinFileLargerThanTheBudgetReadsIsRefusedWithOneWarning)
{
    CBudgetFixture f;
    const size_t bytes = (CSkinLoadBudget::kMaxElementsPlayed + 1) * CSkinLoadBudget::kDocumentBytesPerElement;
    EXPECT_FALSE(f.Parse("<P v=\"" + std::string(bytes, 'x') + "\"/>"));
    EXPECT_EQ(f.MessagesOfType(kWarning), Strings{CSkinLoadBudget::RefusalMessage(EKind::kElementsPlayed, "SKIN")});
    EXPECT_EQ(f.Count("<X"), 0u);
    EXPECT_EQ(f.Count("<P"), 0u);

    // One a little smaller is read, by each pass of its parser once.
    const auto budget = std::make_shared<CSkinLoadBudget>();
    CBudgetFixture smaller;
    smaller.parser.SetLoadBudget(budget);
    const std::string body = "<P v=\"" + std::string(bytes * 3 / 5, 'x') + "\"/>";
    EXPECT_TRUE(smaller.Parse(body));
    EXPECT_TRUE(smaller.Parse(body));
    EXPECT_EQ(smaller.MessagesOfType(kWarning), Strings{});
    EXPECT_EQ(smaller.Count("<X"), 4u);
    // Another parser of the load (a sub-skin's) reading it again is charged
    // again: a hundred sub-skins of one file read gigabytes.
    CBudgetFixture another;
    another.parser.SetLoadBudget(budget);
    EXPECT_FALSE(another.Parse(body));
    EXPECT_EQ(another.Count("<X"), 0u);
}

TEST(SkinLoadBudgetTest, ALoadHandedABudgetSharesItAcrossItsParses)
{
    const auto budget = std::make_shared<CSkinLoadBudget>();
    CBudgetFixture f;
    f.parser.SetLoadBudget(budget);
    const std::string body = "<REPEAT count=\"1000\"><P/></REPEAT>";
    EXPECT_TRUE(f.Parse(body));
    EXPECT_TRUE(f.Parse(body));
    // Each iteration and its element.
    EXPECT_EQ(budget->GetUsed(EKind::kElementsPlayed), 4000u);
    EXPECT_FALSE(budget->IsRefused(EKind::kElementsPlayed));
}

} // namespace
} // namespace Orrin::AppEngine
