/*
 * Creates the process's UI and default fonts on first use, and registers font files with CoreText.
 * The default font takes its description from the UI font and is built over the process font
 * manager. Counted acquisition sits on top of plain registration: one mutex guards a map from path
 * text to count and state, and calling the plain functions directly leaves those counts unchanged.
 */
#include "graphics/default_fonts.h"

#include <map>
#include <mutex>
#include <string>

#include "graphics/core_graphics_utilities.h"
#include "graphics/font_manager.h"
#include "graphics/shared_font.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/corefoundation/cf_url.h"
#include "platform/coregraphics/ct_font_manager.h"

namespace Orrin::Graphics {

CTFontRef GetUIFont()
{
    // The static keeps the creation reference itself, so callers' releases balance only the retain
    // below. That retain is skipped for null because CFRetain does not accept it.
    static const CTFontRef font = CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, 0, nullptr);
    if (font)
        CFRetain(font);
    return font;
}

namespace {

CSharedFont& DefaultFont()
{
    static CSharedFont* const font = [] {
        CFontManager& manager = GetProcessFontManager();
        // A CFont over no font would ask for this very description.
        CFontDescription description;
        // Without a UI font the description keeps its defaults. Asking for the default description
        // here would re-enter the initialization of this static, which C++ leaves undefined.
        if (CTFontRef ui = GetUIFont())
        {
            CFont system(ui);
            description.Assign(system.GetDescription());
        }
        static CSharedFont shared(&manager, description);
        // Borrowed once, so the platform font stays for the process.
        shared.GetNativeFont();
        return &shared;
    }();
    return *font;
}

// Gives null for a null path or text that is not valid UTF-8; otherwise the caller releases the
// URL. The string can go at once because the URL keeps what it needs.
CFURLRef MakeFileURL(const char* path)
{
    CFStringRef text = path ? CFStringCreateWithCString(nullptr, path, kCFStringEncodingUTF8) : nullptr;
    if (!text)
        return nullptr;
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, false);
    CFRelease(text);
    return url;
}

} // namespace

IFont* GetDefaultFont()
{
    return &DefaultFont();
}

const IFontDescription& GetDefaultFontDescription()
{
    return DefaultFont().GetDescription();
}

bool RegisterFontFile(const char* path)
{
    CFURLRef url = MakeFileURL(path);
    if (!url)
        return false;
    const bool registered = CTFontManagerRegisterFontsForURL(url, kCTFontManagerScopeProcess, nullptr);
    CFRelease(url);
    return registered;
}

void UnregisterFontFile(const char* path)
{
    if (CFURLRef url = MakeFileURL(path))
    {
        CTFontManagerUnregisterFontsForURL(url, kCTFontManagerScopeProcess, nullptr);
        CFRelease(url);
    }
}

namespace {

struct SFontFileCount
{
    int acquisitions = 0;
    bool registered = false;
};

struct SFontFileCounts
{
    std::mutex mutex;
    std::map<std::string, SFontFileCount> paths;
};

SFontFileCounts& FontFileCounts()
{
    static SFontFileCounts counts;
    return counts;
}

} // namespace

bool AcquireFontFile(const char* path)
{
    if (path == nullptr)
        return false;
    SFontFileCounts& counts = FontFileCounts();
    // Held across the CoreText call as well, so that count and registration change together for
    // other threads.
    const std::lock_guard<std::mutex> lock(counts.mutex);
    // Creates the entry on first use. If a first acquisition fails and a second succeeds, the
    // count is 2 and the file stays registered until the second release.
    SFontFileCount& count = counts.paths[path];
    ++count.acquisitions;
    if (!count.registered)
        count.registered = RegisterFontFile(path);
    return count.registered;
}

void ReleaseFontFile(const char* path)
{
    if (path == nullptr)
        return;
    SFontFileCounts& counts = FontFileCounts();
    const std::lock_guard<std::mutex> lock(counts.mutex);
    // Uses find rather than indexing, so a release of an unknown path adds no entry and is
    // ignored.
    const auto found = counts.paths.find(path);
    if (found == counts.paths.end())
        return;
    if (--found->second.acquisitions > 0)
        return;
    if (found->second.registered)
        UnregisterFontFile(path);
    counts.paths.erase(found);
}

int GetFontFileAcquisitionCount(const char* path)
{
    if (path == nullptr)
        return 0;
    SFontFileCounts& counts = FontFileCounts();
    const std::lock_guard<std::mutex> lock(counts.mutex);
    const auto found = counts.paths.find(path);
    return found == counts.paths.end() ? 0 : found->second.acquisitions;
}

} // namespace Orrin::Graphics
