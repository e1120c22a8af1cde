// The interface identifiers of the VST 3 binary interface as the host declares
// them, against the published ones in their text form, and the identifier
// class that keeps class IDs in saved state.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "hosting/vst3/fuid.h"
#include "platform/vst3/vst3_interface.h"

using Orrin::Audio::VST3Host::FUID;
using namespace OrrinVST3;

namespace {

// Gives the text form as a std::string, so that EXPECT_EQ compares characters and not pointers.
// The buffer has the size the class itself names for its text.
std::string Text(const FUID& uid)
{
    char text[FUID::kStringSize];
    uid.toString(text);
    return text;
}

} // namespace

// Each identifier is checked in both directions: the declared bytes must print as the expected
// text, and that text must parse back to the same bytes. A mistake in byte order made the same way
// in both directions would still fail against the fixed text.
TEST(VST3InterfaceIDs, MatchThePublishedIdentifiersAndParseBack)
{
    struct Case
    {
        const char* name;
        const int8* iid;
        const char* text;
    };
    // The text is 32 hex digits, two for each of the 16 bytes, without braces or dashes. An
    // interface added here belongs in the list of AreDistinct as well, because the two lists are
    // kept separately.
    const Case cases[] = {
        {"FUnknown", FUnknown::iid, "0000000000000000C000000000000046"},
        {"IPluginBase", IPluginBase::iid, "22888DDB156E45AE8358B34808190625"},
        {"IPluginFactory", IPluginFactory::iid, "7A4D811C52114A1FAED9D2EE0B43BF9F"},
        {"IPluginFactory2", IPluginFactory2::iid, "0007B650F24B4C0BA464EDB9F00B2ABB"},
        {"IBStream", IBStream::iid, "C3BF6EA2309947529B6BF9901EE33E9B"},
        {"IPlugView", IPlugView::iid, "5BC32507D06049EAA6151B522B755B29"},
        {"IPlugFrame", IPlugFrame::iid, "367FAF01AFA946938D4DA2A0ED0882A3"},
        {"IComponent", Vst::IComponent::iid, "E831FF31F2D54301928EBBEE25697802"},
        {"IAudioProcessor", Vst::IAudioProcessor::iid, "42043F99B7DA453CA569E79D9AAEC33D"},
        {"IEditController", Vst::IEditController::iid, "DCD7BBE37742448DA874AACC979C759E"},
        {"IEditController2", Vst::IEditController2::iid, "7F4EFE59F3204967AC27A3AEAFB63038"},
        {"IComponentHandler", Vst::IComponentHandler::iid, "93A0BEA30BD045DB8E890B0CC1E46AC6"},
        {"IComponentHandler2", Vst::IComponentHandler2::iid, "F040B4B3A36045ECABCDC045B4D5A2CC"},
        {"IUnitHandler", Vst::IUnitHandler::iid, "4B5147F84654486B8DAB30BA163A3C56"},
        {"IUnitInfo", Vst::IUnitInfo::iid, "3D4BD6B5913A4FD2A886E768A5EB92C1"},
        {"IMidiMapping", Vst::IMidiMapping::iid, "DF0FF9F749B74669B63AB7327ADBF5E5"},
        {"IConnectionPoint", Vst::IConnectionPoint::iid, "70A4156F6E6E4026989148BFAA60D8D1"},
        {"IMessage", Vst::IMessage::iid, "936F033BC6C047DBBB0882F813C1E613"},
        {"IAttributeList", Vst::IAttributeList::iid, "1E5F0AEBCC7F4533A254401138AD5EE4"},
        {"IHostApplication", Vst::IHostApplication::iid, "58E595CCDB2D49698B6AAF8C36A664E5"},
        {"IPlugInterfaceSupport", Vst::IPlugInterfaceSupport::iid, "4FB58B9E9EAA4E0FAB361C1CCCB56FEA"},
        {"IEventList", Vst::IEventList::iid, "3A2C4214346349FEB2C4F397B9695A44"},
        {"IParameterChanges", Vst::IParameterChanges::iid, "A47796630BB64A56B44384A8466FEB9D"},
        {"IParamValueQueue", Vst::IParamValueQueue::iid, "01263A18ED074F6F98C9D3564686F9BA"},
    };
    for (const Case& c : cases)
    {
        // Puts the interface name into the failure message, as all rows share the same checks.
        SCOPED_TRACE(c.name);
        const FUID uid(c.iid);
        EXPECT_EQ(Text(uid), c.text);
        FUID parsed;
        // An ASSERT, because comparing an identifier that failed to parse would only add
        // misleading failures.
        ASSERT_TRUE(parsed.fromString(c.text));
        EXPECT_EQ(parsed, uid);
        // Compares with the raw byte array, while the line above compares two FUID objects.
        EXPECT_TRUE(parsed == c.iid);
    }
}

// Catches an identifier pasted twice, which would make a query for one interface return another.
// The 24 entries make 24 * 23 / 2 = 276 pairs.
TEST(VST3InterfaceIDs, AreDistinct)
{
    const int8* iids[] = {FUnknown::iid, IPluginBase::iid, IPluginFactory::iid, IPluginFactory2::iid, IBStream::iid,
                          IPlugView::iid, IPlugFrame::iid, Vst::IComponent::iid, Vst::IAudioProcessor::iid,
                          Vst::IEditController::iid, Vst::IEditController2::iid, Vst::IComponentHandler::iid,
                          Vst::IComponentHandler2::iid, Vst::IUnitHandler::iid, Vst::IUnitInfo::iid,
                          Vst::IMidiMapping::iid, Vst::IConnectionPoint::iid, Vst::IMessage::iid,
                          Vst::IAttributeList::iid, Vst::IHostApplication::iid, Vst::IPlugInterfaceSupport::iid,
                          Vst::IEventList::iid, Vst::IParameterChanges::iid, Vst::IParamValueQueue::iid};
    // The inner loop starts at i + 1, so no entry meets itself and each pair is compared once. A
    // failure prints the two positions in the list.
    for (size_t i = 0; i < std::size(iids); ++i)
        for (size_t j = i + 1; j < std::size(iids); ++j)
            EXPECT_FALSE(IsSameTUID(iids[i], iids[j])) << i << " " << j;
}

TEST(FUIDTest, WordsGiveTheirBytesMostSignificantFirst)
{
    // Each word has different digits, so swapped words or bytes would show. The first word
    // 0x01234567 starts the array with 0x01, and the last word 0x76543210 ends it with 0x10.
    const FUID uid(0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210);
    EXPECT_EQ(Text(uid), "0123456789ABCDEFFEDCBA9876543210");
    EXPECT_EQ(static_cast<unsigned char>(uid.toTUID()[0]), 0x01);
    EXPECT_EQ(static_cast<unsigned char>(uid.toTUID()[15]), 0x10);
    EXPECT_TRUE(uid.isValid());
    // A default identifier is all zeros and counts as not valid, yet it still prints as a full 32
    // digits.
    EXPECT_FALSE(FUID().isValid());
    EXPECT_EQ(Text(FUID()), std::string(32, '0'));
    EXPECT_NE(uid, FUID());
}

// Text from either case must give the same identifier, while output has a single form, so printed
// identifiers can be compared as strings.
TEST(FUIDTest, ReadsLowerCaseDigitsAndWritesUpperCase)
{
    FUID uid;
    ASSERT_TRUE(uid.fromString("e831ff31f2d54301928ebbee25697802"));
    EXPECT_EQ(Text(uid), "E831FF31F2D54301928EBBEE25697802");
    EXPECT_TRUE(uid == Vst::IComponent::iid);
}

TEST(FUIDTest, TextsThatAreNotExactly32HexDigitsLeaveTheIDAsItWas)
{
    // The rows separate wrong length from wrong content. The text starting with G and the one
    // ending in a space both have 32 characters and fail on a digit, the first at the start and
    // the other at the very end.
    const char* texts[] = {
        nullptr,
        "",
        "E831FF31F2D54301928EBBEE2569780",   // 31
        "E831FF31F2D54301928EBBEE256978021", // 33
        "G831FF31F2D54301928EBBEE25697802",
        "E831FF31F2D54301928EBBEE2569780 ",
        "{E831FF31-F2D5-4301-928E-BBEE25697802}",
    };
    // Not zero, so that an identifier cleared on failure is told apart from one left alone.
    const FUID before(0x11111111, 0x22222222, 0x33333333, 0x44444444);
    for (const char* text : texts)
    {
        SCOPED_TRACE(text ? text : "(null)");
        FUID uid = before;
        EXPECT_FALSE(uid.fromString(text));
        // The text with the trailing space has 31 good digits first. A parser that stored bytes as
        // it read them would have changed the identifier before finding the bad character, so the
        // whole text has to be checked before anything is written.
        EXPECT_EQ(uid, before);
    }
}
