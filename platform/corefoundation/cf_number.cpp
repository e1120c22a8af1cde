/*
 * Keeps a number as a 64-bit integer or a double, with `isFloat` telling which field counts, and
 * converts it on reading to the type asked for. Reading reports whether the value survived
 * exactly, yet writes the converted value even when it did not, so false does not mean the output
 * is untouched. Values are moved with memcpy, so the caller's buffers need no particular
 * alignment.
 */
#include "platform/corefoundation/cf_number.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "platform/corefoundation/cf_runtime.h"

namespace {

struct CFNumberState final : CFRuntimeObject
{
    static constexpr CFTypeID kTypeID = kNumberTypeID;

    CFTypeID GetTypeID() const override { return kTypeID; }
    bool IsEqual(const CFRuntimeObject& other) const override
    {
        const auto& number = static_cast<const CFNumberState&>(other);
        // Two integers are compared as integers because doubles merge neighbours above 2^53. A
        // mixed pair is compared as doubles, so 3 equals 3.0.
        if (!isFloat && !number.isFloat)
            return integer == number.integer;
        return AsDouble() == number.AsDouble();
    }
    // Both kinds are hashed as doubles so that 3 and 3.0, which are equal, share a hash.
    CFHashCode Hash() const override { return std::hash<double>{}(AsDouble()); }

    double AsDouble() const { return isFloat ? real : static_cast<double>(integer); }

    bool isFloat = false;
    SInt64 integer = 0;
    double real = 0;
};

const CFNumberState* AsNumber(CFNumberRef number)
{
    return CFStateOf<CFNumberState>(number);
}

// The integer nearest to the number within [low, high]; `exact` tells whether
// it equals the number.
SInt64 ToInteger(const CFNumberState& number, SInt64 low, SInt64 high, bool& exact)
{
    if (!number.isFloat)
    {
        exact = number.integer >= low && number.integer <= high;
        return number.integer < low ? low : (number.integer > high ? high : number.integer);
    }
    const double value = number.real;
    // NaN fails every comparison below and would reach the integer cast, whose result is undefined
    // for it.
    if (std::isnan(value))
    {
        exact = false;
        return 0;
    }
    // Compared in double: the bounds of 64-bit integers round, so the upper
    // one is tested with >= against 2^63.
    if (value < static_cast<double>(low))
    {
        exact = false;
        return low;
    }
    // For 32 bits the limit is 2147483648.0, so 2147483647.5 still passes and is cut to
    // 2147483647. For 64 bits `high` already rounds to 2^63, and adding 1.0 does not change it.
    if (value >= static_cast<double>(high) + 1.0)
    {
        exact = false;
        return high;
    }
    // The cast cuts toward zero: 2.7 gives 2 and -2.7 gives -2, both inexact, while 5.0 gives an
    // exact 5. The range tests above keep the cast defined.
    const auto truncated = static_cast<SInt64>(value);
    exact = static_cast<double>(truncated) == value;
    return truncated;
}

} // namespace

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* valuePtr)
{
    if (!valuePtr)
        return nullptr;
    // Owned here so that an unknown type frees the state on the early return; release() passes it
    // on only at the end.
    auto number = std::make_unique<CFNumberState>();
    switch (type)
    {
    case kCFNumberSInt32Type:
    {
        SInt32 value;
        std::memcpy(&value, valuePtr, sizeof(value));
        number->integer = value;
        break;
    }
    case kCFNumberSInt64Type:
        std::memcpy(&number->integer, valuePtr, sizeof(SInt64));
        break;
    case kCFNumberFloat32Type:
    {
        float value;
        std::memcpy(&value, valuePtr, sizeof(value));
        number->isFloat = true;
        number->real = value;
        break;
    }
    case kCFNumberFloat64Type:
        number->isFloat = true;
        std::memcpy(&number->real, valuePtr, sizeof(double));
        break;
    default:
        return nullptr;
    }
    return reinterpret_cast<CFNumberRef>(
        CFRuntimeObject::Make(StandIn::CoreFoundation::NSNumberClass(), number.release()));
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr)
{
    const CFNumberState* object = AsNumber(number);
    if (!object || !valuePtr)
        return false;
    bool exact = true;
    switch (type)
    {
    case kCFNumberSInt32Type:
    {
        const auto value = static_cast<SInt32>(ToInteger(*object, std::numeric_limits<SInt32>::min(),
                                                         std::numeric_limits<SInt32>::max(), exact));
        std::memcpy(valuePtr, &value, sizeof(value));
        return exact;
    }
    case kCFNumberSInt64Type:
    {
        const SInt64 value = ToInteger(*object, std::numeric_limits<SInt64>::min(),
                                       std::numeric_limits<SInt64>::max(), exact);
        std::memcpy(valuePtr, &value, sizeof(value));
        return exact;
    }
    case kCFNumberFloat32Type:
    {
        const double wide = object->AsDouble();
        const auto value = static_cast<float>(wide);
        std::memcpy(valuePtr, &value, sizeof(value));
        // 0.5 survives the narrowing and 0.1 does not. NaN never equals itself, so it is accepted
        // separately.
        return static_cast<double>(value) == wide || std::isnan(wide);
    }
    case kCFNumberFloat64Type:
    {
        const double value = object->AsDouble();
        std::memcpy(valuePtr, &value, sizeof(value));
        // An integer counts as exact only if it survives the round trip: 9007199254740993 becomes
        // 9007199254740992 and gives false. The range test comes first because the largest SInt64
        // rounds up to 2^63, which cannot be cast back.
        return object->isFloat || (value >= -0x1p63 && value < 0x1p63 && static_cast<SInt64>(value) == object->integer);
    }
    default:
        return false;
    }
}

Boolean CFNumberIsFloatType(CFNumberRef number)
{
    const CFNumberState* object = AsNumber(number);
    return object && object->isFloat;
}

CFTypeID CFNumberGetTypeID()
{
    return CFRuntimeObject::kNumberTypeID;
}
