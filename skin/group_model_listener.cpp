/*
 * Copies a dictionary's names, puts the objects whose names match a wildcard pattern into a group,
 * and then lets the dictionary's added and removed events drive the same two handlers. Both
 * handlers work out the member name through AliasedName, so a removal asks for the very name the
 * addition used. AliasedName cuts pattern and alias at their stars and rebuilds the identifier
 * from the pieces. Disconnect is final: it clears the dictionary pointer, so a later Connect
 * returns false.
 */
#include "skin/group_model_listener.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/text/wildcard_match.h"

namespace Orrin::AppEngine {

namespace {

// Yields one part more than there are stars, empty ones included: "O[*].p" gives "O[" and "].p",
// and "*" gives two empty parts. AliasedName relies on that to have a source[0] and to pair the
// parts by position.
std::vector<std::string> SplitAtStars(const char* text)
{
    std::vector<std::string> parts(1);
    for (; *text != 0; ++text)
    {
        if (*text == '*')
            parts.emplace_back();
        else
            parts.back().push_back(*text);
    }
    return parts;
}

bool PartMatchesAt(const char* text, size_t length, size_t at, const std::string& part)
{
    // Checked before the loop, which would otherwise read past the end of the identifier.
    if (at + part.size() > length)
        return false;
    for (size_t i = 0; i < part.size(); ++i)
        if (part[i] != '?' && part[i] != text[at + i])
            return false;
    return true;
}

// The first place at or after `from` where the part matches, '?' taking any
// one character; npos when there is none.
size_t FindPart(const char* text, size_t length, size_t from, const std::string& part)
{
    // An empty part matches at once, at `from` itself; a pattern that starts with '*' so begins at
    // position 0.
    for (size_t at = from; at + part.size() <= length; ++at)
        if (PartMatchesAt(text, length, at, part))
            return at;
    return std::string::npos;
}

} // namespace

CGroupModelListener::CGroupModelListener(const Runtime::IConstDynamicObjectsDictionary* dictionary,
                                         DataModel::IObjectsGroup* group, const char* pattern, const char* alias)
    : m_dictionary(dictionary), m_group(group), m_pattern(pattern),
      m_alias(alias != nullptr && alias[0] != 0 ? alias : pattern)
{
}

CGroupModelListener::~CGroupModelListener()
{
    Disconnect();
}

void CGroupModelListener::Disconnect()
{
    // The destructor comes here again after an explicit call; the cleared members make that second
    // run do nothing.
    if (m_dictionary != nullptr && m_attached)
    {
        m_dictionary->GetAddedEventProvider().RemoveListener(&m_addedListener);
        m_dictionary->GetRemovedEventProvider().RemoveListener(&m_removedListener);
    }
    m_attached = false;
    m_dictionary = nullptr;
    m_group = nullptr;
}

bool CGroupModelListener::Connect()
{
    if (m_dictionary == nullptr)
        return false;
    // The names first: adding to the group must not run inside the walk.
    std::vector<std::string> names;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> iterator(m_dictionary->NewNamesIterator());
    if (iterator)
        for (iterator->First(); !iterator->IsEnd(); iterator->Next())
            names.emplace_back(iterator->GetValue());
    for (const std::string& name : names)
    {
        Entry entry{name.c_str(), m_dictionary->Find(name.c_str())};
        OnObjectAdded(entry);
    }
    // A repeated Connect runs the additions again but does not attach the listeners a second time.
    if (!m_attached)
    {
        m_dictionary->GetAddedEventProvider().AttachListener(&m_addedListener);
        m_dictionary->GetRemovedEventProvider().AttachListener(&m_removedListener);
        m_attached = true;
    }
    return true;
}

void CGroupModelListener::OnObjectAdded(Entry& entry)
{
    if (entry.object == nullptr || m_group == nullptr || !Core::WildcardMatch(entry.name, m_pattern, true))
        return;
    m_group->AddMember(AliasedName(entry.name, m_pattern, m_alias), entry.object);
}

void CGroupModelListener::OnObjectRemoved(Entry& entry)
{
    // The entry must still carry its object when the removal is announced; without one the group
    // keeps the member.
    if (entry.object == nullptr || m_group == nullptr || !Core::WildcardMatch(entry.name, m_pattern, true))
        return;
    m_group->RemoveMember(AliasedName(entry.name, m_pattern, m_alias));
}

// For "O[12].p" with pattern "O[*].p" and alias "Row*", the parts are "O[", "].p" and "Row", "".
// Position starts at 2, "Row" is written, "].p" is found at 4, and the text between, "12",
// follows: "Row12".
Core::CCharString CGroupModelListener::AliasedName(const char* identifier, const char* pattern, const char* alias)
{
    if (identifier == nullptr)
        return Core::CCharString();
    if (pattern == nullptr || alias == nullptr || std::strcmp(pattern, alias) == 0)
        return Core::CCharString(identifier);
    const std::vector<std::string> source = SplitAtStars(pattern);
    const std::vector<std::string> target = SplitAtStars(alias);
    const size_t length = std::strlen(identifier);
    size_t position = FindPart(identifier, length, 0, source[0]);
    // Only a matched identifier comes here; anything else keeps its name.
    if (position == std::string::npos)
        return Core::CCharString(identifier);
    position += source[0].size();
    std::string result;
    size_t t = 0;
    for (size_t s = 1; s < source.size(); ++s, ++t)
    {
        // An alias with fewer stars than the pattern still receives all matched texts, run
        // together: "a1b2c" with pattern "a*b*c" and alias "X" becomes "X12".
        if (t < target.size())
            result += target[t];
        const std::string& part = source[s];
        if (part.empty())
        {
            // An empty part comes from a star at the end, which takes the rest of the identifier,
            // or from two stars in a row, where the first takes nothing and leaves the text to the
            // next.
            if (s + 1 == source.size())
            {
                result.append(identifier + position, length - position);
                position = length;
            }
            continue;
        }
        // The last part ends the identifier: a shorter earlier occurrence must
        // not cut the '*' short.
        size_t found = s + 1 == source.size() && length >= part.size() + position
                           && PartMatchesAt(identifier, length, length - part.size(), part)
                           ? length - part.size()
                           : FindPart(identifier, length, position, part);
        if (found == std::string::npos)
            return Core::CCharString(identifier);
        result.append(identifier + position, found - position);
        position = found + part.size();
    }
    // Alias parts beyond the pattern's '*'s are appended as they are.
    for (; t < target.size(); ++t)
        result += target[t];
    return Core::CCharString(result.c_str());
}

} // namespace Orrin::AppEngine
