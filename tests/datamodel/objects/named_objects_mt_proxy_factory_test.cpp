/*
 * Checks a factory whose objects are proxies: each stands on a reader thread for a named object in
 * a dictionary that belongs to an owner thread. CreateObject picks the proxy type by the interface
 * GUID, calls go to the owner invoker, and change events come back through the reader invoker
 * passed at creation. The fixture tests run both sides on one thread, with an immediate owner and
 * a queued reader, so they can look at the state between a change and its delivery. The last two
 * tests use real threads, for the serializer calls and for building the shared table.
 */
#include "datamodel/objects/named_objects_mt_proxy_factory.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/serialization/empty_data_object.h"
#include "core/serialization/value_serializable.h"
#include "core/system/message_loop.h"
#include "datamodel/objects/capture_curve.h"
#include "datamodel/objects/capture_custom_property.h"
#include "datamodel/objects/capture_object_mt_proxy.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/capture_surface.h"
#include "datamodel/values/const_action_mt_proxy.h"
#include "datamodel/values/model_objects.h"
#include "datamodel/wrappers/action_wrapper.h"
#include "tests/datamodel/objects/fake_named_objects_factory.h"
#include "tests/datamodel/objects/proxy_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

int ListenerCount(Core::IEventProvider& event)
{
    return dynamic_cast<Core::CEventProvider&>(event).GetListenerCount();
}

using Orrin::Testing::CChangeCounter;
using Orrin::Testing::CImmediateInvoker;
using Orrin::Testing::CQueuedInvoker;

class CActionTarget
{
public:
    void Run() {}
};

// A dictionary holding one object of each kind, read-only and writable, and
// an action; the owner thread is the test's own.
class CProxyFactoryTest : public testing::Test
{
protected:
    // Members are initialised before this body runs, so the factory already exists when the
    // dictionary is filled. That works because it holds the dictionary's address and looks names
    // up at each request.
    CProxyFactoryTest()
    {
        const CModelObjectContext context;
        param = new CCaptureParam();
        param->GetWritableInfo().SetName("Gain");
        param->GetWritableInfo().SetMax(10);
        dictionary.Add("param", MakeParamObject(context, *param, true), true);
        dictionary.Add("constParam", MakeConstParamObject(context, *new CCaptureParam(), true), true);
        dictionary.Add("string", MakeStringObject(context, *new CCaptureString(), true), true);
        dictionary.Add("constString", MakeConstStringObject(context, *new CCaptureString(), true), true);
        dictionary.Add("curve", MakeCurveObject(context, *new CCaptureCurve(), true), true);
        dictionary.Add("constCurve", MakeConstCurveObject(context, *new CCaptureCurve(), true), true);
        dictionary.Add("surface", MakeSurfaceObject(context, *new CCaptureSurface(), true), true);
        dictionary.Add("constSurface", MakeConstSurfaceObject(context, *new CCaptureSurface(), true), true);
        dictionary.Add("custom", MakeCustomPropertyObject(context, *new CCaptureCustomProperty(), true), true);
        dictionary.Add("constCustom", MakeConstCustomPropertyObject(context, *new CCaptureCustomProperty(), true),
                       true);
        // The action is a member of the fixture and so is passed with false, while the new capture
        // objects above are handed over with true.
        dictionary.Add("action", MakeActionObject(context, action, false), true);
    }

    // The source's own interface pointer, to compare with a proxy. The name must be in the
    // dictionary, since the result of Find is used without a check.
    const void* OwnMember(const char* name, const char* guid) { return dictionary.Find(name)->GetConstMember(guid); }

    // Declaration order matters: the factory takes the addresses of dictionary and owner, so it is
    // declared last and destroyed first.
    Runtime::CDynamicObjectsDictionary dictionary;
    CCaptureParam* param;
    CActionTarget target;
    TActionWrapper<CActionTarget> action{&target, &CActionTarget::Run};
    CImmediateInvoker owner;
    CQueuedInvoker reader;
    CNamedObjectsMTProxyFactory factory{&dictionary, &owner};
};

// The proxy class behind a returned interface pointer.
template <typename Interface, typename Proxy>
bool IsProxy(void* object)
{
    // A void pointer must be cast back to the very interface it was made from; under multiple
    // inheritance a different base can have another address. The dynamic_cast then finds the class
    // of the whole object.
    return dynamic_cast<Proxy*>(static_cast<Interface*>(object)) != nullptr;
}

template <typename IWritable, typename IConst, typename CInfo>
using Writable = TCaptureObjectMTProxy<IWritable, IConst, CInfo>;
template <typename IConst, typename CInfo>
using ReadOnly = TConstCaptureObjectMTProxy<IConst, CInfo>;

// Twenty rows cover five kinds of object with four GUIDs each: the writable and the read-only
// interface, and for both a second GUID that gives the same proxy class through its proxy
// interface. One row for the action and five for the small proxies make 26.
TEST_F(CProxyFactoryTest, EachOfTheTwentySixGUIDsGivesItsProxyThroughItsInterface)
{
    using namespace Serialization;
    struct SRow
    {
        const char* guid;
        const char* object;
        std::function<bool(void*)> isExpected;
    };
    // The small proxies are private to the factory: a new object that is not
    // the named object's own member is what they are expected to be.
    auto notOwn = [this](const char* name, const char* guid) {
        // Asks for the own member when the row is checked, while the proxy still exists, so equal
        // addresses would mean the factory handed out the source itself.
        return [this, name, guid](void* object) { return object && object != OwnMember(name, guid); };
    };
    const std::vector<SRow> rows = {
        {"{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}", "param",
         IsProxy<ICaptureParam, Writable<ICaptureParam, IConstCaptureParam, CParamInfo>>},
        {"{A8AA2B66-EB69-4C72-9AC9-37369F16311C}", "param",
         IsProxy<ICaptureParamProxy, Writable<ICaptureParam, IConstCaptureParam, CParamInfo>>},
        {"{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}", "constParam",
         IsProxy<IConstCaptureParam, ReadOnly<IConstCaptureParam, CParamInfo>>},
        {"{BAC12AE3-7DDA-424B-A108-5576161281A6}", "constParam",
         IsProxy<IConstCaptureParamProxy, ReadOnly<IConstCaptureParam, CParamInfo>>},
        {"{1D41C51D-D802-4836-BFC9-14D33EDE6974}", "string",
         IsProxy<ICaptureString, Writable<ICaptureString, IConstCaptureString, CStringInfo>>},
        {"{F1B8BEA2-6A67-4A55-8861-D6F8FC80CB85}", "string",
         IsProxy<ICaptureStringProxy, Writable<ICaptureString, IConstCaptureString, CStringInfo>>},
        {"{30196F3F-B5D5-4571-930A-83D3F0E32D16}", "constString",
         IsProxy<IConstCaptureString, ReadOnly<IConstCaptureString, CStringInfo>>},
        {"{38FB6757-9CDB-44F1-AAF0-873477AE0819}", "constString",
         IsProxy<IConstCaptureStringProxy, ReadOnly<IConstCaptureString, CStringInfo>>},
        {"{AED469E0-03FF-49c1-B1C6-EE8EFB1A691B}", "curve",
         IsProxy<ICaptureCurve, Writable<ICaptureCurve, IConstCaptureCurve, CCurveInfo>>},
        {"{7DA8231B-9D60-4743-AF67-5D5DF1D40180}", "curve",
         IsProxy<ICaptureCurveProxy, Writable<ICaptureCurve, IConstCaptureCurve, CCurveInfo>>},
        {"{AAFF14E1-90D5-4e7b-96A5-FB6FE8A42F04}", "constCurve",
         IsProxy<IConstCaptureCurve, ReadOnly<IConstCaptureCurve, CCurveInfo>>},
        {"{C4A61C8A-65F0-4933-8949-A12FDCE557FD}", "constCurve",
         IsProxy<IConstCaptureCurveProxy, ReadOnly<IConstCaptureCurve, CCurveInfo>>},
        {"{98B642F9-935C-4f63-94FD-66A23E6E11B2}", "surface",
         IsProxy<ICaptureSurface, Writable<ICaptureSurface, IConstCaptureSurface, CSurfaceInfo>>},
        {"{2492DF0E-0252-4F8E-9EBA-88F489CF775E}", "surface",
         IsProxy<ICaptureSurfaceProxy, Writable<ICaptureSurface, IConstCaptureSurface, CSurfaceInfo>>},
        {"{72BCFC64-1048-4321-BA13-3A56808BD2F3}", "constSurface",
         IsProxy<IConstCaptureSurface, ReadOnly<IConstCaptureSurface, CSurfaceInfo>>},
        {"{91338A77-B291-40CF-8C1F-05E09722D0B5}", "constSurface",
         IsProxy<IConstCaptureSurfaceProxy, ReadOnly<IConstCaptureSurface, CSurfaceInfo>>},
        {"{D6F430BF-27F2-4412-95D9-BFCACAB3FDDD}", "custom",
         IsProxy<ICaptureCustomProperty,
                 Writable<ICaptureCustomProperty, IConstCaptureCustomProperty, CCustomPropertyInfo>>},
        {"{2224A92F-9E26-465A-910E-FEF1186B5FF1}", "custom",
         IsProxy<ICaptureCustomPropertyProxy,
                 Writable<ICaptureCustomProperty, IConstCaptureCustomProperty, CCustomPropertyInfo>>},
        {"{3DBC9638-F75F-40c4-866D-74377031ECC8}", "constCustom",
         IsProxy<IConstCaptureCustomProperty, ReadOnly<IConstCaptureCustomProperty, CCustomPropertyInfo>>},
        {"{EF6F657A-84DA-4B14-B207-16850C0956A4}", "constCustom",
         IsProxy<IConstCaptureCustomPropertyProxy, ReadOnly<IConstCaptureCustomProperty, CCustomPropertyInfo>>},
        {"{4C631B07-8FDD-4987-9124-736B79C0F3E0}", "action", IsProxy<IConstAction, CConstActionMTProxy>},
        {"{D1F0A0F3-3AD5-4A22-8010-78E0372FD076}", "param",
         notOwn("param", "{D1F0A0F3-3AD5-4A22-8010-78E0372FD076}")},
        {"{953AB8FA-6848-432F-8E73-D4F694BF659F}", "param",
         notOwn("param", "{953AB8FA-6848-432F-8E73-D4F694BF659F}")},
        {"{4D6801CB-A793-4C49-ABD4-A1DC158287FA}", "param",
         notOwn("param", "{4D6801CB-A793-4C49-ABD4-A1DC158287FA}")},
        {"{F72B56FD-F79E-4C90-9E81-D9C03EF13B48}", "param",
         [](void* object) { return std::string(static_cast<IConstObjectInfo*>(object)->GetName()) == "Gain"; }},
        {"{DC3A7CEB-F679-4717-9E05-43AA308C0208}", "param",
         notOwn("param", "{DC3A7CEB-F679-4717-9E05-43AA308C0208}")},
    };
    ASSERT_EQ(rows.size(), 26u);
    // Ties the rows to the table, so a proxy type added without a row here fails.
    EXPECT_EQ(CNamedObjectsMTProxyFactory::GetProxyTypeCount(), 26);
    for (const SRow& row : rows)
    {
        void* object = factory.CreateObject(row.object, row.guid, &reader);
        // Stops at null, because the check for the object info row calls GetName on the object
        // without testing it.
        ASSERT_NE(object, nullptr) << row.guid;
        EXPECT_TRUE(row.isExpected(object)) << row.guid;
        // The same GUID has to come back with the pointer, as a void pointer does not tell which
        // type to delete.
        EXPECT_TRUE(factory.DeleteObject(object, row.guid)) << row.guid;
    }
    EXPECT_EQ(ListenerCount(param->GetValueChangedEvent()), 0) << "every proxy detached";
}

// Null has several causes here: a GUID that is not in the table, an unknown name, a null GUID, and
// a GUID in the table whose interface the named object lacks. A read-only object asked for the
// writable interface belongs to the last group and does not get a read-only proxy instead.
TEST_F(CProxyFactoryTest, RequestsTheTableDoesNotServeGiveNull)
{
    struct SCase
    {
        const char* name;
        const char* guid;
    };
    const SCase cases[] = {
        {"param", "{40047891-EDD1-426A-877A-93CEEF991585}"}, // the capture interfaces
        {"param", "{34B7CD13-56B2-453F-95B4-15D0EC4D71FE}"},
        {"missing", "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}"},
        {"param", nullptr},
        {"param", "{00000000-0000-0000-0000-000000000000}"},
        {"param", "{0edf723e-2cf6-4a83-a57a-8bea35a7c866}"}, // case counts
        // Objects that lack the value interface, also through the proxy GUID.
        {"string", "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}"},
        {"string", "{A8AA2B66-EB69-4C72-9AC9-37369F16311C}"},
        {"constParam", "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}"},
        {"constParam", "{A8AA2B66-EB69-4C72-9AC9-37369F16311C}"},
        {"constParam", "{4D6801CB-A793-4C49-ABD4-A1DC158287FA}"},
        {"param", "{4C631B07-8FDD-4987-9124-736B79C0F3E0}"},
    };
    // A null GUID is replaced in the message, since streaming a null char pointer is undefined.
    for (const SCase& c : cases)
        EXPECT_EQ(factory.CreateObject(c.name, c.guid, &reader), nullptr)
            << c.name << " " << (c.guid ? c.guid : "null");
}

// The answer depends on the GUID alone: a null object with a GUID from the table gives true, while
// a GUID outside the table or a null GUID gives false.
TEST_F(CProxyFactoryTest, DeleteObjectAnswersForTheGUIDsOfTheTableOnly)
{
    EXPECT_FALSE(factory.DeleteObject(nullptr, "{40047891-EDD1-426A-877A-93CEEF991585}"));
    EXPECT_FALSE(factory.DeleteObject(nullptr, nullptr));
    EXPECT_TRUE(factory.DeleteObject(nullptr, "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}"));
    EXPECT_TRUE(factory.DeleteObject(nullptr, "{F72B56FD-F79E-4C90-9E81-D9C03EF13B48}"));
}

TEST_F(CProxyFactoryTest, AWritableObjectAskedForTheReadOnlyInterfaceGivesAReadOnlyProxy)
{
    param->SetValue(4);
    auto* proxy = Runtime::CreateNamedObject<IConstCaptureParam>(factory, "param");
    ASSERT_NE(proxy, nullptr);
    // The inner parentheses keep the commas of the template arguments from splitting the macro's
    // argument.
    EXPECT_TRUE((IsProxy<IConstCaptureParam, ReadOnly<IConstCaptureParam, CParamInfo>>(proxy)));
    EXPECT_EQ(dynamic_cast<ICaptureParam*>(proxy), nullptr);
    EXPECT_EQ(proxy->GetValue(), 4);
    Runtime::ReleaseNamedObject(factory, proxy);
}

TEST_F(CProxyFactoryTest, TheNameListIsACopyTakenOnTheOwnerThread)
{
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(factory.CreateNamesIterator());
    ASSERT_NE(names, nullptr);
    // Counts from here, after the list was copied, so that the last check shows that walking
    // through the names calls the owner no more.
    const int invokes = owner.invokes;
    dictionary.Remove("action");
    std::vector<std::string> listed = Orrin::Testing::Drain(*names);
    // Five kinds in two forms and the action make 11; the removed action is still listed because
    // its name was copied before.
    EXPECT_EQ(listed.size(), 11u);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "action"), listed.end());
    EXPECT_EQ(owner.invokes, invokes);
}

// The info proxy announces a change of the source on the reader thread,
// unless a read on the reader thread has already fetched it.
TEST_F(CProxyFactoryTest, TheInfoProxyAnnouncesOnlyAChangeNoReadHasFetched)
{
    auto* info = static_cast<IConstObjectInfo*>(
        factory.CreateObject("param", Runtime::GetInterfaceGUID<IConstObjectInfo>(), &reader));
    ASSERT_NE(info, nullptr);
    {
        // The counter listens to the proxy's event, so its scope ends before the proxy is deleted.
        CChangeCounter changes(info->GetChangedEvent());

        param->GetWritableInfo().SetName("Level");
        EXPECT_EQ(changes.count, 0);
        reader.RunPending();
        EXPECT_EQ(changes.count, 1);
        EXPECT_STREQ(info->GetName(), "Level");

        param->GetWritableInfo().SetDescription("Output level");
        // This read fetches the new description, so the delivery queued by SetDescription finds
        // nothing new and the count stays at 1.
        EXPECT_STREQ(info->GetDescription(), "Output level");
        reader.RunPending();
        EXPECT_EQ(changes.count, 1);
    }

    // A delivery still queued when the proxy goes does nothing.
    param->GetWritableInfo().SetName("Volume");
    factory.DeleteObject(info, Runtime::GetInterfaceGUID<IConstObjectInfo>());
    // RunPending still runs the one queued delivery, which must find out that the proxy is gone
    // without touching it.
    EXPECT_EQ(reader.RunPending(), 1);
    EXPECT_EQ(ListenerCount(param->GetObjectInfo().GetChangedEvent()), 0);
}

// Unlike the info proxy, this one forwards each change: values 1 and 2, set before the reader
// runs, arrive as two events and are not merged into one.
TEST_F(CProxyFactoryTest, TheValueChangedProxyForwardsToTheReaderAndNothingAfterItGoes)
{
    const char* guid = Runtime::GetInterfaceGUID<Core::IValueChangedEventProvider>();
    auto* events = static_cast<Core::IValueChangedEventProvider*>(factory.CreateObject("param", guid, &reader));
    ASSERT_NE(events, nullptr);
    {
        CChangeCounter changes(events->GetValueChangedEvent());
        param->SetValue(1);
        param->SetValue(2);
        EXPECT_EQ(changes.count, 0);
        reader.RunPending();
        EXPECT_EQ(changes.count, 2);
    }
    // Queued before the proxy is deleted and run after it, so the delivery must not reach into the
    // deleted proxy.
    param->SetValue(3);
    EXPECT_TRUE(factory.DeleteObject(events, guid));
    EXPECT_EQ(ListenerCount(param->GetValueChangedEvent()), 0);
    EXPECT_EQ(reader.RunPending(), 1);
}

// A reader and writer that note the thread they run on and answer a chosen
// result.
class CRecordingSerializer : public Serialization::IValueSerializable
{
public:
    bool Serialize(Serialization::IWriteDataHolder&) const override
    {
        thread = std::this_thread::get_id();
        return result;
    }
    bool DeSerialize(const Serialization::IReadDataHolder&) override
    {
        thread = std::this_thread::get_id();
        return result;
    }

    mutable std::thread::id thread;
    bool result = true;
};

TEST(CNamedObjectsMTProxyFactory, SerializerProxiesRunOnTheOwnerThreadAndReturnEachCallsResult)
{
    using namespace Serialization;
    // Declared first and so destroyed last, as the factory sends its calls to this loop.
    System::CMessageLoopThread loop;
    CRecordingSerializer serializer;
    Runtime::CDynamicObjectsDictionary dictionary;
    auto* object = new Runtime::CDynamicObject();
    // The three members share one serializer on the stack, so none of them may delete it; hence
    // false.
    object->AddMember(new Core::TOwnership<IValueDeSerialize>(&serializer, false),
                      Runtime::GetInterfaceGUID<IValueDeSerialize>());
    object->AddMember(new Core::TOwnership<IValueSerialize>(&serializer, false),
                      Runtime::GetInterfaceGUID<IValueSerialize>());
    object->AddMember(new Core::TOwnership<IValueSerializable>(&serializer, false),
                      Runtime::GetInterfaceGUID<IValueSerializable>());
    dictionary.Add("value", object, true);
    CNamedObjectsMTProxyFactory factory(&dictionary, &loop);

    CEmptyDataObject stream;
    CReadDataStreamAttribute readHolder(stream, "value");
    CWriteDataStreamAttribute writeHolder(stream, "value");
    auto* reader = Runtime::CreateNamedObject<IValueDeSerialize>(factory, "value");
    auto* writer = Runtime::CreateNamedObject<IValueSerialize>(factory, "value");
    auto* both = Runtime::CreateNamedObject<IValueSerializable>(factory, "value");
    ASSERT_TRUE(reader && writer && both);

    EXPECT_TRUE(reader->DeSerialize(readHolder));
    EXPECT_NE(serializer.thread, std::this_thread::get_id());
    // The check above would also pass for a default id, which differs from this thread too; this
    // one shows that the call took place.
    EXPECT_NE(serializer.thread, std::thread::id());
    // Changed between calls on the same proxy, so a result kept from an earlier call would show. A
    // proxy call waits for the owner thread, because it returns that call's own result, and the
    // recorded thread can be read straight after it.
    serializer.result = false;
    EXPECT_FALSE(reader->DeSerialize(readHolder));
    EXPECT_FALSE(writer->Serialize(writeHolder));
    serializer.result = true;
    EXPECT_TRUE(writer->Serialize(writeHolder));
    EXPECT_TRUE(both->Serialize(writeHolder));
    EXPECT_TRUE(both->DeSerialize(readHolder));
    EXPECT_NE(serializer.thread, std::this_thread::get_id());

    Runtime::ReleaseNamedObject(factory, reader);
    Runtime::ReleaseNamedObject(factory, writer);
    Runtime::ReleaseNamedObject(factory, both);
}

// The table is shared by the factories, so two constructors running together must leave it filled
// once.
TEST(CNamedObjectsMTProxyFactory, FactoriesMadeOnTwoThreadsAtOnceShareOneTable)
{
    Runtime::CDynamicObjectsDictionary dictionary;
    dictionary.Add("param", MakeParamObject(CModelObjectContext(), *new CCaptureParam(), true), true);
    std::atomic<bool> go{false};
    std::atomic<int> served{0};
    // Both threads spin until go is set, to make their constructors overlap. The threads only
    // count; the expectations run after the joins, when the captured locals are no longer in use
    // by them.
    auto build = [&] {
        while (!go.load())
            std::this_thread::yield();
        CNamedObjectsMTProxyFactory factory(&dictionary, nullptr);
        if (factory.DeleteObject(nullptr, "{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}"))
            ++served;
    };
    std::thread first(build);
    std::thread second(build);
    go.store(true);
    first.join();
    second.join();
    EXPECT_EQ(served.load(), 2);
    // Still 26 after two more factories, so a constructor does not append the entries again.
    EXPECT_EQ(CNamedObjectsMTProxyFactory::GetProxyTypeCount(), 26);
}

} // namespace
} // namespace Orrin::DataModel::Objects
