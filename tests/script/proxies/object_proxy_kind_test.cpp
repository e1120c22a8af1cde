/*
 * Checks how an object is matched to a proxy kind through the interface GUIDs it answers, and how
 * that kind leads to a type name and to the size of a proxy class. A small test object answers
 * just the GUIDs given to it, GetObjectProxyKind turns it into a kind, and the kind is then looked
 * up by name and by size. Input that fits no kind, null included, falls back to the plain object
 * results in each lookup.
 */
#include "script/proxies/object_proxy_kind.h"

#include <gtest/gtest.h>

#include <string>

#include "core/runtime/dynamic_object.h"
#include "script/proxies/as_capture_curve_proxy.h"
#include "script/proxies/as_capture_param_proxy.h"
#include "script/proxies/as_capture_string_proxy.h"
#include "script/proxies/as_capture_surface_proxy.h"
#include "script/proxies/as_capture_custom_property_proxy.h"
#include "script/proxies/as_collection_proxy.h"
#include "script/proxies/as_const_action_proxy.h"
#include "script/proxies/as_event_provider_proxy.h"
#include "script/proxies/as_objects_group_proxy.h"

namespace Orrin::AppEngineAngelScript {
namespace {

// An object that answers the given interface GUIDs and nothing else.
class CAnswering : public Runtime::CDynamicObject
{
public:
    // Registers one member per GUID, each holding the address of the same int. The pointer only
    // shows that a GUID is answered: no real interface stands behind it, so nothing may call
    // through it.
    explicit CAnswering(std::initializer_list<const char*> guids)
    {
        for (const char* guid : guids)
            AddMember(new Core::TOwnership<int>(&m_facet, false), guid);
    }

private:
    // Lives inside the object, so the address handed out under each GUID stays valid for as long
    // as the object does.
    int m_facet = 0;
};

TEST(ObjectProxyKind, EachKindIsFoundByItsInterfaceGUID)
{
    struct Case
    {
        const char* guid;
        EObjectProxyKind kind;
        const char* typeName;
    };
    // Neither this table nor the size test below is derived from the enumeration, so a new kind
    // needs a row here and a line there.
    const Case cases[] = {
        {"{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}", kParamProxy, "Param"},
        {"{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}", kConstParamProxy, "ConstParam"},
        {"{1D41C51D-D802-4836-BFC9-14D33EDE6974}", kStringProxy, "String"},
        {"{30196F3F-B5D5-4571-930A-83D3F0E32D16}", kConstStringProxy, "ConstString"},
        {"{AED469E0-03FF-49c1-B1C6-EE8EFB1A691B}", kCurveProxy, "Curve"},
        {"{AAFF14E1-90D5-4e7b-96A5-FB6FE8A42F04}", kConstCurveProxy, "ConstCurve"},
        {"{98B642F9-935C-4f63-94FD-66A23E6E11B2}", kSurfaceProxy, "Surface"},
        {"{72BCFC64-1048-4321-BA13-3A56808BD2F3}", kConstSurfaceProxy, "ConstSurface"},
        {"{D6F430BF-27F2-4412-95D9-BFCACAB3FDDD}", kPropertyProxy, "Property"},
        {"{3DBC9638-F75F-40c4-866D-74377031ECC8}", kConstPropertyProxy, "ConstProperty"},
        {"{12663D68-42B5-49C5-B0FD-980E2E9CC844}", kGroupProxy, "Group"},
        {"{0779F8E6-34E0-4DA5-9307-ECC37BE0FA8A}", kConstGroupProxy, "ConstGroup"},
        {"{4C631B07-8FDD-4987-9124-736B79C0F3E0}", kActionProxy, "Action"},
        {"{678763D0-382C-4946-A1B9-5F13ACD72127}", kCollectionProxy, "Collection"},
        {"{BC06277B-720E-490E-A863-C52138618F0B}", kEventProxy, "Event"},
    };
    for (const Case& c : cases)
    {
        // A fresh object per row answers a single GUID, so a match cannot come from an earlier
        // row.
        CAnswering object{c.guid};
        EXPECT_EQ(GetObjectProxyKind(&object), c.kind) << c.guid;
        EXPECT_STREQ(GetObjectProxyTypeName(c.kind), c.typeName);
    }

    CAnswering none{"{00000000-0000-0000-0000-000000000000}"};
    EXPECT_EQ(GetObjectProxyKind(&none), kObjectProxy);
    // Null is accepted and reads as the plain object kind.
    EXPECT_EQ(GetObjectProxyKind(nullptr), kObjectProxy);
    for (int32_t other : {0, -1, 16})
        EXPECT_STREQ(GetObjectProxyTypeName(other), "Object");
}

TEST(ObjectProxyKind, AWritableObjectTakesTheWritableKind)
{
    // The const GUID is added first and the writable one second. A lookup that took the first
    // member added, or asked for the const interface before the writable one, would give
    // kConstParamProxy here.
    CAnswering param{"{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}", "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}"};
    EXPECT_EQ(GetObjectProxyKind(&param), kParamProxy);
    CAnswering group{"{0779F8E6-34E0-4DA5-9307-ECC37BE0FA8A}", "{12663D68-42B5-49C5-B0FD-980E2E9CC844}"};
    EXPECT_EQ(GetObjectProxyKind(&group), kGroupProxy);
}

// A proxy is constructed at the start of a raw memory block, so a size below that of its class
// would let the constructor write past the end of a block made to that size.
TEST(ObjectProxyKind, SizesAreThoseOfTheProxyClasses)
{
    EXPECT_EQ(GetObjectProxySize(kParamProxy), sizeof(CASCaptureParamProxy));
    EXPECT_EQ(GetObjectProxySize(kConstParamProxy), sizeof(CASConstCaptureParamProxy));
    EXPECT_EQ(GetObjectProxySize(kStringProxy), sizeof(CASCaptureStringProxy));
    EXPECT_EQ(GetObjectProxySize(kConstStringProxy), sizeof(CASConstCaptureStringProxy));
    EXPECT_EQ(GetObjectProxySize(kCurveProxy), sizeof(CASCaptureCurveProxy));
    EXPECT_EQ(GetObjectProxySize(kConstCurveProxy), sizeof(CASConstCaptureCurveProxy));
    EXPECT_EQ(GetObjectProxySize(kSurfaceProxy), sizeof(CASCaptureSurfaceProxy));
    EXPECT_EQ(GetObjectProxySize(kConstSurfaceProxy), sizeof(CASConstCaptureSurfaceProxy));
    EXPECT_EQ(GetObjectProxySize(kPropertyProxy), sizeof(CASCaptureCustomPropertyProxy));
    EXPECT_EQ(GetObjectProxySize(kConstPropertyProxy), sizeof(CASConstCaptureCustomPropertyProxy));
    EXPECT_EQ(GetObjectProxySize(kGroupProxy), sizeof(CASObjectsGroupProxy));
    EXPECT_EQ(GetObjectProxySize(kConstGroupProxy), sizeof(CASConstObjectsGroupProxy));
    EXPECT_EQ(GetObjectProxySize(kActionProxy), sizeof(CASConstActionProxy));
    EXPECT_EQ(GetObjectProxySize(kCollectionProxy), sizeof(CASCollectionProxy));
    EXPECT_EQ(GetObjectProxySize(kEventProxy), sizeof(CASEventProviderProxy));
    // These numbers get the size of the common base class, in step with the name "Object" they get
    // above.
    for (int32_t other : {0, -1, 16})
        EXPECT_EQ(GetObjectProxySize(other), sizeof(CASProxyBase));
    // A whole number of pointers means that a pointer placed straight after the proxy in an
    // aligned block would be aligned too. The loop relies on the kinds being consecutive from
    // kObjectProxy to kEventProxy.
    for (int32_t kind = kObjectProxy; kind <= kEventProxy; ++kind)
        EXPECT_EQ(GetObjectProxySize(kind) % sizeof(void*), 0u) << kind;
}

} // namespace
} // namespace Orrin::AppEngineAngelScript
