/*
 * Stores and reads byte blocks on an NSPasteboard under framework type names. SetData, HasFormat
 * and GetData all turn the name into a pasteboard type with MakePasteboardType, so a block is
 * found again under the name it was stored with; the formats iterator goes the other way with
 * GetOriginalPasteboardTypeName. Those methods work inside a local autorelease pool and retain
 * whatever must outlive it. Writing adds to what is on the pasteboard, so a caller who wants to
 * replace the contents calls Clear first.
 */
#include "gui/macos/clipboard.h"

#include <cstring>

#include "core/system/cf_string_conversion.h"
#include "core/system/objc_classes.h"
#include "gui/objc_support.h"
#include "platform/cocoa/ns_array.h"
#include "platform/coreservices/ut_type.h"
#include "platform/objc/autorelease_pool.h"

namespace Orrin::System {

using GUI::Private::ClassReceiver;
using GUI::Private::Selector;

namespace {

// Ends in an open bracket that MakeTypeName closes. The leading underscore fails
// IsTypeIdentifierForm, so names built from it go through a dynamic type.
constexpr const char* kTypeNamePrefix = "_QuenloAudio_-[";

// The data of a pasteboard, held until the buffer goes.
class CNSDataBuffer : public Core::IConstBuffer
{
public:
    // Takes over one reference.
    explicit CNSDataBuffer(id data) : m_data(data) {}
    ~CNSDataBuffer() override { objc_release(m_data); }
    CNSDataBuffer(const CNSDataBuffer&) = delete;
    CNSDataBuffer& operator=(const CNSDataBuffer&) = delete;

    // The pointer leads into the held NSData, so it is valid only while this buffer lives.
    const void* GetData() const override { return m_data ? objc_msgSend<const void*>(m_data, Selector("bytes")) : nullptr; }
    size_t GetSize() const override { return m_data ? objc_msgSend<NSUInteger>(m_data, Selector("length")) : 0; }

private:
    id m_data;
};

// The pasteboard's types as they were when it was made.
class COSXClipboardFormatsIter : public Containers::IConstValueIterator<const char*>
{
public:
    // Takes over one reference.
    explicit COSXClipboardFormatsIter(id types) : m_types(types) {}
    ~COSXClipboardFormatsIter() override { objc_release(m_types); }
    COSXClipboardFormatsIter(const COSXClipboardFormatsIter&) = delete;
    COSXClipboardFormatsIter& operator=(const COSXClipboardFormatsIter&) = delete;

    // -1 stands for the end and is also the starting value, so First must be called before the
    // first read.
    bool IsEnd() const override { return m_index == -1; }
    void SetEnd() override { m_index = -1; }
    void First() override
    {
        m_index = Count() > 0 ? 0 : -1;
        UpdateText();
    }
    void Next() override
    {
        if (m_index == -1)
            return;
        // With three types, index 1 moves to 2, and 2 moves to -1.
        m_index = m_index + 1 < Count() ? m_index + 1 : -1;
        UpdateText();
    }
    // The text belongs to the iterator, and First and Next replace it.
    const char* GetValue() const override { return m_text.GetString(); }

private:
    int32_t Count() const
    {
        return m_types ? static_cast<int32_t>(objc_msgSend<NSUInteger>(m_types, Selector("count"))) : 0;
    }
    void UpdateText()
    {
        if (m_index == -1) {
            m_text.Set("");
            return;
        }
        id type = objc_msgSend<id, NSUInteger>(m_types, Selector("objectAtIndex:"), static_cast<NSUInteger>(m_index));
        // Names stored through a dynamic type are listed as they were given,
        // so that a format found here can be asked for again by name.
        if (char* original = GetOriginalPasteboardTypeName(type)) {
            m_text.Adopt(original);
            return;
        }
        m_text.Set(type ? objc_msgSend<const char*>(type, Selector("UTF8String")) : "");
    }

    id m_types;
    Core::CCharString m_text;
    int32_t m_index = -1;
};

// The pasteboard answers autoreleased objects; callers need not have a pool.
class CLocalPool
{
public:
    CLocalPool() : m_token(objc_autoreleasePoolPush()) {}
    ~CLocalPool() { objc_autoreleasePoolPop(m_token); }
    CLocalPool(const CLocalPool&) = delete;
    CLocalPool& operator=(const CLocalPool&) = delete;

private:
    void* m_token;
};

// Plain ASCII ranges keep the answer independent of the locale; bytes of multi-byte UTF-8
// characters fail.
bool IsIdentifierCharacter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The CFString is used directly as an NSString. The caller owns one reference, and the result is
// nil when the text is not valid UTF-8.
id NewString(const char* text)
{
    return static_cast<id>(const_cast<void*>(
        static_cast<const void*>(CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8))));
}

// The search compares by equality, so a newly made string matches. The null checks matter: a
// message to a nil array answers 0, which would read as found at index 0.
bool ContainsType(id types, id type)
{
    return types && type && objc_msgSend<NSUInteger, id>(types, Selector("indexOfObject:"), type) !=
                                static_cast<NSUInteger>(NSNotFound);
}

} // namespace

// "public.file-url" passes; "text" fails for lack of a dot, and "my type.x" fails on the space.
bool IsTypeIdentifierForm(const char* name)
{
    if (!name || !IsIdentifierCharacter(static_cast<unsigned char>(name[0])))
        return false;
    bool dot = false;
    for (const char* c = name + 1; *c; ++c) {
        if (*c == '.')
            dot = true;
        else if (!IsIdentifierCharacter(static_cast<unsigned char>(*c)) && *c != '-')
            return false;
    }
    return dot;
}

id MakePasteboardType(const char* typeName)
{
    if (!typeName)
        return nil;
    id name = NewString(typeName);
    if (!name || IsTypeIdentifierForm(typeName))
        return name;
    // The same name gives the same dynamic identifier each time, which is what lets a later
    // HasFormat or GetData match the type that SetData declared.
    CFStringRef dynamic =
        UTTypeCreatePreferredIdentifierForTag(kUTTagClassNSPboardType, static_cast<CFStringRef>(static_cast<void*>(name)),
                                              kUTTypeData);
    // Without a dynamic type the plain name serves. Whichever string is returned carries one
    // reference, and on success the other is released.
    if (!dynamic)
        return name;
    objc_release(name);
    return static_cast<id>(const_cast<void*>(static_cast<const void*>(dynamic)));
}

char* GetOriginalPasteboardTypeName(id pasteboardType)
{
    id string = GUI::Private::CastToObjCClass(pasteboardType, objc_getClass("NSString"));
    const char* text = string ? objc_msgSend<const char*>(string, Selector("UTF8String")) : nullptr;
    // Only dynamic identifiers carry a name to recover; ordinary types such as "public.file-url"
    // give null here.
    if (!text || std::strncmp(text, "dyn.", 4) != 0 || !IsTypeIdentifierForm(text))
        return nullptr;
    CFStringRef tag = UTTypeCopyPreferredTagWithClass(static_cast<CFStringRef>(static_cast<void*>(string)),
                                                      kUTTagClassNSPboardType);
    if (!tag)
        return nullptr;
    Core::CCharString name;
    // The tag is released before the result is checked, so a failed conversion frees it too.
    const bool converted = CFStringToUTF8(tag, name);
    CFRelease(tag);
    if (!converted)
        return nullptr;
    char* copy = new char[std::strlen(name.GetString()) + 1];
    std::strcpy(copy, name.GetString());
    return copy;
}

// The general pasteboard comes back unowned, so either choice is retained here and released once
// in the destructor.
CClipboard::CClipboard(id pasteboard)
    : m_pasteboard(objc_retain(pasteboard ? pasteboard
                                          : objc_msgSend<id>(ClassReceiver("NSPasteboard"), Selector("generalPasteboard"))))
{
}

CClipboard::~CClipboard()
{
    objc_release(m_pasteboard);
}

IClipboard& CClipboard::GetInstance()
{
    // Made on the first call; the language makes that construction thread-safe.
    static CClipboard instance;
    return instance;
}

void CClipboard::MakeTypeName(const char* suffix, const char* typeName, Core::CCharString& out)
{
    // Built in a local string first, so the arguments may point into the text of out.
    Core::CCharString name(kTypeNamePrefix);
    name.Append(typeName);
    name.Append("]-");
    name.Append(suffix);
    out = name;
}

id CClipboard::Pasteboard() const
{
    return GUI::Private::CastToObjCClass(m_pasteboard, objc_getClass("NSPasteboard"));
}

bool CClipboard::Clear()
{
    CLocalPool pool;
    id pasteboard = Pasteboard();
    if (!pasteboard)
        return false;
    objc_msgSend<NSInteger>(pasteboard, Selector("clearContents"));
    return true;
}

bool CClipboard::SetData(const void* bytes, int32_t length, const char* typeName)
{
    CLocalPool pool;
    id pasteboard = Pasteboard();
    // A negative length would become a huge unsigned one, and null bytes
    // cannot give a positive length.
    if (!pasteboard || !typeName || length < 0 || (!bytes && length > 0))
        return false;
    id type = MakePasteboardType(typeName);
    if (!type)
        return false;
    // A type must be declared before data can be set for it, and one already declared is not added
    // twice. The owner is nil because the data follows at once instead of being supplied on
    // demand.
    if (!ContainsType(objc_msgSend<id>(pasteboard, Selector("types")), type)) {
        id one = objc_msgSend<id, id>(ClassReceiver("NSArray"), Selector("arrayWithObject:"), type);
        objc_msgSend<NSInteger, id, id>(pasteboard, Selector("addTypes:owner:"), one, nil);
    }
    id data = objc_msgSend<id>(ClassReceiver("NSData"), Selector("alloc"));
    // A zero length stores an empty block: the type is then present with no bytes.
    data = objc_msgSend<id, const void*, NSUInteger>(data, Selector("initWithBytes:length:"), length ? bytes : nullptr,
                                                     static_cast<NSUInteger>(length));
    const bool stored = objc_msgSend<BOOL, id, id>(pasteboard, Selector("setData:forType:"), data, type);
    objc_release(data);
    objc_release(type);
    return stored;
}

bool CClipboard::HasFormat(const char* typeName) const
{
    CLocalPool pool;
    id pasteboard = Pasteboard();
    if (!pasteboard || !typeName)
        return false;
    // If no type can be made this is nil; ContainsType then answers false and the release does
    // nothing.
    id type = MakePasteboardType(typeName);
    const bool found = ContainsType(objc_msgSend<id>(pasteboard, Selector("types")), type);
    objc_release(type);
    return found;
}

int32_t CClipboard::GetChangeCount() const
{
    id pasteboard = Pasteboard();
    // The native count is narrowed to 32 bits; -1 means there is no pasteboard.
    return pasteboard ? static_cast<int32_t>(objc_msgSend<NSInteger>(pasteboard, Selector("changeCount"))) : -1;
}

Core::IConstBuffer* CClipboard::GetData(const char* typeName) const
{
    CLocalPool pool;
    id pasteboard = Pasteboard();
    if (!pasteboard || !typeName)
        return nullptr;
    id type = MakePasteboardType(typeName);
    id data = objc_msgSend<id, id>(pasteboard, Selector("dataForType:"), type);
    objc_release(type);
    // The data is autoreleased, so it is retained before the pool is popped on return; the buffer
    // takes over that reference.
    return data ? new CNSDataBuffer(objc_retain(data)) : nullptr;
}

Containers::IConstValueIterator<const char*>* CClipboard::CreateFormatsIterator() const
{
    CLocalPool pool;
    id pasteboard = Pasteboard();
    if (!pasteboard)
        return nullptr;
    // The type list is retained for the same reason. The iterator is returned at its end position.
    return new COSXClipboardFormatsIter(objc_retain(objc_msgSend<id>(pasteboard, Selector("types"))));
}

} // namespace Orrin::System
