/*
 * Represents file URLs as a path and a directory flag, and converts between them and URL strings.
 * The creators all end in Make, which refuses empty paths and gives directories their trailing
 * slash; the readers go through AsURL and answer null or false when it finds no object. The flag
 * is what the creator was told or read from the URL string, while resource properties ask the file
 * system at the time of the call, so the two can disagree.
 */
#include "platform/corefoundation/cf_url.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "platform/corefoundation/cf_runtime.h"

namespace {

// Holds one URL's path and flag, which no method changes after construction; that is why the URL
// string can be built once, on first request, and kept.
class CFURLState final : public CFRuntimeObject
{
public:
    static constexpr CFTypeID kTypeID = kURLTypeID;

    CFURLState(std::string path, bool isDirectory) : m_path(std::move(path)), m_isDirectory(isDirectory) {}
    ~CFURLState() override
    {
        // The cached string is owned here, and is null when nobody ever asked for it.
        if (m_string)
            CFRelease(m_string);
    }
    CFTypeID GetTypeID() const override { return kTypeID; }
    bool IsEqual(const CFRuntimeObject& other) const override
    {
        // The cast is unchecked, so callers must compare only objects of the same type ID.
        const auto& url = static_cast<const CFURLState&>(other);
        return m_path == url.m_path && m_isDirectory == url.m_isDirectory;
    }
    // Equal URLs have equal paths and so equal hashes, as hashing requires. Leaving out the flag
    // can only add collisions.
    CFHashCode Hash() const override { return std::hash<std::string>{}(m_path); }

    const std::string& GetPath() const { return m_path; }
    bool IsDirectory() const { return m_isDirectory; }
    CFStringRef GetString() const
    {
        if (!m_string) {
            static const char kHex[] = "0123456789ABCDEF";
            std::string text = "file://";
            // Bytes are taken as unsigned because isalnum does not accept negative values and
            // because the shift below must give a table index from 0 to 15.
            for (unsigned char c : m_path) {
                if (std::isalnum(c) || std::strchr("-._~/", c)) {
                    text += static_cast<char>(c);
                } else {
                    text += '%';
                    // The high half goes first: a space (0x20) becomes "%20", and the two UTF-8
                    // bytes of "é" become "%C3%A9".
                    text += kHex[c >> 4];
                    text += kHex[c & 15];
                }
            }
            m_string = CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
        }
        return m_string;
    }

private:
    mutable CFStringRef m_string = nullptr;
    std::string m_path;
    bool m_isDirectory;
};

const CFURLState* AsURL(CFURLRef url)
{
    return CFStateOf<CFURLState>(url);
}

CFURLRef Make(std::string path, bool isDirectory)
{
    // Must come before back(), which is undefined on an empty string. It also turns a failed
    // ToUTF8, which gives an empty string, into a null URL.
    if (path.empty())
        return nullptr;
    // A directory URL ends with "/", as on the platform.
    if (isDirectory && path.back() != '/')
        path += '/';
    return reinterpret_cast<CFURLRef>(CFRuntimeObject::Make(StandIn::CoreFoundation::NSURLClass(),
                                                       new CFURLState(std::move(path), isDirectory)));
}

// Copies straight from the string's internal text when that is available, otherwise measures and
// converts through a buffer. Null and every failure give an empty string.
std::string ToUTF8(CFStringRef string)
{
    if (!string)
        return {};
    if (const char* direct = CFStringGetCStringPtr(string, kCFStringEncodingUTF8))
        return direct;
    const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8);
    if (size < 0)
        return {};
    // The maximum size leaves out the terminator, hence the extra byte.
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(size) + 1]);
    if (!CFStringGetCString(string, buffer.get(), size + 1, kCFStringEncodingUTF8))
        return {};
    return buffer.get();
}

bool IsDirectoryPath(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a directory counts as one; a failing stat counts
    // as not a directory.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsBundleDirectory(const std::string& path)
{
    if (!IsDirectoryPath(path))
        return false;
    std::string plist = path;
    // The path may or may not carry the slash Make adds, so both "/a/B.app" and "/a/B.app/" lead
    // to "/a/B.app/Contents/Info.plist". It cannot be empty here, since stat fails on an empty
    // path.
    if (plist.back() != '/')
        plist += '/';
    plist += "Contents/Info.plist";
    struct stat info {};
    return ::stat(plist.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory)
{
    if (pathStyle != kCFURLPOSIXPathStyle)
        return nullptr;
    return Make(ToUTF8(filePath), isDirectory);
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* buffer, CFIndex length,
                                                 Boolean isDirectory)
{
    if (!buffer || length <= 0)
        return nullptr;
    // The length alone bounds the path, so the buffer needs no terminator. The bytes are not
    // checked for valid UTF-8.
    return Make(std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length)), isDirectory);
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle)
{
    const CFURLState* object = AsURL(url);
    if (!object || pathStyle != kCFURLPOSIXPathStyle)
        return nullptr;
    std::string path = object->GetPath();
    // The platform gives the path without the directory's trailing "/".
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // Gives null when the path's bytes are not valid UTF-8, which a URL made from a file-system
    // representation can have.
    return CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8);
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex maxLength)
{
    const CFURLState* object = AsURL(url);
    if (!object || !buffer || maxLength <= 0)
        return false;
    const std::string& path = object->GetPath();
    // Unlike CFURLCopyFileSystemPath, this keeps a directory's trailing slash, so "/tmp/" needs 6
    // bytes with the terminator.
    if (static_cast<CFIndex>(path.size()) + 1 > maxLength)
        return false;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

Boolean CFURLHasDirectoryPath(CFURLRef url)
{
    const CFURLState* object = AsURL(url);
    return object && object->IsDirectory();
}

Boolean CFURLCopyResourcePropertyForKey(CFURLRef url, CFStringRef key, void* propertyValueTypeRefPtr,
                                        CFErrorRef* error)
{
    if (error)
        *error = nullptr;
    const CFURLState* object = AsURL(url);
    if (!object || !key || !propertyValueTypeRefPtr)
        return false;
    struct stat info {};
    // Done before looking at the key, so a missing item gives a failure and not a value of false.
    if (::stat(object->GetPath().c_str(), &info) != 0)
        return false;
    bool value = false;
    if (CFEqual(key, kCFURLIsPackageKey))
        value = IsBundleDirectory(object->GetPath());
    else if (CFEqual(key, kCFURLIsDirectoryKey))
        value = S_ISDIR(info.st_mode);
    else
        return false;
    *static_cast<CFTypeRef*>(propertyValueTypeRefPtr) = CFRetain(value ? kCFBooleanTrue : kCFBooleanFalse);
    return true;
}

CFStringRef CFURLGetString(CFURLRef url)
{
    const CFURLState* object = AsURL(url);
    return object ? object->GetString() : nullptr;
}

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef URLString, CFURLRef)
{
    std::string text = ToUTF8(URLString);
    static const std::string kScheme = "file://";
    if (text.compare(0, kScheme.size(), kScheme) != 0)
        return nullptr;
    text.erase(0, kScheme.size());
    // Drops the nine characters of "localhost". The slash check that follows refuses every other
    // host: "server/x" does not start with "/", nor does what remains of "localhostx/a".
    if (text.compare(0, 9, "localhost") == 0)
        text.erase(0, 9);
    if (text.empty() || text[0] != '/')
        return nullptr;
    std::string path;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        // An escape needs two more characters, so a text ending in "%4" is refused. Checking the
        // digits here also means std::stoi below cannot throw.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return nullptr;
        // "%20" gives 32, a space. The step of 2 and the loop's own increment together pass over
        // the three characters.
        path += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    // A decoded "%00" would end the path early for stat and other users of C strings.
    if (path.find('\0') != std::string::npos)
        return nullptr;
    // Worked out before the path is moved into Make.
    const bool isDirectory = path.size() > 1 && path.back() == '/';
    return Make(std::move(path), isDirectory);
}

CFTypeID CFURLGetTypeID()
{
    return CFRuntimeObject::kURLTypeID;
}

namespace StandIn::CoreFoundation {

const char* GetURLPath(CFURLRef url)
{
    // The result points into the URL object, so it is good only while the URL lives.
    const CFURLState* object = AsURL(url);
    return object ? object->GetPath().c_str() : "";
}

} // namespace StandIn::CoreFoundation
