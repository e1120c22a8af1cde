/*
 * Opens the editor of an Audio Unit without a screen and saves its picture as a PNG. The unit is
 * asked for the name of its view factory class, which is looked up in the Objective-C runtime,
 * instantiated and asked for a view; a snapshot of that view then goes through cairo into a file.
 * Dialogs are answered with a cancel while the view is being made, and alerts raised meanwhile are
 * reported whether or not a view came out. Each failure puts its reason on the error stream.
 */
#include "platform/audiounit/render_host/editor_snapshot.h"

#include <cairo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/audiounit/audio_toolbox.h"
#include "platform/cocoa/driver.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/objc/autorelease_pool.h"

namespace StandIn::RenderHost {

namespace {

SEL Sel(const char* name)
{
    return sel_registerName(name);
}

// The factory class the unit names; empty when it names none.
std::string ReadFactoryClassName(AudioUnit unit, std::ostream& errors)
{
    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof(info);
    const OSStatus status =
        AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size);
    if (status != noErr)
    {
        errors << "The plug-in names no editor view (status " << status << ").\n";
        return {};
    }
    char name[512] = {};
    const bool named = CFStringGetCString(info.mCocoaAUViewClass[0], name, sizeof(name), kCFStringEncodingUTF8);
    // The caller owns both references the property returns, so they are released here, after the
    // name has been copied out.
    CFRelease(info.mCocoaAUViewBundleLocation);
    CFRelease(info.mCocoaAUViewClass[0]);
    if (!named)
        errors << "The plug-in's editor class name cannot be read.\n";
    return named ? name : "";
}

// Cairo calls this for each piece of the PNG. A short write, such as on a full disk, becomes a
// write error that stops the encoding.
cairo_status_t WriteToFile(void* file, const unsigned char* data, unsigned int length)
{
    return std::fwrite(data, 1, length, static_cast<FILE*>(file)) == length ? CAIRO_STATUS_SUCCESS
                                                                            : CAIRO_STATUS_WRITE_ERROR;
}

// The file is opened here rather than by cairo, whose write error keeps the
// system's reason to itself.
bool WritePNG(cairo_surface_t* picture, const std::string& path, std::string& reason)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
    {
        reason = std::strerror(errno);
        return false;
    }
    errno = 0;
    const cairo_status_t status = cairo_surface_write_to_png_stream(picture, WriteToFile, file);
    // Kept before fclose, which may set errno itself. The first failure is the one worth
    // reporting; errno from the close serves only when the writing left none.
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (status == CAIRO_STATUS_SUCCESS && closed)
        return true;
    // Only write and close failures have a system reason. For others, such as a picture in an
    // error state, errno says nothing and cairo's own text is used.
    if (status == CAIRO_STATUS_WRITE_ERROR || !closed)
        reason = std::strerror(writeError ? writeError : errno);
    else
        reason = cairo_status_to_string(status);
    return false;
}

// The list of alerts grows over the whole process, so the count taken before the editor opened
// marks where the new ones begin.
void ReportNewAlerts(size_t before, std::ostream& errors)
{
    const std::vector<Cocoa::AlertRecord> alerts = Cocoa::GetShownAlerts();
    for (size_t i = before; i < alerts.size(); ++i)
    {
        errors << "Alert: " << alerts[i].messageText;
        if (!alerts[i].informativeText.empty())
            errors << "\n  " << alerts[i].informativeText;
        errors << '\n';
    }
}

} // namespace

bool WriteEditorSnapshot(AudioUnit unit, const std::string& file, std::ostream& errors)
{
    const std::string className = ReadFactoryClassName(unit, errors);
    if (className.empty())
        return false;
    // The module is loaded already: its factory class is registered.
    Class factoryClass = objc_getClass(className.c_str());
    if (!factoryClass)
    {
        errors << "The plug-in's editor class \"" << className << "\" does not exist.\n";
        return false;
    }
    const size_t alertsBefore = Cocoa::GetShownAlerts().size();
    // Nobody sits at this host: a dialog the editor opens is cancelled, and
    // said so.
    Cocoa::SetMissingAnswerHandler([&errors](const std::string& message) {
        errors << "Cancelled a dialog (" << message << ").\n";
    });
    // The view comes back autoreleased by Cocoa convention, so the pool may be popped only after
    // the picture has been taken. The factory comes from alloc and init and needs a release of its
    // own.
    void* pool = objc_autoreleasePoolPush();
    id factory = objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(factoryClass), Sel("alloc")), Sel("init"));
    id view = objc_msgSend<id, AudioUnit, CGSize>(factory, Sel("uiViewForAudioUnit:withSize:"), unit, CGSize{0, 0});
    // The handler holds a reference to the caller's stream and must not outlive this call.
    Cocoa::SetMissingAnswerHandler(nullptr);
    ReportNewAlerts(alertsBefore, errors);
    bool written = false;
    if (!view)
        errors << "The plug-in has no editor view.\n";
    else if (cairo_surface_t* picture = Cocoa::CopyViewSnapshot(view))
    {
        std::string reason;
        written = WritePNG(picture, file, reason);
        if (!written)
            errors << "Cannot write \"" << file << "\": " << reason << ".\n";
        cairo_surface_destroy(picture);
    }
    else
        errors << "The plug-in's editor view is empty.\n";
    objc_release(factory);
    objc_autoreleasePoolPop(pool);
    return written;
}

} // namespace StandIn::RenderHost
