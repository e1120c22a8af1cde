/*
 * Finds a script log on disk and polls it until two successive reads agree. The folder variant
 * searches again before each read, so it can move on to a newer log while it waits; the file
 * variant stays with the path it was given. When the limit passes, both hand over the text they
 * read last, so true means that a log was found, not that it had settled. The caller's log is
 * filled only on success.
 */
#include "platform/audiounit/render_host/script_log_reader.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace StandIn::RenderHost {

namespace {

namespace fs = std::filesystem;

// Gives an empty string when the folder cannot be opened or nothing matches. An error while
// stepping through the tree ends the loop, and the newest match so far is returned.
std::string FindNewestLog(const std::string& folder, fs::file_time_type notBefore)
{
    std::error_code failure;
    // A linked folder below is read as any other; a file whose time cannot be
    // read is passed over, not the end of the scan.
    fs::recursive_directory_iterator it(
        folder, fs::directory_options::skip_permission_denied | fs::directory_options::follow_directory_symlink,
        failure);
    std::string newest;
    fs::file_time_type newestTime{};
    for (; !failure && it != fs::recursive_directory_iterator(); it.increment(failure))
    {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        std::error_code timeFailure;
        if (name.rfind("dsplog-", 0) != 0 || path.extension() != ".txt" || !it->is_regular_file(timeFailure))
            continue;
        const fs::file_time_type time = it->last_write_time(timeFailure);
        if (timeFailure || time < notBefore)
            continue;
        // On equal times the file met first stays.
        if (newest.empty() || time > newestTime)
        {
            newest = path.string();
            newestTime = time;
        }
    }
    return newest;
}

// A file that cannot be opened reads as empty text, which the callers count as incomplete, so they
// keep polling.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// For "a\nb\r\n" the end moves from 5 back to 3, the newline before it is found at 1, and "b" is
// returned. Text of nothing but line ends gives an empty string.
std::string LastLine(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    if (end == 0)
        return {};
    const size_t newline = text.rfind('\n', end - 1);
    const size_t start = newline == std::string::npos ? 0 : newline + 1;
    return text.substr(start, end - start);
}

} // namespace

bool ReadScriptLog(const std::string& folder, std::chrono::milliseconds settle, std::chrono::milliseconds limit,
                   ScriptLog& log, std::filesystem::file_time_type notBefore)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string path;
    std::string text;
    for (;;)
    {
        const std::string newest = FindNewestLog(folder, notBefore);
        // The unit makes its log file when it opens: none now means none.
        if (newest.empty() && path.empty())
            return false;
        if (!newest.empty())
        {
            const std::string now = ReadText(newest);
            const bool complete = !now.empty() && now.back() == '\n';
            // The path must match too: a newer log with the same text still needs a second read.
            if (complete && newest == path && now == text)
                break;
            path = newest;
            text = now;
        }
        // Tested after the read, so even a limit of zero reads the log once.
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(settle);
    }
    if (path.empty())
        return false;
    log.path = path;
    log.text = text;
    log.lastLine = LastLine(text);
    return true;
}

bool ReadScriptLogFile(const std::string& path, std::chrono::milliseconds settle, std::chrono::milliseconds limit,
                       ScriptLog& log)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::error_code failure;
    if (!fs::is_regular_file(path, failure))
        return false;
    std::string text = ReadText(path);
    for (;;)
    {
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(settle);
        const std::string now = ReadText(path);
        // Text that stops in the middle of a line is not accepted however long it stays unchanged;
        // only the limit ends that wait.
        const bool complete = !now.empty() && now.back() == '\n';
        if (complete && now == text)
            break;
        text = now;
    }
    log.path = path;
    log.text = text;
    log.lastLine = LastLine(text);
    return true;
}

} // namespace StandIn::RenderHost
