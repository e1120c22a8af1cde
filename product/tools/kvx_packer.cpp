// Packs a player plug-in: lays out the package of a module file (the plug-in
// binary) in its data folder, with the default script, the skins and the
// enciphered project "plugin.dat".
//
//   kvx_packer --module FILE --script FILE [--project FILE] [--skins FOLDER]
//              [--encipher-script]
//   kvx_packer --help
//
// kUsage says what each option does. The project document is plain XML (root
// "Root", as the player's project writer writes it).
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "audio/dsp/filter_product_info.h"

#include "core/serialization/xml_data_object.h"
#include "product/player/kvx_player_project.h"
#include "product/player/package_writer.h"

namespace {

// Sends the messages of main and of WritePlayerPackage to the error stream under the program's
// name. Both numbers are ignored, which is why main passes zeros.
class CStderrLog : public Orrin::Core::IMessageLog
{
public:
    void LogMessage(int, const char* text, unsigned) override { std::fprintf(stderr, "kvx_packer: %s\n", text); }
};

constexpr const char* kUsage =
    "usage: kvx_packer --module FILE --script FILE [--project FILE] [--skins FOLDER] [--encipher-script]\n"
    "       kvx_packer --help\n"
    "\n"
    "Packs a plug-in: writes the package of the module into its data folder, \"<Name> data\" (in\n"
    "Contents/Resources when the module lies in Contents/MacOS, else beside it), and reads it back.\n"
    "\n"
    "options:\n"
    "  --module FILE      the plug-in module, as <Name>.component/Contents/MacOS/<Name> (required)\n"
    "  --script FILE      the DSP script: source (kept as default.cxx), enciphered source (.czz) or a\n"
    "                     native module (.bin) (required)\n"
    "  --project FILE     the project document (XML, root \"Root\"); without it every value keeps its default\n"
    "  --skins FOLDER     a folder copied into the package as \"Skins\"; its default.xml is the plug-in's editor\n"
    "  --encipher-script  store a source script enciphered with the project's \"cypherKey128\" as default.czz\n"
    "  --help             print this text and nothing else\n";

using Orrin::Serialization::IReadDataStream;

// Says what of the three metadata objects the player cannot take: the first
// key that is missing, a code that is not four characters, a GUID that is not
// 32 digits or a category outside the table.
class CMetadataCheck : public Orrin::Serialization::IDeSerialize
{
public:
    struct Key
    {
        const char* name;
        size_t length; // 0: any
    };

    // Keeps the object name as a pointer and the problem text as a reference, so both must outlive
    // the check.
    CMetadataCheck(const char* object, std::vector<Key> keys, std::string& problem)
        : m_object(object), m_keys(std::move(keys)), m_problem(problem)
    {
    }

    // Stops at the first key that fails, so the order of the key list decides which problem the
    // user reads about.
    bool DeSerialize(const IReadDataStream& stream) override
    {
        for (const Key& key : m_keys)
        {
            char* text = nullptr;
            if (!stream.ReadString(key.name, text))
                return Report("lacks \"" + Path(key) + "\"");
            // Copied and freed at once so that the returns below need no clean-up. A null text
            // counts as empty and then fails a fixed length or the category test.
            const std::string value = text ? text : "";
            delete[] text;
            // Size counts bytes. An "identifier" of "Abc" has 3 where 4 are wanted, and the
            // message reads: The project document gives "identifiers.identifier" as "Abc", which
            // is not 4 characters long.
            if (key.length && value.size() != key.length)
                return Report("gives \"" + Path(key) + "\" as \"" + value + "\", which is not " +
                              std::to_string(key.length) + " characters long");
            if (std::strcmp(key.name, "category") == 0 && Orrin::Audio::DSP::FindFilterCategory(value.c_str()) < 0)
                return Report("gives \"" + Path(key) + "\" as \"" + value + "\", which is none of " + Categories());
        }
        return true;
    }

private:
    std::string Path(const Key& key) const { return std::string(m_object) + "." + key.name; }

    bool Report(const std::string& problem)
    {
        m_problem = "The project document " + problem + ".";
        return false;
    }

    static std::string Categories()
    {
        std::string names;
        // The category table ends at the first null name; the comma is left out before entry 0.
        for (int32_t kind = 0; const char* name = Orrin::Audio::DSP::GetFilterCategoryName(kind); ++kind)
            names += (kind ? ", " : "") + std::string(name);
        return names;
    }

    const char* m_object;
    std::vector<Key> m_keys;
    std::string& m_problem;
};

// Called after the project has refused the document, to turn that bare false into a sentence. It
// reads the three objects again and so returns a text in every case, even when it finds nothing
// wrong itself.
std::string FindMetadataProblem(const IReadDataStream& document)
{
    std::string problem;
    // All three checks write to the same "problem", and their order must match the names in
    // "objects", since the loop pairs them by index.
    CMetadataCheck checks[] = {
        {"package", {{"manufacturer", 0}, {"name", 0}, {"component_name", 0}}, problem},
        {"plugin",
         {{"name", 0}, {"short_name", 0}, {"manufacturer", 0}, {"version", 0}, {"copyright", 0}, {"description", 0},
          {"category", 0}},
         problem},
        {"identifiers",
         {{"identifier", 4}, {"guid", 32}, {"manufacturer_appleID", 4}, {"manufacturer_avidID", 4},
          {"manufacturer_reverse_id", 0}},
         problem},
    };
    const char* const objects[] = {"package", "plugin", "identifiers"};
    // A failed read with "problem" still empty means that no check reported a key, so the object
    // itself is taken to be missing. The second emptiness test keeps a key's more exact message
    // from being overwritten.
    for (size_t i = 0; i < std::size(checks) && problem.empty(); ++i)
        if (!document.ReadObject(objects[i], checks[i]) && problem.empty())
            problem = std::string("The project document lacks the object \"") + objects[i] + "\".";
    // Reached with an empty text when the project refused the document for something these checks
    // do not cover.
    return problem.empty() ? "The project document's metadata is incomplete." : problem;
}

// Why the file cannot be read as a document, or empty when it can.
std::string FindUnreadableReason(const char* path)
{
    // Asked before loading because LoadFromFile only answers true or false. Following links with
    // stat lets a link to a regular file pass.
    struct stat info{};
    if (::stat(path, &info) != 0)
        return std::strerror(errno);
    // Turns away folders, and also pipes, on which a read could wait without end.
    if (!S_ISREG(info.st_mode))
        return "it is not a regular file";
    if (::access(path, R_OK) != 0)
        return std::strerror(errno);
    return {};
}

// A plug-in module is a shared object: a package laid out beside anything
// else is one no host loads.
bool IsPluginModule(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    Elf32_Ehdr header{}; // its identification and type sit where a 64-bit header has them
    // A file shorter than the header fails here, so a truncated or empty file is no module.
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header))
        return false;
    // The four magic bytes mark an ELF file; the type then turns away object files (ET_REL) and
    // fixed-address programs (ET_EXEC).
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_type == ET_DYN;
}

int Usage()
{
    // Goes to the error stream with exit code 2, so a script can tell a wrong command line from a
    // pack that failed, which gives 1.
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

// Checks the command line, the module and the project document in that order, and writes only
// after all have passed, so a mistake in the input leaves the package as it was.
int main(int argc, char** argv)
{
    const char* module = nullptr;
    const char* script = nullptr;
    const char* projectFile = nullptr;
    const char* skins = nullptr;
    bool encipherScript = false;
    for (int i = 1; i < argc; ++i)
    {
        const char* option = argv[i];
        // Null for the last argument, so a closing "--module" without a file ends in the usage
        // text.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(option, "--help") == 0)
        {
            // Takes effect when the loop reaches it: options after it are not looked at, but a bad
            // one before it has already ended the run with code 2.
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(option, "--encipher-script") == 0)
        {
            encipherScript = true;
            continue;
        }
        // Picks the variable that the next argument fills. A repeated option replaces the earlier
        // value.
        const char** target = std::strcmp(option, "--module") == 0    ? &module
                              : std::strcmp(option, "--script") == 0  ? &script
                              : std::strcmp(option, "--project") == 0 ? &projectFile
                              : std::strcmp(option, "--skins") == 0   ? &skins
                                                                      : nullptr;
        if (!target || !value)
            return Usage();
        *target = value;
        // Steps over the value so that it is not read as an option.
        ++i;
    }
    if (!module || !script)
        return Usage();

    CStderrLog log;
    if (!IsPluginModule(module))
    {
        log.LogMessage(0, (std::string("\"") + module + "\" is not a plug-in module (a shared object).").c_str(), 0);
        return 1;
    }
    // Without a project document this object goes to the writer with its default values.
    PluginsFilters::CKvxPlayerProject project;
    if (projectFile)
    {
        const std::string path = std::string("\"") + projectFile + "\"";
        if (const std::string reason = FindUnreadableReason(projectFile); !reason.empty())
        {
            log.LogMessage(0, ("Cannot read the project document " + path + ": " + reason + ".").c_str(), 0);
            return 1;
        }
        Orrin::Serialization::CXmlDataObject document("Root");
        if (!document.LoadFromFile(projectFile))
        {
            log.LogMessage(0, ("The project document " + path + " is not an XML document with the root \"Root\".")
                                  .c_str(), 0);
            return 1;
        }
        if (!project.DeSerialize(document))
        {
            log.LogMessage(0, FindMetadataProblem(document).c_str(), 0);
            return 1;
        }
    }
    // Without the skins option "skins" is null, which keeps the skins packed before.
    return PluginsFilters::WritePlayerPackage(project, module, script, skins, encipherScript, &log) ? 0 : 1;
}
