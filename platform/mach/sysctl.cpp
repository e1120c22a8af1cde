#include "platform/mach/sysctl.h"

#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mach/stand_in.h"
#include "platform/mach/stand_in_internal.h"

namespace {

constexpr const char* kDefaultSystemVersion = "14.0.0";

struct Settings
{
    int logicalCPUCount = -1;
    bool logicalCPUQueryFails = false;
    std::string systemVersion = kDefaultSystemVersion;
};

// Readers take the current settings without a lock: the render thread asks
// for the system version at every block, and a lock that other threads held
// made it wait. Writers (tests) publish a changed copy; the ones replaced are
// kept, as a reader may still be reading one. Never destroyed: threads that
// outlive static destruction may still call in.
std::mutex& g_writers = *new std::mutex;
std::vector<std::unique_ptr<Settings>>& g_published = *new std::vector<std::unique_ptr<Settings>>(1);
std::atomic<const Settings*> g_settings{(g_published[0] = std::make_unique<Settings>()).get()};

template <typename Change>
void Publish(Change&& change)
{
    std::lock_guard<std::mutex> lock(g_writers);
    auto next = std::make_unique<Settings>(*g_settings.load());
    change(*next);
    g_settings.store(next.get());
    g_published.push_back(std::move(next));
}

int Answer(const void* value, size_t size, void* oldValue, size_t* oldLength)
{
    if (!oldLength)
    {
        errno = EINVAL;
        return -1;
    }
    if (!oldValue)
    {
        *oldLength = size;
        return 0;
    }
    if (*oldLength < size)
    {
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(oldValue, value, size);
    *oldLength = size;
    return 0;
}

} // namespace

int sysctlbyname(const char* name, void* oldValue, size_t* oldLength, void* newValue, size_t)
{
    if (!name)
    {
        errno = EINVAL;
        return -1;
    }
    if (newValue)
    {
        errno = EPERM; // nothing here may be changed
        return -1;
    }
    const Settings& settings = *g_settings.load();
    if (std::strcmp(name, "hw.logicalcpu") == 0)
    {
        if (settings.logicalCPUQueryFails)
        {
            errno = ENOENT;
            return -1;
        }
        int32_t count = settings.logicalCPUCount;
        if (count < 0)
            count = static_cast<int32_t>(sysconf(_SC_NPROCESSORS_ONLN));
        return Answer(&count, sizeof(count), oldValue, oldLength);
    }
    if (std::strcmp(name, "kern.osproductversion") == 0)
        return Answer(settings.systemVersion.c_str(), settings.systemVersion.size() + 1, oldValue, oldLength);
    errno = ENOENT;
    return -1;
}

namespace StandIn::Mach {

void SetLogicalCPUCount(int count)
{
    Publish([count](Settings& settings) { settings.logicalCPUCount = count; });
}

void SetLogicalCPUQueryFails(bool fails)
{
    Publish([fails](Settings& settings) { settings.logicalCPUQueryFails = fails; });
}

void SetSystemVersion(const char* version)
{
    const std::string text = version ? version : kDefaultSystemVersion;
    Publish([&text](Settings& settings) { settings.systemVersion = text; });
}

void Internal::ResetSysctl()
{
    Publish([](Settings& settings) { settings = Settings(); });
}

} // namespace StandIn::Mach
