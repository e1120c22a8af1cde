/*
 * Feeds whole documents to the skin parser, as files in a temporary folder or as plain text, and
 * checks how a parse starts, ends and reports. Each test builds a CParserFixture, parses, and
 * compares the recorded elements, their attributes and the logged messages with exact
 * expectations. The base directory lasts for one parse, so a test that needs it sets it before
 * every parse. The later tests use document type declarations that point to files, to a local
 * socket or to deeply nested entities, and check that the parser neither follows nor fully expands
 * them.
 */
#include "skin/skin_parser.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <xercesc/sax/SAXParseException.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/scoped_environment_variable.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/skin/skin_parser_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Testing::Attributes;
using Testing::CBeginHandler;
using Testing::CParserFixture;
using Testing::CScopedTempDirectory;
using Strings = std::vector<std::string>;

constexpr int kError = Core::IMessageLog::kError;
constexpr int kWarning = Core::IMessageLog::kWarning;

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // compare cuts the length to what the text has, so a text shorter than the prefix is simply
    // unequal.
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The size test must come first: for a shorter text the subtraction would wrap round to a huge
    // position and compare would throw.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// One P element with a variable in each of its eight attributes, so a single recorded P shows what
// all of them expand to.
const char kBuiltIns[] = "<P system=\"$_SYSTEM_TYPE_$\" arch=\"$_PROCESSOR_ARCHITECTURE_$\" "
                         "programs=\"$_PROGRAM_FILES_PATH_$\" x86=\"$_PROGRAM_FILES_PATH_X86_$\" "
                         "x64=\"$_PROGRAM_FILES_PATH_X64_$\" documents=\"$_USER_DOCUMENTS_PATH_$\" "
                         "file=\"$_FILE_$\" dir=\"$_DIR_$\"/>";

TEST(SkinParserDocumentTest, BuiltInVariablesNameThePlatformAndTheFileBeingRead)
{
    CScopedTempDirectory folder;
    // With HOME set to the temporary folder the documents path is known in advance, whatever
    // account runs the test.
    const Testing::CScopedEnvironmentVariable home("HOME", folder.Path().c_str());
    folder.MakeDirectory("skins");
    const std::string path = folder.WriteFile("skins/main.xml", std::string("<SKIN>") + kBuiltIns + "</SKIN>");
    CParserFixture f;
    std::string currentFile;
    f.Record("P");
    f.parser.RegisterElementHandler("SKIN", new CBeginHandler([&](const auto&) {
        // Read inside the handler because the current file is only set while the parse runs;
        // afterwards it is empty, as checked below.
        currentFile = f.parser.GetCurrentFile();
        return true;
    }));

    // A relative path is taken against the base directory set before the parse.
    f.parser.SetBaseDirectory(folder.Path().c_str());
    // The "./" has to vanish: both $_FILE_$ and GetCurrentFile give folder/skins/main.xml.
    ASSERT_TRUE(f.parser.ParseFile("skins/./main.xml"));
    // The directory ends in a slash, so markup can append a file name to it directly.
    EXPECT_EQ(f.AttributesOf("P"), (Attributes{{"system", "Mac"},
                                               {"arch", "x64"},
                                               {"programs", "/opt"},
                                               {"x86", "/opt"},
                                               {"x64", "/opt"},
                                               {"documents", folder.Path() + "/Documents"},
                                               {"file", path},
                                               {"dir", folder.Path() + "/skins/"}}));
    EXPECT_EQ(currentFile, path);
    EXPECT_STREQ(f.parser.GetBaseDirectory(), "");
    EXPECT_STREQ(f.parser.GetCurrentFile(), "");

    // Text leaves the file variables as the owner defined them, or undefined.
    f.calls.clear();
    f.parser.DefineVariable("_FILE_", "mine");
    // The file parse has emptied the base directory. It is set again to show that a text parse
    // clears it too.
    f.parser.SetBaseDirectory(folder.Path().c_str());
    ASSERT_TRUE(f.parser.ParseString((std::string("<SKIN>") + kBuiltIns + kBuiltIns + "</SKIN>").c_str()));
    EXPECT_EQ(f.AttributesOf("P").at("file"), "mine");
    // An undefined variable is left in the value as written, dollar signs included.
    EXPECT_EQ(f.AttributesOf("P").at("dir"), "$_DIR_$");
    EXPECT_EQ(f.AttributesOf("P").at("system"), "Mac");
    EXPECT_STREQ(f.parser.GetBaseDirectory(), "");
}

TEST(SkinParserDocumentTest, AMissingFileIsNamedNormalisedAndAbsolute)
{
    CScopedTempDirectory folder;
    CParserFixture f;
    f.parser.SetBaseDirectory((folder.Path() + "/").c_str());
    // No folder "sub" is ever created, so the ".." is resolved on the path text alone. The base
    // directory's closing slash must not double in the message either.
    EXPECT_FALSE(f.parser.ParseFile("sub/../missing.xml"));
    EXPECT_EQ(f.MessagesOfType(kError), Strings{folder.Path() + "/missing.xml: file does not exist"});
    // A parse that fails before reading anything clears the base directory as well.
    EXPECT_STREQ(f.parser.GetBaseDirectory(), "");

    // A directory is no file.
    f.log.Clear();
    EXPECT_FALSE(f.parser.ParseFile(folder.Path().c_str()));
    EXPECT_EQ(f.MessagesOfType(kError), Strings{folder.Path() + ": file does not exist"});
}

TEST(SkinParserDocumentTest, ExistenceAnswersAreCachedForTheParsersLife)
{
    CScopedTempDirectory folder;
    CParserFixture f;
    const std::string file = folder.WriteFile("a.xml", "<SKIN/>");
    const std::string later = folder / "b.xml";
    EXPECT_FALSE(f.parser.IsExistingFile(nullptr));
    EXPECT_FALSE(f.parser.IsExistingFile(""));
    EXPECT_FALSE(f.parser.IsExistingFile(folder.Path().c_str()));
    EXPECT_TRUE(f.parser.IsExistingFile(file.c_str()));
    EXPECT_FALSE(f.parser.IsExistingFile(later.c_str()));

    // The disk now contradicts both answers already given: a.xml is gone and b.xml exists. The
    // parser still repeats what it said first.
    std::remove(file.c_str());
    folder.WriteFile("b.xml", "<SKIN/>");
    EXPECT_TRUE(f.parser.IsExistingFile(file.c_str()));
    EXPECT_FALSE(f.parser.IsExistingFile(later.c_str()));
    // The cache belongs to one parser, so a new one looks at the disk and finds b.xml.
    EXPECT_TRUE(CParserFixture().parser.IsExistingFile(later.c_str()));
}

TEST(SkinParserDocumentTest, ReaderReportsNameTheLineAndTheFileRelativeToTheBaseDirectory)
{
    CScopedTempDirectory folder;
    folder.MakeDirectory("skins");

    // A warning keeps the result.
    const std::string warned = folder.WriteFile(
        "skins/warned.xml", "<!DOCTYPE SKIN [\n<!ATTLIST X b CDATA \"1\">\n<!ATTLIST X b CDATA \"2\">\n]>\n<SKIN/>");
    CParserFixture f;
    EXPECT_TRUE(f.parser.ParseFile(warned.c_str()));
    EXPECT_EQ(f.MessagesOfType(kWarning),
              Strings{"3: attribute 'b' has already been declared for element 'X' (warned.xml)"});

    // A fatal error stops the reader; the parse ends normally with false.
    f.log.Clear();
    f.Record("P");
    const std::string broken = folder.WriteFile("skins/broken.xml", "<SKIN>\n<P/>\n<P></SKIN>\n<P/>");
    EXPECT_FALSE(f.parser.ParseFile(broken.c_str()));
    const Strings errors = f.MessagesOfType(kError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(StartsWith(errors[0], "Fatal error line 3: ")) << errors[0];
    EXPECT_TRUE(EndsWith(errors[0], " (broken.xml)")) << errors[0];
    EXPECT_EQ(f.Events(), (Strings{"<P", ">P", "<P"}));

    // An error the reader reports clears the success of the parse.
    f.log.Clear();
    f.parser.RegisterElementHandler("E", new CBeginHandler([&](const auto&) {
        f.parser.error(xercesc::SAXParseException(u"something is wrong", u"", u"", 7, 1));
        return true;
    }));
    const std::string flawed = folder.WriteFile("skins/flawed.xml", "<SKIN><E/></SKIN>");
    EXPECT_FALSE(f.parser.ParseFile(flawed.c_str()));
    EXPECT_EQ(f.MessagesOfType(kError), Strings{"line 7: something is wrong (flawed.xml)"});

    // Text has no file to name.
    f.log.Clear();
    EXPECT_FALSE(f.parser.ParseString("<SKIN>"));
    ASSERT_EQ(f.MessagesOfType(kError).size(), 1u);
    EXPECT_TRUE(EndsWith(f.MessagesOfType(kError)[0], " ()")) << f.MessagesOfType(kError)[0];
    f.log.Clear();
    EXPECT_FALSE(f.parser.ParseString(nullptr));
    EXPECT_FALSE(f.parser.ParseString(""));
}

// External markup must not reach into the document.
TEST(SkinParserDocumentTest, ExternalDeclarationsAreNeitherLoadedNorApplied)
{
    CScopedTempDirectory folder;
    const std::string dtd = folder.WriteFile("evil.dtd", "<!ATTLIST PARAM id CDATA \"injected\">\n");
    folder.WriteFile("secret.txt", "SECRET");
    // Four ways to name an outside file: a DOCTYPE path, the same path as a file URL, a parameter
    // entity that pulls in declarations, and a general entity used as content.
    const std::string documents[] = {
        "<!DOCTYPE SKIN SYSTEM \"" + dtd + "\"><SKIN><PARAM/></SKIN>",
        "<!DOCTYPE SKIN SYSTEM \"file://" + dtd + "\"><SKIN><PARAM/></SKIN>",
        "<!DOCTYPE SKIN [<!ENTITY % ext SYSTEM \"" + dtd + "\"> %ext;]><SKIN><PARAM/></SKIN>",
        "<!DOCTYPE SKIN [<!ENTITY s SYSTEM \"" + folder.Path() + "/secret.txt\">]><SKIN><PARAM>&s;</PARAM></SKIN>",
    };
    for (const std::string& document : documents)
    {
        CParserFixture f;
        f.Record("PARAM");
        // Leaving an outside declaration unread is no error, so the parse still succeeds.
        EXPECT_TRUE(f.parser.ParseString(document.c_str())) << document;
        // The declaration in evil.dtd would give PARAM a default id, so an empty attribute map
        // shows it was not applied.
        EXPECT_EQ(f.AttributesOf("PARAM"), Attributes{}) << document;
        EXPECT_EQ(f.log.GetCount(), 1u) << document; // the unknown SKIN
    }
}

TEST(SkinParserDocumentTest, ADoctypeNamingANetworkAddressOpensNoConnection)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero, which lets the system choose a free one; getsockname below reads it
    // back for the URL.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // From here the system queues incoming connections by itself, so an attempt made during the
    // parse is still there to be found afterwards.
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    // Three reasons to connect in one document: the external DTD, an external entity used in the
    // content, and a schema location.
    const std::string document = "<!DOCTYPE SKIN SYSTEM \"" + url + "/skin.dtd\" [<!ENTITY e SYSTEM \"" + url +
                                 "/e.xml\">]><SKIN xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                 "xsi:noNamespaceSchemaLocation=\"" + url + "/skin.xsd\">&e;<PARAM/></SKIN>";
    CParserFixture f;
    f.Record("PARAM");
    EXPECT_TRUE(f.parser.ParseString(document.c_str()));
    EXPECT_EQ(f.Events(), (Strings{"<PARAM", ">PARAM"}));

    // Nothing knocked: a connection would be waiting in the backlog.
    ::fcntl(listener, F_SETFL, O_NONBLOCK);
    // The listener no longer blocks, so accept on an empty queue fails at once instead of waiting
    // for ever.
    const int accepted = ::accept(listener, nullptr, nullptr);
    EXPECT_LT(accepted, 0);
    if (accepted >= 0)
        ::close(accepted);
    ::close(listener);
}

TEST(SkinParserDocumentTest, NestedEntitiesEndWithAReaderError)
{
    std::string document = "<!DOCTYPE SKIN [<!ENTITY l0 \"lol\">";
    // Each level refers ten times to the one below: l1 holds 10 copies of l0, l2 holds 100, and
    // l10 ten to the tenth, from a document of only a few hundred characters per level at most.
    for (int level = 1; level <= 10; ++level)
    {
        document += "<!ENTITY l" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            document += "&l" + std::to_string(level - 1) + ";";
        document += "\">";
    }
    document += "]><SKIN><PARAM v=\"&l10;\"/></SKIN>";

    CParserFixture f;
    f.Record("PARAM");
    // Expanded in full this would be ten billion characters: the reader must stop it.
    EXPECT_FALSE(f.parser.ParseString(document.c_str()));
    const Strings errors = f.MessagesOfType(kError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(StartsWith(errors[0], "Fatal error line 1: ")) << errors[0];
    // The attribute value is expanded before the element is announced, so PARAM never begins.
    EXPECT_TRUE(f.Events().empty());

    // A few entities are fine.
    f.log.Clear();
    EXPECT_TRUE(f.parser.ParseString("<!DOCTYPE SKIN [<!ENTITY n \"knob\">]><SKIN><PARAM v=\"&n;&n;\"/></SKIN>"));
    EXPECT_EQ(f.AttributesOf("PARAM").at("v"), "knobknob");
}

} // namespace
} // namespace Orrin::AppEngine
