#include "core/runtime/objects_factory_registry.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Orrin::Runtime {
namespace {

constexpr const char* kClass = "{161949FE-1A10-44e5-80F6-0B946CA65F5B}";
constexpr const char* kInterface = "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}";

// A creator that records what it was asked and answers a fixed pointer.
class CRecordingCreator : public IObjectFactory
{
public:
    explicit CRecordingCreator(void* answer) : m_answer(answer) {}

    void* CreateObject(const char* classGUID, const char* interfaceGUID) const override
    {
        calls.push_back(std::string(classGUID ? classGUID : "<null>") + "|" + (interfaceGUID ? interfaceGUID : "<null>"));
        return m_answer;
    }

    mutable std::vector<std::string> calls;

private:
    void* m_answer;
};

TEST(CObjectsFactory, FirstCreatorOfAKeyStaysRegistered)
{
    int first = 0, second = 0;
    CRecordingCreator firstCreator(&first), secondCreator(&second);
    CObjectsFactory registry;

    EXPECT_FALSE(registry.IsRegistered(kClass, kInterface));
    EXPECT_EQ(registry.CreateObject(kClass, kInterface), nullptr);

    EXPECT_TRUE(registry.Register(kClass, kInterface, &firstCreator));
    EXPECT_FALSE(registry.Register(kClass, kInterface, &secondCreator));
    EXPECT_TRUE(registry.IsRegistered(kClass, kInterface));

    // A different buffer holding the same texts finds the entry.
    const std::string classCopy = kClass, interfaceCopy = kInterface;
    EXPECT_EQ(registry.CreateObject(classCopy.c_str(), interfaceCopy.c_str()), &first);
    EXPECT_TRUE(secondCreator.calls.empty());
    // The creator gets the caller's texts unchanged.
    EXPECT_EQ(firstCreator.calls, std::vector<std::string>{std::string(kClass) + "|" + kInterface});
}

TEST(CObjectsFactory, LookupsMatchTheKeyTextExactly)
{
    int object = 0;
    CRecordingCreator creator(&object);
    CObjectsFactory registry;
    ASSERT_TRUE(registry.Register(kClass, kInterface, &creator));

    struct Case
    {
        const char* classGUID;
        const char* interfaceGUID;
    };
    const Case misses[] = {
        {"{161949FE-1A10-44E5-80F6-0B946CA65F5B}", kInterface}, // class digits in another case
        {"{161949fe-1a10-44e5-80f6-0b946ca65f5b}", kInterface},
        {kClass, "{DED55871-A4C3-4CCF-856E-9EBFB0637FD9}"},      // interface digits in another case
        {kClass, "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"},      // registered class, other interface
        {nullptr, kInterface},
        {kClass, nullptr},
        {nullptr, nullptr},
        {"", ""},
        {" {161949FE-1A10-44e5-80F6-0B946CA65F5B}", kInterface}, // nothing is trimmed
    };
    for (const Case& c : misses)
    {
        SCOPED_TRACE(std::string(c.classGUID ? c.classGUID : "<null>") + " / " + (c.interfaceGUID ? c.interfaceGUID : "<null>"));
        EXPECT_FALSE(registry.IsRegistered(c.classGUID, c.interfaceGUID));
        EXPECT_EQ(registry.CreateObject(c.classGUID, c.interfaceGUID), nullptr);
    }
    EXPECT_TRUE(creator.calls.empty());
}

TEST(CObjectsFactory, NullTextsContributeNothingToTheKey)
{
    int object = 0;
    CRecordingCreator creator(&object);
    CObjectsFactory registry;

    // A null class GUID makes the key "-<interface>", which the empty text spells too.
    ASSERT_TRUE(registry.Register(nullptr, kInterface, &creator));
    EXPECT_TRUE(registry.IsRegistered("", kInterface));
    EXPECT_FALSE(registry.Register("", kInterface, &creator));

    ASSERT_TRUE(registry.Register(kClass, nullptr, &creator));
    EXPECT_TRUE(registry.IsRegistered(kClass, ""));
    EXPECT_EQ(registry.CreateObject(kClass, ""), &object);
}

TEST(CObjectsFactory, NullCreatorIsRefusedAndLeavesTheKeyFree)
{
    int object = 0;
    CRecordingCreator creator(&object);
    CObjectsFactory registry;
    EXPECT_FALSE(registry.Register(kClass, kInterface, nullptr));
    EXPECT_FALSE(registry.IsRegistered(kClass, kInterface));
    EXPECT_TRUE(registry.Register(kClass, kInterface, &creator));
}

TEST(CObjectsFactory, CreatorRefusalGivesNull)
{
    CRecordingCreator refusing(nullptr);
    CObjectsFactory registry;
    ASSERT_TRUE(registry.Register(kClass, kInterface, &refusing));
    EXPECT_EQ(registry.CreateObject(kClass, kInterface), nullptr);
    EXPECT_EQ(refusing.calls.size(), 1u);
}

// Entry points over the process registry. Keys are private to this test, since
// the registry lives for the whole process.
class IProbe
{
public:
    virtual int Value() const = 0;
    virtual ~IProbe() = default;
};

class CProbe : public IProbe
{
public:
    static constexpr const char* kClassGUID = "{5A0C1E8E-2B0D-4F7A-9C4E-7D1B3A6F0E21}";
    int Value() const override { return 42; }
};

} // namespace

template <>
struct TTypeIdentity<IProbe>
{
    static constexpr const char* kName = "IProbe";
    static constexpr const char* kGUID = "{0C9B5F3A-6E1D-4B8C-A2F7-31D4E5C6B7A8}";
};

namespace {

TEST(ObjectsFactoryEntryPoints, RegisterOnceAndCreateThroughTheProcessRegistry)
{
    // The process registry never forgets a creator, so the first registration
    // is made once per process, not once per round of a repeated run.
    static const bool unknownThenRegistered = [] {
        return !IsObjectRegistered(CProbe::kClassGUID, GetInterfaceGUID<IProbe>()) &&
               RegisterObjectCreator<CProbe, IProbe>();
    }();
    EXPECT_TRUE(unknownThenRegistered);
    EXPECT_FALSE((RegisterObjectCreator<CProbe, IProbe>()));
    EXPECT_TRUE(IsObjectRegistered(CProbe::kClassGUID, GetInterfaceGUID<IProbe>()));
    EXPECT_TRUE(GetObjectsFactory().IsRegistered(CProbe::kClassGUID, GetInterfaceGUID<IProbe>()));

    IProbe* probe = CreateObject<IProbe>(CProbe::kClassGUID);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->Value(), 42);
    delete probe;

    EXPECT_EQ(CreateObject<IProbe>(nullptr), nullptr);
    EXPECT_EQ(CreateObject(CProbe::kClassGUID, "{0C9B5F3A-6E1D-4B8C-A2F7-31D4E5C6B7A9}"), nullptr);
}

} // namespace
} // namespace Orrin::Runtime
