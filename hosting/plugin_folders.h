// Where plug-in files live, how a hosted plug-in's path is saved in a short
// form and read back, and the process-wide memory of plug-ins found again
// after they moved.
//
// A saved path is relative to the plug-in folder that held the file and has
// no extension, so a state saved on one machine finds the plug-in on another
// that installed it elsewhere in its folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "core/text/char_string.h"
#include "core/text/fnv_hash.h"
#include "datamodel/objects/string_list.h"

namespace Orrin::CoreUtilities {

// 64-bit FNV-1a of the text's bytes, folded to its two halves xor-ed.
struct CCharStringHash
{
    std::size_t operator()(const Core::CCharString& text) const
    {
        const std::uint64_t hash = Core::Fnv1a64(text.GetString(), static_cast<std::size_t>(text.GetLength()));
        return static_cast<std::size_t>(hash ^ (hash >> 32));
    }
};

// A cache that forgets the least recently used entries: the entries in
// order of use (most recent first), a map from key to entry, a mutex held
// for each whole operation. Trim keeps at most `maxSize` entries once
// `maxSize + elasticity` is exceeded; a maximum of 0 keeps everything.
template <typename Key, typename Value, typename Hash = std::hash<Key>>
class TLRUCache
{
public:
    TLRUCache(std::size_t maxSize, std::size_t elasticity) : m_maxSize(maxSize), m_elasticity(elasticity) {}
    TLRUCache(const TLRUCache&) = delete;
    TLRUCache& operator=(const TLRUCache&) = delete;
    virtual ~TLRUCache() = default;

    // When present: the entry becomes the most recent and its value is copied out.
    bool Lookup(const Key& key, Value& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_map.find(key);
        if (found == m_map.end())
            return false;
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        value = found->second->second;
        return true;
    }

    // Replaces the value of a present key, or adds the key; either way it
    // becomes the most recent.
    void Store(const Key& key, const Value& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_map.find(key);
        if (found != m_map.end())
        {
            found->second->second = value;
            m_entries.splice(m_entries.begin(), m_entries, found->second);
            return;
        }
        m_entries.emplace_front(key, value);
        m_map.emplace(key, m_entries.begin());
        TrimLocked();
    }

    // How many entries went.
    std::size_t Trim()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return TrimLocked();
    }

    std::size_t Size() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_map.size();
    }
    bool Contains(const Key& key) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_map.find(key) != m_map.end();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_map.clear();
        m_entries.clear();
    }

private:
    using CEntries = std::list<std::pair<Key, Value>>;

    std::size_t TrimLocked()
    {
        const std::size_t count = m_map.size();
        if (m_maxSize == 0 || count < m_maxSize + m_elasticity || count <= m_maxSize)
            return 0;
        std::size_t removed = 0;
        while (m_map.size() > m_maxSize)
        {
            m_map.erase(m_entries.back().first);
            m_entries.pop_back();
            ++removed;
        }
        return removed;
    }

    CEntries m_entries;
    std::unordered_map<Key, typename CEntries::iterator, Hash> m_map;
    mutable std::mutex m_mutex;
    const std::size_t m_maxSize;
    const std::size_t m_elasticity;
};

} // namespace Orrin::CoreUtilities

namespace Orrin::Audio::PluginHost {

const char* GetAUPluginsFolder();
const char* GetVSTPluginsFolder();
const char* GetVSTPluginsExtension();
const char* GetVST3PluginsFolder();
const char* GetVST3PluginsExtension();

// For tests, which cannot write to the system's folders: the folder the
// function answers for the rest of the process; null restores the system's.
void SetVSTPluginsFolderForTesting(const char* folder);
void SetVST3PluginsFolderForTesting(const char* folder);

// Expected path -> path where the plug-in was found, shared by every value
// of the process: 64 entries, the least recently used forgotten first.
using CRelocationCache = CoreUtilities::TLRUCache<Core::CCharString, Core::CCharString, CoreUtilities::CCharStringHash>;
inline constexpr std::size_t kRelocationCacheSize = 64;

// The short form of a plug-in path: relative to the first of `folders` that
// holds it (case ignored), without the extension of its last component,
// with "/" separators.
Core::CCharString MakeSavedPluginPath(const char* path, const DataModel::Objects::CStringList& folders);

// A missing plug-in looked for again: the cache first (a cached path that no
// longer exists is ignored), then a package of the same file name below the
// folders in order, then the first package `check` accepts. A result other
// than `resolved` is remembered. Answers `resolved` when nothing was found.
Core::CCharString FindMissingPlugin(const char* resolved, const DataModel::Objects::CStringList& folders,
                                    System::IFindFileCheck& check, CRelocationCache& cache);

// The candidate filter shared by the two formats' checkers: the entry must
// share more than the minimum of leading characters with the missing file's
// name and end in its extension exactly.
class CPluginFileNameFilter
{
public:
    explicit CPluginFileNameFilter(const char* missingPath);
    bool Accepts(const char* folder, const char* entryName) const;

    const Core::CCharString& GetFileName() const { return m_fileName; }
    const Core::CCharString& GetExtension() const { return m_extension; }
    int32_t GetMinimumCommonPrefix() const { return m_minimumCommonPrefix; }

private:
    Core::CCharString m_fileName;
    Core::CCharString m_extension;
    int32_t m_minimumCommonPrefix = 2;
};

} // namespace Orrin::Audio::PluginHost
