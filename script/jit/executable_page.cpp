#include "script/jit/executable_page.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace assembler {
namespace {

constexpr uintptr_t HintSearchLimit = uintptr_t{1} << 30;

// Linux places a mapping at its hint only when that place is free, and the
// hint is usually taken (the first page is hinted at a routine of the JIT
// itself). Pages are meant to land near the hint so that generated code
// reaches those routines with rel32 calls: the first free range at or after
// the hint, when one lies close enough, else the hint itself.
uintptr_t FirstFreeAtOrAfter(uintptr_t hint, uintptr_t size)
{
    if (hint == 0)
        return 0;
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr)
        return hint;
    uintptr_t candidate = hint;
    char line[512];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long start = 0;
        unsigned long end = 0;
        if (std::sscanf(line, "%lx-%lx", &start, &end) != 2 || end <= candidate)
            continue;
        if (start >= candidate + size)
            break; // the mappings are listed in address order
        candidate = end;
        if (candidate - hint > HintSearchLimit)
            break;
    }
    std::fclose(maps);
    return candidate - hint > HintSearchLimit ? hint : candidate;
}

} // namespace

ExecutablePage::ExecutablePage(uint32_t requestedSize, const void* hint)
{
    const uintptr_t g = static_cast<uintptr_t>(getpagesize());
    const uintptr_t hintAddress = reinterpret_cast<uintptr_t>(hint);
    size = static_cast<uint32_t>(g * (requestedSize / g + (requestedSize % g != 0 ? 1 : 0)));
    void* address = reinterpret_cast<void*>(FirstFreeAtOrAfter(hintAddress - hintAddress % g, size));

#ifndef ORRIN_JIT_WRITABLE_EXECUTABLE_PAGES
    if (MapTwice(address))
        return;
#endif
    MapOnce(address, requestedSize);
}

ExecutablePage::~ExecutablePage()
{
    if (base)
        munmap(base, size);
    if (writeBase && writeBase != base)
        munmap(writeBase, size);
}

bool ExecutablePage::MapTwice(void* address)
{
    const int fd = memfd_create("orrin-jit", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    bool mapped = false;
    if (ftruncate(fd, size) == 0) {
        // The execute view first, so the write view cannot take the hinted
        // place.
        void* execute = mmap(address, size, PROT_READ | PROT_EXEC, MAP_SHARED, fd, 0);
        if (execute != MAP_FAILED) {
            void* write = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (write != MAP_FAILED) {
                base = static_cast<unsigned char*>(execute);
                writeBase = static_cast<unsigned char*>(write);
                mapped = true;
            } else {
                munmap(execute, size);
            }
        }
    }
    close(fd); // the mappings keep the file
    return mapped;
}

void ExecutablePage::MapOnce(void* address, uint32_t requestedSize)
{
    void* p = mmap(address, requestedSize, PROT_READ | PROT_WRITE | PROT_EXEC,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED)
        base = writeBase = static_cast<unsigned char*>(p);
}

void ExecutablePage::Retain()
{
    ++references;
}

void ExecutablePage::Release()
{
    if (--references == 0)
        delete this;
}

bool ExecutablePage::Contains(const void* address) const
{
    const auto* p = static_cast<const unsigned char*>(address);
    return base && p >= base && p < base + size;
}

} // namespace assembler
