// INCLUDE, INCLUDE_ONCE and the file attribute lookups over a skin folder.
#include "skin/skin_parser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/scoped_temp_directory.h"
#include "tests/skin/skin_parser_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Testing::Attributes;
using Testing::CBeginHandler;
using Testing::CParserFixture;
using Testing::CScopedTempDirectory;
using Testing::RunOnStackOf;
using Strings = std::vector<std::string>;

constexpr int kError = Core::IMessageLog::kError;

// A skin folder with an included file and a parser that records P and SKIN.
struct CFolderFixture : CParserFixture
{
    // SKIN is the root element's name, while P and INC are recorded so that tests can count them.
    CFolderFixture()
    {
        parser.SetRootElementName("SKIN");
        Record("P");
        Record("INC");
        folder.MakeDirectory("sub");
        // One "<INC" event stands for one reading of this file, and the P inside shows which file
        // the parser took itself to be in.
        folder.WriteFile("sub/inc.xml", "<INC><P file=\"$_FILE_$\"/></INC>");
    }

    // Writes the body into skin.xml, parses it and returns the parser's result. The P added at the
    // end proves that reading went on after the body, and its "after" attribute shows the current
    // file at that point. The path stays in skin for use in expectations.
    bool Parse(const std::string& body)
    {
        skin = folder.WriteFile("skin.xml", "<SKIN>" + body + "<P after=\"$_FILE_$\"/></SKIN>");
        return parser.ParseFile(skin.c_str());
    }

    int Count(const std::string& event) const
    {
        int count = 0;
        // Events compare as whole texts with their mark, so "<P" counts beginnings only and ">P"
        // endings only.
        for (const std::string& e : Events())
            count += e == event;
        return count;
    }

    CScopedTempDirectory folder;
    std::string skin;
};

TEST(SkinParserFilesTest, IncludesReadFilesInPlace)
{
    // reads is the expected number of "<INC" events; missingError asks for exactly one error,
    // naming sub/none.xml.
    struct Case
    {
        const char* body;
        bool result;
        int reads;
        bool missingError;
    };
    // In the sixth row INCLUDE reads the file without noting it, the first INCLUDE_ONCE reads it
    // again and notes it, and the second skips it: two reads. In the seventh, sub/../sub/inc.xml
    // is normalised before the comparison, so it counts as the same path and is skipped.
    const Case cases[] = {
        {"<INCLUDE file=\"sub/inc.xml\"/>", true, 1, false},
        {"<INCLUDE file=\"sub/none.xml\"/>", false, 0, true},
        {"<INCLUDE file=\"sub/none.xml\" ignore_missing=\"true\"/>", true, 0, false},
        // Only "true" ignores a missing file.
        {"<INCLUDE file=\"sub/none.xml\" ignore_missing=\"1\"/>", false, 0, true},
        {"<INCLUDE_ONCE file=\"sub/inc.xml\"/><INCLUDE_ONCE file=\"sub/inc.xml\"/>", true, 1, false},
        // The set holds path texts, and INCLUDE does not add to it.
        {"<INCLUDE file=\"sub/inc.xml\"/><INCLUDE_ONCE file=\"sub/inc.xml\"/><INCLUDE_ONCE file=\"sub/inc.xml\"/>",
         true, 2, false},
        {"<INCLUDE_ONCE file=\"sub/inc.xml\"/><INCLUDE_ONCE file=\"sub/../sub/inc.xml\"/>", true, 1, false},
        {"<INCLUDE_ONCE file=\"none.xml\" ignore_missing=\"true\"/><INCLUDE_ONCE file=\"none.xml\" "
         "ignore_missing=\"true\"/>",
         true, 0, false},
    };
    for (const Case& c : cases)
    {
        // Each row needs its own parser, since existence answers and recorded events would carry
        // over to the next.
        CFolderFixture f;
        EXPECT_EQ(f.Parse(c.body), c.result) << c.body;
        EXPECT_EQ(f.Count("<INC"), c.reads) << c.body;
        const Strings errors = f.MessagesOfType(kError);
        EXPECT_EQ(errors.size(), c.missingError ? 1u : 0u) << c.body;
        // A failed EXPECT does not end the test, so the list may be empty here and errors[0] must
        // be guarded.
        if (c.missingError && !errors.empty())
        {
            EXPECT_EQ(errors[0], f.folder / "sub/none.xml" + ": file does not exist") << c.body;
        }
    }
}

TEST(SkinParserFilesTest, WhatIsNotARegularFileIsIncludedAsAMissingFile)
{
    struct Case
    {
        const char* element;
        const char* ignore;
        bool result;
    };
    const Case cases[] = {
        {"INCLUDE", "", false},
        {"INCLUDE_ONCE", "", false},
        {"INCLUDE", " ignore_missing=\"true\"", true},
    };
    CScopedTempDirectory scratch;
    const std::string fifo = scratch / "fifo.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO, an endless device and a directory: all three exist, but none is a regular file, so
    // each must be refused before it is opened for reading.
    for (const std::string& path : {fifo, std::string("/dev/zero"), scratch.Path()})
    {
        for (const Case& c : cases)
        {
            const std::string body = std::string("<") + c.element + " file=\"" + path + "\"" + c.ignore + "/>";
            {
                // Opening a FIFO waits for a writer, reading /dev/zero never ends.
                CFolderFixture f;
                // This run only establishes that the parse comes back. The results are checked
                // afterwards on a fresh fixture.
                Testing::ExpectToReturn([&] { f.Parse(body); });
            }
            // Without this stop the unguarded parse below could hang the whole test program.
            if (HasFailure())
                return;
            CFolderFixture f;
            EXPECT_EQ(f.Parse(body), c.result) << body;
            EXPECT_EQ(f.MessagesOfType(kError),
                      c.result ? Strings{} : Strings{path + ": file does not exist"})
                << body;
            // The load goes on after it.
            EXPECT_EQ(f.Count("<P"), 1) << body;
        }
    }
}

TEST(SkinParserFilesTest, IncludedMarkupNamesItsFileAndResolvesAgainstTheSkinsFolder)
{
    CFolderFixture f;
    std::string image;
    f.parser.RegisterElementHandler("IMAGE", new CBeginHandler([&](const auto& attributes) {
        // The returned array belongs to the caller, so the unique_ptr frees it once the text is
        // copied.
        const std::unique_ptr<char[]> path(f.parser.GetFilePathAttribute(attributes, "image"));
        image = path.get();
        return true;
    }));
    f.folder.WriteFile("sub/image.xml", "<IMAGE image=\"knob.png\"/>");
    // The three includes cover a relative path, a path built from $_DIR_$, and markup given as
    // text. The reader turns the escaped brackets back into a tag before the content is parsed.
    ASSERT_TRUE(f.Parse("<INCLUDE file=\"sub/inc.xml\"/><INCLUDE file=\"$_DIR_$sub/image.xml\"/>"
                        "<INCLUDE content=\"&lt;P content='$_FILE_$'/&gt;\"/>"));
    // The P are numbered in reading order: 0 comes from inc.xml, 1 from the content, and 2 is the
    // one Parse adds. image.xml has none.
    EXPECT_EQ(f.AttributesOf("P", 0), (Attributes{{"file", f.folder / "sub/inc.xml"}}));
    // Content is read as part of the including file.
    EXPECT_EQ(f.AttributesOf("P", 1), (Attributes{{"content", f.skin}}));
    // Once the includes are done, $_FILE_$ names the skin again.
    EXPECT_EQ(f.AttributesOf("P", 2), (Attributes{{"after", f.skin}}));
    // image.xml lies in sub, yet its knob.png is looked up beside skin.xml: relative paths follow
    // the outermost file, not the included one.
    EXPECT_EQ(image, f.folder / "knob.png");
}

TEST(SkinParserFilesTest, AnIncludedSkinRootIsRefused)
{
    CFolderFixture f;
    f.folder.WriteFile("sub/skin.xml", "<SKIN><P/></SKIN>");
    EXPECT_FALSE(f.Parse("<INCLUDE file=\"sub/skin.xml\"/>"));
    EXPECT_EQ(f.MessagesOfType(kError), Strings{"Invalid file: 'SKIN' is reserved for root element"});
    // The P inside the refused root and the P that Parse adds: the error makes the result false
    // but does not stop the reading.
    EXPECT_EQ(f.Count("<P"), 2);
}

TEST(SkinParserSmallStackTest, IncludesStopAt32NestedDocuments)
{
    // The stack is one mebibyte, so the limit must take effect before nested documents use it up.
    RunOnStackOf(1024 * 1024, [] {
        // Content included from a template that includes it again.
        CParserFixture g;
        g.Record("P");
        EXPECT_FALSE(g.parser.ParseString("<X><TEMPLATE id=\"T\"><P/><INCLUDE content=\"&lt;T/&gt;\"/></TEMPLATE>"
                                          "<T/></X>"));
        EXPECT_EQ(g.MessagesOfType(kError), Strings{"INCLUDE: includes nested more than 32 levels deep, not read."});
        // T runs once from the outer document and once from each of the 32 includes allowed, which
        // makes 33 P with a begin and an end event each. The next include is refused with the
        // single message above.
        EXPECT_EQ(g.Events().size(), 2u * 33);
    });
}

TEST(SkinParserFilesTest, ADocumentThatIncludesItselfIsRefusedAtOnceUnderAnyName)
{
    // Through a link every level names the file anew; twice a level, the
    // reads would double at each of the 32 levels of nesting.
    const struct
    {
        const char* self; // the body of sub/self.xml
        // How skin.xml first names the file; the refused paths below are those expected in the
        // messages, in order.
        const char* include;
        std::vector<const char*> refused;
    } cases[] = {
        {"<LOOP><P/><INCLUDE file=\"sub/self.xml\"/></LOOP>", "sub/self.xml", {"sub/self.xml"}},
        {"<LOOP><P/><INCLUDE file=\"sub/d/self.xml\"/></LOOP>", "sub/self.xml", {"sub/d/self.xml"}},
        {"<LOOP><P/><INCLUDE file=\"sub/d/d/self.xml\"/><INCLUDE file=\"sub/d/self.xml\"/></LOOP>",
         "sub/d/self.xml",
         {"sub/d/d/self.xml", "sub/d/self.xml"}},
        {"<LOOP><P/><INCLUDE file=\"sub/up/skin.xml\"/></LOOP>", "sub/self.xml", {"sub/up/skin.xml"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.self);
        CFolderFixture f;
        f.parser.RegisterElementHandler("LOOP", new CBeginHandler([](const auto&) { return true; }));
        // sub/d leads back to sub and sub/up to the folder above it. So sub/d/self.xml and
        // sub/d/d/self.xml are both sub/self.xml, and sub/up/skin.xml is the skin itself.
        ASSERT_EQ(::symlink(".", (f.folder / "sub/d").c_str()), 0);
        ASSERT_EQ(::symlink("..", (f.folder / "sub/up").c_str()), 0);
        f.folder.WriteFile("sub/self.xml", c.self);
        EXPECT_FALSE(f.Parse(std::string("<INCLUDE file=\"") + c.include + "\"/>"));
        // The file is recognised under any name, but the message keeps the path as the include
        // wrote it, links and all. In the third row both inner includes lead to the file being
        // read, so there are two errors.
        Strings errors;
        for (const char* refused : c.refused)
            errors.push_back(f.folder / refused + ": a document cannot include itself, not read.");
        EXPECT_EQ(f.MessagesOfType(kError), errors);
        EXPECT_EQ(f.Count("<P"), 1 + 1) << "the included document once, and the skin's own";
    }
}

TEST(SkinParserFilesTest, ADocumentThatStopsEarlyLeavesTheIncludingDocumentIntact)
{
    // Each text breaks off while something is still open: a template, a repeat, a definition, or a
    // template call with inner content. That unfinished state must not swallow or rename elements
    // of the including document.
    const char* broken[] = {
        "<INC><TEMPLATE id=\"T\"><P>",
        "<INC><REPEAT count=\"2\"><P>",
        "<INC><DEFINE><Q base_type=\"P\">",
        "<INC><TEMPLATE id=\"T\"><ROW><TEMPLATE_INNER_CONTENT/></ROW></TEMPLATE><T><P/>",
    };
    for (const char* markup : broken)
    {
        CFolderFixture f;
        f.folder.WriteFile("sub/broken.xml", markup);
        EXPECT_FALSE(f.Parse("<INCLUDE file=\"sub/broken.xml\"/><P mark=\"1\"/>")) << markup;
        // Both P after the include are dispatched as P.
        Strings after;
        // The broken file may dispatch a P of its own, so only those carrying an attribute written
        // in skin.xml are counted.
        for (const auto& call : f.calls)
            if (call.event == "<P" && (call.attributes.count("after") + call.attributes.count("mark")) > 0)
                after.push_back(call.event);
        EXPECT_EQ(after.size(), 2u) << markup;
        // The last event closes the P that Parse adds, so end tags are matched correctly again
        // too.
        EXPECT_EQ(f.Events().back(), ">P") << markup;
    }
}

TEST(SkinParserFilesTest, StateAndCompanionFilesFallBackToFilesThatExist)
{
    CScopedTempDirectory folder;
    Containers::CNamedAttributes attributes;
    attributes.SetValue("image", "knob.png");
    // A fresh parser for each question: answers about files are cached.
    auto ask = [&](const std::function<char*(CSkinParser&)>& question) -> std::string {
        CParserFixture f;
        // No parse is running to supply a folder, so relative names need the base directory set
        // here.
        f.parser.SetBaseDirectory(folder.Path().c_str());
        const std::unique_ptr<char[]> path(question(f.parser));
        // A null result becomes a text, which lets every expectation below compare strings.
        return path ? path.get() : "<null>";
    };
    auto hover = [&] {
        return ask([&](CSkinParser& parser) { return parser.FindStateFileAttribute(attributes, {"image", "_hover"}); });
    };
    auto mouseMask = [&] {
        return ask([&](CSkinParser& parser) {
            return parser.FindCompanionFileAttribute(attributes, {"image"}, {"_mouse", "_mask"});
        });
    };

    // The image itself is tested too.
    EXPECT_EQ(hover(), "<null>");
    EXPECT_EQ(mouseMask(), "<null>");
    // Files and attributes pile up from here, and each addition outranks the earlier answer to its
    // question, so the order of the steps matters.
    folder.WriteFile("knob.png", "");
    EXPECT_EQ(hover(), folder / "knob.png");
    folder.WriteFile("knob_hover.png", "");
    // The suffix goes before the extension: knob.png with _hover gives knob_hover.png.
    EXPECT_EQ(hover(), folder / "knob_hover.png");

    // The mouse mask falls back to the display mask, then to the mask attribute.
    folder.WriteFile("knob_mask.png", "");
    EXPECT_EQ(mouseMask(), folder / "knob_mask.png");
    folder.WriteFile("knob_mouse_mask.png", "");
    EXPECT_EQ(mouseMask(), folder / "knob_mouse_mask.png");
    // The attribute image_mouse now supplies the base name, and only _mask is left to add: m.png
    // gives m_mask.png. It wins although knob_mouse_mask.png still exists.
    attributes.SetValue("image_mouse", "m.png");
    folder.WriteFile("m_mask.png", "");
    EXPECT_EQ(mouseMask(), folder / "m_mask.png");
    // An attribute that names the whole thing is taken as written.
    attributes.SetValue("image_mouse_mask", "/elsewhere/m.png");
    // This file does not exist, so a fully named attribute is returned without a test, and an
    // absolute path ignores the base directory.
    EXPECT_EQ(mouseMask(), "/elsewhere/m.png");
    attributes.SetValue("image_hover", "h.png");
    // h.png was never written either, yet it is preferred to the existing knob_hover.png.
    EXPECT_EQ(hover(), folder / "h.png");

    // Plain resolution, a suffixed name, and an alternative suffix that is not tested.
    EXPECT_EQ(ask([&](CSkinParser& parser) { return parser.GetFilePathAttribute(attributes, "image", "_hover"); }),
              folder / "h.png");
    // There is no image_down attribute, so the alternative suffix is put into the image's name:
    // knob_pressed.png, returned though no such file exists.
    EXPECT_EQ(ask([&](CSkinParser& parser) {
                  return parser.GetFilePathAttribute(attributes, "image", "_down", "_pressed");
              }),
              folder / "knob_pressed.png");
    // Without an alternative suffix, a missing image_down gives null rather than the plain image.
    EXPECT_EQ(ask([&](CSkinParser& parser) { return parser.GetFilePathAttribute(attributes, "image", "_down"); }),
              "<null>");
    // With no font attribute there is no name to put the suffix into, so the answer is null.
    EXPECT_EQ(ask([&](CSkinParser& parser) {
                  return parser.GetFilePathAttribute(attributes, "font", nullptr, "_bold");
              }),
              "<null>");
}

} // namespace
} // namespace Orrin::AppEngine
