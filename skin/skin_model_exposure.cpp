#include "skin/skin_model_exposure.h"

#include "core/text/wildcard_match.h"

namespace Orrin::AppEngine {

namespace {

bool IsWildcardPattern(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// "a[3].b[12]" -> "a[].b[]". A "[" without a closing "]" ends the rewriting;
// the rest is kept as it is.
std::string WithoutIndices(const std::string& name)
{
    std::string result;
    std::size_t position = 0;
    while (position < name.size())
    {
        const std::size_t open = name.find('[', position);
        if (open == std::string::npos)
            break;
        const std::size_t close = name.find(']', open + 1);
        if (close == std::string::npos)
            break;
        result.append(name, position, open + 1 - position);
        position = close;
    }
    result.append(name, position, std::string::npos);
    return result;
}

} // namespace

CSkinModelExposure::CSkinModelExposure(bool expandPrefixes) : m_exactNames(16), m_expandPrefixes(expandPrefixes)
{
    m_exactNames.max_load_factor(1.0f);
}

void CSkinModelExposure::AddPattern(const char* pattern)
{
    if (!pattern || !*pattern)
        return;
    std::string text(pattern);
    for (std::size_t at = text.find("[*]"); at != std::string::npos; at = text.find("[*]", at + 2))
        text.replace(at, 3, "[]");
    // A pattern over every item of a collection whose own name holds an
    // index ("Q[0].K[].q") stands for the names its items' objects take,
    // which are matched without their indices ("Q[].K[].q").
    if (text.find("[]") != std::string::npos)
        if (const std::string general = WithoutIndices(text); general != text)
            AddPattern(general.c_str());

    if (!m_expandPrefixes)
    {
        AddEntry(text);
        return;
    }
    // Every prefix that ends before a ".", then the whole text.
    for (std::size_t dot = text.find('.'); dot != std::string::npos; dot = text.find('.', dot + 1))
        AddEntry(text.substr(0, dot));
    AddEntry(text);
    // Every prefix that ends before a "[".
    for (std::size_t bracket = text.find('['); bracket != std::string::npos; bracket = text.find('[', bracket + 1))
        AddEntry(text.substr(0, bracket));
}

void CSkinModelExposure::AddEntry(const std::string& entry)
{
    if (IsWildcardPattern(entry))
    {
        m_wildcardPatterns.insert(entry);
        m_matchesEverything = m_matchesEverything || entry == "*";
    }
    else if (!entry.empty())
        m_exactNames.insert(entry);
}

bool CSkinModelExposure::MatchesEntry(const std::string& name) const
{
    if (m_exactNames.find(name) != m_exactNames.end())
        return true;
    for (const std::string& pattern : m_wildcardPatterns)
        if (Core::WildcardMatch(name.c_str(), pattern.c_str(), true))
            return true;
    return false;
}

bool CSkinModelExposure::Matches(const char* name) const
{
    // Models ask about every object they hold, mostly of sets left empty.
    if (m_exactNames.empty() && m_wildcardPatterns.empty())
        return false;
    // Builds that require everything ask about every object they make.
    if (m_matchesEverything)
        return true;
    const std::string text(name);
    if (text.find('[') != std::string::npos)
    {
        const std::string indexFree = WithoutIndices(text);
        if (indexFree != text && MatchesEntry(indexFree))
            return true;
    }
    return MatchesEntry(text);
}

void CSkinModelExposure::ForEachPattern(ISkinModelExposure* sink, const char* prefix, const char* replacement) const
{
    const std::string prefixText = prefix ? prefix : "";
    const std::string lead = prefixText.empty() ? std::string() : prefixText + ".";
    const auto pass = [&](const std::string& entry) {
        if (lead.empty() || entry.compare(0, lead.size(), lead) != 0)
            sink->AddPattern(entry.c_str());
        else if (replacement)
            sink->AddPattern((replacement + entry.substr(prefixText.size())).c_str());
        else
            sink->AddPattern(entry.substr(lead.size()).c_str());
    };
    for (const std::string& entry : m_exactNames)
        pass(entry);
    for (const std::string& entry : m_wildcardPatterns)
        pass(entry);
}

void CSkinModelExposure::Clear()
{
    m_exactNames.clear();
    m_wildcardPatterns.clear();
    m_matchesEverything = false;
}

} // namespace Orrin::AppEngine
