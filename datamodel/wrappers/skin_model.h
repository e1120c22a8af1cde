// The skin model as other objects see it: found by identifier (a worker model
// names the model it runs) and asked for its services. Declared here, below
// the skin library, so that lookups can name its interface.
#pragma once

#include "core/runtime/type_info.h"

namespace Orrin::AppEngine {

class ISkinModel
{
public:
    virtual ~ISkinModel() = default;
};

} // namespace Orrin::AppEngine

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<AppEngine::ISkinModel>
{
    static constexpr const char* kName = "ISkinModel";
    static constexpr const char* kGUID = "{B016A005-F4AF-4481-90F5-E26269045BAE}";
};

} // namespace Orrin::Runtime
