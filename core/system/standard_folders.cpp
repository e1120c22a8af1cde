/*
 * Answers each folder query through one shared search that varies in directory, domain and an
 * optional subfolder. The first match is copied for the caller, and the output is set to null
 * beforehand so that a failed search leaves no stale pointer. The folder itself is neither created
 * nor checked for existence.
 */
#include "core/system/standard_folders.h"

#include "core/files/file_path.h"
#include "core/system/cf_string_conversion.h"
#include "platform/cocoa/ns_path_utilities.h"
#include "platform/objc/autorelease_pool.h"

namespace Orrin::System {

namespace {

// The first folder the platform finds, with `component` appended when given.
void SearchFolder(NSSearchPathDirectory directory, NSSearchPathDomainMask domain, const char* component,
                  char** path)
{
    *path = nullptr;
    // The search result is autoreleased, so a local pool frees it here; the path is copied out
    // before the pool goes.
    void* pool = objc_autoreleasePoolPush();
    // YES expands the tilde, giving a full path.
    CFArrayRef found = NSSearchPathForDirectoriesInDomains(directory, domain, YES);
    CFilePath folder;
    // The count is tested first because an empty array has no index 0.
    if (CFArrayGetCount(found) > 0 &&
        CFStringToCharString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(found, 0)), folder))
    {
        if (component)
            folder.AppendComponent(component);
        *path = folder.Duplicate();
    }
    objc_autoreleasePoolPop(pool);
}

} // namespace

void GetUserDocumentsDirectory(char** path)
{
    SearchFolder(NSDocumentDirectory, NSUserDomainMask, nullptr, path);
}

void GetUserPreferencesDirectory(char** path)
{
    SearchFolder(NSLibraryDirectory, NSUserDomainMask, "Preferences", path);
}

void GetUserLibraryDirectory(char** path)
{
    SearchFolder(NSLibraryDirectory, NSUserDomainMask, nullptr, path);
}

void GetProgramFilesDirectory(char** path)
{
    SearchFolder(NSApplicationDirectory, NSLocalDomainMask, nullptr, path);
}

void GetProgramFilesX86Directory(char** path)
{
    GetProgramFilesDirectory(path);
}

void GetProgramFilesX64Directory(char** path)
{
    GetProgramFilesDirectory(path);
}

} // namespace Orrin::System
