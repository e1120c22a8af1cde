/*
 * Checks how a property value is connected to its surroundings: the metadata of its owner, a
 * factory of named objects, the sample rate and the full processing setup. A fake value answers a
 * chosen subset of the four interfaces and logs each call, so a test can see which steps ran and
 * in what order. The first tests hand the arguments to ConnectPropertyValue directly; the last one
 * lets ConnectPropertyValueToModel make the factory from a skin model. That factory ends with the
 * call, so the fake reads its names while it is being connected.
 */
#include "audio/plugin/property_value_connection.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/runtime/dynamic_object.h"
#include "datamodel/objects/named_objects_mt_proxy_factory.h"
#include "skin/skin_model.h"
#include "tests/datamodel/objects/fake_named_objects_factory.h"
#include "tests/datamodel/objects/proxy_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

// A value answering a chosen subset of the four interfaces, logging each call.
class CFakeValue : public Runtime::IDynamicObject,
                   public IPropertyValueOwnerConnection,
                   public IPropertyValueNamedObjectsConnection,
                   public IPropertyValueSampleRate,
                   public IPropertyValueProcessingSetup
{
public:
    explicit CFakeValue(std::vector<std::string> answers) : m_answers(std::move(answers)) {}

    // The interfaces are offered through GetMember alone, so a connector that asked here would
    // find none of them.
    const void* GetConstMember(const char*) const override { return nullptr; }
    void* GetMember(const char* name) override
    {
        for (const std::string& guid : m_answers) {
            if (guid != name)
                continue;
            // The cast matters because the result travels as void*. Each base has its own place
            // within the object, and the caller turns the pointer straight back into the interface
            // it asked for; returning plain this would give it the wrong base.
            if (guid == Runtime::TTypeIdentity<IPropertyValueOwnerConnection>::kGUID)
                return static_cast<IPropertyValueOwnerConnection*>(this);
            if (guid == Runtime::TTypeIdentity<IPropertyValueNamedObjectsConnection>::kGUID)
                return static_cast<IPropertyValueNamedObjectsConnection*>(this);
            if (guid == Runtime::TTypeIdentity<IPropertyValueSampleRate>::kGUID)
                return static_cast<IPropertyValueSampleRate*>(this);
            if (guid == Runtime::TTypeIdentity<IPropertyValueProcessingSetup>::kGUID)
                return static_cast<IPropertyValueProcessingSetup*>(this);
        }
        // Null tells the connector to pass over the step for this interface.
        return nullptr;
    }

    void Connect(const Runtime::IClonableNamedObjectsFactory* context) override
    {
        log.push_back("owner");
        ownerContext = context;
    }
    void Connect(const Runtime::INamedObjectsFactory* factory) override
    {
        log.push_back("objects");
        // Kept to compare addresses after the call, not to be used as a factory then.
        objects = factory;
        // The factory is gone once the call returns: inspect it here.
        fromProxy = dynamic_cast<const DataModel::Objects::CNamedObjectsMTProxyFactory*>(factory) != nullptr;
        if (factory != nullptr) {
            // The caller owns the iterator, and a factory may return none. The names are copied
            // into strings, so the list stays valid after the factory is gone.
            std::unique_ptr<Containers::IConstValueIterator<const char*>> names(factory->CreateNamesIterator());
            if (names)
                listed = Orrin::Testing::Drain(*names);
        }
    }
    // Both disconnect operations are the owners' business, never the connector's.
    void Disconnect() override { log.push_back("disconnect"); }
    void SetSampleRate(double sampleRate) override
    {
        log.push_back("rate");
        rate = sampleRate;
    }
    double GetSampleRate() const override { return rate; }
    void SetProcessingSetup(const PluginProcessingSetup& setup) override
    {
        log.push_back("setup");
        received = setup;
    }

    std::vector<std::string> log;
    const Runtime::IClonableNamedObjectsFactory* ownerContext = nullptr;
    const Runtime::INamedObjectsFactory* objects = nullptr;
    std::vector<std::string> listed;
    bool fromProxy = false;
    // Differs from the 48000 of the fixture's setup, so the sample rate step has something to do
    // unless a test changes one of the two.
    double rate = 44100.0;
    PluginProcessingSetup received;

private:
    std::vector<std::string> m_answers;
};

const std::string kOwner = Runtime::TTypeIdentity<IPropertyValueOwnerConnection>::kGUID;
const std::string kObjects = Runtime::TTypeIdentity<IPropertyValueNamedObjectsConnection>::kGUID;
const std::string kRate = Runtime::TTypeIdentity<IPropertyValueSampleRate>::kGUID;
const std::string kSetup = Runtime::TTypeIdentity<IPropertyValueProcessingSetup>::kGUID;

// Supplies the arguments of a full connection: an owner's info with metadata, an objects factory
// and a setup. A test passes null in place of one to leave its step out.
class CPropertyValueConnectionTest : public ::testing::Test
{
protected:
    CPropertyValueConnectionTest()
    {
        Orrin::Testing::CFakeNamedObjectsFactory metadata(1, {"a"}, &factoryLog);
        info.SetObjectsFactory(&metadata);
        setup.sampleRate = 48000.0;
        setup.maxBlockSize = 512;
        // The four counts differ from each other, so two swapped fields would show in the received
        // record.
        setup.connectedInputs = 2;
        setup.connectedOutputs = 3;
        setup.inputBusses = 1;
        setup.outputBusses = 4;
    }

    Orrin::Testing::SFactoryLog factoryLog;
    DataModel::CObjectInfo info;
    Orrin::Testing::CFakeNamedObjectsFactory objects{2, {"b"}, &factoryLog};
    PluginProcessingSetup setup;
};

TEST_F(CPropertyValueConnectionTest, RunsTheFourStepsInOrder)
{
    // The answers are listed in reverse, so the order found in the log comes from the connector
    // and not from this list.
    CFakeValue value({kSetup, kRate, kObjects, kOwner});
    ConnectPropertyValue(value, &info, &objects, &setup);
    EXPECT_EQ(value.log, (std::vector<std::string>{"owner", "objects", "rate", "setup"}));
    EXPECT_EQ(value.ownerContext, info.GetObjectsFactory());
    // The factory reaches the value as the very pointer that was passed in, with no wrapper around
    // it; compare the model test at the end.
    EXPECT_EQ(value.objects, &objects);
    EXPECT_EQ(value.rate, 48000.0);
    const PluginProcessingSetup& got = value.received;
    EXPECT_EQ(got.sampleRate, 48000.0);
    EXPECT_EQ((std::vector<int32_t>{got.maxBlockSize, got.connectedInputs, got.connectedOutputs, got.inputBusses,
                                    got.outputBusses}),
              (std::vector<int32_t>{512, 2, 3, 1, 4}));
}

TEST_F(CPropertyValueConnectionTest, EachStepOnlyForAValueThatAnswersIt)
{
    const struct
    {
        std::vector<std::string> answers;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, {}},
        {{kOwner}, {"owner"}},
        {{kObjects}, {"objects"}},
        {{kRate}, {"rate"}},
        {{kSetup}, {"setup"}},
        {{kOwner, kSetup}, {"owner", "setup"}},
    };
    // The arguments are complete in each case, so what runs depends on the value's answers alone.
    // The empty case shows that a value without any of the interfaces is accepted.
    for (const auto& c : cases) {
        CFakeValue value(c.answers);
        ConnectPropertyValue(value, &info, &objects, &setup);
        EXPECT_EQ(value.log, c.expected);
    }
}

TEST_F(CPropertyValueConnectionTest, MissingArgumentsSkipTheirSteps)
{
    CFakeValue value({kOwner, kObjects, kRate, kSetup});
    // The value answers all four interfaces here, so the missing arguments are what stops the
    // steps.
    ConnectPropertyValue(value, nullptr, nullptr, nullptr);
    EXPECT_TRUE(value.log.empty());

    // An owner without metadata has no context to give.
    DataModel::CObjectInfo bare;
    ConnectPropertyValue(value, &bare, nullptr, nullptr);
    EXPECT_TRUE(value.log.empty());
}

TEST_F(CPropertyValueConnectionTest, SampleRateIsSetOnlyOnARealDifferenceButTheRecordAlwaysPasses)
{
    const double nan = std::nan("");
    // NaN is unequal to everything, itself included, so a plain != would set the rate in the last
    // three rows. The expected false calls for a comparison that fails on NaN, such as less-than
    // or greater-than. Going from 44100 to 48000 is the one real difference.
    const struct
    {
        double current;
        double incoming;
        bool set;
    } cases[] = {
        {48000.0, 48000.0, false},
        {44100.0, 48000.0, true},
        {nan, 48000.0, false},
        {48000.0, nan, false},
        {nan, nan, false},
    };
    for (const auto& c : cases) {
        CFakeValue value({kRate, kSetup});
        value.rate = c.current;
        setup.sampleRate = c.incoming;
        ConnectPropertyValue(value, nullptr, nullptr, &setup);
        // The setup step comes in both lists: it does not depend on the rates being different.
        const std::vector<std::string> expected =
            c.set ? std::vector<std::string>{"rate", "setup"} : std::vector<std::string>{"setup"};
        EXPECT_EQ(value.log, expected) << c.current << " -> " << c.incoming;
        // The rest of the record arrives intact even when its sample rate is NaN.
        EXPECT_EQ(value.received.maxBlockSize, 512);
        EXPECT_EQ(value.received.outputBusses, 4);
    }
}

// A skin model on an invoker that runs commands at once.
struct CTestSkinModel
{
    // The order of the members counts: the model takes the invoker's address, and the reference
    // below is bound to a dictionary inside the model.
    Orrin::Testing::CImmediateInvoker invoker;
    AppEngine::CSkinModel model{nullptr, &invoker, nullptr, nullptr};
    AppEngine::CAppObjectsDictionary& all = *model.GetAllObjects();
};

TEST_F(CPropertyValueConnectionTest, AModelLendsAProxyFactoryOverAllItsObjects)
{
    CTestSkinModel model;
    model.all.Add("knob", new Runtime::CDynamicObject, true);
    model.all.Add("meter", new Runtime::CDynamicObject, true);

    CFakeValue value({kOwner, kObjects, kRate, kSetup});
    ConnectPropertyValueToModel(value, &info, &model.model, &setup);
    EXPECT_EQ(value.log, (std::vector<std::string>{"owner", "objects", "rate", "setup"}));
    // The value was given a proxy factory and not the model's own dictionary.
    EXPECT_TRUE(value.fromProxy);
    // Sorted because the order in which the dictionary lists its names is not part of the check.
    std::sort(value.listed.begin(), value.listed.end());
    EXPECT_EQ(value.listed, (std::vector<std::string>{"knob", "meter"}));

    CFakeValue alone({kOwner, kObjects, kRate, kSetup});
    // Without a model there is no factory to lend, so the objects step drops out while the other
    // three still run in their usual order.
    ConnectPropertyValueToModel(alone, &info, nullptr, &setup);
    EXPECT_EQ(alone.log, (std::vector<std::string>{"owner", "rate", "setup"}));
}

} // namespace
} // namespace Orrin::Audio::Plugin
