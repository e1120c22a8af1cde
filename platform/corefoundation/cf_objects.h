// Internal to the CoreFoundation stand-in: the objects behind the string,
// locale and array references. Strings keep valid UTF-8.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/corefoundation/cf_array.h"
#include "platform/corefoundation/cf_runtime.h"
#include "platform/corefoundation/cf_string.h"

struct OpaqueCFString final : CFRuntimeObject
{
    explicit OpaqueCFString(std::string text) : utf8(std::move(text)) {}

    CFTypeID GetTypeID() const override { return kStringTypeID; }
    bool IsEqual(const CFRuntimeObject& other) const override
    {
        return utf8 == static_cast<const OpaqueCFString&>(other).utf8;
    }
    CFHashCode Hash() const override { return std::hash<std::string>()(utf8); }

    static const std::string& Text(CFStringRef string)
    {
        static const std::string empty;
        return string ? string->utf8 : empty;
    }

    std::string utf8;
};

struct OpaqueCFLocale final : CFRuntimeObject
{
    explicit OpaqueCFLocale(std::string name) : identifier(std::move(name)) {}

    CFTypeID GetTypeID() const override { return kLocaleTypeID; }
    bool IsEqual(const CFRuntimeObject& other) const override
    {
        return identifier == static_cast<const OpaqueCFLocale&>(other).identifier;
    }

    std::string identifier;
};

struct OpaqueCFArray final : CFRuntimeObject
{
    ~OpaqueCFArray() override
    {
        if (release)
            for (const void* value : values)
                release(kCFAllocatorDefault, value);
    }

    CFTypeID GetTypeID() const override { return kArrayTypeID; }

    std::vector<const void*> values;
    const void* (*retain)(CFAllocatorRef, const void*) = nullptr;
    void (*release)(CFAllocatorRef, const void*) = nullptr;
};
