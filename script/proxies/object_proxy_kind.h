// The kinds of script proxies of model objects. A kind selects the proxy
// class, its script type name and the interface the model object is asked
// for; the numbers are fixed, since the application script engine stores and
// compares them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orrin::Runtime {
class IDynamicObject;
} // namespace Orrin::Runtime

namespace Orrin::AppEngineAngelScript {

enum EObjectProxyKind : int32_t
{
    kObjectProxy = 0,
    kParamProxy = 1,
    kConstParamProxy = 2,
    kStringProxy = 3,
    kConstStringProxy = 4,
    kCurveProxy = 5,
    kConstCurveProxy = 6,
    kSurfaceProxy = 7,
    kConstSurfaceProxy = 8,
    kPropertyProxy = 9,
    kConstPropertyProxy = 10,
    kGroupProxy = 11,
    kConstGroupProxy = 12,
    kActionProxy = 13,
    kCollectionProxy = 14,
    kEventProxy = 15,
};

// The first kind, from 1 on, whose interface the object gives; a writable
// object therefore takes the writable kind. 0 for null or none.
EObjectProxyKind GetObjectProxyKind(const Runtime::IDynamicObject* object);

// The size of the kind's proxy class (of the base proxy outside 1..15), a
// multiple of the pointer size: the member handles of a generated class
// follow the proxy in the same block.
size_t GetObjectProxySize(int32_t kind);

// "Param", "ConstParam", ... for kinds 1..15, "Object" for any other.
const char* GetObjectProxyTypeName(int32_t kind);

} // namespace Orrin::AppEngineAngelScript
