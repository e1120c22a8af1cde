/*
 * Checks the two forms of FindTypedObject: one takes a dictionary and a flag that says whether to
 * report, the other takes an IAppModelConnect and the log to write to. The table tests put the
 * interface type inside a closure that returns an untyped pointer, so one loop can run the same
 * checks over unrelated interfaces. A lookup is judged by the address it returns and by the exact
 * text it logs, with one wording for a missing object and another for an object of the wrong type.
 * The objects are registered through CLookupFixture, whose dictionary logs to the fixture's own
 * recording log.
 */
#include "datamodel/wrappers/find_typed_object.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "tests/datamodel/wrappers/lookup_test_support.h"

namespace Orrin::AppEngine {
namespace {

using namespace DataModel;
using Testing::CLookupFixture;

// A row of the dictionary table. The interface type survives only inside `find`, which is what
// lets rows of different interfaces share one array.
struct SKindRow
{
    // Used in three ways: as the expected entry of kObjectKindNames, as the identifier the row's
    // object is registered under, and as the words expected in the wrong-type message.
    const char* kind;
    // The GUID under which the row's object offers its member, so a lookup that asks for another
    // GUID misses it.
    const char* guid;
    // FindTypedObject for the row's interface, as an untyped pointer.
    std::function<const void*(const IConstAppObjectsDictionary&, const char*)> find;
};

template <typename I>
SKindRow Kind(const char* kind, const char* guid)
{
    return {kind, guid, [](const IConstAppObjectsDictionary& objects, const char* identifier) -> const void* {
                return FindTypedObject<I>(objects, identifier, true);
            }};
}

// The rows must stand in the order of kObjectKindNames, because the second loop compares the two
// by index. A new kind needs its row at the same position.
TEST(FindTypedObject, EachKindAnswersToItsGUIDAndNamesItsKindWhenTheTypeIsWrong)
{
    const SKindRow rows[] = {
        Kind<Objects::IConstParamInfo>("parameter info", "{DFBF1DCC-A091-49ea-A2A0-6A347FDEB201}"),
        Kind<ICaptureParam>("parameter", "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}"),
        Kind<ICaptureCurve>("curve", "{AED469E0-03FF-49c1-B1C6-EE8EFB1A691B}"),
        Kind<ICaptureSurface>("surface", "{98B642F9-935C-4f63-94FD-66A23E6E11B2}"),
        Kind<ICaptureString>("string", "{1D41C51D-D802-4836-BFC9-14D33EDE6974}"),
        Kind<ICaptureCustomProperty>("custom property", "{D6F430BF-27F2-4412-95D9-BFCACAB3FDDD}"),
        Kind<IConstCaptureParam>("read only parameter", "{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}"),
        Kind<IConstCaptureCurve>("read only curve", "{AAFF14E1-90D5-4e7b-96A5-FB6FE8A42F04}"),
        Kind<IConstCaptureSurface>("read only surface", "{72BCFC64-1048-4321-BA13-3A56808BD2F3}"),
        Kind<IConstCaptureString>("read only string", "{30196F3F-B5D5-4571-930A-83D3F0E32D16}"),
        Kind<IConstCaptureCustomProperty>("read only custom property", "{3DBC9638-F75F-40c4-866D-74377031ECC8}"),
        Kind<IConstCollection>("read only collection", "{678763D0-382C-4946-A1B9-5F13ACD72127}"),
        Kind<Objects::IConstAction>("action", "{4C631B07-8FDD-4987-9124-736B79C0F3E0}"),
        Kind<Core::IEventProvider>("event", "{BC06277B-720E-490E-A863-C52138618F0B}"),
        Kind<ISkinModel>("model", "{B016A005-F4AF-4481-90F5-E26269045BAE}"),
    };
    // Stops the test before the loops below, which index the table up to kObjectKindCount and
    // would read past its end if a row were missing.
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(kObjectKindCount));

    CLookupFixture fixture;
    // An object that offers nothing, and one per row that offers only the
    // row's GUID: the lookup returns exactly the member it offers.
    fixture.objects.AddObject("plain", new Runtime::CDynamicObject(), true);
    // One byte per row, used only for its distinct address. The test compares the pointers it gets
    // back and calls nothing through them.
    char facets[kObjectKindCount] = {};
    for (int i = 0; i < kObjectKindCount; ++i)
    {
        auto* object = new Runtime::CDynamicObject();
        // The bytes belong to the array above, so the member is added with ownership off.
        object->AddMember(new Core::TOwnership<char>(&facets[i], false), rows[i].guid);
        fixture.objects.AddObject(rows[i].kind, object, true);
    }

    for (int i = 0; i < kObjectKindCount; ++i)
    {
        const SKindRow& row = rows[i];
        SCOPED_TRACE(row.kind);
        EXPECT_STREQ(kObjectKindNames[i], row.kind);
        // Emptied for each row, so the two message checks below see this row's output alone.
        fixture.log.messages.clear();
        EXPECT_EQ(row.find(fixture.objects, row.kind), &facets[i]);
        EXPECT_TRUE(fixture.log.messages.empty());

        // "plain" exists but has no members, so the failure is one of type and not of absence. For
        // the curve row the text is "plain: Unknown curve identifier (wrong object type)."
        EXPECT_EQ(row.find(fixture.objects, "plain"), nullptr);
        EXPECT_EQ(fixture.log.messages,
                  std::vector<std::string>{std::string("plain: Unknown ") + row.kind +
                                           " identifier (wrong object type)."});
        // Only the messages are cleared between rows, so the types pile up: after the third row
        // there are three. Comparing with as many zeros checks them all without counting them.
        EXPECT_EQ(fixture.log.types, std::vector<int>(fixture.log.types.size(), 0)) << "errors only";
    }
}

// The text for a missing object names no kind, unlike the wrong-type text, so it is the same for
// ICaptureParam and IDynamicObject. A null identifier leaves nothing before the colon.
TEST(FindTypedObject, AMissingIdentifierIsReportedAsUnknownAndANullOneAsEmpty)
{
    CLookupFixture fixture;
    EXPECT_EQ(FindTypedObject<ICaptureParam>(fixture.objects, "gain", true), nullptr);
    EXPECT_EQ(FindTypedObject<Runtime::IDynamicObject>(fixture.objects, nullptr, true), nullptr);
    EXPECT_EQ(fixture.log.messages, (std::vector<std::string>{"gain: Unknown identifier (object does not exist).",
                                                              ": Unknown identifier (object does not exist)."}));

    // With an object in the dictionary a null identifier still counts as missing; it does not turn
    // into a wrong-type message.
    fixture.objects.AddObject("plain", new Runtime::CDynamicObject(), true);
    EXPECT_EQ(FindTypedObject<ICaptureParam>(fixture.objects, nullptr, true), nullptr);
    EXPECT_EQ(fixture.log.messages.back(), ": Unknown identifier (object does not exist).");

    // Not reported, or no log: the same answers, nothing written.
    fixture.log.messages.clear();
    // "gain" is absent and "plain" has the wrong type, so both ways to fail are tried with
    // reporting off.
    EXPECT_EQ(FindTypedObject<ICaptureParam>(fixture.objects, "gain", false), nullptr);
    EXPECT_EQ(FindTypedObject<ICaptureParam>(fixture.objects, "plain", false), nullptr);
    EXPECT_TRUE(fixture.log.messages.empty());
    // Reporting is on again below, but the dictionary has no log to write to. The fixture's log
    // was empty before this, so it also shows that nothing reaches the log that was taken away.
    fixture.objects.SetLog(nullptr);
    EXPECT_EQ(FindTypedObject<ICaptureParam>(fixture.objects, "plain", true), nullptr);
    EXPECT_EQ(FindTypedObject<ICaptureParam>(fixture.objects, "gain", true), nullptr);
    EXPECT_TRUE(fixture.log.messages.empty());
}

// Read-only access is the wider one: "gain" answers to both interfaces, while "meter" answers only
// to IConstCaptureParam.
TEST(FindTypedObject, AWritableParameterIsFoundAsBothKindsAndAReadOnlyOneOnlyAsReadOnly)
{
    CLookupFixture fixture;
    Objects::CCaptureParam writable, readOnly;
    fixture.AddParam("gain", writable);
    fixture.AddConstParam("meter", readOnly);

    EXPECT_EQ(FindTypedObject<ICaptureParam>(fixture.objects, "gain", true), &writable);
    EXPECT_EQ(FindTypedObject<IConstCaptureParam>(fixture.objects, "gain", true), &writable);
    EXPECT_EQ(FindTypedObject<IConstCaptureParam>(fixture.objects, "meter", true), &readOnly);
    EXPECT_TRUE(fixture.log.messages.empty());

    // The object exists and is a parameter, yet asking for the writable interface is a wrong type.
    // The message uses the word of the interface asked for, "parameter", not that of the one the
    // object offers.
    EXPECT_EQ(FindTypedObject<ICaptureParam>(fixture.objects, "meter", true), nullptr);
    EXPECT_EQ(fixture.log.messages,
              std::vector<std::string>{"meter: Unknown parameter identifier (wrong object type)."});

    // The dynamic-object form has no wrong type.
    EXPECT_EQ(FindTypedObject<Runtime::IDynamicObject>(fixture.objects, "meter", true),
              fixture.objects.FindObject("meter"));
    // Still the one message from the refused "meter" lookup, so finding the dynamic object added
    // none.
    EXPECT_EQ(fixture.log.messages.size(), 1u);
}

// A connection over the fixture's dictionary, as actions see the model.
class CDictionaryConnect : public IAppModelConnect
{
public:
    // Keeps a reference, so the dictionary must outlive the connection.
    explicit CDictionaryConnect(const IConstAppObjectsDictionary& objects) : m_objects(objects) {}
    Runtime::IDynamicObject* FindObject(const char* identifier) override { return m_objects.FindObject(identifier); }
    System::IThreadInvoker* GetThreadInvoker() override { return nullptr; }
    System::ITimerProvider* GetTimerProvider() override { return nullptr; }

private:
    const IConstAppObjectsDictionary& m_objects;
};

// Registers a writable and a read-only string, a writable and a read-only parameter, and an
// action, so that a row can pick an identifier that exists but has the wrong type.
struct SActionObjects : CLookupFixture
{
    SActionObjects()
    {
        AddString("text", text);
        AddConstString("label", label);
        AddParam("gain", gain);
        AddConstParam("meter", meter);
        objects.AddObject("run", MakeActionObject(context, action, false), true);
    }

    // `label` and `meter` are of the same classes as `text` and `gain`. What makes them read-only
    // to a lookup is the helper that registers them, not the object itself.
    Objects::CCaptureString text, label;
    Objects::CCaptureParam gain, meter;
    Objects::CAction action;
};

// A row of the table for lookups through a connection: `right` names an object the lookup must
// find, `wrong` one that exists but lacks the interface.
struct SWordRow
{
    const char* word;
    const char* right;
    const char* wrong;
    std::function<const void*(IAppModelConnect&, const char*, Core::IMessageLog*)> find;
};

// The lookup with the interface's own word, or with `word` when given.
template <typename I>
SWordRow Word(const char* word, const char* right, const char* wrong, bool explicitWord = false)
{
    // The closure keeps the `word` pointer and not a copy of the text, so the text must outlive
    // the row; the string literals passed in the table do.
    return {word, right, wrong,
            [word, explicitWord](IAppModelConnect& model, const char* identifier, Core::IMessageLog* log) {
                // Without an explicit word the lookup supplies its own, and the message check then
                // proves that it equals `word`. With one, the caller's word must appear instead,
                // as in the "writable param" row, which asks for the same interface as the row
                // before it.
                return static_cast<const void*>(explicitWord ? FindTypedObject<I>(model, identifier, log, word)
                                                             : FindTypedObject<I>(model, identifier, log));
            }};
}

TEST(FindTypedObjectForActions, EachWordFindsItsInterfaceAndNamesItselfWhenTheTypeIsWrong)
{
    SActionObjects fixture;
    CDictionaryConnect model(fixture.objects);
    const SWordRow rows[] = {
        Word<ICaptureString>("writable string", "text", "label"),
        Word<ICaptureParam>("writable parameter", "gain", "meter"),
        Word<ICaptureParam>("writable param", "gain", "meter", true),
        Word<IConstCaptureParam>("parameter", "meter", "text"),
        Word<IConstCaptureString>("string", "label", "gain"),
        Word<Objects::IConstAction>("action", "run", "gain"),
        Word<IConstCaptureString>("object", "text", "run", true),
        Word<ICaptureParam>("object", "gain", "label", true),
    };
    // The casts pick the interface before the type is lost, since a base may lie at another
    // address than the whole object. The "object" row finds "text" as IConstCaptureString but is
    // compared with its ICaptureString address, so the test relies on the two being equal.
    const std::map<std::string, const void*> expected = {
        {"text", static_cast<ICaptureString*>(&fixture.text)},
        {"label", static_cast<IConstCaptureString*>(&fixture.label)},
        {"gain", static_cast<ICaptureParam*>(&fixture.gain)},
        {"meter", static_cast<IConstCaptureParam*>(&fixture.meter)},
        {"run", static_cast<Objects::IConstAction*>(&fixture.action)},
    };
    for (const SWordRow& row : rows)
    {
        SCOPED_TRACE(row.word);
        Testing::CRecordingLog log;
        EXPECT_EQ(row.find(model, row.right, &log), expected.at(row.right));
        EXPECT_TRUE(log.messages.empty());
        // The two failures are logged in this order. For the first row that gives "label: Unknown
        // writable string identifier (wrong object type)." and then the text for "nothing", which
        // carries no word.
        EXPECT_EQ(row.find(model, row.wrong, &log), nullptr);
        EXPECT_EQ(row.find(model, "nothing", &log), nullptr);
        EXPECT_EQ(log.messages,
                  (std::vector<std::string>{std::string(row.wrong) + ": Unknown " + row.word +
                                                " identifier (wrong object type).",
                                            "nothing: Unknown identifier (object does not exist)."}));
        EXPECT_EQ(log.types, (std::vector<int>{0, 0}));
        // The dictionary's own log hears nothing of actions' lookups.
        EXPECT_TRUE(fixture.log.messages.empty());
        // Without a log the answers are the same and nothing is written.
        EXPECT_EQ(row.find(model, row.right, nullptr), expected.at(row.right));
        EXPECT_EQ(row.find(model, row.wrong, nullptr), nullptr);
        EXPECT_EQ(row.find(model, "nothing", nullptr), nullptr);
    }
}

TEST(FindTypedObjectForActions, ANullIdentifierIsNeverLookedUpAndReadsAsEmpty)
{
    // Counts the lookups that reach the connection, which the returned pointer and the log could
    // not show.
    class CCountingConnect : public CDictionaryConnect
    {
    public:
        using CDictionaryConnect::CDictionaryConnect;
        Runtime::IDynamicObject* FindObject(const char* identifier) override
        {
            ++lookups;
            return CDictionaryConnect::FindObject(identifier);
        }
        int lookups = 0;
    };
    SActionObjects fixture;
    CCountingConnect model(fixture.objects);
    Testing::CRecordingLog log;
    EXPECT_EQ(FindTypedObject<Objects::IConstAction>(model, nullptr, &log), nullptr);
    EXPECT_EQ(FindTypedObject<Runtime::IDynamicObject>(model, "gain", &log), fixture.objects.FindObject("gain"));
    // Two lookups were made but one reached the connection: the null identifier was answered
    // before the model was asked, and "gain" accounts for the count.
    EXPECT_EQ(model.lookups, 1);
    EXPECT_EQ(log.messages, std::vector<std::string>{": Unknown identifier (object does not exist)."});
}

} // namespace
} // namespace Orrin::AppEngine
