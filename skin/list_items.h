// The ';' lists of skin attributes ("from", "event_ids", "object_ids",
// "load_file_types"...): consecutive separators give empty items, a null text
// gives none, an empty text one empty item.
#pragma once

#include <string>
#include <vector>

namespace Orrin::AppEngine {

std::vector<std::string> SplitListItems(const char* text);

} // namespace Orrin::AppEngine
