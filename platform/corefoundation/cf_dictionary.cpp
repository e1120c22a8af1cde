#include "platform/corefoundation/cf_dictionary.h"

#include <utility>
#include <vector>

#include "platform/corefoundation/cf_runtime.h"

struct OpaqueCFDictionary final : CFRuntimeObject
{
    ~OpaqueCFDictionary() override
    {
        for (const auto& [key, value] : pairs)
            Release(key, value);
    }

    CFTypeID GetTypeID() const override { return kDictionaryTypeID; }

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

namespace {

const void* RetainValue(CFAllocatorRef, const void* value)
{
    return CFRetain(value);
}

void ReleaseValue(CFAllocatorRef, const void* value)
{
    CFRelease(value);
}

const OpaqueCFDictionary* AsDictionary(CFDictionaryRef dictionary)
{
    return dictionary && CFGetTypeID(dictionary) == CFRuntimeObject::kDictionaryTypeID ? dictionary : nullptr;
}

} // namespace

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0, RetainValue, ReleaseValue, nullptr, CFEqual,
                                                                 CFHash};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, RetainValue, ReleaseValue, nullptr, CFEqual};

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks)
{
    auto* dictionary = new OpaqueCFDictionary;
    if (capacity > 0)
        dictionary->pairs.reserve(static_cast<size_t>(capacity));
    if (keyCallBacks)
        dictionary->keys = *keyCallBacks;
    if (valueCallBacks)
        dictionary->values = *valueCallBacks;
    return dictionary;
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value)
{
    if (!AsDictionary(dictionary))
        return;
    // Retain the new value before releasing the old one: they may be the same.
    if (dictionary->values.retain)
        value = dictionary->values.retain(kCFAllocatorDefault, value);
    const size_t index = dictionary->Find(key);
    if (index < dictionary->pairs.size())
    {
        std::swap(dictionary->pairs[index].second, value);
        if (dictionary->values.release)
            dictionary->values.release(kCFAllocatorDefault, value);
        return;
    }
    if (dictionary->keys.retain)
        key = dictionary->keys.retain(kCFAllocatorDefault, key);
    dictionary->pairs.emplace_back(key, value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key)
{
    if (!AsDictionary(dictionary))
        return;
    const size_t index = dictionary->Find(key);
    if (index == dictionary->pairs.size())
        return;
    const auto pair = dictionary->pairs[index];
    dictionary->pairs.erase(dictionary->pairs.begin() + static_cast<std::ptrdiff_t>(index));
    dictionary->Release(pair.first, pair.second);
}

const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key)
{
    const OpaqueCFDictionary* object = AsDictionary(dictionary);
    if (!object)
        return nullptr;
    const size_t index = object->Find(key);
    return index < object->pairs.size() ? object->pairs[index].second : nullptr;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary)
{
    const OpaqueCFDictionary* object = AsDictionary(dictionary);
    return object ? static_cast<CFIndex>(object->pairs.size()) : 0;
}

CFTypeID CFDictionaryGetTypeID()
{
    return CFRuntimeObject::kDictionaryTypeID;
}
