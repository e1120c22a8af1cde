// The hosted parameter indexes a plug-in slot had assigned, as they travel
// on the clipboard next to the copied plug-in: "itemCount", then "item0",
// "item1"... A paste maps them again to the free controls in order.
#pragma once

#include <cstdint>
#include <vector>

#include "core/serialization/data_stream.h"

namespace Orrin::Audio::PluginHost {

class CPluginParamsList : public Serialization::ISerializable
{
public:
    // The object clipboard's category of the list.
    static constexpr const char* kCategory = "PluginParamsMap";
    // Any program may put the data there: a larger count is refused rather
    // than read item by item.
    static constexpr int32_t kMaxCount = 65536;

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // False, and the list unchanged, for a missing or out-of-range count or
    // a missing item below it.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    std::vector<int32_t> items;
};

} // namespace Orrin::Audio::PluginHost
