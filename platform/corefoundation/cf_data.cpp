#include "platform/corefoundation/cf_data.h"

#include <cstring>
#include <vector>

#include "platform/corefoundation/cf_runtime.h"

struct OpaqueCFData final : CFRuntimeObject
{
    CFTypeID GetTypeID() const override { return kDataTypeID; }
    bool IsEqual(const CFRuntimeObject& other) const override
    {
        return bytes == static_cast<const OpaqueCFData&>(other).bytes;
    }

    std::vector<UInt8> bytes;
};

namespace {

const OpaqueCFData* AsData(CFDataRef data)
{
    return data && CFGetTypeID(data) == CFRuntimeObject::kDataTypeID ? data : nullptr;
}

} // namespace

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length)
{
    if (length < 0 || (length > 0 && !bytes))
        return nullptr;
    auto* data = new OpaqueCFData;
    data->bytes.assign(bytes, bytes + length);
    return data;
}

CFIndex CFDataGetLength(CFDataRef data)
{
    const OpaqueCFData* object = AsData(data);
    return object ? static_cast<CFIndex>(object->bytes.size()) : 0;
}

const UInt8* CFDataGetBytePtr(CFDataRef data)
{
    const OpaqueCFData* object = AsData(data);
    return object && !object->bytes.empty() ? object->bytes.data() : nullptr;
}

CFTypeID CFDataGetTypeID()
{
    return CFRuntimeObject::kDataTypeID;
}
