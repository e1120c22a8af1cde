// Runs a fuzz entry over the files named on the command line (the files of a
// named directory too), for compilers without libFuzzer: the fixtures still
// exercise the entry under the sanitizers of the build. Exits non-zero when
// an input cannot be read.
#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool RunFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::printf("ran %s (%zu bytes)\n", path.c_str(), bytes.size());
    return true;
}

bool Run(const std::string& path)
{
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return RunFile(path);
    DIR* directory = ::opendir(path.c_str());
    if (!directory)
        return false;
    bool ok = true;
    while (const dirent* entry = ::readdir(directory))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            ok = Run(path + "/" + name) && ok;
    }
    ::closedir(directory);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    bool ok = true;
    for (int i = 1; i < argc; ++i)
        ok = Run(argv[i]) && ok;
    return ok ? 0 : 1;
}
