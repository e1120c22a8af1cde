#include "platform/mach/sysctl.h"

#include <errno.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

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

// Never destroyed: threads that outlive static destruction may still call in.
std::mutex& g_mutex = *new std::mutex;
Settings& g_settings = *new Settings;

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
    std::lock_guard<std::mutex> lock(g_mutex);
    if (std::strcmp(name, "hw.logicalcpu") == 0)
    {
        if (g_settings.logicalCPUQueryFails)
        {
            errno = ENOENT;
            return -1;
        }
        int32_t count = g_settings.logicalCPUCount;
        if (count < 0)
            count = static_cast<int32_t>(sysconf(_SC_NPROCESSORS_ONLN));
        return Answer(&count, sizeof(count), oldValue, oldLength);
    }
    if (std::strcmp(name, "kern.osproductversion") == 0)
        return Answer(g_settings.systemVersion.c_str(), g_settings.systemVersion.size() + 1, oldValue, oldLength);
    errno = ENOENT;
    return -1;
}

namespace StandIn::Mach {

void SetLogicalCPUCount(int count)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_settings.logicalCPUCount = count;
}

void SetLogicalCPUQueryFails(bool fails)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_settings.logicalCPUQueryFails = fails;
}

void SetSystemVersion(const char* version)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_settings.systemVersion = version ? version : kDefaultSystemVersion;
}

void Internal::ResetSysctl()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_settings = Settings();
}

} // namespace StandIn::Mach
