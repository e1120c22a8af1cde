/*
 * Checks a factory that serves one object name and creates loaders of the class chosen by a class
 * GUID. That class needs a registered creator, which is added here during static initialization.
 * CreateObject compares the name and the interface GUID and hands back an untyped pointer;
 * DeleteObject takes it back under the same interface GUID. A count of live loaders shows when
 * objects are really created and destroyed.
 */
#include "datamodel/values/runtime_object_factory.h"

#include <memory>

#include <gtest/gtest.h>

namespace Orrin::DataModel::Objects {
namespace {

// A loader that loads nothing. The count goes up in the constructor and down in the destructor, so
// a leaked object, or one deleted too early, shows in it.
class CTestLoader : public IDynamicPropertyValueLoader
{
public:
    static constexpr const char* kClassGUID = "{6E1F0C2A-8B3D-4A57-9C61-2D7E4F5A0B93}";
    static inline int alive = 0;

    CTestLoader() { ++alive; }
    ~CTestLoader() override { --alive; }
    IDynamicPropertyValue* Load(const char*) override { return nullptr; }
};

// Registration is a side effect of initializing this constant; the result is kept so that a test
// can check it before relying on the creator.
const bool s_registered = Runtime::RegisterObjectCreator<CTestLoader, IDynamicPropertyValueLoader>();

// Identifies the interface asked for, not the class that implements it, which has its own GUID
// above.
constexpr const char* kLoaderGUID = "{B65A11D7-5588-436B-9418-4E0C965068B1}";

TEST(TRuntimeObjectFactory, AnswersOnlyItsOwnNameThroughTheLoaderInterface)
{
    ASSERT_TRUE(s_registered);
    const CPropertyValueLoaderFactory factory("wav_file_loader", CTestLoader::kClassGUID);

    void* created = factory.CreateObject("wav_file_loader", kLoaderGUID, nullptr);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(CTestLoader::alive, 1);
    // The void pointer has to be cast back to the interface type first. Going straight to
    // CTestLoader would assume that both have the same address.
    EXPECT_NE(dynamic_cast<CTestLoader*>(static_cast<IDynamicPropertyValueLoader*>(created)), nullptr);
    EXPECT_FALSE(factory.DeleteObject(created, "{07868611-591A-4A07-8231-FCC096AFD03C}"));
    EXPECT_EQ(CTestLoader::alive, 1) << "a foreign GUID leaves the object alone";
    EXPECT_TRUE(factory.DeleteObject(created, kLoaderGUID));
    EXPECT_EQ(CTestLoader::alive, 0);
    // A null object counts as deleted, but the GUID is still checked, so null with a null GUID
    // fails.
    EXPECT_TRUE(factory.DeleteObject(nullptr, kLoaderGUID));
    EXPECT_FALSE(factory.DeleteObject(nullptr, nullptr));

    struct SMiss
    {
        const char* name;
        const char* guid;
    };
    // Each case misses in one respect: another prefix, an extra character, other letter case, a
    // foreign GUID or null. The GUID is compared as text, so the same digits in lower case do not
    // match.
    for (const SMiss& miss : {SMiss{"ANY_file_loader", kLoaderGUID}, SMiss{"wav_file_loader_", kLoaderGUID},
                              SMiss{"WAV_file_loader", kLoaderGUID}, SMiss{nullptr, kLoaderGUID},
                              SMiss{"wav_file_loader", "{b65a11d7-5588-436b-9418-4e0c965068b1}"},
                              SMiss{"wav_file_loader", "{07868611-591A-4A07-8231-FCC096AFD03C}"},
                              SMiss{"wav_file_loader", nullptr}})
    {
        EXPECT_EQ(factory.CreateObject(miss.name, miss.guid, nullptr), nullptr)
            << (miss.name ? miss.name : "null") << " " << (miss.guid ? miss.guid : "null");
    }
    EXPECT_EQ(CTestLoader::alive, 0);

    EXPECT_EQ(factory.CreateNamesIterator(), nullptr) << "serves its name without listing it";
}

TEST(TRuntimeObjectFactory, AClassWithoutACreatorGivesNullAndAClonesServesTheSame)
{
    const CPropertyValueLoaderFactory unregistered("ANY_file_loader", "{00000000-0000-0000-0000-000000000000}");
    // Name and interface match here, so the null comes from the class having no creator.
    EXPECT_EQ(unregistered.CreateObject("ANY_file_loader", kLoaderGUID, nullptr), nullptr);

    const CPropertyValueLoaderFactory empty("", CTestLoader::kClassGUID);
    void* fromEmpty = empty.CreateObject("", kLoaderGUID, nullptr);
    EXPECT_NE(fromEmpty, nullptr) << "an empty name is served as the empty text";
    // Deleted so that the check of the live count at the end finds 0.
    empty.DeleteObject(fromEmpty, kLoaderGUID);

    // Clone is called on a temporary that is gone after this statement, so the clone must work
    // without the factory it came from. The caller owns it, hence the unique_ptr.
    const std::unique_ptr<Runtime::IClonableNamedObjectsFactory> clone(
        CPropertyValueLoaderFactory("aif_file_loader", CTestLoader::kClassGUID).Clone());
    void* created = clone->CreateObject("aif_file_loader", kLoaderGUID, nullptr);
    EXPECT_NE(created, nullptr);
    EXPECT_TRUE(clone->DeleteObject(created, kLoaderGUID));
    EXPECT_EQ(CTestLoader::alive, 0);
}

} // namespace
} // namespace Orrin::DataModel::Objects
