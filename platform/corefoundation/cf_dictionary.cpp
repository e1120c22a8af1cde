/*
 * Stores pairs in a vector in insertion order and scans it from the front for every get, set and
 * remove. Each dictionary carries its own copy of the callback tables, which decide whether
 * entries are retained, released and compared by content or merely kept as addresses. No lock is
 * taken here, so threads that share a dictionary being changed must order their calls themselves.
 */
#include "platform/corefoundation/cf_dictionary.h"

#include <utility>
#include <vector>

#include "platform/corefoundation/cf_runtime.h"

namespace {

struct CFDictionaryState final : CFRuntimeObject
{
    static constexpr CFTypeID kTypeID = kDictionaryTypeID;

    ~CFDictionaryState() override
    {
        // Emptied before the releases, which may run arbitrary code.
        std::vector<std::pair<const void*, const void*>> old;
        old.swap(pairs);
        for (const auto& [key, value] : old)
            Release(key, value);
    }

    CFTypeID GetTypeID() const override { return kTypeID; }

    // Equal dictionaries hold the same keys with equal values, whatever the
    // order, values compared as the first dictionary's callbacks compare them
    // (by address without).
    bool IsEqual(const CFRuntimeObject& other) const override
    {
        const auto& that = static_cast<const CFDictionaryState&>(other);
        if (this == &that)
            return true;
        if (pairs.size() != that.pairs.size())
            return false;
        for (const auto& [key, value] : pairs)
        {
            // The key is looked up with the other dictionary's callbacks, while the values below
            // use this one's. With the same key callbacks on both sides, equal sizes and distinct
            // keys make this one-way check enough.
            const size_t at = that.Find(key);
            if (at == that.pairs.size())
                return false;
            const void* theirs = that.pairs[at].second;
            // The callback sees only two non-null values, so a null value matches nothing but
            // another null.
            if (value != theirs && !(values.equal && value && theirs && values.equal(value, theirs)))
                return false;
        }
        return true;
    }

    // Returns the pair count when the key is absent: with 3 pairs, 3 means not found. The address
    // is compared first, which lets a null key match a stored null without reaching the callback.
    size_t Find(const void* key) const
    {
        for (size_t i = 0; i < pairs.size(); ++i)
            if (pairs[i].first == key || (keys.equal && key && pairs[i].first && keys.equal(pairs[i].first, key)))
                return i;
        return pairs.size();
    }

    void Release(const void* key, const void* value) const
    {
        if (keys.release)
            keys.release(kCFAllocatorDefault, key);
        if (values.release)
            values.release(kCFAllocatorDefault, value);
    }

    std::vector<std::pair<const void*, const void*>> pairs;
    CFDictionaryKeyCallBacks keys{};
    CFDictionaryValueCallBacks values{};
};

// Adapts CFRetain to the callback signature; it serves keys as well as values.
const void* RetainValue(CFAllocatorRef, const void* value)
{
    return CFRetain(value);
}

void ReleaseValue(CFAllocatorRef, const void* value)
{
    CFRelease(value);
}

CFDictionaryState* AsDictionary(CFDictionaryRef dictionary)
{
    return CFStateOf<CFDictionaryState>(dictionary);
}

} // namespace

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0, RetainValue, ReleaseValue, nullptr, CFEqual,
                                                                 CFHash};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, RetainValue, ReleaseValue, nullptr, CFEqual};

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks)
{
    auto* dictionary = new CFDictionaryState;
    if (capacity > 0)
        dictionary->pairs.reserve(static_cast<size_t>(capacity));
    // A null table leaves the zeroed defaults, meaning no retains and comparison by address. The
    // table is copied, so the caller's struct need not outlive this call.
    if (keyCallBacks)
        dictionary->keys = *keyCallBacks;
    if (valueCallBacks)
        dictionary->values = *valueCallBacks;
    return reinterpret_cast<CFMutableDictionaryRef>(
        CFRuntimeObject::Make(StandIn::CoreFoundation::NSMutableDictionaryClass(), dictionary));
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionaryRef, const void* key, const void* value)
{
    CFDictionaryState* dictionary = AsDictionary(dictionaryRef);
    if (!dictionary)
        return;
    // Retain the new value before releasing the old one: they may be the same.
    if (dictionary->values.retain)
        value = dictionary->values.retain(kCFAllocatorDefault, value);
    const size_t index = dictionary->Find(key);
    if (index < dictionary->pairs.size())
    {
        // After the swap `value` holds the old value: replacing A with B stores B and releases A.
        // The release comes last because it may run code that changes this dictionary, and `index`
        // is not used after it.
        std::swap(dictionary->pairs[index].second, value);
        if (dictionary->values.release)
            dictionary->values.release(kCFAllocatorDefault, value);
        return;
    }
    if (dictionary->keys.retain)
        key = dictionary->keys.retain(kCFAllocatorDefault, key);
    dictionary->pairs.emplace_back(key, value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionaryRef, const void* key)
{
    CFDictionaryState* dictionary = AsDictionary(dictionaryRef);
    if (!dictionary)
        return;
    const size_t index = dictionary->Find(key);
    if (index == dictionary->pairs.size())
        return;
    // The pair is copied out and erased before its release, so code run by the release finds the
    // dictionary already without it. The argument `key` may be the stored key itself and must not
    // be used after that point.
    const auto pair = dictionary->pairs[index];
    dictionary->pairs.erase(dictionary->pairs.begin() + static_cast<std::ptrdiff_t>(index));
    dictionary->Release(pair.first, pair.second);
}

const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key)
{
    const CFDictionaryState* object = AsDictionary(dictionary);
    if (!object)
        return nullptr;
    const size_t index = object->Find(key);
    // The value is returned without an extra reference. A stored null reads the same as a missing
    // key; only the count tells them apart.
    return index < object->pairs.size() ? object->pairs[index].second : nullptr;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary)
{
    const CFDictionaryState* object = AsDictionary(dictionary);
    return object ? static_cast<CFIndex>(object->pairs.size()) : 0;
}

CFTypeID CFDictionaryGetTypeID()
{
    return CFRuntimeObject::kDictionaryTypeID;
}
