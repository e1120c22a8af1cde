// Internal to the CoreFoundation stand-in: the states behind the string,
// locale and array references. Strings keep valid UTF-8.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/corefoundation/cf_array.h"
#include "platform/corefoundation/cf_runtime.h"
#include "platform/corefoundation/cf_string.h"

// Holds the C++ state behind strings, locales and arrays, with kTypeID as the tag CFStateOf checks
// before it casts a reference to one of them. Strings and locales compare by content, while arrays
// keep the inherited comparison by identity. An array stores bare pointers, and its two callbacks
// decide whether it owns them.
struct CFStringState final : CFRuntimeObject
{
    static constexpr CFTypeID kTypeID = kStringTypeID;

    explicit CFStringState(std::string text) : utf8(std::move(text)) {}

    CFTypeID GetTypeID() const override { return kTypeID; }
    bool IsEqual(const CFRuntimeObject& other) const override
    {
        return utf8 == static_cast<const CFStringState&>(other).utf8;
    }
    CFHashCode Hash() const override { return std::hash<std::string>()(utf8); }

    // A null reference or an object of another type reads as empty text. The result refers into
    // the state, so it must not outlive the string.
    static const std::string& Text(CFStringRef string)
    {
        static const std::string empty;
        const CFStringState* state = CFStateOf<CFStringState>(string);
        return state ? state->utf8 : empty;
    }

    std::string utf8;
};

struct CFLocaleState final : CFRuntimeObject
{
    static constexpr CFTypeID kTypeID = kLocaleTypeID;

    explicit CFLocaleState(std::string name) : identifier(std::move(name)) {}

    CFTypeID GetTypeID() const override { return kTypeID; }
    bool IsEqual(const CFRuntimeObject& other) const override
    {
        return identifier == static_cast<const CFLocaleState&>(other).identifier;
    }

    std::string identifier;
};

struct CFArrayState final : CFRuntimeObject
{
    static constexpr CFTypeID kTypeID = kArrayTypeID;

    ~CFArrayState() override { Clear(); }

    CFTypeID GetTypeID() const override { return kTypeID; }

    void Clear()
    {
        // Emptied before the releases, which may run arbitrary code.
        std::vector<const void*> old;
        old.swap(values);
        if (release)
            for (const void* value : old)
                release(kCFAllocatorDefault, value);
    }

    std::vector<const void*> values;
    const void* (*retain)(CFAllocatorRef, const void*) = nullptr;
    // Clear calls this once per stored element, so with it set, each element must carry one
    // matching retain. Null leaves the elements unowned.
    void (*release)(CFAllocatorRef, const void*) = nullptr;
};
