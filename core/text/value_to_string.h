// ValueToString: a value as text through a stream in the classic "C" locale
// (so never a decimal comma or digit grouping), with 14 significant digits, or
// 14 decimals when `fixed` is set.
#pragma once

#include <ios>
#include <locale>
#include <sstream>
#include <string>

#include "core/text/char_string.h"

namespace Orrin::Core {

// Sets the text into `out`; when the stream fails, `out` is left unchanged and
// the result is false.
template <typename T>
bool ValueToString(const T& value, CCharString& out, bool shrink = false, bool fixed = false)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream.precision(14);
    if (fixed)
        stream.setf(std::ios_base::fixed, std::ios_base::floatfield);
    stream << value;
    if (!stream)
        return false;
    const std::string text = stream.str();
    out.Set(text.c_str(), shrink);
    return true;
}

} // namespace Orrin::Core
