// Packs a player plug-in: lays out the package of a module file (the plug-in
// binary) in its data folder, with the default script, the skins and the
// enciphered project "plugin.dat".
//
//   kvx_packer --module FILE --script FILE [--project FILE] [--skins FOLDER]
//              [--encipher-script]
//
// --project names a plain project document (root "Root", as the player's
// project writer writes it); without it the project keeps its defaults.
// --encipher-script stores a source script as "default.czz", enciphered with
// the project's "cypherKey128".
#include <cstdio>
#include <cstring>

#include "core/serialization/xml_data_object.h"
#include "product/player/kvx_player_project.h"
#include "product/player/package_writer.h"

namespace {

class CStderrLog : public Orrin::Core::IMessageLog
{
public:
    void LogMessage(int, const char* text, unsigned) override { std::fprintf(stderr, "kvx_packer: %s\n", text); }
};

int Usage()
{
    std::fprintf(stderr, "usage: kvx_packer --module FILE --script FILE [--project FILE] [--skins FOLDER] "
                         "[--encipher-script]\n");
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
