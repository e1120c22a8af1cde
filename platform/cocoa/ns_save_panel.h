// Stand-in for NSSavePanel and NSOpenPanel, panels whose runs the driver
// answers (driver.h): a queued path is what the person chose, exactly as
// given (never passed through a shell); a queued cancel, or no queued
// answer (reported as a fault), cancels. Each run is recorded with what the
// panel was given. Installed when the library loads:
//   +savePanel, +openPanel, -init (not released when closed)
//   -treatsFilePackagesAsDirectories, -setTreatsFilePackagesAsDirectories:
//   -allowedFileTypes, -setAllowedFileTypes: (nil: every type)
//   -directory, -setDirectory:, -nameFieldStringValue,
//   -setNameFieldStringValue:, -canChooseFiles, -setCanChooseFiles: (YES at
//   first), -canChooseDirectories, -setCanChooseDirectories:,
//   -allowsMultipleSelection, -setAllowsMultipleSelection:
//   -runModal, -runModalForDirectory:file: (NSSavePanel),
//   -runModalForDirectory:file:types: (NSOpenPanel): NSModalResponseOK (1)
//   or NSModalResponseCancel (0)
//   -filename, -URL (a file URL), -filenames, -URLs: the chosen path, nil
//   (or empty) before a run answered OK
#pragma once

#include "platform/cocoa/ns_application.h"
#include "platform/objc/runtime.h"

inline constexpr NSModalResponse NSModalResponseOK = 1;
inline constexpr NSModalResponse NSModalResponseCancel = 0;
