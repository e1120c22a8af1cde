/*
 * Carries out the forms of the open command by starting a program straight from an argument vector
 * and waiting for it to end. RunOpenCommand checks the shape of the vector and hands Spawn the
 * program to run; a wrong shape gives 1 and starts nothing. A recorder, when set, gets the vector
 * before these checks, so it sees malformed ones too.
 */
#include "platform/coreservices/open_command.h"

#include <atomic>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace StandIn::CoreServices {

namespace {

std::atomic<OpenCommandRecorder> g_recorder{nullptr};
std::atomic<void*> g_recorderContext{nullptr};

int Spawn(const std::vector<std::string>& program)
{
    std::vector<char*> argv;
    for (const std::string& argument : program)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The array must end in null; its other pointers borrow from `program`, which outlives the
    // call.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return 127;
    int status = 0;
    // A wait interrupted by a signal is repeated; another error gives up.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return 127;
    // A program ended by a signal has no exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::string ParentFolder(const std::string& path)
{
    // "/a/b/" gives "/a", "/a" gives "/", "b" gives ".".
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : folder.substr(0, slash);
}

} // namespace

void SetOpenCommandRecorder(OpenCommandRecorder recorder, void* context)
{
    // Stored first, so whoever loads the new recorder finds its context.
    g_recorderContext.store(context);
    g_recorder.store(recorder);
}

int RunOpenCommand(const std::vector<std::string>& arguments)
{
    if (OpenCommandRecorder recorder = g_recorder.load())
        return recorder(arguments, g_recorderContext.load());
    if (arguments.size() < 2 || arguments[0] != "open")
        return 1;
    if (arguments[1] == "-a")
    {
        if (arguments.size() < 3 || arguments.size() > 4 || arguments[2].empty())
            return 1;
        std::vector<std::string> program{arguments[2]};
        if (arguments.size() == 4)
            program.push_back(arguments[3]);
        return Spawn(program);
    }
    if (arguments[1] == "-R")
    {
        if (arguments.size() != 3)
            return 1;
        return Spawn({"xdg-open", ParentFolder(arguments[2])});
    }
    if (arguments.size() != 2)
        return 1;
    return Spawn({"xdg-open", arguments[1]});
}

} // namespace StandIn::CoreServices
