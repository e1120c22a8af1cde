// The index properties that a selector element publishes beside its
// selector: "selected_index", a writable parameter that reads and sets the
// selection, and "is_target_valid", a read-only parameter that tells whether
// anything is selected. A control bound to the first switches the selector
// between its targets.
//
// "selected_index" owns its change event and gesture state: it raises the
// event after every write through it, whether the index changed or not, and
// never when the index changes another way. "is_target_valid" shares both
// with the "selected_index" given to it, or has its own, which nothing
// raises, when there is none.
#pragma once

#include <cmath>
#include <type_traits>

#include "datamodel/objects/named_objects_factory.h"
#include "datamodel/values/capture_object_selector.h"
#include "datamodel/wrappers/capture_value_wrapper.h"

namespace Orrin::DataModel {

inline constexpr const char* kSelectedIndexProperty = "selected_index";
inline constexpr const char* kIsTargetValidProperty = "is_target_valid";

// Writes truncate toward zero to the index, so 1.9 selects 1 and -0.5 selects 0.
// A NaN names no target and changes nothing, as it does for a parameter.
template <typename Selector>
class TSelectedIndexParam : public TCaptureValueWrapper<Selector, Objects::IConstParamInfo, Objects::CParamInfo, int,
                                                        int, DefaultGetValueConverter<int, double, int>>
{
    using Base = TCaptureValueWrapper<Selector, Objects::IConstParamInfo, Objects::CParamInfo, int, int,
                                      DefaultGetValueConverter<int, double, int>>;

public:
    using Base::Base;
    void SetValue(double value) override
    {
        if (!std::isnan(value))
            Base::SetValue(value);
    }
};

template <typename Selector>
using TIsTargetValidParam = TConstCaptureValueWrapper<Selector, Objects::IConstParamInfo, Objects::CParamInfo, bool,
                                                      DefaultGetValueConverter<bool, double, double>>;

namespace SelectorDetail {

// In this order: name, a clone of the metadata (may be null), minimum,
// maximum, default, type. The info keeps the continuous text converter it
// was built with.
void FillIndexInfo(Objects::CParamInfo& info, const char* name, const Runtime::IClonableNamedObjectsFactory* metadata,
                   double min, double max, double defaultValue, unsigned type);

} // namespace SelectorDetail

// "selected_index" over the selector, named `name` (the element's identifier,
// a point and the property), ranging from -1 to the number of identifiers the
// element lists minus one (found or not), default 0, integer. The default is
// not applied: the selector keeps -1 until the index is written. The caller
// owns the result.
template <typename Selector>
TSelectedIndexParam<Selector>* NewSelectedIndexParam(Selector& selector, const char* name, int identifierCount,
                                                     const Runtime::IClonableNamedObjectsFactory* metadata = nullptr)
{
    auto* param = new TSelectedIndexParam<Selector>(&selector, &Selector::GetSelectedIndex, &Selector::SetSelectedIndex);
    SelectorDetail::FillIndexInfo(param->GetWritableInfo(), name, metadata, -1.0, identifierCount - 1.0, 0.0,
                                  Objects::kParamTypeInteger);
    return param;
}

// "is_target_valid" over the selector: 1 or 0, boolean 0 to 1, default 0.
// `selectedIndex` (may be null) lends its change event and gesture state.
template <typename Selector>
TIsTargetValidParam<Selector>* NewIsTargetValidParam(Selector& selector, const char* name,
                                                     std::type_identity_t<TSelectedIndexParam<Selector>>* selectedIndex,
                                                     const Runtime::IClonableNamedObjectsFactory* metadata = nullptr)
{
    Core::IEventProvider* event = selectedIndex ? &selectedIndex->GetValueChangedEvent() : nullptr;
    Core::IConstCapture* capture = selectedIndex;
    auto* param = new TIsTargetValidParam<Selector>(&selector, &Selector::IsTargetValid, event, capture);
    SelectorDetail::FillIndexInfo(param->GetWritableInfo(), name, metadata, 0.0, 1.0, 0.0,
                                  Objects::kParamTypeBoolean);
    return param;
}

} // namespace Orrin::DataModel
