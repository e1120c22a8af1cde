// The system clipboard as the framework sees it: raw byte blocks stored under
// type names, a list of the types present and a change count. The object
// clipboard, copy and paste actions and drag and drop go through it; the GUI
// layer supplies the platform's, tests an in-memory one (mem_clipboard.h).
#pragma once

#include <cstdint>

#include "core/const_buffer.h"
#include "core/containers/vector_views.h"

namespace Orrin::System {

class IClipboard
{
public:
    virtual bool Clear() = 0;
    // Stores a copy of the bytes under the type, adding the type to those
    // present; false for a null type name.
    virtual bool SetData(const void* bytes, int32_t length, const char* typeName) = 0;
    virtual bool HasFormat(const char* typeName) const = 0;
    // Grows whenever the clipboard's owner changes; -1 when it cannot tell.
    virtual int32_t GetChangeCount() const = 0;
    // A new buffer with the bytes stored under the type, deleted by the
    // caller; null when there are none. It stays valid after the clipboard
    // changes.
    virtual Core::IConstBuffer* GetData(const char* typeName) const = 0;
    // A new iterator over the type names present, deleted by the caller, or
    // null when the clipboard cannot list them. It is at its end until First.
    virtual Containers::IConstValueIterator<const char*>* CreateFormatsIterator() const = 0;
    virtual ~IClipboard() = default;
};

} // namespace Orrin::System
