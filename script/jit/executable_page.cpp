#include "script/jit/executable_page.h"

#include <sys/mman.h>
#include <unistd.h>

namespace assembler {

ExecutablePage::ExecutablePage(uint32_t requestedSize, const void* hint)
{
    const uintptr_t g = static_cast<uintptr_t>(getpagesize());
    const uintptr_t hintAddress = reinterpret_cast<uintptr_t>(hint);
    void* address = reinterpret_cast<void*>(hintAddress - hintAddress % g);
    size = static_cast<uint32_t>(g * (requestedSize / g + (requestedSize % g != 0 ? 1 : 0)));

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
