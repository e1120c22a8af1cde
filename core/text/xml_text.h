// Escaping of text placed in XML markup, and its reversal for texts read back
// from documents that store escaped values (INI data objects).
//
// Returned texts are new[] buffers; the caller frees them with delete[].
#pragma once

namespace Orrin::Core {

// Replaces the five markup characters by their named references and every byte
// below 32 by "&#xHH;". A complete hexadecimal character reference ("&#x",
// hexadecimal digits, ";") is kept as it is, so already escaped text is not
// escaped twice. Bytes from 32 up pass unchanged (UTF-8 goes through as it is).
// A null or empty text gives a new empty text.
char* EscapeXMLText(const char* text);

// Replaces the five named references and the numeric references "&#ddd;" and
// "&#xhh;" (value modulo 256) by the byte they stand for; any other "&" is kept.
// A numeric reference that is not closed by ";" or holds a non-digit ends the
// conversion and the rest is dropped. Null when nothing was converted (null or
// empty text, or a malformed reference at the very start).
char* UnescapeXMLText(const char* text);

// Whether the text can stand as an element or attribute name: valid UTF-8, a
// name-start character (a letter, "_", ":" or one of the Unicode ranges XML
// allows) followed by name characters (those, digits, "-", "." and the
// combining ranges). False for null and empty texts.
bool IsXMLName(const char* text);

} // namespace Orrin::Core
