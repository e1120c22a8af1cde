// The packer program's messages about a project document it cannot take.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/core/scoped_temp_directory.h"

#ifdef ORRIN_KVX_PACKER
namespace {

// The program's error output for a run with `projectFile`.
std::string Pack(const Orrin::Testing::CScopedTempDirectory& folder, const std::string& projectFile)
{
    // Single quotes keep paths with spaces whole for the shell, so no path may hold a quote of its
    // own. popen hands back standard output alone; 2>&1 adds the error output to it.
    const std::string command = std::string(ORRIN_KVX_PACKER) + " --module '" + (folder / "X.so") + "' --script '" +
                                (folder / "s.cxx") + "' --project '" + projectFile + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    for (size_t read; pipe && (read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        output.append(buffer, read);
    // The packer must exit with a failure. A pipe that never opened counts as 0 here, so it fails
    // the check too instead of passing as a refusal.
    EXPECT_NE(pipe ? ::pclose(pipe) : 0, 0) << output;
    return output;
}

// A complete document with one attribute of one object replaced (or removed,
// with an empty value).
std::string Project(const std::string& replaced, const std::string& value)
{
    std::string text = "<Root><package manufacturer=\"M\" name=\"P\" component_name=\"C\"/>"
                       "<plugin name=\"N\" short_name=\"\" manufacturer=\"M\" version=\"1\" copyright=\"\""
                       " description=\"\" category=\"Delay\"/>"
                       "<identifiers identifier=\"Abcd\" guid=\"000102030405060708090A0B0C0D0E0F\""
                       " manufacturer_appleID=\"Mmmm\" manufacturer_avidID=\"Mmmm\" manufacturer_reverse_id=\"com.m\"/>"
                       "</Root>";
    // The leading space stops "name" from matching inside "short_name". The first match wins, and
    // the attribute must occur in the text: otherwise `at` is npos and replace throws
    // std::out_of_range.
    const size_t at = text.find(" " + replaced + "=\"");
    // The inner find meets the opening quote, the outer one the closing quote. For version="1"
    // with its leading space, `end` is `at` + 11 and 12 characters are replaced, so removal leaves
    // well-formed XML.
    const size_t end = text.find('"', text.find('"', at) + 1);
    text.replace(at, end + 1 - at, value.empty() ? "" : " " + replaced + "=\"" + value + "\"");
    return text;
}

TEST(KvxPacker, SaysWhyTheProjectDocumentCannotBeTaken)
{
    Orrin::Testing::CScopedTempDirectory folder;
    // A real shared object, so the module passes and the document is what fails.
    Dl_info library{};
    // dladdr gives the path of the library that holds fopen, and returns 0 on failure.
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&std::fopen), &library), 0);
    ASSERT_EQ(::symlink(library.dli_fname, (folder / "X.so").c_str()), 0);
    folder.WriteFile("s.cxx", "script");
    folder.MakeDirectory("folder.xml");
    // The expected text may stop here because only the start of the output is compared.
    const std::string categories = "Effect, Instrument, MIDI Effect";
    const struct
    {
        std::string file;
        std::string text; // written unless empty
        std::string message;
    } cases[] = {
        {"missing.xml", "", "Cannot read the project document \"" + (folder / "missing.xml") +
                                "\": No such file or directory."},
        {"folder.xml", "", "Cannot read the project document \"" + (folder / "folder.xml") +
                               "\": it is not a regular file."},
        {"text.xml", "not XML", "The project document \"" + (folder / "text.xml") +
                                    "\" is not an XML document with the root \"Root\"."},
        {"version.xml", Project("version", ""), "The project document lacks \"plugin.version\"."},
        {"name.xml", Project("component_name", ""), "The project document lacks \"package.component_name\"."},
        {"code.xml", Project("identifier", "Abc"),
         "The project document gives \"identifiers.identifier\" as \"Abc\", which is not 4 characters long."},
        {"category.xml", Project("category", "Echo"),
         "The project document gives \"plugin.category\" as \"Echo\", which is none of " + categories},
    };
    for (const auto& c : cases)
    {
        // With an empty text nothing is written, so missing.xml stays absent and folder.xml stays
        // a directory.
        if (!c.text.empty())
            folder.WriteFile(c.file, c.text);
        const std::string output = Pack(folder, folder / c.file);
        // rfind from position 0 can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(output.rfind("kvx_packer: " + c.message, 0), 0u) << output;
    }
}

} // namespace
#endif
