/*
 * Holds a private copy of a run of bytes behind an opaque reference. The bytes are set once at
 * creation, and the read functions treat a reference without data state as empty.
 */
#include "platform/corefoundation/cf_data.h"

#include <cstring>
#include <vector>

#include "platform/corefoundation/cf_runtime.h"

namespace {

struct CFDataState final : CFRuntimeObject
{
    static constexpr CFTypeID kTypeID = kDataTypeID;

    CFTypeID GetTypeID() const override { return kTypeID; }
    bool IsEqual(const CFRuntimeObject& other) const override
    {
        return bytes == static_cast<const CFDataState&>(other).bytes;
    }

    std::vector<UInt8> bytes;
};

const CFDataState* AsData(CFDataRef data)
{
    return CFStateOf<CFDataState>(data);
}

} // namespace

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length)
{
    // Null bytes with length 0 pass this test and give an empty object, not a null result.
    if (length < 0 || (length > 0 && !bytes))
        return nullptr;
    auto* data = new CFDataState;
    data->bytes.assign(bytes, bytes + length);
    return reinterpret_cast<CFDataRef>(CFRuntimeObject::Make(StandIn::CoreFoundation::NSDataClass(), data));
}

CFIndex CFDataGetLength(CFDataRef data)
{
    const CFDataState* object = AsData(data);
    return object ? static_cast<CFIndex>(object->bytes.size()) : 0;
}

const UInt8* CFDataGetBytePtr(CFDataRef data)
{
    const CFDataState* object = AsData(data);
    // An empty vector may still return a non-null pointer, so emptiness is tested explicitly.
    return object && !object->bytes.empty() ? object->bytes.data() : nullptr;
}

CFTypeID CFDataGetTypeID()
{
    return CFRuntimeObject::kDataTypeID;
}
