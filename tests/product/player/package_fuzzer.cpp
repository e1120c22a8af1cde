// Fuzz entry of the player's package reader: a package laid out once in the
// scratch folder (module file, default script), whose "plugin.dat" is the
// bytes as they are, then the bytes enciphered with the package key, each
// read into a fresh project.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/system/folder_paths.h"
#include "product/player/kvx_player_project.h"
#include "product/player/package_key.h"
#include "product/player/package_writer.h"
#include "product/player/player_package.h"
#include "tests/support/fuzz_sandbox.h"

namespace {

using namespace PluginsFilters;

// What every input needs again: the module path to load from, the path of the file to overwrite
// and the key to encipher with.
struct SPackage
{
    std::string module;
    std::string project;
    char key[kPackageKeyLength + 1] = {};
};

// Any failure aborts, since going on would test the bytes of an earlier input. Opening with "wb"
// empties the file first, so a short input keeps no tail of a longer one. Empty input skips
// fwrite.
void WriteBytes(const std::string& path, const void* bytes, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || (size > 0 && std::fwrite(bytes, 1, size, file) != size) || std::fclose(file) != 0)
        std::abort();
}

void WriteText(const std::string& path, const std::string& text)
{
    WriteBytes(path, text.data(), text.size());
}

// The static is filled once per process. The module and the script are written before the key is
// built, because BuildPackageKey is given both paths.
const SPackage& Package()
{
    static const SPackage package = [] {
        SPackage made;
        const std::string bundle = OrrinFuzz::ScratchPath("X.component");
        std::filesystem::create_directories(bundle + "/Contents/MacOS");
        made.module = bundle + "/Contents/MacOS/X";
        WriteText(made.module, "module binary");
        char* data = nullptr;
        // The call allocates the path, so it is copied and then released with delete[].
        Orrin::System::MakeModuleDataPath(made.module.c_str(), data);
        const std::string dataFolder = data;
        delete[] data;
        std::filesystem::create_directories(dataFolder + "/Resources/dsp-scripts");
        const std::string script = dataFolder + "/Resources/dsp-scripts/default.cxx";
        WriteText(script, "void processBlock(BlockData& data) {}\n");
        made.project = GetProjectFilePath(dataFolder.c_str()).GetString();
        if (!BuildPackageKey(script.c_str(), made.module.c_str(), made.key))
            std::abort();
        return made;
    }();
    return package;
}

// The result is ignored, as a refused package is a proper answer to most inputs; what counts is
// that loading returns.
void Read(const SPackage& package)
{
    CKvxPlayerProject project;
    Orrin::Core::CCharString failure;
    LoadPlayerPackage(project, package.module.c_str(), &failure);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const SPackage& package = Package();
    WriteBytes(package.project, data, size);
    Read(package);
    // Overwrites the raw bytes at the same path. Enciphered with the right key, the input gets
    // past the cipher, so the code behind it sees the fuzzer's bytes unchanged.
    if (!EncipherToFile(data, size, package.key, package.project.c_str()))
        std::abort();
    Read(package);
    return 0;
}
