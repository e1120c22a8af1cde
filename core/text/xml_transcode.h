// Conversion of the XML parser's 16-bit texts to the system's 8-bit UTF-8 texts.
#pragma once

namespace Orrin::AppEngine {

// The parser's character type (UTF-16 code units).
using XMLChar = char16_t;

// Returns `text` converted to UTF-8 as a new[] buffer the caller frees with
// delete[]. Text the transcoder cannot convert (such as a lone surrogate) gives
// an empty text rather than a failure, so a caller never receives null.
char* TranscodeXMLString(const XMLChar* text);

} // namespace Orrin::AppEngine
