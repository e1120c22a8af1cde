/*
 * Keeps the process's list of font files, searches it and loads faces from it. A private
 * fontconfig configuration answers a search with a FaceMatch; LoadFace opens the matched file with
 * FreeType and wraps it for cairo. The state sits in one Catalog behind one mutex, and changing
 * the file list discards the configuration, which the next search builds again. The mutex is not
 * recursive, so a function that takes it must not be called while it is held.
 */
#include "platform/coregraphics/font_catalog.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <strings.h>
#include <vector>

#include "platform/coregraphics/stand_in.h"

namespace StandIn::CoreText {

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kFallbackFamily = "DejaVu Sans";

std::vector<std::string> DefaultFontFiles()
{
    std::vector<std::string> files;
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf",
                             "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"})
        files.push_back(std::string(kFontFolder) + name);
    return files;
}

// FreeType libraries and fontconfig configurations are not thread-safe: one
// lock serves both.
struct Catalog
{
    // Guards the members below. Config, Invalidate and FreeType do not lock, so their callers must
    // hold it.
    std::mutex mutex;
    std::vector<std::string> files = DefaultFontFiles();
    // Canonical paths without duplicates, kept apart from the base files so that replacing those
    // leaves registrations alone.
    std::vector<std::string> registered;
    std::string uiFamily = kFallbackFamily;
    FcConfig* config = nullptr;
    FT_Library freetype = nullptr;

    // Made again whenever the files change.
    FcConfig* Config()
    {
        if (!config)
        {
            // A created configuration starts empty, so searches see just the two lists. The result
            // of adding a file is not looked at: one that cannot be read contributes no face.
            config = FcConfigCreate();
            for (const std::vector<std::string>* list : {&files, &registered})
                for (const std::string& file : *list)
                    FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()));
        }
        return config;
    }
    // Font sets and patterns borrowed from the configuration die with it. A FaceMatch survives, as
    // it holds copies.
    void Invalidate()
    {
        if (config)
            FcConfigDestroy(config);
        config = nullptr;
    }
    FT_Library FreeType()
    {
        // A failed start leaves null, so the next call tries again.
        if (!freetype && FT_Init_FreeType(&freetype) != 0)
            freetype = nullptr;
        return freetype;
    }
};

void ReleaseConfigAtExit();

// Lives for the process: faces may be destroyed by cairo at any time. Its
// fontconfig configuration goes at exit: fontconfig links its patterns by
// offsets, which a leak checker cannot follow from the catalog.
Catalog& TheCatalog()
{
    // A local static is initialised once even when threads race, so the exit handler is registered
    // once.
    static Catalog* catalog = [] {
        auto* made = new Catalog;
        std::atexit(ReleaseConfigAtExit);
        return made;
    }();
    return *catalog;
}

void ReleaseConfigAtExit()
{
    Catalog& catalog = TheCatalog();
    std::lock_guard<std::mutex> lock(catalog.mutex);
    catalog.Invalidate();
}

// The value points into the pattern, so it is copied before the pattern can go. A missing property
// gives an empty string.
std::string StringOf(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    return FcPatternGetString(pattern, object, 0, &value) == FcResultMatch ? reinterpret_cast<char*>(value) : "";
}

FaceMatch MatchOf(FcPattern* pattern)
{
    FaceMatch match;
    match.file = StringOf(pattern, FC_FILE);
    match.family = StringOf(pattern, FC_FAMILY);
    FcPatternGetInteger(pattern, FC_INDEX, 0, &match.index);
    // These defaults stand when the pattern has no such value. Weights above bold count as bold,
    // and oblique counts as italic.
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
    if (weight >= FC_WEIGHT_BOLD)
        match.traits |= kCTFontTraitBold;
    if (slant != FC_SLANT_ROMAN)
        match.traits |= kCTFontTraitItalic;
    return match;
}

// A font may carry several names for one property, so the index runs until fontconfig reports no
// more.
bool HasString(FcPattern* pattern, const char* object, const std::string& name)
{
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i)
        if (strcasecmp(reinterpret_cast<char*>(value), name.c_str()) == 0)
            return true;
    return false;
}

// The caller holds the lock. fontconfig returns the nearest font, not necessarily one of the
// family or style asked for, so the match reports the face's real traits. With no fonts at all the
// match stays empty, and LoadFace refuses it.
FaceMatch FindInFamilyLocked(Catalog& catalog, const std::string& family, CTFontSymbolicTraits traits)
{
    FcConfig* config = catalog.Config();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, traits & kCTFontTraitBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, traits & kCTFontTraitItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch expects both substitutions to have been made on the pattern first.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    FaceMatch match;
    if (found)
    {
        match = MatchOf(found);
        // A matched pattern is a new one that belongs to the caller, unlike those in the
        // configuration's font set.
        FcPatternDestroy(found);
    }
    return match;
}

// cairo calls this when it drops the last use of a face, on whatever thread that happens. It takes
// the lock, so a cairo face must not be destroyed while the lock is held.
void DoneFace(void* face)
{
    std::lock_guard<std::mutex> lock(TheCatalog().mutex);
    FT_Done_Face(static_cast<FT_Face>(face));
}

// Makes a relative path or a symbolic link compare equal to the file it leads to. If the path
// cannot be resolved it is used as given, so a file deleted since can still be unregistered by its
// canonical path.
std::string CanonicalPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

} // namespace

// A full or PostScript name wins over a family name, even one in an earlier file, because a family
// hit is just remembered while the scan goes on. "DejaVu Sans Bold" thus finds the bold face
// directly, whereas a family name leads to a search for its regular style.
FaceMatch FindFaceByName(const std::string& name)
{
    Catalog& catalog = TheCatalog();
    std::lock_guard<std::mutex> lock(catalog.mutex);
    std::string family;
    if (FcFontSet* fonts = FcConfigGetFonts(catalog.Config(), FcSetApplication))
    {
        for (int i = 0; i < fonts->nfont; ++i)
        {
            FcPattern* font = fonts->fonts[i];
            // Keeps the font's first family name, which may differ in case or language from the
            // one asked for.
            if (family.empty() && HasString(font, FC_FAMILY, name))
                family = StringOf(font, FC_FAMILY);
            if (HasString(font, FC_FULLNAME, name) || HasString(font, FC_POSTSCRIPT_NAME, name))
                return MatchOf(font);
        }
    }
    return FindInFamilyLocked(catalog, family.empty() ? kFallbackFamily : family, 0);
}

FaceMatch FindFaceInFamily(const std::string& family, CTFontSymbolicTraits traits)
{
    Catalog& catalog = TheCatalog();
    std::lock_guard<std::mutex> lock(catalog.mutex);
    return FindInFamilyLocked(catalog, family, traits);
}

std::string UIFontFamily()
{
    Catalog& catalog = TheCatalog();
    std::lock_guard<std::mutex> lock(catalog.mutex);
    return catalog.uiFamily;
}

cairo_font_face_t* LoadFace(const FaceMatch& match, CTFontSymbolicTraits wanted)
{
    Catalog& catalog = TheCatalog();
    FT_Face face = nullptr;
    {
        // FT_New_Face changes the shared library object, hence the lock. It ends with this block
        // because the failure path below runs DoneFace, which locks again.
        std::lock_guard<std::mutex> lock(catalog.mutex);
        FT_Library library = catalog.FreeType();
        if (!library || match.file.empty() || FT_New_Face(library, match.file.c_str(), match.index, &face) != 0)
            return nullptr;
    }
    // Unhinted outlines draw the same wherever the tests run.
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
    // cairo tells user data apart by the key's address, so the key must be static.
    static const cairo_user_data_key_t key{};
    // Ties the FreeType face to the cairo face: cairo does not close it by itself.
    if (cairo_font_face_set_user_data(cairoFace, &key, face, DoneFace) != CAIRO_STATUS_SUCCESS)
    {
        // The callback was not attached, so the FreeType face is closed by hand, after the cairo
        // face that uses it.
        cairo_font_face_destroy(cairoFace);
        DoneFace(face);
        return nullptr;
    }
    unsigned int synthesize = 0;
    // Only what the face lacks is synthesised: bold italic wanted from a bold face adds the slant
    // alone.
    if ((wanted & kCTFontTraitBold) && !(match.traits & kCTFontTraitBold))
        synthesize |= CAIRO_FT_SYNTHESIZE_BOLD;
    if ((wanted & kCTFontTraitItalic) && !(match.traits & kCTFontTraitItalic))
        synthesize |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    if (synthesize)
        cairo_ft_font_face_set_synthesize(cairoFace, synthesize);
    return cairoFace;
}

bool RegisterFontFile(const std::string& path)
{
    Catalog& catalog = TheCatalog();
    const std::string file = CanonicalPath(path);
    std::lock_guard<std::mutex> lock(catalog.mutex);
    // Compared with registered files only, so a file of the base set can be registered too.
    if (std::find(catalog.registered.begin(), catalog.registered.end(), file) != catalog.registered.end())
        return false;
    // A file FreeType cannot open as a font holds none.
    FT_Library library = catalog.FreeType();
    FT_Face face = nullptr;
    if (!library || FT_New_Face(library, file.c_str(), 0, &face) != 0)
        return false;
    // The face was opened just as a test. DoneFace would lock the mutex already held here.
    FT_Done_Face(face);
    catalog.registered.push_back(file);
    catalog.Invalidate();
    return true;
}

bool UnregisterFontFile(const std::string& path)
{
    Catalog& catalog = TheCatalog();
    const std::string file = CanonicalPath(path);
    std::lock_guard<std::mutex> lock(catalog.mutex);
    auto found = std::find(catalog.registered.begin(), catalog.registered.end(), file);
    if (found == catalog.registered.end())
        return false;
    catalog.registered.erase(found);
    catalog.Invalidate();
    return true;
}

// Registered files stay; the new list is not checked until a search loads it.
void SetFontFiles(const std::vector<std::string>& files)
{
    Catalog& catalog = TheCatalog();
    std::lock_guard<std::mutex> lock(catalog.mutex);
    catalog.files = files;
    catalog.Invalidate();
}

void ResetFontFiles()
{
    // No lock is taken here, since SetFontFiles takes it.
    SetFontFiles(DefaultFontFiles());
}

// Null or an empty name restores the fallback. The name is not checked: an unknown one gets the
// nearest match when a font is made.
void SetUIFontFamily(const char* family)
{
    Catalog& catalog = TheCatalog();
    std::lock_guard<std::mutex> lock(catalog.mutex);
    catalog.uiFamily = family && *family ? family : kFallbackFamily;
}

} // namespace StandIn::CoreText
