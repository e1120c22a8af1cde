/*
 * Covers commands that hold an identifier and, when executed, look the object up in the
 * dictionary, check its type and hand it to a method of a target. Three forms appear: by pointer,
 * by reference, and by reference with a name. Execute reports whether the link may go on, so a
 * miss counts as failure only where the object is required, and then a message is logged. The
 * fixture registers a parameter and a string, the string doubling as the object of the wrong type,
 * and CTarget records what arrives.
 */
#include "datamodel/wrappers/connect_command.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/wrappers/control_connect_commands.h"
#include "tests/datamodel/wrappers/lookup_test_support.h"

namespace Orrin::AppEngine {
namespace {

using namespace DataModel;
using Testing::CLookupFixture;

// Records what the commands hand it.
class CTarget
{
public:
    virtual ~CTarget() = default;
    virtual void Add(IConstCaptureParam* param) { byPointer.push_back(param); }
    bool AddByRef(IConstCaptureParam& param)
    {
        byRef.push_back(&param);
        return true;
    }
    // The name is copied into a std::string, so the test compares characters and does not depend
    // on the caller's pointer.
    void AddWithId(const char* name, IConstCaptureParam& param) { withId.emplace_back(name, &param); }

    std::vector<IConstCaptureParam*> byPointer;
    std::vector<IConstCaptureParam*> byRef;
    std::vector<std::pair<std::string, IConstCaptureParam*>> withId;
};

class ConnectCommandTest : public ::testing::Test
{
protected:
    // Members are built before this body runs, so the meter and the title are complete objects
    // when they are registered.
    ConnectCommandTest()
    {
        fixture.AddConstParam("meter", meter);
        fixture.AddString("title", title);
    }

    CLookupFixture fixture;
    Objects::CCaptureParam meter;
    Objects::CCaptureString title;
    CTarget target;
};

TEST_F(ConnectCommandTest, ACommandThatIsNotRequiredSkipsMissingAndMistypedObjectsSilently)
{
    using CCommand = TConnectCommand<CTarget, IConstCaptureParam>;
    // The cast gives the list a single element type; a bare nullptr beside string literals would
    // keep the compiler from deducing one.
    for (const char* identifier : {"missing", "title", static_cast<const char*>(nullptr)})
    {
        SCOPED_TRACE(identifier ? identifier : "null");
        CCommand weak(&fixture.objects, &target, &CTarget::Add, identifier, false);
        // A skipped object still counts as success, so the empty list is what shows that the
        // method was not called.
        EXPECT_TRUE(weak.Execute());
        EXPECT_TRUE(target.byPointer.empty());
        EXPECT_TRUE(fixture.log.messages.empty());
    }

    CCommand weak(&fixture.objects, &target, &CTarget::Add, "meter", false);
    EXPECT_TRUE(weak.Execute());
    EXPECT_EQ(target.byPointer, std::vector<IConstCaptureParam*>{&meter});

    // Required, the same misses fail the link with their messages.
    CCommand missing(&fixture.objects, &target, &CTarget::Add, "missing", true);
    // This identifier exists but names a string, so its message speaks of the wrong type while the
    // other one speaks of a missing object.
    CCommand mistyped(&fixture.objects, &target, &CTarget::Add, "title", true);
    EXPECT_FALSE(missing.Execute());
    EXPECT_FALSE(mistyped.Execute());
    EXPECT_EQ(fixture.log.messages,
              (std::vector<std::string>{"missing: Unknown identifier (object does not exist).",
                                        "title: Unknown read only parameter identifier (wrong object type)."}));
    // The one entry is left from the optional command that found the meter; neither failed command
    // added another.
    EXPECT_EQ(target.byPointer.size(), 1u);
}

TEST_F(ConnectCommandTest, ByReferenceCommandsAreAlwaysRequiredAndIgnoreTheMethodsResult)
{
    TConnectByRefCommand<CTarget, IConstCaptureParam, bool> found(&fixture.objects, &target, &CTarget::AddByRef,
                                                                   "meter");
    TConnectByRefCommand<CTarget, IConstCaptureParam, bool> missing(&fixture.objects, &target, &CTarget::AddByRef,
                                                                     nullptr);
    // Runs the command through its base interface. The result seen there tells whether the object
    // was found, not what the connected method returned.
    Core::TIReturnCommand<bool>& queued = found;
    EXPECT_TRUE(queued.Execute());
    // Nothing marks a command as done: each run repeats the lookup and the call, which is why the
    // meter is recorded twice.
    EXPECT_TRUE(queued.Execute()) << "two runs connect twice";
    EXPECT_FALSE(missing.Execute());
    EXPECT_EQ(target.byRef, (std::vector<IConstCaptureParam*>{&meter, &meter}));
    // A null identifier is logged as empty text, hence the message that begins with the colon.
    EXPECT_EQ(fixture.log.messages,
              std::vector<std::string>{": Unknown identifier (object does not exist)."});
}

TEST_F(ConnectCommandTest, TheCommandWithIdHandsItsNameOrElseTheIdentifier)
{
    // Held on the heap so that it can be freed before Execute; a command that stored only the
    // pointer would then read released memory.
    auto identifier = std::make_unique<std::string>("meter");
    TConnectByRefWithIdCommand<CTarget, IConstCaptureParam> plain(&fixture.objects, &target, &CTarget::AddWithId,
                                                                   identifier->c_str());
    TConnectByRefWithIdCommand<CTarget, IConstCaptureParam> named(&fixture.objects, &target, &CTarget::AddWithId,
                                                                   "meter", "source");
    identifier.reset(); // the command keeps its own copy
    EXPECT_TRUE(plain.Execute());
    EXPECT_TRUE(named.Execute());
    // Without a name of its own the first command passes on the identifier, \"meter\"; the second
    // looks up the same object but passes \"source\".
    EXPECT_EQ(target.withId, (std::vector<std::pair<std::string, IConstCaptureParam*>>{{"meter", &meter},
                                                                                       {"source", &meter}}));
}

TEST_F(ConnectCommandTest, ControlsConnectThroughTheirOwnConnect)
{
    Objects::CCaptureParam gain;
    fixture.AddParam("gain", gain);
    Controls::CParamControl control;
    Controls::CStringViewer viewer;

    // The factory picks the control's own connect method, so the caller names only the types. The
    // returned command belongs to the caller.
    std::unique_ptr<Core::TIReturnCommand<bool>> connectControl(
        NewControlConnectCommand<Controls::CParamControl, ICaptureParam>(&fixture.objects, &control, "gain"));
    EXPECT_TRUE(connectControl->Execute());
    EXPECT_EQ(control.GetWritableParam(), &gain);

    // The gain is a parameter while the viewer needs a string, so the lookup finds the object but
    // refuses its type before the viewer is touched.
    CStringViewerConnectCommand connectViewer(&fixture.objects, &viewer, &Controls::CStringViewer::Connect, "gain");
    EXPECT_FALSE(connectViewer.Execute());
    EXPECT_EQ(fixture.log.messages,
              std::vector<std::string>{"gain: Unknown read only string identifier (wrong object type)."});
    EXPECT_EQ(viewer.GetValue(), nullptr) << "the viewer stays unconnected";
    // Breaks the link while both the control and the gain still exist.
    control.Disconnect();
}

} // namespace
} // namespace Orrin::AppEngine
