// A read-only block of bytes handed out by an owner that keeps no reference to
// it (the clipboard's data, for one): the caller deletes the buffer when done.
#pragma once

#include <cstddef>

namespace Orrin::Core {

class IConstBuffer
{
public:
    // Null and 0 for an empty buffer.
    virtual const void* GetData() const = 0;
    virtual size_t GetSize() const = 0;
    virtual ~IConstBuffer() = default;
};

} // namespace Orrin::Core
