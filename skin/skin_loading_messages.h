// What the user sees and keeps of a skin load's messages: a message box that
// summarises the errors, else the warnings, else the information, and a log
// file with the messages. Both name the skin by its file name; a skin loaded
// from text is "the skin" (the log file's error header says "the OUIML file").
// Both append "Skin loading successful" to the log when it holds no error and
// no warning to report.
#pragma once

#include "core/files/mem_message_log.h"

namespace Orrin::AppEngine {

// At most 100 message lines; a closing line says when more records followed.
void ShowSkinLoadingMessages(CoreUtilities::CMemMessageLog& log, void* parentWindow, bool showWarnings,
                             bool showInfo, const char* skinPath);
// Writes a new file at logFilePath (its former content is lost), one line per
// message, without a limit. Only a regular file is written to, and a symbolic
// link at the path is not followed.
void ReportSkinLoadingMessages(CoreUtilities::CMemMessageLog& log, const char* logFilePath, bool showWarnings,
                               bool showInfo, const char* skinPath);

} // namespace Orrin::AppEngine
