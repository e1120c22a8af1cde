// Small services of the system beside the clipboard: Unicode precomposition
// of texts before they are drawn, the application's activation policy, and
// the index of the application kit's version that skins test.
#pragma once

namespace Orrin::System {

// out := null first; a null text is no failure. Otherwise out is a new[]
// text, the canonical composition (NFC) of the UTF-8 text, that the caller
// frees; false when the text is not UTF-8.
bool PrecomposeUTF8Text(const char* text, char*& out);

// Lets the application show windows: a prohibited policy becomes accessory,
// or regular when accessory is refused.
void EnsureActivationPolicy();

} // namespace Orrin::System

namespace Orrin::GUI {

// 0 for the oldest kit versions up to 13 for the newest.
int GetSystemVersionIndex();

} // namespace Orrin::GUI
