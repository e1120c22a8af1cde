// Text handed to cairo's text calls is first brought to its canonically
// precomposed (NFC) UTF-8 form, kept in a buffer the caller owns.
#pragma once

namespace Orrin::Graphics {

// Frees the buffer's old contents, fills it with the NFC form of the text and
// returns it. Invalid UTF-8 sequences become U+FFFD first: cairo puts its
// context in error on them. Null gives "".
const char* PrecomposeText(char*& buffer, const char* text);
// Array delete; the buffer becomes null.
void FreeTextBuffer(char*& buffer);

} // namespace Orrin::Graphics
