/*
 * Makes one scratch folder for the process and confines the process to it with Landlock before
 * fuzzing starts. LLVMFuzzerInitialize has ScratchFolder create the folder first, and EnterSandbox
 * then moves into it and gives up all other write access; made afterwards, the folder could be
 * refused by the sandbox itself. ScratchPath and WriteScratchFile build on the same folder value,
 * so they also work when no sandbox was entered. Failed setup ends through Fail with exit code 1,
 * while a refused name aborts.
 */
#include "tests/support/fuzz_sandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace OrrinFuzz {

namespace {

// Folders the sandboxed process may read (and run code from); those that do
// not exist are skipped.
const char* const kSystemFolders[] = {"/usr", "/lib", "/lib32", "/lib64", "/bin", "/sbin", "/etc", "/proc", "/sys", "/dev"};

// The entry cannot be set up: not a finding.
[[noreturn]] void Fail(const char* what, const std::string& path)
{
    std::fprintf(stderr, "fuzz sandbox: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::exit(1);
}

// A folder given by the environment is made with its parents and kept at exit; only one made here
// from a pattern is removed.
std::string MakeScratchFolder()
{
    if (const char* given = std::getenv("ORRIN_FUZZ_SCRATCH"); given && *given)
    {
        std::error_code error;
        std::filesystem::create_directories(given, error);
        if (error)
            Fail("cannot make", given);
        // An absolute path, so a relative value still names the same folder after EnterSandbox has
        // changed the working folder.
        return std::filesystem::canonical(given).string();
    }
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/orrin_fuzz.XXXXXX";
    // mkdtemp replaces the six X in place, so from here on pattern holds the real path.
    if (!::mkdtemp(pattern.data()))
        Fail("cannot make", pattern);
    // atexit takes a plain function without captures, so the handler asks ScratchFolder again,
    // which has its value by then.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(ScratchFolder(), ignored);
    });
    return pattern;
}

// Gives a new ruleset descriptor, or -1 with errno set; with the version flag and no attributes it
// gives the Landlock ABI number instead.
int CreateRuleset(const landlock_ruleset_attr* attributes, size_t size, uint32_t flags)
{
    return static_cast<int>(::syscall(SYS_landlock_create_ruleset, attributes, size, flags));
}

// On false, errno tells the caller's Fail why. A folder that does not exist counts as added, since
// there is nothing to allow.
bool AddFolder(int ruleset, const std::string& path, uint64_t access)
{
    // O_PATH is enough to name the folder in a rule and needs no permission to read it.
    const int folder = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (folder < 0)
        return errno == ENOENT;
    landlock_path_beneath_attr rule{};
    rule.allowed_access = access;
    rule.parent_fd = folder;
    const bool added = ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
    ::close(folder);
    return added;
}

// Only the calling thread and those it starts later are confined: the entry
// enters before it starts any.
void EnterSandbox()
{
    const std::string& scratch = ScratchFolder();
    if (::chdir(scratch.c_str()) != 0)
        Fail("cannot enter", scratch);
    ::setenv("TMPDIR", scratch.c_str(), 1);

    const int abi = CreateRuleset(nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1)
    {
        std::fprintf(stderr, "fuzz sandbox: this kernel offers no Landlock (%s); fuzzing unsandboxed\n",
                     std::strerror(errno));
        return;
    }
    constexpr uint64_t kRead =
        LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
    // Every right named here is denied wherever no rule grants it, so a right left out of this set
    // would stay unrestricted.
    uint64_t all = kRead | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                   LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR |
                   LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                   LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    // ABI 1 does not know this right and would refuse a ruleset that names it.
    if (abi >= 2)
        all |= LANDLOCK_ACCESS_FS_REFER;
    const landlock_ruleset_attr attributes{all};
    const int ruleset = CreateRuleset(&attributes, sizeof(attributes), 0);
    if (ruleset < 0)
        Fail("cannot make a Landlock ruleset for", scratch);
    for (const char* folder : kSystemFolders)
        if (!AddFolder(ruleset, folder, kRead))
            Fail("cannot let the sandbox read", folder);
    if (!AddFolder(ruleset, ORRIN_FUZZ_BUILD_FOLDER, kRead))
        Fail("cannot let the sandbox read", ORRIN_FUZZ_BUILD_FOLDER);
    if (!AddFolder(ruleset, scratch, all))
        Fail("cannot let the sandbox write", scratch);
    // Without no_new_privs the kernel refuses to restrict an unprivileged thread, so it has to be
    // set first.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::syscall(SYS_landlock_restrict_self, ruleset, 0) != 0)
        Fail("cannot enter the Landlock sandbox of", scratch);
    ::close(ruleset);
    std::fprintf(stderr, "fuzz sandbox: Landlock ABI %d; reading system folders and %s, writing only %s\n", abi,
                 ORRIN_FUZZ_BUILD_FOLDER, scratch.c_str());
}

} // namespace

// Never destroyed: the folder is removed at exit, after static destruction
// may have begun.
const std::string& ScratchFolder()
{
    // The initialiser runs once, so every caller shares one folder and the exit handler is
    // registered at most once.
    static const std::string* folder = new std::string(MakeScratchFolder());
    return *folder;
}

std::string ScratchPath(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    {
        std::fprintf(stderr, "fuzz sandbox: refused a path outside the scratch folder: %s\n", name.c_str());
        std::abort();
    }
    return ScratchFolder() + "/" + name;
}

std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = ScratchPath(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        Fail("cannot write", path);
    // An empty input may come with a null pointer, which must not reach fwrite.
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    // fclose comes first in the test so the file is closed even after a short write; it also
    // reports bytes that failed to leave the buffer.
    if (std::fclose(file) != 0 || !written)
        Fail("cannot write", path);
    return path;
}

} // namespace OrrinFuzz

// libFuzzer calls this once, before it reads a corpus or runs an input; the
// replay driver does not.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    OrrinFuzz::ScratchFolder();
    OrrinFuzz::EnterSandbox();
    return 0;
}
