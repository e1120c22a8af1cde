// The host context: its name, the messages and attribute lists a split
// plug-in's halves exchange, and the interfaces it says it uses.
#include "hosting/vst3/vst3_host_application.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace OrrinVST3;
using namespace OrrinVST3::Vst;
using Orrin::Audio::VST3Host::CVST3HostApplication;

// Uses the host context as a plug-in would: it asks for the host's name, has it create messages
// and attribute lists, and asks which interfaces it supports. Query fetches an interface of an
// object and returns null if the object refuses; a pointer it returns carries a reference that the
// caller must release. A message owns its attributes, so both halves of the plug-in work on the
// same list through it. Each test ends by checking that the last release of the host answers 0,
// which fails if some reference was not given back.
template <typename T>
T* Query(FUnknown* object)
{
    void* found = nullptr;
    if (object->queryInterface(T::iid, &found) != kResultOk)
        return nullptr;
    return static_cast<T*>(found);
}

TEST(VST3HostApplicationTest, NameIsWrittenInUTF16WithItsTerminator)
{
    auto* host = new CVST3HostApplication;
    String128 name;
    // Filling the buffer with a value the name does not contain makes each written position
    // visible.
    std::fill(std::begin(name), std::end(name), char16_t(0xFFFF));
    EXPECT_EQ(host->getName(name), kResultOk);
    EXPECT_EQ(std::u16string(name), u"Quenlo's VST3 Host");
    // The name has 18 characters at positions 0 to 17, so the terminator sits at 18 and position
    // 19 keeps its fill value.
    EXPECT_EQ(name[18], 0);
    EXPECT_EQ(name[19], 0xFFFF); // nothing written past the terminator
    EXPECT_EQ(host->getName(nullptr), kInvalidArgument);
    EXPECT_EQ(host->release(), 0u);
}

TEST(VST3HostApplicationTest, HalvesOfASplitPluginExchangeAMessageMadeByTheHost)
{
    auto* host = new CVST3HostApplication;
    IHostApplication* context = Query<IHostApplication>(static_cast<IHostApplication*>(host));
    ASSERT_NE(context, nullptr);

    // The controller makes a message and fills it.
    TUID messageID;
    // createInstance takes its identifiers as arrays that are not const, so the constant one is
    // copied first.
    std::memcpy(messageID, IMessage::iid, sizeof(TUID));
    void* made = nullptr;
    ASSERT_EQ(context->createInstance(messageID, messageID, &made), kResultOk);
    auto* message = static_cast<IMessage*>(made);
    // A new message has no ID, and that reads as null and not as an empty string.
    EXPECT_EQ(message->getMessageID(), nullptr);
    {
        std::string id = "Levels";
        message->setMessageID(id.c_str());
        id = "changed"; // the message keeps its own copy
    }
    // The list belongs to the message and is not released here. It must not be used after the
    // message is gone.
    IAttributeList* attributes = message->getAttributes();
    ASSERT_NE(attributes, nullptr);
    // The zero in the middle shows that the length comes from the size argument and that the data
    // does not end at a zero byte.
    const unsigned char bytes[] = {1, 2, 0, 3};
    EXPECT_EQ(attributes->setInt("count", -7), kResultOk);
    EXPECT_EQ(attributes->setFloat("gain", 0.25), kResultOk);
    EXPECT_EQ(attributes->setString("label", u"Bass \u00e9"), kResultOk);
    EXPECT_EQ(attributes->setBinary("data", bytes, sizeof(bytes)), kResultOk);

    // The component reads it.
    EXPECT_STREQ(message->getMessageID(), "Levels");
    int64 count = 0;
    EXPECT_EQ(attributes->getInt("count", count), kResultOk);
    EXPECT_EQ(count, -7);
    double gain = 0;
    EXPECT_EQ(attributes->getFloat("gain", gain), kResultOk);
    EXPECT_EQ(gain, 0.25);
    TChar label[16] = {};
    // The size is given in bytes, not characters: 16 characters of two bytes each make 32.
    EXPECT_EQ(attributes->getString("label", label, sizeof(label)), kResultOk);
    EXPECT_EQ(std::u16string(label), u"Bass \u00e9");
    TChar cut[4] = {};
    // Eight bytes hold four characters. Three are used for text and one for the terminator, so the
    // label is cut to its first three letters and the call still succeeds.
    EXPECT_EQ(attributes->getString("label", cut, sizeof(cut)), kResultOk);
    EXPECT_EQ(std::u16string(cut), u"Bas");
    const void* data = nullptr;
    uint32 size = 0;
    EXPECT_EQ(attributes->getBinary("data", data, size), kResultOk);
    ASSERT_EQ(size, sizeof(bytes));
    EXPECT_EQ(std::memcmp(data, bytes, size), 0);

    // Only as the type set, never for a missing or null key.
    EXPECT_EQ(attributes->getFloat("count", gain), kResultFalse);
    EXPECT_EQ(attributes->getInt("missing", count), kResultFalse);
    EXPECT_EQ(attributes->getString("count", label, sizeof(label)), kResultFalse);
    // One byte cannot hold even the two-byte terminator, so nothing can be written and the call
    // answers false.
    EXPECT_EQ(attributes->getString("label", label, 1), kResultFalse);
    EXPECT_EQ(attributes->getInt(nullptr, count), kInvalidArgument);
    EXPECT_EQ(attributes->setString("label", nullptr), kInvalidArgument);
    EXPECT_EQ(attributes->setBinary("data", nullptr, 4), kInvalidArgument);
    // A null pointer is allowed only together with size 0. The entry then exists with no data,
    // unlike a missing key, which answers kResultFalse.
    EXPECT_EQ(attributes->setBinary("empty", nullptr, 0), kResultOk);
    EXPECT_EQ(attributes->getBinary("empty", data, size), kResultOk);
    EXPECT_EQ(size, 0u);
    message->setMessageID(nullptr);
    EXPECT_EQ(message->getMessageID(), nullptr);
    EXPECT_EQ(message->release(), 0u);

    // A list alone, and identifiers that do not match.
    TUID listID;
    std::memcpy(listID, IAttributeList::iid, sizeof(TUID));
    ASSERT_EQ(context->createInstance(listID, listID, &made), kResultOk);
    EXPECT_EQ(static_cast<IAttributeList*>(made)->release(), 0u);
    // The start value is not null, so the check below proves that a mismatch writes null.
    made = reinterpret_cast<void*>(1);
    EXPECT_EQ(context->createInstance(messageID, listID, &made), kResultFalse);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(context->createInstance(nullptr, listID, &made), kInvalidArgument);
    EXPECT_EQ(context->createInstance(listID, listID, nullptr), kInvalidArgument);

    // This gives back the reference from Query, so the release of the host below is the last one.
    context->release();
    EXPECT_EQ(host->release(), 0u);
}

TEST(VST3HostApplicationTest, SupportsThePluginInterfacesItCalls)
{
    auto* host = new CVST3HostApplication;
    IPlugInterfaceSupport* support = Query<IPlugInterfaceSupport>(static_cast<IHostApplication*>(host));
    ASSERT_NE(support, nullptr);
    // These are interfaces a plug-in implements and a host calls.
    for (const TUID* used : {&IComponent::iid, &IAudioProcessor::iid, &IEditController::iid, &IEditController2::iid,
                             &IConnectionPoint::iid, &IUnitInfo::iid, &IMidiMapping::iid, &IPlugView::iid})
        EXPECT_EQ(support->isPlugInterfaceSupported(*used), kResultTrue);
    // A stream and a component handler are implemented by the host and called by the plug-in, so
    // they are not supported in this sense. The factory is refused too, although a plug-in
    // implements it.
    for (const TUID* unused : {&IBStream::iid, &IComponentHandler::iid, &IPluginFactory::iid})
        EXPECT_EQ(support->isPlugInterfaceSupported(*unused), kResultFalse);
    support->release();
    EXPECT_EQ(host->release(), 0u);
}

} // namespace
