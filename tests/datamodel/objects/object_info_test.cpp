/*
 * Checks CObjectInfo, which holds a name, a description and an optional objects factory and raises
 * a change event. The setters, CopyFrom, AttachObjectsFactory and assignment notify once, while
 * Copy, CopyNames and CopyObjectsFactory change the data silently. The factory is cloned by the
 * constructors and copies but kept by pointer when attached. CChangeCounter counts the events, and
 * SFactoryLog counts clones and destroyed factories, which shows who owns what.
 */
#include "datamodel/objects/object_info.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/command.h"
#include "tests/datamodel/objects/fake_named_objects_factory.h"

namespace Orrin::DataModel {
namespace {

using Testing::CFakeNamedObjectsFactory;
using Testing::SFactoryLog;

// Counts the change events of an info.
class CChangeCounter
{
public:
    // The info must outlive the counter, which keeps a reference to its event and detaches in the
    // destructor. Both members are initialised before the body attaches the listener.
    explicit CChangeCounter(const IConstObjectInfo& info) : m_event(info.GetChangedEvent())
    {
        m_event.AttachListener(&m_listener);
    }
    ~CChangeCounter() { m_event.RemoveListener(&m_listener); }

    int count = 0;

private:
    void OnChanged() { ++count; }

    Core::IEventProvider& m_event;
    Core::TCommandListener<Core::TCommand<CChangeCounter>> m_listener{&CChangeCounter::OnChanged, this};
};

// Gives null both for an info without a factory and for a factory of another class.
const CFakeNamedObjectsFactory* FactoryOf(const IConstObjectInfo& info)
{
    return dynamic_cast<const CFakeNamedObjectsFactory*>(info.GetObjectsFactory());
}

class ObjectInfo : public ::testing::Test
{
protected:
    // Declared first, so that the factory can still record its destruction in it.
    SFactoryLog log;
    CFakeNamedObjectsFactory factory{1, {"locked"}, &log};
};

TEST_F(ObjectInfo, MissingTextsReadAsEmpty)
{
    const CObjectInfo empty;
    EXPECT_STREQ(empty.GetName(), "");
    EXPECT_STREQ(empty.GetDescription(), "");
    EXPECT_EQ(empty.GetObjectsFactory(), nullptr);

    // The cast picks the constructor that takes the interface instead of the copy constructor.
    const CObjectInfo fromInterface(static_cast<const IConstObjectInfo&>(empty));
    EXPECT_STREQ(fromInterface.GetName(), "");
    EXPECT_TRUE(fromInterface.IsEqual(empty));
}

TEST_F(ObjectInfo, ConstructorsCopyTextsAndCloneTheFactory)
{
    char name[] = "Gain";
    CObjectInfo info(name, "Output level", &factory);
    // Overwrites the caller's buffer, which shows that the info holds its own copy of the text.
    name[0] = 'X';
    EXPECT_STREQ(info.GetName(), "Gain");
    EXPECT_STREQ(info.GetDescription(), "Output level");
    ASSERT_NE(FactoryOf(info), nullptr);
    EXPECT_NE(FactoryOf(info), &factory);

    const CObjectInfo copy(info);
    const CObjectInfo viaInterface(static_cast<const IConstObjectInfo&>(info));
    for (const CObjectInfo* other : {&copy, &viaInterface})
    {
        EXPECT_TRUE(other->IsEqual(info));
        ASSERT_NE(FactoryOf(*other), nullptr);
        EXPECT_NE(FactoryOf(*other), FactoryOf(info));
    }
    // One clone each for info, copy and viaInterface.
    EXPECT_EQ(log.clones, 3);
}

TEST_F(ObjectInfo, SetNameWithItsOwnBufferKeepsTheNameAndNotifies)
{
    CObjectInfo info("Gain", "Level");
    CChangeCounter changes(info);

    // The argument points into the text being replaced, so SetName must copy it before letting the
    // old buffer go.
    info.SetName(info.GetName());
    EXPECT_STREQ(info.GetName(), "Gain");
    info.SetDescription(info.GetDescription());
    EXPECT_STREQ(info.GetDescription(), "Level");
    info.SetName("Gain"); // same text, another buffer
    // Three calls, three events: setting an equal text still notifies.
    EXPECT_EQ(changes.count, 3);

    info.SetName(nullptr);
    EXPECT_STREQ(info.GetName(), "");
    // The empty text GetName handed out for a missing name is accepted too.
    info.SetName(info.GetName());
    EXPECT_STREQ(info.GetName(), "");
    EXPECT_EQ(changes.count, 5);
}

TEST_F(ObjectInfo, EachOperationNotifiesOnceOrNotAtAll)
{
    const CObjectInfo source("Source", "From elsewhere", &factory);
    struct Case
    {
        const char* operation;
        std::function<void(CObjectInfo&)> run;
        int notifications;
    };
    // The silent functions serve as building blocks: a derived CopyFrom, as in CUnitInfo below,
    // calls Copy, adds its own fields and then notifies once. CopyFrom changes texts and factory
    // together and still sends one event.
    const Case cases[] = {
        {"SetName", [](CObjectInfo& i) { i.SetName("n"); }, 1},
        {"SetDescription", [](CObjectInfo& i) { i.SetDescription("d"); }, 1},
        {"SetObjectsFactory", [this](CObjectInfo& i) { i.SetObjectsFactory(&factory); }, 1},
        {"SetObjectsFactory null", [](CObjectInfo& i) { i.SetObjectsFactory(nullptr); }, 1},
        {"AttachObjectsFactory", [this](CObjectInfo& i) { i.AttachObjectsFactory(&factory, false); }, 1},
        {"CopyFrom", [&](CObjectInfo& i) { i.CopyFrom(source); }, 1},
        {"SetNames", [&](CObjectInfo& i) { i.SetNames(source); }, 1},
        {"operator=", [&](CObjectInfo& i) { i = source; }, 1},
        {"Copy", [&](CObjectInfo& i) { i.Copy(source); }, 0},
        {"CopyNames", [&](CObjectInfo& i) { i.CopyNames(source); }, 0},
        {"CopyObjectsFactory", [this](CObjectInfo& i) { i.CopyObjectsFactory(&factory); }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.operation);
        CObjectInfo info("Target", "Before");
        CChangeCounter changes(info);
        c.run(info);
        EXPECT_EQ(changes.count, c.notifications);
    }
}

TEST_F(ObjectInfo, CopiesCloneTheFactoryButSetNamesLeavesItAlone)
{
    const CObjectInfo source("Source", "Desc", &factory);
    CObjectInfo info("Target");
    info.CopyFrom(source);
    EXPECT_TRUE(info.IsEqual(source));
    ASSERT_NE(FactoryOf(info), nullptr);
    EXPECT_NE(FactoryOf(info), FactoryOf(source));

    // Kept to show by address that SetNames leaves the same factory in place, not a new clone of
    // it.
    const CFakeNamedObjectsFactory* held = FactoryOf(info);
    const CObjectInfo bare("Other", "Texts");
    info.SetNames(bare);
    EXPECT_STREQ(info.GetName(), "Other");
    EXPECT_EQ(FactoryOf(info), held);

    // Copying from an info without factory clears ours.
    const int destroyedBefore = log.destroyed;
    info.CopyFrom(bare);
    EXPECT_EQ(info.GetObjectsFactory(), nullptr);
    // The one destroyed is the clone that info held; source still has its own.
    EXPECT_EQ(log.destroyed, destroyedBefore + 1);
}

// Source and target are the same object, so the old texts and factory may go only after the new
// copies are made.
TEST_F(ObjectInfo, CopyingFromItselfLeavesTheInfoUnchanged)
{
    struct Case
    {
        const char* operation;
        std::function<void(CObjectInfo&)> run;
    };
    const Case cases[] = {
        {"Copy", [](CObjectInfo& i) { i.Copy(i); }},
        {"CopyNames", [](CObjectInfo& i) { i.CopyNames(i); }},
        {"CopyFrom", [](CObjectInfo& i) { i.CopyFrom(i); }},
        {"SetNames", [](CObjectInfo& i) { i.SetNames(i); }},
        {"operator=", [](CObjectInfo& i) { i = i; }},
        {"CopyObjectsFactory", [](CObjectInfo& i) { i.CopyObjectsFactory(i.GetObjectsFactory()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.operation);
        CObjectInfo info("A name long enough to live on the heap", "And a description", &factory);
        c.run(info);
        EXPECT_STREQ(info.GetName(), "A name long enough to live on the heap");
        EXPECT_STREQ(info.GetDescription(), "And a description");
        ASSERT_NE(FactoryOf(info), nullptr);
        // Uses the factory instead of just comparing its pointer, which would not show that the
        // factory had been deleted.
        std::unique_ptr<Testing::IItem> item(
            static_cast<Testing::IItem*>(info.GetObjectsFactory()->CreateObject("locked", Testing::kItemGUID, nullptr)));
        EXPECT_NE(item, nullptr);
    }
}

TEST_F(ObjectInfo, AttachedFactoryIsDeletedOnlyWhenOwned)
{
    CObjectInfo info;
    auto* owned = new CFakeNamedObjectsFactory(2, {}, &log);
    info.AttachObjectsFactory(owned, true);
    EXPECT_EQ(info.GetObjectsFactory(), owned);
    info.AttachObjectsFactory(owned, true); // the same object again: kept alive
    EXPECT_EQ(log.destroyed, 0);

    // Replacing the factory deletes the one attached with true; the fixture's own member comes in
    // with false and must survive, as the fixture destroys it.
    info.AttachObjectsFactory(&factory, false);
    EXPECT_EQ(log.destroyed, 1); // the owned one went
    EXPECT_EQ(info.GetObjectsFactory(), &factory);
    info.SetObjectsFactory(nullptr);
    EXPECT_EQ(log.destroyed, 1); // not ours to delete
    EXPECT_EQ(info.GetObjectsFactory(), nullptr);
}

TEST_F(ObjectInfo, IsEqualComparesTextsOnly)
{
    const CObjectInfo unnamed;
    EXPECT_TRUE(unnamed.IsEqual(unnamed));
    const CObjectInfo emptyTexts("", "");
    EXPECT_TRUE(unnamed.IsEqual(emptyTexts));
    EXPECT_TRUE(emptyTexts.IsEqual(unnamed));

    SFactoryLog otherLog;
    CFakeNamedObjectsFactory other(9, {"x"}, &otherLog);
    // The same texts with two different factories and with none compare equal, while letter case
    // and a trailing space count.
    const CObjectInfo a("Gain", "Level", &factory);
    const CObjectInfo b("Gain", "Level", &other);
    const CObjectInfo c("Gain", "Level");
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_TRUE(a.IsEqual(c));
    EXPECT_FALSE(a.IsEqual(CObjectInfo("gain", "Level")));
    EXPECT_FALSE(a.IsEqual(CObjectInfo("Gain", "Level ")));
    EXPECT_FALSE(a.IsEqual(unnamed));
}

// A typed info with a field of its own, copied by its own CopyFrom.
class CUnitInfo : public CObjectInfo
{
public:
    explicit CUnitInfo(const char* name = nullptr, std::string unit = {}) : CObjectInfo(name), unit(std::move(unit)) {}

    void CopyFrom(const IConstObjectInfo& other) override
    {
        // Copy is silent, so listeners are told once, after unit is set as well. An info of
        // another type has no unit to give, and the present one stays.
        Copy(other);
        if (const auto* typed = dynamic_cast<const CUnitInfo*>(&other))
            unit = typed->unit;
        NotifyChanged();
    }

    std::string unit;
};

TEST_F(ObjectInfo, AssignmentGoesThroughTheVirtualCopy)
{
    CUnitInfo target("Target", "dB");
    const CUnitInfo source("Source", "Hz");
    CChangeCounter changes(target);
    CObjectInfo& asBase = target;
    // Assignment through the base calls the virtual CopyFrom, so unit arrives as well; a plain
    // member-wise assignment of the base would leave it at "dB".
    asBase = source;
    EXPECT_STREQ(target.GetName(), "Source");
    EXPECT_EQ(target.unit, "Hz");
    EXPECT_EQ(changes.count, 1);
}

} // namespace
} // namespace Orrin::DataModel
