/*
 * Wraps locale identifiers in CF objects and works out the current one at each request. An
 * override, guarded by one mutex, wins over the environment; clearing it brings the environment
 * back.
 */
#include "platform/corefoundation/cf_locale.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "platform/corefoundation/cf_objects.h"
#include "platform/corefoundation/stand_in.h"

namespace {

// Allocated and never deleted, so it stays usable while other static objects are being destroyed
// at exit.
std::mutex& LocaleMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// Callers must hold LocaleMutex for as long as they use the returned reference.
std::optional<std::string>& OverriddenLocale()
{
    static auto* identifier = new std::optional<std::string>;
    return *identifier;
}

// "de_DE.UTF-8@euro" gives "de_DE"; the C locale is the POSIX locale.
std::string EnvironmentLocale()
{
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
    {
        // A variable that is set but empty is passed over: an empty LC_ALL with LANG=de_DE.UTF-8
        // gives de_DE.
        value = std::getenv(name);
        if (value && *value)
            break;
    }
    std::string id = value ? value : "";
    id = id.substr(0, id.find_first_of(".@"));
    if (id.empty() || id == "C" || id == "POSIX")
        return "en_US_POSIX";
    return id;
}

CFLocaleRef Wrap(std::string identifier)
{
    return reinterpret_cast<CFLocaleRef>(CFRuntimeObject::Make(StandIn::CoreFoundation::CFTypeClass(),
                                                          new CFLocaleState(std::move(identifier))));
}

} // namespace

CFLocaleRef CFLocaleCopyCurrent()
{
    std::lock_guard<std::mutex> lock(LocaleMutex());
    // This is a reference to the shared value, so the lock must last until Wrap has received its
    // own copy of the string.
    const std::optional<std::string>& overridden = OverriddenLocale();
    return Wrap(overridden ? *overridden : EnvironmentLocale());
}

CFLocaleRef CFLocaleCreate(CFAllocatorRef, CFStringRef identifier)
{
    return identifier ? Wrap(CFStringState::Text(identifier)) : nullptr;
}

CFStringRef CFLocaleGetIdentifier(CFLocaleRef locale)
{
    // The platform hands out a string owned by the locale; interning gives the
    // same lifetime guarantee without a field per locale.
    const CFLocaleState* state = CFStateOf<CFLocaleState>(locale);
    return state ? CFStringMakeConstantString(state->identifier.c_str()) : nullptr;
}

namespace StandIn::CoreFoundation {

void SetCurrentLocale(const char* identifier)
{
    std::lock_guard<std::mutex> lock(LocaleMutex());
    if (identifier)
        OverriddenLocale() = identifier;
    else
        OverriddenLocale().reset();
}

} // namespace StandIn::CoreFoundation
