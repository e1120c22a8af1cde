/*
 * Checks a creator bound to one class and one interface, which makes and deletes objects when
 * given matching GUID texts. Objects travel as void pointers, so the tests cast them back to the
 * interface to prove that the address is right. A global counter, raised by the square's
 * destructor, shows whether a delete request really took effect.
 */
#include "core/runtime/object_factory.h"

#include <gtest/gtest.h>

namespace Orrin::Runtime {
namespace {

// Global because the creator builds the object itself and offers no way to pass a counter in.
// Other tests raise it too, so it is reset before use.
int g_deletions = 0;

class IOther
{
public:
    virtual ~IOther() = default;
    long padding = 0;
};

class IShape
{
public:
    virtual int Corners() const = 0;
    virtual ~IShape() = default;
};

// IShape is not the first base, so the interface pointer differs from the
// object's address: the creator must hand out the converted pointer.
class CSquare : public IOther, public IShape
{
public:
    static constexpr const char* kClassGUID = "{9038848C-7E52-4f6e-AE4A-ED90434DA85A}";
    int Corners() const override { return 4; }
    ~CSquare() override { ++g_deletions; }
};

// A type that is its own interface, like the plain value types.
struct CPlain
{
    double value;
};

} // namespace

// A specialisation has to stand in a namespace enclosing the template, so the unnamed namespace is
// closed before it and reopened afterwards.
template <>
struct TTypeIdentity<IShape>
{
    static constexpr const char* kName = "IShape";
    static constexpr const char* kGUID = "{6B1E0F2A-3C4D-4e5f-8A9B-0C1D2E3F4A5B}";
};

template <>
struct TTypeIdentity<CPlain>
{
    static constexpr const char* kName = "plain";
    static constexpr const char* kGUID = "{D7393EC0-18C1-4733-B0B0-26C5E5CBFBE9}";
};

namespace {

// Repeats the GUID text of the IShape identity above; the two must change together.
constexpr const char* kShape = "{6B1E0F2A-3C4D-4e5f-8A9B-0C1D2E3F4A5B}";

TEST(TObjectFactory, CreatesOnlyForItsOwnClassAndInterface)
{
    const TObjectFactory<CSquare, IShape>& creator = TObjectFactory<CSquare, IShape>::Instance();
    EXPECT_EQ(&creator, (&TObjectFactory<CSquare, IShape>::Instance()));

    void* created = creator.CreateObject(CSquare::kClassGUID, kShape);
    ASSERT_NE(created, nullptr);
    // A cast from void* adjusts nothing, so the stored address must already be that of the IShape
    // part.
    auto* shape = static_cast<IShape*>(created);
    EXPECT_EQ(shape->Corners(), 4);
    EXPECT_NE(dynamic_cast<CSquare*>(shape), nullptr);
    delete shape;

    // The first two rows differ from the valid texts only in letter case, 4F6E for 4f6e and 4E5F
    // for 4e5f. The third swaps the two halves.
    const char* rejected[][2] = {
        {"{9038848C-7E52-4F6E-AE4A-ED90434DA85A}", kShape},
        {CSquare::kClassGUID, "{6B1E0F2A-3C4D-4E5F-8A9B-0C1D2E3F4A5B}"},
        {kShape, CSquare::kClassGUID},
        {nullptr, kShape},
        {CSquare::kClassGUID, nullptr},
    };
    for (const auto& texts : rejected)
        EXPECT_EQ(creator.CreateObject(texts[0], texts[1]), nullptr);
}

TEST(TObjectFactory, DeletesOnlyThroughItsInterface)
{
    const auto& creator = TObjectFactory<CSquare, IShape>::Instance();
    void* created = creator.CreateObject(CSquare::kClassGUID, kShape);
    ASSERT_NE(created, nullptr);
    g_deletions = 0;

    // A refused call must leave the object alive, since it is deleted with the right text below.
    EXPECT_FALSE(creator.DeleteObject("{6b1e0f2a-3c4d-4e5f-8a9b-0c1d2e3f4a5b}", created));
    EXPECT_FALSE(creator.DeleteObject(nullptr, created));
    EXPECT_EQ(g_deletions, 0);

    EXPECT_TRUE(creator.DeleteObject(kShape, created));
    EXPECT_EQ(g_deletions, 1);
    // With a matching interface, a null object counts as success and destroys nothing.
    EXPECT_TRUE(creator.DeleteObject(kShape, nullptr));
    EXPECT_EQ(g_deletions, 1);
}

TEST(TObjectFactory, TypeThatIsItsOwnInterfaceUsesItsGUIDInBothHalves)
{
    const char* guid = GetInterfaceGUID<CPlain>();
    // CPlain declares no class GUID of its own, so its one identity text serves as both class and
    // interface.
    EXPECT_STREQ(GetClassGUID<CPlain>(), guid);
    const auto& creator = TObjectFactory<CPlain>::Instance();
    auto* value = static_cast<CPlain*>(creator.CreateObject(guid, guid));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->value, 0.0); // value-initialised
    EXPECT_TRUE(creator.DeleteObject(guid, value));
}

} // namespace
} // namespace Orrin::Runtime
