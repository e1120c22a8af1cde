// A set of object-name patterns: exact names, wildcard patterns ("*" any run
// of characters, "?" one character) and names in which "[*]" stands for any
// index of a collection item ("list[*].gain" covers "list[3].gain").
//
// With prefix expansion, adding a pattern also adds the names it lies under:
// "a.b[*].c" adds "a", "a.b[]", "a.b[].c" and "a.b", so that the objects a
// required sub-object hangs from are required too. The expansion happens
// once, when a pattern is added, so Matches never walks a name's prefixes:
// exact names are hashed and only names no exact entry covers are tried
// against the wildcard patterns. Matching is case-sensitive.
#pragma once

#include <set>
#include <string>

#include <boost/unordered_set.hpp>

#include "datamodel/wrappers/skin_model_exposure.h"

namespace Orrin::AppEngine {

class CSkinModelExposure : public ISkinModelExposure
{
public:
    explicit CSkinModelExposure(bool expandPrefixes);

    void AddPattern(const char* pattern) override;
    bool Matches(const char* name) const override;
    // Exact names first, then the wildcard patterns in their order.
    void ForEachPattern(ISkinModelExposure* sink, const char* prefix, const char* replacement) const override;

    // Empties the set; the expansion setting stays.
    void Clear();

private:
    void AddEntry(const std::string& entry);
    bool MatchesEntry(const std::string& name) const;

    boost::unordered_set<std::string> m_exactNames;
    // Ordered by byte value, as strcmp orders.
    std::set<std::string> m_wildcardPatterns;
    // The pattern "*" is among them.
    bool m_matchesEverything = false;
    bool m_expandPrefixes;
};

} // namespace Orrin::AppEngine
