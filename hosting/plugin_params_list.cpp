/*
 * Stores a list of integers in a data stream as a count and numbered items, and reads them back by
 * the same names into a separate vector that then replaces the list.
 */
#include "hosting/plugin_params_list.h"

#include <string>

namespace Orrin::Audio::PluginHost {

bool CPluginParamsList::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool ok = stream.WriteInt32("itemCount", static_cast<int32_t>(items.size()));
    // The write stands before `&& ok`, so later items are still written after one fails.
    for (size_t i = 0; i < items.size(); ++i)
        ok = stream.WriteInt32(("item" + std::to_string(i)).c_str(), items[i]) && ok;
    return ok;
}

bool CPluginParamsList::DeSerialize(const Serialization::IReadDataStream& stream)
{
    int32_t count = 0;
    if (!stream.ReadInt32("itemCount", count) || count < 0 || count > kMaxCount)
        return false;
    std::vector<int32_t> read(static_cast<size_t>(count), 0);
    for (int32_t i = 0; i < count; ++i)
        if (!stream.ReadInt32(("item" + std::to_string(i)).c_str(), read[static_cast<size_t>(i)]))
            return false;
    items = std::move(read);
    return true;
}

} // namespace Orrin::Audio::PluginHost
