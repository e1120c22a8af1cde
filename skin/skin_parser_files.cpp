// INCLUDE, INCLUDE_ONCE and the file attribute lookups.
#include "skin/skin_parser.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "core/containers/named_attribute_functions.h"
#include "core/files/file_path.h"
#include "core/text/string_functions.h"

namespace Orrin::AppEngine {

namespace {

std::string Join(const std::vector<const char*>& parts, size_t from, size_t to)
{
    std::string joined;
    for (size_t i = from; i < to; ++i)
        joined += Core::NonNullString(parts[i]);
    return joined;
}

} // namespace

bool CSkinParser::IncludeDocument(const char* name, const std::function<bool()>& read)
{
    // Every INCLUDE opens another reader: a file that includes itself would
    // otherwise read until the stack runs out.
    if (m_includeNesting >= kMaxIncludeNesting)
    {
        Log(Core::IMessageLog::kError, (std::string(name) + ": includes nested more than " +
                                        std::to_string(kMaxIncludeNesting) + " levels deep, not read.")
                                           .c_str());
        return false;
    }
    const size_t pending = m_pendingInstances.size();
    const size_t openElements = m_openElements.size();
    const int depth = m_depth;
    const bool defineMode = m_defineMode;
    const bool undefineMode = m_undefineMode;
    const bool templateMode = m_templateMode;
    const bool repeatRecording = m_repeatRecording;
    const bool contentRecording = m_contentRecorder != nullptr;

    ++m_includeNesting;
    std::string outer = std::exchange(m_playing, "INCLUDE");
    const bool result = read();
    m_playing = std::move(outer);
    --m_includeNesting;

    // A document that stopped early (a fatal reader error) leaves its open
    // elements behind; none of them may swallow or unbalance the rest of the
    // including document. A complete document has closed all of them.
    DeletePendingInstances(pending);
    if (m_openElements.size() > openElements)
        m_openElements.resize(openElements);
    if (m_templateMode && !templateMode)
        m_context.templates.CloseTemplate();
    if (m_repeatRecording && !repeatRecording)
    {
        m_repeatRecorder.Clear();
        m_repeatIndexList.Clear();
        m_repeatIndexName.Clear();
    }
    if (m_contentRecorder && !contentRecording)
        AbandonRecording();
    m_defineMode = defineMode;
    m_undefineMode = undefineMode;
    m_templateMode = templateMode;
    m_repeatRecording = repeatRecording;
    m_depth = depth;
    DropLocalVariables();
    return result;
}

std::optional<std::pair<uint64_t, uint64_t>> CSkinParser::FileIdentity(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return std::pair<uint64_t, uint64_t>(status.st_dev, status.st_ino);
}

bool CSkinParser::IsSameFile(const std::string& a, const std::string& b)
{
    const auto first = FileIdentity(a);
    const auto second = first ? FileIdentity(b) : std::nullopt;
    return first && second ? *first == *second : a == b;
}

bool CSkinParser::StartInclude(const Containers::IConstNamedAttributes& attributes)
{
    // A content is a document too, read by a reader of its own: a REPEAT of
    // them costs as many reads.
    if (const char* content = attributes.GetValue("content"))
    {
        if (!m_budget->Take(CSkinLoadBudget::EKind::kFilesOpened, 1, "INCLUDE"))
            return true;
        return IncludeDocument("INCLUDE", [&] { return ParseStringContent(content, std::strlen(content)); });
    }
    const std::unique_ptr<char[]> path(Containers::GetPathAttribute(attributes, "file", m_context.baseDirectory));
    const char* file = path ? path.get() : "";
    if (Containers::AttributeEquals(attributes, "ignore_missing", "true") && !IsExistingFile(file))
        return true;
    // A document read inside itself reads itself again at every level, and
    // each INCLUDE of it doubles the reads.
    const std::string name(file);
    if (IsOpenFile(name))
    {
        Log(Core::IMessageLog::kError, (name + ": a document cannot include itself, not read.").c_str());
        return false;
    }
    if (!TakeDocumentRead(file, "INCLUDE"))
        return true;
    return IncludeDocument(file, [&] { return ParseFileContent(file); });
}

bool CSkinParser::TakeDocumentRead(const char* file, const char* construct)
{
    return m_budget->Take(CSkinLoadBudget::EKind::kFilesOpened, 1, construct) && TakeDocumentBytes(file, construct);
}

namespace {

// Reading is charged by the byte: a file of a megabyte included by every
// iteration of a REPEAT read gigabytes, and a skin of a hundred held
// gigabytes of values.
uint64_t DocumentReadElements(const char* file)
{
    struct stat status {};
    if (::stat(file, &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    return static_cast<uint64_t>(status.st_size) / CSkinLoadBudget::kDocumentBytesPerElement;
}

} // namespace

bool CSkinParser::TakeDocumentBytes(const char* file, const char* construct)
{
    const uint64_t elements = DocumentReadElements(file);
    return elements == 0 || m_budget->Take(CSkinLoadBudget::EKind::kElementsPlayed, elements, construct);
}

bool CSkinParser::TakeSkinFileBytes(const char* file)
{
    // A parser's passes over its skin file (declarations, then the build) are
    // one reading of it: what the first pass spent must not refuse the next.
    // Another parser sharing the budget (a sub-skin's) reads it again.
    return m_budget->TakeOnce(CSkinLoadBudget::EKind::kElementsPlayed, std::string(file) + '#' + std::to_string(m_serial),
                              1.0, [file] { return DocumentReadElements(file); }, "SKIN");
}

bool CSkinParser::IsOpenFile(const std::string& path) const
{
    return std::any_of(m_openFiles.begin(), m_openFiles.end(),
                       [&path](const std::string& open) { return IsSameFile(path, open); });
}

bool CSkinParser::StartIncludeOnce(const Containers::IConstNamedAttributes& attributes)
{
    const std::unique_ptr<char[]> path(Containers::GetPathAttribute(attributes, "file", m_context.baseDirectory));
    const std::string file = path ? path.get() : "";
    // By identity: through a folder link one file has endless names, and a
    // document being read is included already.
    if (IsOpenFile(file))
        return true;
    const auto identity = FileIdentity(file);
    const bool first = identity ? m_includedOnceFiles.insert(*identity).second : m_includedOnceNames.insert(file).second;
    if (!first)
        return true;
    if (Containers::AttributeEquals(attributes, "ignore_missing", "true") && !IsExistingFile(file.c_str()))
        return true;
    if (!TakeDocumentRead(file.c_str(), "INCLUDE_ONCE"))
        return true;
    return IncludeDocument(file.c_str(), [&] { return ParseFileContent(file.c_str()); });
}

char* CSkinParser::GetFilePathAttribute(const Containers::IConstNamedAttributes& attributes, const char* name,
                                        const char* suffix, const char* alternativeSuffix)
{
    const std::string attributeName = std::string(Core::NonNullString(name)) + Core::NonNullString(suffix);
    if (char* path = Containers::GetPathAttribute(attributes, attributeName.c_str(), m_context.baseDirectory))
        return path;
    if (!alternativeSuffix)
        return nullptr;
    char* path = Containers::GetPathAttribute(attributes, name, m_context.baseDirectory);
    if (!path)
        return nullptr;
    System::CFilePath file(path);
    delete[] path;
    file.InsertBeforeExtension(alternativeSuffix);
    return file.Duplicate();
}

char* CSkinParser::FindWithSuffixFallback(const Containers::IConstNamedAttributes& attributes,
                                          const std::vector<const char*>& parts)
{
    for (size_t k = parts.size(); k >= 1; --k)
    {
        const std::unique_ptr<char[]> path(
            Containers::GetPathAttribute(attributes, Join(parts, 0, k).c_str(), m_context.baseDirectory));
        if (!path)
            continue;
        System::CFilePath candidate(path.get());
        const std::string suffix = Join(parts, k, parts.size());
        if (!suffix.empty())
            candidate.InsertBeforeExtension(suffix.c_str());
        if (IsExistingFile(candidate))
            return candidate.Duplicate();
    }
    return nullptr;
}

char* CSkinParser::FindStateFileAttribute(const Containers::IConstNamedAttributes& attributes,
                                          const std::vector<const char*>& parts)
{
    if (char* path = Containers::GetPathAttribute(attributes, Join(parts, 0, parts.size()).c_str(),
                                                  m_context.baseDirectory))
        return path;
    for (size_t i = parts.size(); i >= 1; --i)
    {
        const std::vector<const char*> first(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(i));
        if (char* path = FindWithSuffixFallback(attributes, first))
            return path;
    }
    return nullptr;
}

char* CSkinParser::FindCompanionFileAttribute(const Containers::IConstNamedAttributes& attributes,
                                              const std::vector<const char*>& parts,
                                              const std::vector<const char*>& suffixParts)
{
    const std::string all = Join(parts, 0, parts.size()) + Join(suffixParts, 0, suffixParts.size());
    if (char* path = Containers::GetPathAttribute(attributes, all.c_str(), m_context.baseDirectory))
        return path;
    if (parts.empty() || suffixParts.empty())
        return nullptr;
    for (size_t m = parts.size(); m >= 1; --m)
    {
        for (size_t j = 0; j < suffixParts.size(); ++j)
        {
            std::vector<const char*> list(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(m));
            list.insert(list.end(), suffixParts.begin() + static_cast<std::ptrdiff_t>(j), suffixParts.end());
            if (char* path = FindWithSuffixFallback(attributes, list))
                return path;
        }
    }
    return nullptr;
}

} // namespace Orrin::AppEngine
