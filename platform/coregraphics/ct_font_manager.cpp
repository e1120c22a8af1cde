/*
 * Checks the scope and turns the URL into a path, then leaves adding or removing the file's fonts
 * to the font catalog.
 */
#include "platform/coregraphics/ct_font_manager.h"

#include "platform/coregraphics/font_catalog.h"

namespace {

bool FileOf(CFURLRef url, CTFontManagerScope scope, CFErrorRef* error, std::string* path)
{
    // Cleared before the checks, so after a false result the caller finds null and not a stale
    // pointer.
    if (error)
        *error = nullptr;
    if (scope != kCTFontManagerScopeProcess || !url)
        return false;
    *path = StandIn::CoreFoundation::GetURLPath(url);
    return !path->empty();
}

} // namespace

bool CTFontManagerRegisterFontsForURL(CFURLRef fontURL, CTFontManagerScope scope, CFErrorRef* error)
{
    std::string path;
    return FileOf(fontURL, scope, error, &path) && StandIn::CoreText::RegisterFontFile(path);
}

bool CTFontManagerUnregisterFontsForURL(CFURLRef fontURL, CTFontManagerScope scope, CFErrorRef* error)
{
    std::string path;
    return FileOf(fontURL, scope, error, &path) && StandIn::CoreText::UnregisterFontFile(path);
}
