// Case conversion of whole UTF-8 texts with the rules of the user's locale
// (the text drawer's upper-case and lower-case modes).
#pragma once

namespace Orrin::System {

// A new[] text the caller frees, also when empty: "" when the text cannot be
// converted (a null text, or bytes that are not UTF-8).
char* ToLowerCaseLocalized(const char* text);
char* ToUpperCaseLocalized(const char* text);

} // namespace Orrin::System
