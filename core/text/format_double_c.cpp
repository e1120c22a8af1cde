/*
 * The stream is local and gets its locale and precision before the value goes in; the finished
 * characters are then copied into the caller's string.
 */
#include "core/text/format_double_c.h"

#include <ios>
#include <locale>
#include <sstream>
#include <string>

namespace Orrin::Core {

bool FormatDoubleC(double value, CCharString& text, bool shrink, bool fixed)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    // Significant digits in general notation, decimals in fixed: 0.5 gives "0.5" or
    // "0.50000000000000000000".
    stream.precision(20);
    if (fixed)
        stream.setf(std::ios_base::fixed, std::ios_base::floatfield);
    stream << value;
    if (!stream)
        return false;
    const std::string result = stream.str();
    text.Set(result.c_str(), shrink);
    return true;
}

} // namespace Orrin::Core
