// The system clipboard over a pasteboard: raw byte blocks stored under
// framework type names, which map to pasteboard types. Names of the form of
// a uniform type identifier are pasteboard types themselves; any other name
// (the typed objects' names of MakeTypeName, names with spaces) goes through
// a dynamic type identifier, which drag and drop maps back to the name.
#pragma once

#include "core/const_buffer.h"
#include "core/system/clipboard.h"
#include "core/text/char_string.h"
#include "platform/objc/runtime.h"

namespace Orrin::System {

class CClipboard : public IClipboard
{
public:
    // Over the pasteboard (retained), or the general pasteboard for nil.
    explicit CClipboard(id pasteboard = nil);
    ~CClipboard() override;
    CClipboard(const CClipboard&) = delete;
    CClipboard& operator=(const CClipboard&) = delete;

    // The process-wide clipboard over the general pasteboard.
    static IClipboard& GetInstance();
    // out := the fixed prefix, "[" type "]-" and the suffix.
    static void MakeTypeName(const char* suffix, const char* typeName, Core::CCharString& out);

    bool Clear() override;
    // Declares the type next to those already on the pasteboard. False for a
    // null name, a negative length or null bytes with a positive length.
    bool SetData(const void* bytes, int32_t length, const char* typeName) override;
    bool HasFormat(const char* typeName) const override;
    int32_t GetChangeCount() const override;
    Core::IConstBuffer* GetData(const char* typeName) const override;
    Containers::IConstValueIterator<const char*>* CreateFormatsIterator() const override;

private:
    // Nil unless the object is a pasteboard.
    id Pasteboard() const;

    id m_pasteboard;
};

// Whether the name can serve as a pasteboard type as it is: an ASCII letter
// or digit, then letters, digits, "-" and ".", with at least one ".".
bool IsTypeIdentifierForm(const char* name);
// The pasteboard type of a type name, retained (the caller releases it);
// nil for a null name.
id MakePasteboardType(const char* typeName);
// The type name behind a dynamic pasteboard type, as a new[] text the caller
// frees; null for any other type.
char* GetOriginalPasteboardTypeName(id pasteboardType);

} // namespace Orrin::System
