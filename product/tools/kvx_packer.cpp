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

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "core/serialization/xml_data_object.h"
#include "product/player/kvx_player_project.h"
#include "product/player/package_writer.h"

namespace {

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

// A plug-in module is a shared object: a package laid out beside anything
// else is one no host loads.
bool IsPluginModule(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    Elf32_Ehdr header{}; // its identification and type sit where a 64-bit header has them
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header))
        return false;
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_type == ET_DYN;
}

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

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
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(option, "--help") == 0)
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(option, "--encipher-script") == 0)
        {
            encipherScript = true;
            continue;
        }
        const char** target = std::strcmp(option, "--module") == 0    ? &module
                              : std::strcmp(option, "--script") == 0  ? &script
                              : std::strcmp(option, "--project") == 0 ? &projectFile
                              : std::strcmp(option, "--skins") == 0   ? &skins
                                                                      : nullptr;
        if (!target || !value)
            return Usage();
        *target = value;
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
    PluginsFilters::CKvxPlayerProject project;
    if (projectFile)
    {
        Orrin::Serialization::CXmlDataObject document("Root");
        if (!document.LoadFromFile(projectFile))
        {
            log.LogMessage(0, "The project document does not parse.", 0);
            return 1;
        }
        if (!project.DeSerialize(document))
        {
            log.LogMessage(0, "The project document lacks \"package\", \"plugin\" or \"identifiers\" values, or "
                              "has an unknown category.", 0);
            return 1;
        }
    }
    return PluginsFilters::WritePlayerPackage(project, module, script, skins, encipherScript, &log) ? 0 : 1;
}
