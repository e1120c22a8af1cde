// What the thread-safe capture-object factories of the plug-in core need to
// know of each kind of value they carry (texts, curves, surfaces, custom
// properties): the value type that goes with an info interface, how two
// values compare, how a reader's copy is made, and the item that shares a
// value between threads by reference count.
#pragma once

#include <type_traits>

#include "core/events/value.h"
#include "core/events/value_factory.h"
#include "core/ownership.h"
#include "core/ref_count.h"
#include "core/text/string_functions.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/curve_info.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/objects/dynamic_property_value.h"
#include "datamodel/values/string_info.h"
#include "datamodel/values/surface_info.h"
#include "math/function.h"

namespace Orrin::Audio::Plugin {

// The value type of the kind an info interface describes.
template <typename IInfo>
struct TCaptureFactoryValue;

template <>
struct TCaptureFactoryValue<DataModel::Objects::IConstStringInfo>
{
    using Type = const char*;
};

template <>
struct TCaptureFactoryValue<DataModel::Objects::IConstCurveInfo>
{
    using Type = const Math::IFunction&;
};

template <>
struct TCaptureFactoryValue<DataModel::Objects::IConstSurfaceInfo>
{
    using Type = const Math::IBinaryFunction&;
};

template <>
struct TCaptureFactoryValue<DataModel::Objects::IConstCustomPropertyInfo>
{
    using Type = const DataModel::Objects::IDynamicPropertyValue&;
};

template <typename T>
struct TCaptureFactoryKind
{
    static constexpr bool kIsText = std::is_same_v<T, const char*>;

    // Texts byte for byte, curves and surfaces by identity, custom property
    // values by their own test.
    using Equals = typename DataModel::CaptureDetail::TKind<T>::Equals;
    // What a reader receives and owns, and what a writer hands over to be
    // kept as it is: a new[] text, or a new object.
    using Copy = typename Core::TValueCopy<T>::Type;
    // The shared item: a text copy, or an owning pointer to the object.
    using Item = Core::MTRefCountItem<
        T, std::conditional_t<kIsText, Core::CCharString, Core::OwnedPtr<std::remove_pointer_t<Copy>>>>;

    // A new copy of `value` for the caller (null for a null text).
    static Copy CopyOf(T value)
    {
        if constexpr (kIsText)
            return Core::DuplicateString(value);
        else
            return value.Clone();
    }
};

} // namespace Orrin::Audio::Plugin
