/*
 * Instantiates the wrapper for curves and surfaces and registers both as property values during
 * static initialization.
 */
#include "datamodel/objects/generic_property_value_wrapper.h"

#include "core/runtime/objects_factory_registry.h"

namespace Orrin::DataModel::Objects {

template class GenericPropertyValueWrapper<Math::IFunction>;
template class GenericPropertyValueWrapper<Math::IBinaryFunction>;

namespace {

bool RegisterWrappers()
{
    // Each result gets its own variable so that both registrations run; calls joined by && would
    // skip the surface when the curve fails.
    const bool curve = Runtime::RegisterObjectCreator<GenericPropertyValueWrapper<Math::IFunction>, IDynamicPropertyValue>();
    const bool surface =
        Runtime::RegisterObjectCreator<GenericPropertyValueWrapper<Math::IBinaryFunction>, IDynamicPropertyValue>();
    return curve && surface;
}

[[maybe_unused]] const bool s_wrappersRegistered = RegisterWrappers();

} // namespace

} // namespace Orrin::DataModel::Objects
