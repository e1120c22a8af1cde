/*
 * Checks the MIDI CC settings and the action trigger setting: what they write to XML, what they
 * take from complete, partial and older streams, and when they fire their changed event. ToXml and
 * ReadXml carry a setting to and from the attributes of a single element. A read fires at most one
 * event in these tests, however many values it changes, and a failed read still keeps the values
 * it could take. An event log attached after the preparation shows just the events of the step
 * under test.
 */
#include "audio/midi/midi_cc_setting.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "audio/midi/midi_action_trigger_setting.h"
#include "core/serialization/xml_data_object.h"
#include "datamodel/objects/param_value_curve.h"
#include "tests/datamodel/objects/capture_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using Serialization::CXmlBaseDataObject;
using Serialization::CXmlDataObject;
using Testing::CEventLog;

// The result of Serialize is not looked at, so an object that fails on one key still yields the
// text of the others.
std::string ToXml(const Serialization::ISerialize& object)
{
    CXmlDataObject document("S");
    object.Serialize(document);
    char* text = nullptr;
    document.SaveToString(text);
    // SaveToString hands over an array that the caller must free. The holder releases it with
    // delete[] after the returned string has been built from it.
    std::unique_ptr<char[]> holder(text);
    return text ? text : "";
}

// Reads `attributes` (the attributes of one element) into `object`, from a
// complete or a partial stream.
bool ReadXml(Serialization::IDeSerialize& object, const std::string& attributes, bool partial = false)
{
    CXmlDataObject document("S");
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns bool.
    EXPECT_TRUE(document.LoadFromString(("<S " + attributes + "/>").c_str()));
    CXmlBaseDataObject stream(document.GetElement(), CXmlBaseDataObject::kAttributes, nullptr, partial);
    return object.DeSerialize(stream);
}

TEST(MIDICCSettingTest, WritesItsKeysInOrderAndReadsThemBackWithoutAnEvent)
{
    // automationEnabled is expected as 1 below without being set here: this kind of setting starts
    // with automation on.
    CInputMIDICCSetting setting;
    setting.SetChannel(5);
    setting.SetNumber(74);
    setting.SetMidiEnabled(true);
    setting.SetCurve(DataModel::Objects::kParamValueCurveSquareRoot);
    setting.SetMin(-2.5);
    setting.SetMax(10.0);
    setting.SetType(kMIDICCSettingTypeNoteOnOff);

    const std::string xml = ToXml(setting);
    const char* keys[] = {"channel=\"5\"", "version=\"3\"", "number=\"74\"", "midiEnabled=\"1\"",
                          "automationEnabled=\"1\"", "curve=\"Square Root\"", "min=\"-2.5\"", "max=\"10\"",
                          "type=\"NoteOnOff\""};
    // Each key must be found behind the one before it. The first attribute follows the element
    // name, so even its position is above 0.
    size_t previous = 0;
    for (const char* key : keys)
    {
        const size_t at = xml.find(key);
        ASSERT_NE(at, std::string::npos) << key << " in " << xml;
        EXPECT_GT(at, previous) << key << " out of order in " << xml;
        previous = at;
    }

    // The copy already holds the values about to be read, so the read changes nothing and must
    // stay silent.
    CInputMIDICCSetting copy(setting);
    CEventLog log;
    log.Watch(copy.GetChangedEvent(), "changed");
    CXmlDataObject document("S");
    EXPECT_TRUE(setting.Serialize(document));
    EXPECT_TRUE(copy.DeSerialize(document));
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(copy.GetCurve(), DataModel::Objects::kParamValueCurveSquareRoot);
    EXPECT_EQ(copy.GetType(), kMIDICCSettingTypeNoteOnOff);
}

TEST(MIDICCSettingTest, WritesEveryCurveByItsNameAndNoNameOutsideTheTable)
{
    // The position in this list is the curve's number: 0 is Log3, 6 is Linear and 12 is Exp3.
    const char* names[] = {"Log3", "Log2", "Log1",  "Log0", "Square Root", "Log", "Linear",
                           "Exp",  "Square", "Exp0", "Exp1", "Exp2",       "Exp3"};
    for (int curve = 0; curve < 13; ++curve)
    {
        CMIDICCSetting setting;
        setting.SetCurve(curve);
        EXPECT_NE(ToXml(setting).find(std::string("curve=\"") + names[curve] + "\""), std::string::npos) << curve;
        CMIDICCSetting read;
        // Starts from a curve other than the expected one, so that a read which ignored the key
        // would be caught. For curve 6 that is 0, for the others 6.
        read.SetCurve(curve == 6 ? 0 : 6);
        // The other keys are all present, since a missing one would make a complete read report
        // failure.
        EXPECT_TRUE(ReadXml(read, std::string("version=\"3\" channel=\"0\" number=\"0\" midiEnabled=\"0\" "
                                              "automationEnabled=\"0\" min=\"0\" max=\"0\" type=\"CC\" curve=\"") +
                                      names[curve] + "\""));
        EXPECT_EQ(read.GetCurve(), curve) << names[curve];
    }

    CMIDICCSetting outside;
    // 13 is one past the last curve name, and type 3 has no name either. The setters accept both;
    // it is Serialize that fails and leaves out the two keys.
    outside.SetCurve(13);
    outside.SetType(3);
    CXmlDataObject document("S");
    EXPECT_FALSE(outside.Serialize(document));
    EXPECT_EQ(ToXml(outside).find("curve="), std::string::npos);
    EXPECT_EQ(ToXml(outside).find("type="), std::string::npos);
}

TEST(MIDICCSettingTest, ReadsEveryStoredVersion)
{
    // `prepare` puts the setting into a state that differs from the expected result or must
    // survive the read. The fields from `result` on are what the read must return and leave
    // behind.
    struct Case
    {
        const char* name;
        std::function<void(CMIDICCSetting&)> prepare;
        std::string attributes;
        bool partial;
        bool result;
        bool midiEnabled;
        bool automationEnabled;
        int curve;
        int type;
        double min;
        std::string events;
    };
    // Carries no version, so that each case can add its own or go without.
    const std::string full = "channel=\"2\" number=\"7\" min=\"1\" max=\"9\" ";
    // Below version 3 a single `enabled` key stands for the MIDI flag, and automation takes its
    // default, even if automationEnabled is present. The type is read from version 2 on. In the
    // first case automation is switched off beforehand and stored as 0, yet ends up on. A partial
    // stream ignores these version rules and keeps what it lacks, but the missing keys still make
    // the read return false.
    const Case cases[] = {
        {"version 2 carries one flag: automation takes its default",
         [](CMIDICCSetting& s) { s.SetAutomationEnabled(false); },
         full + "version=\"2\" enabled=\"1\" automationEnabled=\"0\" curve=\"Exp\" type=\"Note\"", false, true,
         true, true, 7, 2, 1.0, "changed"},
        {"version 1 carries no type: it is kept and costs nothing",
         [](CMIDICCSetting& s) { s.SetType(kMIDICCSettingTypeNote); },
         full + "version=\"1\" enabled=\"0\" curve=\"Linear\" type=\"CC\"", false, true, false, true, 6, 2, 1.0,
         "changed"},
        {"an unknown curve becomes linear and fails", [](CMIDICCSetting& s) { s.SetCurve(8); },
         full + "version=\"3\" midiEnabled=\"1\" automationEnabled=\"1\" curve=\"Steep\" type=\"CC\"", false,
         false, true, true, 6, 0, 1.0, "changed"},
        {"a complete stream without curve resets it to linear", [](CMIDICCSetting& s) { s.SetCurve(8); },
         full + "version=\"3\" midiEnabled=\"0\" automationEnabled=\"1\" type=\"CC\"", false, false, false, true,
         6, 0, 1.0, "changed"},
        {"no version is version 0: enabled, and no type", [](CMIDICCSetting& s) { s.SetType(1); },
         full + "enabled=\"1\" midiEnabled=\"0\" curve=\"Log\" type=\"Note\"", false, true, true, true, 5, 1, 1.0,
         "changed"},
        {"an unknown type keeps the type and fails", [](CMIDICCSetting& s) { s.SetType(1); },
         full + "version=\"3\" midiEnabled=\"0\" automationEnabled=\"1\" curve=\"Linear\" type=\"Pitch\"", false,
         false, false, true, 6, 1, 1.0, "changed"},
        {"a partial stream without curve keeps the curve", [](CMIDICCSetting& s) { s.SetCurve(8); },
         "min=\"0.5\"", true, false, false, true, 8, 0, 0.5, "changed"},
        {"a partial stream reads the newest keys whatever its version",
         [](CMIDICCSetting& s) { s.SetAutomationEnabled(false); },
         "version=\"1\" midiEnabled=\"1\" automationEnabled=\"1\" enabled=\"0\" type=\"Note\"", true, false, true,
         true, 6, 2, 0.0, "changed"},
        {"a NaN bound is refused", [](CMIDICCSetting& s) { s.SetMin(3.0); },
         "channel=\"2\" number=\"7\" min=\"nan\" max=\"9\" version=\"3\" midiEnabled=\"0\" "
         "automationEnabled=\"1\" curve=\"Linear\" type=\"CC\"",
         false, false, false, true, 6, 0, 3.0, "changed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The input kind is used because its automation default is on, which the cases for older
        // versions rely on.
        CInputMIDICCSetting setting;
        c.prepare(setting);
        // Attached after `prepare`, so the events fired by its setters are not counted.
        CEventLog log;
        log.Watch(setting.GetChangedEvent(), "changed");
        EXPECT_EQ(ReadXml(setting, c.attributes, c.partial), c.result);
        EXPECT_EQ(setting.IsMidiEnabled(), c.midiEnabled);
        EXPECT_EQ(setting.IsAutomationEnabled(), c.automationEnabled);
        EXPECT_EQ(setting.GetCurve(), c.curve);
        EXPECT_EQ(setting.GetType(), c.type);
        EXPECT_EQ(setting.GetMin(), c.min);
        EXPECT_EQ(log.Take(), c.events);
    }
}

TEST(MIDICCSettingTest, SettersFireOnlyOnARealChange)
{
    CMIDICCSetting setting;
    CEventLog log;
    log.Watch(setting.GetChangedEvent(), "changed");
    // Three calls but two events: the second call repeats the value 4.
    setting.SetChannel(4);
    setting.SetChannel(4);
    setting.SetChannel(5);
    EXPECT_EQ(log.Take(), "changed changed");
    setting.SetMin(0.0);
    // NaN is unequal even to itself, so a plain comparison would take it for a change each time.
    // It is refused instead, and the maximum stays at 0.
    setting.SetMax(std::nan(""));
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(setting.GetMax(), 0.0);
    setting.SetMin(-1.0);
    EXPECT_EQ(log.Take(), "changed");
}

TEST(MIDICCSettingTest, CopiesKeepTheirOwnListenersAndTheAutomationDefaultOnlyFromTheirKind)
{
    CInputMIDICCSetting input;
    input.SetChannel(3);
    CEventLog log;
    log.Watch(input.GetChangedEvent(), "source");

    CMIDICCSetting copy(input);
    EXPECT_TRUE(copy.GetAutomationDefault());
    // The static type picks the constructor. Copied as its own class, the setting passes on its
    // automation default; seen through the interface, the same object passes on its values but not
    // that default.
    const IMIDICCSetting& asInterface = input;
    CMIDICCSetting fromInterface(asInterface);
    EXPECT_FALSE(fromInterface.GetAutomationDefault());
    EXPECT_EQ(fromInterface.GetChannel(), 3);

    copy.SetChannel(9);
    CMIDICCSetting assigned;
    assigned = input;
    EXPECT_EQ(assigned.GetChannel(), 3);
    // Neither changing a copy nor assigning from the input reaches the listener attached to the
    // input.
    EXPECT_EQ(log.Take(), "");
}

TEST(MIDIActionTriggerSettingTest, StreamsItsTypeByNameAndKeepsItForAnotherKindsName)
{
    CMIDIActionTriggerSetting trigger;
    trigger.SetChannel(10);
    trigger.SetNumber(60);
    trigger.SetMidiEnabled(true);
    trigger.SetType(kMIDIActionTriggerTypeNoteOn);
    const std::string xml = ToXml(trigger);
    EXPECT_LT(xml.find("channel=\"10\""), xml.find("number=\"60\""));
    EXPECT_LT(xml.find("midiEnabled=\"1\""), xml.find("type=\"NoteOn\""));

    CMIDIActionTriggerSetting read;
    CEventLog log;
    log.Watch(read.GetChangedEvent(), "changed");
    // All four keys are read, and the listener still hears a single event.
    EXPECT_TRUE(ReadXml(read, "channel=\"10\" number=\"60\" midiEnabled=\"1\" type=\"NoteOn\""));
    EXPECT_EQ(read.GetType(), kMIDIActionTriggerTypeNoteOn);
    EXPECT_EQ(log.Take(), "changed");

    // "Note" is a type name of the CC settings and unknown to a trigger. The read fails and the
    // type stays NoteOn, but channel 1 is taken and announced: a failure does not undo the rest.
    EXPECT_FALSE(ReadXml(read, "channel=\"1\" number=\"60\" midiEnabled=\"1\" type=\"Note\""));
    EXPECT_EQ(read.GetType(), kMIDIActionTriggerTypeNoteOn);
    EXPECT_EQ(read.GetChannel(), 1);
    EXPECT_EQ(log.Take(), "changed");

    // The stream matches the current state exactly, so the read succeeds without an event.
    EXPECT_TRUE(ReadXml(read, "channel=\"1\" number=\"60\" midiEnabled=\"1\" type=\"NoteOn\""));
    EXPECT_EQ(log.Take(), "");
}

} // namespace
} // namespace Orrin::Audio::Plugin
