/*
 * Maps a model object to the kind of proxy that scripts get for it, and a kind to its script type
 * name and memory size. One constant table, indexed by kind, serves the three lookups: detection
 * walks its interface GUIDs in order, while size and name read a single row. A number outside the
 * known kinds falls back to row 0, the base proxy, so these reads stay inside the table.
 */
#include "script/proxies/object_proxy_kind.h"

#include "core/runtime/dynamic_object.h"
#include "core/runtime/type_info.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/objects_group.h"
#include "datamodel/values/collection.h"
#include "script/proxies/as_capture_curve_proxy.h"
#include "script/proxies/as_capture_custom_property_proxy.h"
#include "script/proxies/as_capture_param_proxy.h"
#include "script/proxies/as_capture_string_proxy.h"
#include "script/proxies/as_capture_surface_proxy.h"
#include "script/proxies/as_collection_proxy.h"
#include "script/proxies/as_const_action_proxy.h"
#include "script/proxies/as_event_provider_proxy.h"
#include "script/proxies/as_objects_group_proxy.h"

namespace Orrin::AppEngineAngelScript {

namespace {

using Runtime::GetInterfaceGUID;

struct SKindRecord
{
    const char* typeName;
    // Null in row 0 alone; the search in GetObjectProxyKind starts at row 1 and so never asks an
    // object for it.
    const char* interfaceGUID;
    size_t proxySize;
};

// Indexed by kind.
const SKindRecord kKinds[] = {
    {"Object", nullptr, sizeof(CASProxyBase)},
    {"Param", GetInterfaceGUID<DataModel::ICaptureParam>(), sizeof(CASCaptureParamProxy)},
    {"ConstParam", GetInterfaceGUID<DataModel::IConstCaptureParam>(), sizeof(CASConstCaptureParamProxy)},
    {"String", GetInterfaceGUID<DataModel::ICaptureString>(), sizeof(CASCaptureStringProxy)},
    {"ConstString", GetInterfaceGUID<DataModel::IConstCaptureString>(), sizeof(CASConstCaptureStringProxy)},
    {"Curve", GetInterfaceGUID<DataModel::ICaptureCurve>(), sizeof(CASCaptureCurveProxy)},
    {"ConstCurve", GetInterfaceGUID<DataModel::IConstCaptureCurve>(), sizeof(CASConstCaptureCurveProxy)},
    {"Surface", GetInterfaceGUID<DataModel::ICaptureSurface>(), sizeof(CASCaptureSurfaceProxy)},
    {"ConstSurface", GetInterfaceGUID<DataModel::IConstCaptureSurface>(), sizeof(CASConstCaptureSurfaceProxy)},
    {"Property", GetInterfaceGUID<DataModel::ICaptureCustomProperty>(), sizeof(CASCaptureCustomPropertyProxy)},
    {"ConstProperty", GetInterfaceGUID<DataModel::IConstCaptureCustomProperty>(),
     sizeof(CASConstCaptureCustomPropertyProxy)},
    {"Group", GetInterfaceGUID<DataModel::IObjectsGroup>(), sizeof(CASObjectsGroupProxy)},
    {"ConstGroup", GetInterfaceGUID<DataModel::IConstObjectsGroup>(), sizeof(CASConstObjectsGroupProxy)},
    {"Action", GetInterfaceGUID<DataModel::Objects::IConstAction>(), sizeof(CASConstActionProxy)},
    {"Collection", GetInterfaceGUID<DataModel::IConstCollection>(), sizeof(CASCollectionProxy)},
    {"Event", GetInterfaceGUID<Core::IEventProvider>(), sizeof(CASEventProviderProxy)},
};

constexpr int32_t kKindCount = static_cast<int32_t>(sizeof(kKinds) / sizeof(kKinds[0]));
// The table has 16 rows for kinds 0 to 15, so a row added or dropped on its own stops the build.
// Two rows in the wrong order still compile, and a kind placed after kEventProxy has to be named
// here.
static_assert(kKindCount == kEventProxy + 1);

// Member handles follow the proxy in its block at pointer-sized steps.
static_assert(sizeof(CASCaptureParamProxy) % sizeof(void*) == 0);
static_assert(sizeof(CASConstCaptureParamProxy) % sizeof(void*) == 0);
static_assert(sizeof(CASCaptureStringProxy) % sizeof(void*) == 0);
static_assert(sizeof(CASConstCaptureStringProxy) % sizeof(void*) == 0);
static_assert(sizeof(CASCaptureCurveProxy) % sizeof(void*) == 0);
static_assert(sizeof(CASConstCaptureCurveProxy) % sizeof(void*) == 0);
static_assert(sizeof(CASCaptureSurfaceProxy) % sizeof(void*) == 0);
static_assert(sizeof(CASConstCaptureSurfaceProxy) % sizeof(void*) == 0);
static_assert(sizeof(CASCaptureCustomPropertyProxy) % sizeof(void*) == 0);
static_assert(sizeof(CASConstCaptureCustomPropertyProxy) % sizeof(void*) == 0);
static_assert(sizeof(CASObjectsGroupProxy) % sizeof(void*) == 0);
static_assert(sizeof(CASConstObjectsGroupProxy) % sizeof(void*) == 0);
static_assert(sizeof(CASConstActionProxy) % sizeof(void*) == 0);
static_assert(sizeof(CASCollectionProxy) % sizeof(void*) == 0);
static_assert(sizeof(CASEventProviderProxy) % sizeof(void*) == 0);
static_assert(sizeof(CASProxyBase) % sizeof(void*) == 0);

// Takes a plain number, since callers may pass one that is no kind at all. 0 gives false as well,
// which changes nothing: the callers replace a rejected kind by kObjectProxy, the same row.
bool IsProxyKind(int32_t kind)
{
    return kind > kObjectProxy && kind < kKindCount;
}

} // namespace

EObjectProxyKind GetObjectProxyKind(const Runtime::IDynamicObject* object)
{
    if (!object)
        return kObjectProxy;
    // Row order decides when an object gives several interfaces: one with both ICaptureParam and
    // IConstCaptureParam stops at 1 and never reaches 2. Moving a const row ahead of its writable
    // one would hand such objects const proxies.
    for (int32_t kind = kParamProxy; kind < kKindCount; ++kind)
        if (object->GetConstMember(kKinds[kind].interfaceGUID))
            return static_cast<EObjectProxyKind>(kind);
    return kObjectProxy;
}

size_t GetObjectProxySize(int32_t kind)
{
    // Kind 14 reads the size of CASCollectionProxy; -1, 0 and 16 read row 0.
    return kKinds[IsProxyKind(kind) ? kind : kObjectProxy].proxySize;
}

const char* GetObjectProxyTypeName(int32_t kind)
{
    return kKinds[IsProxyKind(kind) ? kind : kObjectProxy].typeName;
}

} // namespace Orrin::AppEngineAngelScript
