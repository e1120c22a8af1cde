// Packing and unpacking of the Component Manager's call block
// (ComponentParameters), shared by the toolbox that packs a host's call and
// the SDK's dispatcher that unpacks it.
#pragma once

#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/audiounit/audio_component.h"

namespace AUSDK {

template <typename T>
long ToComponentParameter(T value)
{
    static_assert(sizeof(T) <= sizeof(long), "one slot per argument");
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<long>(value);
    else if constexpr (std::is_floating_point_v<T>)
    {
        long slot = 0;
        std::memcpy(&slot, &value, sizeof(T));
        return slot;
    }
    else
        return static_cast<long>(value);
}

template <typename T>
T FromComponentParameter(long slot)
{
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(slot);
    else if constexpr (std::is_floating_point_v<T>)
    {
        T value;
        std::memcpy(&value, &slot, sizeof(T));
        return value;
    }
    else
        return static_cast<T>(slot);
}

// A call block with room for N slots, laid out as ComponentParameters.
template <size_t N>
struct ComponentParameterBlock
{
    UInt8 flags = 0;
    UInt8 paramSize = 0;
    SInt16 what = 0;
    UInt32 padding = 0;
    long params[N > 0 ? N : 1] = {};

    ComponentParameters* Get() { return reinterpret_cast<ComponentParameters*>(this); }
};

template <typename... Args>
ComponentParameterBlock<sizeof...(Args)> PackComponentParameters(SInt16 selector, Args... args)
{
    ComponentParameterBlock<sizeof...(Args)> block;
    block.what = selector;
    block.paramSize = static_cast<UInt8>(sizeof...(Args) * sizeof(long));
    size_t index = 0;
    ((block.params[index++] = ToComponentParameter(args)), ...);
    return block;
}

// The call's arguments, or false when the block carries fewer slots than the
// call needs.
template <typename... Args>
bool UnpackComponentParameters(const ComponentParameters& parameters, std::tuple<Args...>& out)
{
    if (parameters.paramSize < sizeof...(Args) * sizeof(long))
        return false;
    const long* slots = parameters.params;
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((std::get<I>(out) = FromComponentParameter<Args>(slots[I])), ...);
    }(std::index_sequence_for<Args...>{});
    return true;
}

} // namespace AUSDK
