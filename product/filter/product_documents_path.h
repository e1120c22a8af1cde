// The per-user folder of a scripting product: the user's Documents folder,
// then a folder named after the manufacturer, then one named after the
// product. The script filter keeps its logs, its limits file and its user
// scripts there.
#pragma once

#include "core/text/char_string.h"

namespace PluginsFilters {

inline constexpr const char* kDefaultManufacturerName = "Quenlo Audio";
inline constexpr const char* kDefaultProductName = "Quenlo's Korvane";

// The folder for the two names, without a trailing '/'. A name that is empty
// or unfit to be one folder name (".", "..", or holding "/" or "\"; package
// names come from outside) stands for its default. With `create` every
// missing level is made (mode 0700). Empty when the user has no Documents
// folder, so nothing lands in a relative place.
Orrin::Core::CCharString GetProductDocumentsPath(const char* manufacturer, const char* productName, bool create);

} // namespace PluginsFilters
