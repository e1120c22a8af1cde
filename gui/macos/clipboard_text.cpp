/*
 * Puts text and file references on a clipboard through the IClipboard interface alone. Text
 * travels as UTF-8 bytes without a terminating zero; a file path travels as the text of a file URL
 * and is turned back into a path on reading. Both readers clear the output first, so it is null on
 * failure, and on success hand over a new[] text the caller frees.
 */
#include "gui/macos/clipboard_text.h"

#include <cstring>
#include <memory>

#include "core/system/cf_string_conversion.h"
#include "platform/corefoundation/cf_url.h"

namespace Orrin::System {

namespace {

// Adds the terminator the stored bytes lack. With length 0 the bytes may be null and the result is
// an empty text.
char* NewText(const char* bytes, size_t length)
{
    char* text = new char[length + 1];
    if (length)
        std::memcpy(text, bytes, length);
    text[length] = 0;
    return text;
}

// Releases a CF object on scope exit.
struct CFReleaser
{
    void operator()(const void* object) const
    {
        if (object)
            CFRelease(object);
    }
};
// CF reference types are already pointers, so the pointer is stripped for unique_ptr to add it
// back.
template <typename T>
using CFHolder = std::unique_ptr<std::remove_pointer_t<T>, CFReleaser>;

} // namespace

const char* GetTextPasteboardType()
{
    return "public.utf8-plain-text";
}

const char* GetFileURLPasteboardType()
{
    return "public.file-url";
}

bool ClipboardHasText(IClipboard& clipboard)
{
    return clipboard.HasFormat(GetTextPasteboardType());
}

bool ClipboardHasFile(IClipboard& clipboard)
{
    return clipboard.HasFormat(GetFileURLPasteboardType());
}

bool ClipboardSetText(IClipboard& clipboard, const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    // A larger length would turn negative in the 32-bit cast below. Null text counts as length 0
    // and is stored as empty text.
    if (length > 0x7FFFFFFF)
        return false;
    return clipboard.SetData(text, static_cast<int32_t>(length), GetTextPasteboardType());
}

bool ClipboardGetText(IClipboard& clipboard, char*& out)
{
    out = nullptr;
    std::unique_ptr<Core::IConstBuffer> data(clipboard.GetData(GetTextPasteboardType()));
    if (!data)
        return false;
    // An empty block gives an empty text and true, which keeps it apart from a missing format.
    out = NewText(static_cast<const char*>(data->GetData()), data->GetData() ? data->GetSize() : 0);
    return true;
}

bool ClipboardSetFile(IClipboard& clipboard, const char* path)
{
    if (!path)
        return false;
    CFHolder<CFStringRef> string(CFStringCreateWithCString(kCFAllocatorDefault, path, kCFStringEncodingUTF8));
    if (!string)
        return false;
    // The false says the path is not a directory, so no slash is added at the end. Special
    // characters are escaped: "a b" becomes "a%20b".
    CFHolder<CFURLRef> url(CFURLCreateWithFileSystemPath(kCFAllocatorDefault, string.get(), kCFURLPOSIXPathStyle, false));
    Core::CCharString text;
    // The URL's string is borrowed from the URL, so it gets no holder and must be converted while
    // the URL lives.
    if (!url || !CFStringToUTF8(CFURLGetString(url.get()), text))
        return false;
    return clipboard.SetData(text.GetString(), static_cast<int32_t>(std::strlen(text.GetString())),
                             GetFileURLPasteboardType());
}

bool ClipboardGetFile(IClipboard& clipboard, char*& out)
{
    out = nullptr;
    std::unique_ptr<Core::IConstBuffer> data(clipboard.GetData(GetFileURLPasteboardType()));
    if (!data || !data->GetData())
        return false;
    // The block has no terminator, so its size is passed along; bytes that are not valid UTF-8
    // give null.
    CFHolder<CFStringRef> string(CFStringCreateWithBytes(kCFAllocatorDefault,
                                                         static_cast<const UInt8*>(data->GetData()),
                                                         static_cast<CFIndex>(data->GetSize()), kCFStringEncodingUTF8,
                                                         false));
    if (!string)
        return false;
    CFHolder<CFURLRef> url(CFURLCreateWithString(kCFAllocatorDefault, string.get(), nullptr));
    if (!url)
        return false;
    // Undoes the escaping, so "a%20b" is "a b" again. This string is a copy and needs its own
    // holder.
    CFHolder<CFStringRef> path(CFURLCopyFileSystemPath(url.get(), kCFURLPOSIXPathStyle));
    Core::CCharString text;
    if (!path || !CFStringToUTF8(path.get(), text))
        return false;
    out = NewText(text.GetString(), std::strlen(text.GetString()));
    return true;
}

} // namespace Orrin::System
