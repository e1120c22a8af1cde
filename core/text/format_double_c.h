// FormatDoubleC: a double as text with 20 significant digits, through a stream
// in the classic "C" locale, so the decimal point is always "." and no digit
// grouping appears whatever locale the thread or the process uses. Enough
// digits to read back the same double (1/3 gives "0.33333333333333331483").
#pragma once

#include "core/text/char_string.h"

namespace Orrin::Core {

// General notation (the shorter of fixed and scientific, no trailing zeros)
// unless `fixed` is set, which prints 20 decimals. When the stream fails the
// text is left unchanged and the result is false.
bool FormatDoubleC(double value, CCharString& text, bool shrink = false, bool fixed = false);

} // namespace Orrin::Core
