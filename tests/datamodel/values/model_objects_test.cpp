/*
 * Tests the builders that wrap a model value in a dynamic object, whose members are looked up by
 * interface GUID. A table runs each listed builder over fixture values that the built object only
 * borrows, and compares the published members with an exact list. The remaining tests check that
 * members point at the right interface of the value, that owned values are deleted exactly once
 * and borrowed ones are left alone, that null pointers build nothing, and that spare room accepts
 * further members.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/events/arg_event_provider.h"
#include "core/events/event_provider.h"
#include "core/serialization/value_serializable.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_curve.h"
#include "datamodel/objects/capture_custom_property.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/capture_surface.h"
#include "datamodel/objects/objects_group.h"
#include "datamodel/values/file_loader.h"
#include "datamodel/values/file_saver.h"
#include "datamodel/values/model_objects.h"

namespace Orrin::DataModel {
namespace {

using Runtime::CDynamicObject;

// Counts its own destruction in an int owned by the test, since the object cannot be asked once it
// is gone. That int must outlive the param.
class CCountedParam : public Objects::CCaptureParam
{
public:
    explicit CCountedParam(int* deleted) : m_deleted(deleted) {}
    ~CCountedParam() override { ++*m_deleted; }

private:
    int* m_deleted;
};

// The least a collection needs to be published: it stores a count, has no items, and raises
// neither of its events when the count is set.
class CTestCollection : public ICollection
{
public:
    Core::TIArgEventProvider<int>& GetCountChangingEvent() const override { return m_countChanging; }
    Core::IEventProvider& GetCountChangedEvent() const override { return m_countChanged; }
    int GetCount() const override { return m_count; }
    void SetCount(int count) override { m_count = count; }
    void Disconnect() override {}
    DataModel::ICollectionItem* GetItem(int) override { return nullptr; }
    bool Prepare() override { return true; }
    const DataModel::IConstObjectInfo* GetCountInfo() const override { return nullptr; }

private:
    // Mutable because the const getters hand out non-const references to the events.
    mutable Core::TArgEventProvider<int> m_countChanging;
    mutable Core::CEventProvider m_countChanged;
    int m_count = 0;
};

// An action that is permanently enabled and never running. Both state events are the same
// provider, which is enough because nothing here raises them.
class CTestAction : public Objects::IConstAction
{
public:
    bool IsEnabled() const override { return true; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_event; }
    bool IsRunning() const override { return false; }
    Core::IEventProvider& GetRunningChangedEvent() const override { return m_event; }
    const Objects::IConstActionInfo& GetInfo() const override { return m_info; }
    void Execute() override {}

private:
    mutable Core::CEventProvider m_event;
    Objects::CActionInfo m_info;
};

// One builder with the complete set of member GUIDs it must publish. The first GUID is the value's
// own interface, which the test also uses for its letter-case check.
struct SBuilderRow
{
    const char* builder;
    // Each function captures the fixture, so a row is usable only while its test runs. The caller
    // owns the returned object.
    std::function<CDynamicObject*(const CModelObjectContext&)> build;
    std::vector<const char*> members; // the builder's order
};

// Every builder over a value it does not own; the values live in the fixture.
class ModelObjectsTest : public ::testing::Test
{
protected:
    // The fixture members outlive every object built in the table test, because each of those
    // objects is destroyed at the end of its loop pass. Passing false for ownership relies on
    // this.
    Objects::CCaptureParam param;
    Objects::CCaptureString text;
    Objects::CCaptureCurve curve;
    Objects::CCaptureSurface surface;
    Objects::CCaptureCustomProperty property;
    CTestCollection collection;
    CTestAction action;
    CObjectsGroup group;
};

TEST_F(ModelObjectsTest, EachBuilderAddsItsMembersUnderTheirExactGUIDs)
{
    // Literal text and not GetInterfaceGUID, so the test notices when the GUID of an interface
    // changes.
    const char* kValueChanged = "{DC3A7CEB-F679-4717-9E05-43AA308C0208}";
    const char* kConstCapture = "{40047891-EDD1-426A-877A-93CEEF991585}";
    const char* kCapture = "{34B7CD13-56B2-453F-95B4-15D0EC4D71FE}";
    const char* kObjectInfo = "{F72B56FD-F79E-4C90-9E81-D9C03EF13B48}";
    const char* kSerialize = "{953AB8FA-6848-432F-8E73-D4F694BF659F}";
    const char* kSerializable = "{4D6801CB-A793-4C49-ABD4-A1DC158287FA}";
    const char* kDeSerialize = "{D1F0A0F3-3AD5-4A22-8010-78E0372FD076}";
    const char* kFileSaver = "{E706244D-E092-4670-BF22-3556D6B36683}";
    const char* kFileLoader = "{8F8BF8FC-C260-4D18-9054-A725DBF8F679}";

    // The rows follow a pattern. Apart from collections and actions, a const object has its value
    // interface and four shared members, and the writable object repeats those five and adds the
    // writable interface, capture, serializable and de-serialize, making nine. Custom properties
    // add one file member to each form: the saver to the const one, giving six, and the loader to
    // the writable one, giving ten. Collections and actions publish only their own interfaces.
    const SBuilderRow rows[] = {
        {"MakeConstParamObject",
         [this](const CModelObjectContext& c) { return MakeConstParamObject(c, param, false); },
         {"{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}", kValueChanged, kConstCapture, kObjectInfo, kSerialize}},
        {"MakeParamObject",
         [this](const CModelObjectContext& c) { return MakeParamObject(c, param, false); },
         {"{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}", kValueChanged, kConstCapture, kObjectInfo, kSerialize,
          "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}", kCapture, kSerializable, kDeSerialize}},
        {"MakeConstStringObject",
         [this](const CModelObjectContext& c) { return MakeConstStringObject(c, text, false); },
         {"{30196F3F-B5D5-4571-930A-83D3F0E32D16}", kValueChanged, kConstCapture, kObjectInfo, kSerialize}},
        {"MakeStringObject",
         [this](const CModelObjectContext& c) { return MakeStringObject(c, text, false); },
         {"{30196F3F-B5D5-4571-930A-83D3F0E32D16}", kValueChanged, kConstCapture, kObjectInfo, kSerialize,
          "{1D41C51D-D802-4836-BFC9-14D33EDE6974}", kCapture, kSerializable, kDeSerialize}},
        {"MakeConstCurveObject",
         [this](const CModelObjectContext& c) { return MakeConstCurveObject(c, curve, false); },
         {"{AAFF14E1-90D5-4e7b-96A5-FB6FE8A42F04}", kValueChanged, kConstCapture, kObjectInfo, kSerialize}},
        {"MakeCurveObject",
         [this](const CModelObjectContext& c) { return MakeCurveObject(c, curve, false); },
         {"{AAFF14E1-90D5-4e7b-96A5-FB6FE8A42F04}", kValueChanged, kConstCapture, kObjectInfo, kSerialize,
          "{AED469E0-03FF-49c1-B1C6-EE8EFB1A691B}", kCapture, kSerializable, kDeSerialize}},
        {"MakeConstSurfaceObject",
         [this](const CModelObjectContext& c) { return MakeConstSurfaceObject(c, surface, false); },
         {"{72BCFC64-1048-4321-BA13-3A56808BD2F3}", kValueChanged, kConstCapture, kObjectInfo, kSerialize}},
        {"MakeSurfaceObject",
         [this](const CModelObjectContext& c) { return MakeSurfaceObject(c, surface, false); },
         {"{72BCFC64-1048-4321-BA13-3A56808BD2F3}", kValueChanged, kConstCapture, kObjectInfo, kSerialize,
          "{98B642F9-935C-4f63-94FD-66A23E6E11B2}", kCapture, kSerializable, kDeSerialize}},
        {"MakeConstCustomPropertyObject",
         [this](const CModelObjectContext& c) { return MakeConstCustomPropertyObject(c, property, false); },
         {"{3DBC9638-F75F-40c4-866D-74377031ECC8}", kValueChanged, kConstCapture, kObjectInfo, kSerialize,
          kFileSaver}},
        {"MakeCustomPropertyObject",
         [this](const CModelObjectContext& c) { return MakeCustomPropertyObject(c, property, false); },
         {"{3DBC9638-F75F-40c4-866D-74377031ECC8}", kValueChanged, kConstCapture, kObjectInfo, kSerialize,
          "{D6F430BF-27F2-4412-95D9-BFCACAB3FDDD}", kCapture, kFileLoader, kSerializable, kDeSerialize}},
        {"MakeConstCollectionObject",
         [this](const CModelObjectContext& c) { return MakeConstCollectionObject(c, collection, false); },
         {"{678763D0-382C-4946-A1B9-5F13ACD72127}"}},
        {"MakeCollectionObject",
         [this](const CModelObjectContext& c) { return MakeCollectionObject(c, collection, false); },
         {"{678763D0-382C-4946-A1B9-5F13ACD72127}", "{933F7F5A-E9E7-41f1-BD26-D139A3175F33}"}},
        {"MakeActionObject",
         [this](const CModelObjectContext& c) { return MakeActionObject(c, action, false); },
         {"{4C631B07-8FDD-4987-9124-736B79C0F3E0}"}},
        {"MakeConstObjectsGroupObject",
         [this](const CModelObjectContext& c) { return MakeConstObjectsGroupObject(c, group, false); },
         {"{0779F8E6-34E0-4DA5-9307-ECC37BE0FA8A}", kValueChanged, kConstCapture, kObjectInfo, kSerialize}},
        {"MakeObjectsGroupObject",
         [this](const CModelObjectContext& c) { return MakeObjectsGroupObject(c, group, false); },
         {"{0779F8E6-34E0-4DA5-9307-ECC37BE0FA8A}", kValueChanged, kConstCapture, kObjectInfo, kSerialize,
          "{12663D68-42B5-49C5-B0FD-980E2E9CC844}", kCapture, kSerializable, kDeSerialize}},
    };

    const CModelObjectContext context;
    for (const SBuilderRow& row : rows)
    {
        SCOPED_TRACE(row.builder);
        // Owned here so that the object is freed even when the following assertion ends the test
        // early.
        const std::unique_ptr<CDynamicObject> object(row.build(context));
        ASSERT_NE(object, nullptr);
        // The GUIDs within a row are distinct, so an equal count together with a hit for each of
        // them rules out extra members.
        EXPECT_EQ(object->GetMemberCount(), row.members.size());
        for (const char* member : row.members)
            EXPECT_NE(object->GetMember(member), nullptr) << member;
        // GUIDs compare exactly: the same text in another case is no member.
        std::string upper = row.members.front();
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Only GUIDs containing lower-case letters can be tested this way. "4fd8" in the param
        // GUID becomes "4FD8" and must not be found, while the string GUID is already all upper
        // case, so its row skips the check.
        if (upper != row.members.front())
        {
            EXPECT_EQ(object->GetMember(upper.c_str()), nullptr);
        }

        // Held as a std::string so that the comparisons below compare text and not pointer
        // addresses.
        const std::string builder = row.builder;
        if (builder == "MakeCustomPropertyObject")
        {
            // The writable form does not extend the const form here: it offers the loader and
            // leaves the saver out.
            EXPECT_EQ(object->GetMember(kFileSaver), nullptr);
        }
        if (builder == "MakeConstCustomPropertyObject")
        {
            EXPECT_EQ(object->GetMember(kFileLoader), nullptr);
        }
    }
}

TEST_F(ModelObjectsTest, MembersAreTheObjectSeenThroughEachInterface)
{
    const std::unique_ptr<CDynamicObject> object(MakeParamObject(CModelObjectContext(), param, false));
    // Members are untyped pointers that callers cast back to the interface they asked for. With
    // several base classes each interface may sit at its own address within the param, so every
    // expected value is converted to its exact interface before the comparison.
    EXPECT_EQ(object->GetMember("{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}"), static_cast<IConstCaptureParam*>(&param));
    EXPECT_EQ(object->GetMember("{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}"), static_cast<ICaptureParam*>(&param));
    EXPECT_EQ(object->GetMember("{34B7CD13-56B2-453F-95B4-15D0EC4D71FE}"), static_cast<Core::ICapture*>(&param));
    // The object info is a separate object reached through the param, so its own address is
    // expected here and not one of the param's interfaces.
    EXPECT_EQ(object->GetConstMember("{F72B56FD-F79E-4C90-9E81-D9C03EF13B48}"), &param.GetObjectInfo());

    // The reader member is the reader half of the serializable member.
    auto* serializable = static_cast<Serialization::IValueSerializable*>(
        object->GetMember(Runtime::GetInterfaceGUID<Serialization::IValueSerializable>()));
    // Must stop the test here, because comparing a null member with a null cast result would
    // otherwise pass.
    ASSERT_NE(serializable, nullptr);
    // Equal addresses show that reading goes through the same serializer object and not through a
    // second one with its own state.
    EXPECT_EQ(object->GetMember(Runtime::GetInterfaceGUID<Serialization::IValueDeSerialize>()),
              static_cast<Serialization::IValueDeSerialize*>(serializable));
}

TEST(ModelObjects, AnOwnedValueDiesOnceWithItsObjectABorrowedOneNever)
{
    const CModelObjectContext context;
    using Build = std::function<Runtime::IDynamicObject*(ICaptureParam*, bool)>;
    // Both builders are called in their pointer form. The result is returned as IDynamicObject, so
    // the deletes below also show that destruction through the base interface reaches the value.
    const Build builders[] = {
        [&](ICaptureParam* p, bool owned) { return MakeConstParamObject(context, p, owned); },
        [&](ICaptureParam* p, bool owned) { return MakeParamObject(context, p, owned); },
    };
    for (const Build& build : builders)
    {
        int deleted = 0;
        // A count of 0 would mean the value leaked, and 2 would mean it was deleted twice.
        delete build(new CCountedParam(&deleted), true);
        EXPECT_EQ(deleted, 1);

        int borrowedDeleted = 0;
        {
            // The inner scope separates the two moments: after the wrapper is deleted the count
            // must still be 0, and only the end of the scope raises it to 1.
            CCountedParam borrowed(&borrowedDeleted);
            delete build(&borrowed, false);
            EXPECT_EQ(borrowedDeleted, 0);
        }
        EXPECT_EQ(borrowedDeleted, 1);
    }

    // A writable collection is owned through "ICollection".
    struct CCountedCollection : CTestCollection
    {
        // Takes the address of the test's counter, which is still readable after the collection
        // has been deleted.
        explicit CCountedCollection(int* d) : deleted(d) {}
        ~CCountedCollection() override { ++*deleted; }
        int* deleted;
    };
    int collections = 0;
    // The count rises only if deleting the wrapper runs the derived destructor of the collection
    // it owns.
    delete MakeCollectionObject(context, new CCountedCollection(&collections), true);
    EXPECT_EQ(collections, 1);
}

TEST(ModelObjects, PointerFormsBuildNothingForNull)
{
    const CModelObjectContext context;
    // The cast gives the null a type, which selects the pointer form of the builder. Ownership is
    // requested as well, to show that null wins over the flag: no empty wrapper is returned.
    EXPECT_EQ(MakeParamObject(context, static_cast<ICaptureParam*>(nullptr), true), nullptr);
    EXPECT_EQ(MakeConstCustomPropertyObject(context, static_cast<IConstCaptureCustomProperty*>(nullptr), true),
              nullptr);
    EXPECT_EQ(MakeActionObject(context, static_cast<Objects::IConstAction*>(nullptr), true), nullptr);
}

TEST(ModelObjects, ExtraMembersCanBeAddedToTheRoomLeft)
{
    // Declared before the object that borrows it, so it is destroyed after that object.
    Objects::CCaptureParam param;
    // The last argument reserves room for members beyond the builder's own five.
    const std::unique_ptr<CDynamicObject> object(MakeConstParamObject(CModelObjectContext(), param, false, 4));
    // 5 members + 4 extra: room for 9, the next power of two.
    EXPECT_EQ(object->GetBucketCount(), 16u);
    // Static storage that must not be deleted, which is why it is added below with a false
    // ownership flag.
    static int extra = 7;
    EXPECT_TRUE(object->AddMember(new Core::TOwnership<int>(&extra, false), "extra"));
    // A member name can be plain text; it does not have to be a GUID. The lookup returns the
    // address of the int itself and not of the ownership wrapper around it.
    EXPECT_EQ(object->GetMember("extra"), &extra);
}

} // namespace
} // namespace Orrin::DataModel
