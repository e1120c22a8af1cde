#include "math/constant.h"

#include "core/runtime/objects_factory_registry.h"

namespace Orrin::Math {

const IConstant* GetZeroConstant()
{
    static const IConstant* const instance = new CConstant(0.0);
    return instance;
}

namespace {

// A braced list runs the registrations in order, each one whatever the others give.
[[maybe_unused]] const bool s_registered[] = {
    Runtime::RegisterObjectCreator<CConstant, IConstant>(),
    Runtime::RegisterObjectCreator<CConstantFunction, IFunction>(),
    Runtime::RegisterObjectCreator<CConstantBinaryFunction, IBinaryFunction>(),
};

} // namespace

} // namespace Orrin::Math
