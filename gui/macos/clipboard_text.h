// Plain text and file paths on a clipboard, under the well-known pasteboard
// types of UTF-8 text and file URLs. Texts handed back are new[] texts the
// caller frees.
#pragma once

#include "core/system/clipboard.h"

namespace Orrin::System {

const char* GetTextPasteboardType();
const char* GetFileURLPasteboardType();

bool ClipboardHasText(IClipboard& clipboard);
bool ClipboardHasFile(IClipboard& clipboard);
// The bytes without the terminator; a null text stores no bytes.
bool ClipboardSetText(IClipboard& clipboard, const char* text);
// out := null first; true with a new zero-terminated copy of the text data.
bool ClipboardGetText(IClipboard& clipboard, char*& out);
// The path as the URL string of a file URL; false for a null path or one
// that makes no URL.
bool ClipboardSetFile(IClipboard& clipboard, const char* path);
// out := null first; true with the path of the stored file URL.
bool ClipboardGetFile(IClipboard& clipboard, char*& out);

} // namespace Orrin::System
