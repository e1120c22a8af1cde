// Whether an identifier that names nothing names an object of a collection's
// item that may yet come: "O[3].p", where "O" is a collection whose count may
// reach 4 and whose item 3 is not there now. The index is written as the
// items are named (no sign, no leading zero) and something must follow it.
// What follows is not checked: until an item is there, nothing holds every
// member an item may have. A nested identifier
// ("O[3].I[2].p") is judged by the innermost collection there is.
#pragma once

#include <string>

#include "datamodel/wrappers/app_objects_dictionary.h"

namespace Orrin::AppEngine {

bool NamesAnItemThatMayCome(const IConstAppObjectsDictionary& objects, const std::string& identifier);

} // namespace Orrin::AppEngine
