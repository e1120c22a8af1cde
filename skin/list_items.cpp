/*
 * Cuts a text at each ';' and copies the pieces, so a separator at the end adds an empty item:
 * "a;b;" gives "a", "b" and "".
 */
#include "skin/list_items.h"

#include <cstring>

namespace Orrin::AppEngine {

std::vector<std::string> SplitListItems(const char* text)
{
    std::vector<std::string> items;
    if (text == nullptr)
        return items;
    const char* start = text;
    for (;;)
    {
        const char* end = std::strchr(start, ';');
        if (end == nullptr)
        {
            items.emplace_back(start);
            return items;
        }
        items.emplace_back(start, end);
        start = end + 1;
    }
}

} // namespace Orrin::AppEngine
