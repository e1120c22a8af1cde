/*
 * Runs skin model builds through CSkinModelFactory against recording fakes and checks which steps
 * run, in what order and with what result. Tests queue CRecordingCommand objects and finish with
 * EndModel; each command writes its run and its deletion to a list, while CFakeEngineFactory
 * supplies script engines that log the calls they receive. The ModelBuild fixture gives a test one
 * log, model and factory with the fake engine already installed, and the ModelBuildForHost tests
 * pair a model with a host that takes over lookups and scripts. The last test swaps process-wide
 * action creators and has to put the old ones back.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/containers/named_attributes.h"
#include "core/files/mem_message_log.h"
#include "core/ownership.h"
#include "core/runtime/dynamic_object.h"
#include "datamodel/objects/capture.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "script/app_script_engine_factory.h"
#include "skin/built_in_action_creators.h"
#include "skin/model_state.h"
#include "skin/skin_model.h"
#include "skin/skin_model_factory.h"
#include "skin/skin_parser.h"
#include "tests/core/scoped_temp_directory.h"

namespace Orrin::AppEngine {
namespace {

using Containers::CNamedAttributes;
using CoreUtilities::CMemMessageLog;
using CCalls = std::vector<std::string>;

// Builds an attribute set in one expression, so that a case table can hold it beside the expected
// values. An empty list stands for an element without attributes.
CNamedAttributes Attributes(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    CNamedAttributes attributes;
    for (const auto& pair : pairs)
        attributes.SetValue(pair.first, pair.second);
    return attributes;
}

// Keeps the info messages alone, in log order, so the build's progress lines can be compared
// exactly even when a test also provokes errors or warnings. The texts are copied and no longer
// depend on the log.
std::vector<std::string> InfoLines(const CMemMessageLog& log)
{
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < log.GetCount(); ++i)
        if (log.GetMessage(i).type == Core::IMessageLog::kInfo)
            lines.emplace_back(log.GetMessage(i).text);
    return lines;
}

// Records the engine calls of the build; DeclareObjects also records the
// identifiers it was shown.
class CFakeEngine : public IAppScriptEngine
{
public:
    // The list belongs to the engine factory. In the ModelBuild fixture that factory is destroyed
    // before the model, so an engine that is still alive then must not record anything from a
    // destructor.
    explicit CFakeEngine(CCalls& calls) : m_calls(calls) {}
    void Disconnect() override {}
    bool AddScriptFile(const char*, Core::IMessageLog*) override { return true; }
    bool AddScriptSection(const char*, const char*, Core::IMessageLog*, int) override { return true; }
    bool RegisterModule(const char*) override { return true; }
    Core::ICommand* CreateScriptCommand(const char*, const char*, const char*, int) override { return nullptr; }
    bool Build(Core::IMessageLog*) override
    {
        m_calls.push_back("Build");
        return buildResult;
    }
    bool SetObjectClass(const char*, const char*) override { return true; }
    bool DeclareObjects(const Runtime::IConstDynamicObjectsDictionary& objects, Core::IMessageLog*) override
    {
        std::string call = "DeclareObjects";
        // Probes fixed identifiers, so the entry follows this order and not the dictionary's: with
        // q alone it reads "DeclareObjects q", with none of them "DeclareObjects". An object under
        // another identifier leaves no trace until it is added here.
        for (const char* id : {"p", "q", "shown"})
            if (objects.Find(id) != nullptr)
                call += std::string(" ") + id;
        m_calls.push_back(call);
        return true;
    }
    bool ConnectObjects(const Runtime::IConstDynamicObjectsDictionary&, Core::IMessageLog*) override
    {
        m_calls.push_back("ConnectObjects");
        return true;
    }

    // Public so that a test can make the compile step fail once the engine exists.
    bool buildResult = true;

private:
    CCalls& m_calls;
};

class CFakeEngineFactory : public IAppScriptEngineFactory
{
public:
    // Copies the options, which must not be null, so a test can read them after the call. Nothing
    // here keeps the new engine, so its ownership passes to the caller.
    IAppScriptEngine* CreateScriptEngine(const SScriptOptions* options) override
    {
        lastOptions = *options;
        return new CFakeEngine(calls);
    }
    CCalls calls;
    SScriptOptions lastOptions;
};

// A build command that records its run and its deletion.
class CRecordingCommand : public CSkinModelFactory::CBuildCommand
{
public:
    CRecordingCommand(CCalls& calls, std::string name, bool result = true)
        : m_calls(calls), m_name(std::move(name)), m_result(result)
    {
    }
    // Writes to the list while being deleted, so the list has to outlive whatever still holds the
    // command. The "~" entry shows that a command was freed even when it never ran.
    ~CRecordingCommand() override { m_calls.push_back("~" + m_name); }
    bool Execute() override
    {
        m_calls.push_back(m_name);
        return m_result;
    }

private:
    CCalls& m_calls;
    std::string m_name;
    bool m_result;
};

// Starts at 40, a value no attribute in these tests sets, so an object the factory left alone can
// be told from one it changed.
class CFakeRefreshTime : public Core::IRefreshTime
{
public:
    void SetRefreshTime(unsigned milliseconds) override { period = milliseconds; }
    unsigned GetRefreshTime() const override { return period; }
    unsigned period = 40;
};

// Registers a bare object that offers only its refresh time.
void AddRefreshTimeObject(ISkinModel& model, const char* id, CFakeRefreshTime& target)
{
    // The targets are locals of the calling tests, so the wrapper is given false for ownership:
    // deleting one would free stack memory.
    auto* object = new Runtime::CDynamicObject;
    object->AddMember(new Core::TOwnership<Core::IRefreshTime>(&target, false),
                      Runtime::GetInterfaceGUID<Core::IRefreshTime>());
    ASSERT_TRUE(model.GetAllObjects()->Add(id, object, true));
}

class ModelBuild : public ::testing::Test
{
protected:
    // Replaces the engine factory before a test body can request an engine, so the engines of
    // these tests are the recording fakes.
    void SetUp() override { factory.SetScriptEngineFactory(&engines); }

    // A required parameter registered under `id`, owned by the model.
    void AddParam(ISkinModel& target, const char* id)
    {
        target.GetRequiredObjects()->AddPattern(id);
        ASSERT_TRUE(target.AddParam(id, new DataModel::Objects::CCaptureParam, nullptr, 1));
    }

    // Outlives the factory, whose commands record their deletion in it.
    CCalls calls;
    // The GUI's gesture outlives the model, as the skin's widget does.
    Core::CCapture capture;
    // Members are destroyed in reverse order. The model holds the log's address and the factory
    // holds those of the log and the model, so this order keeps each of them alive for its users.
    CMemMessageLog log;
    CSkinModel model{nullptr, nullptr, nullptr, &log};
    CSkinModelFactory factory{&log, nullptr, &model, nullptr};
    CFakeEngineFactory engines;
};

TEST_F(ModelBuild, EveryStepRunsInOrderAndAFailureStopsNothing)
{
    // Starting leaves the model disabled, so it is not active while half built. The last check
    // shows EndModel enabling it although a link command failed.
    ASSERT_TRUE(factory.StartModel(CNamedAttributes(), false));
    EXPECT_FALSE(model.IsEnabled());
    ASSERT_NE(nullptr, factory.GetOrCreateScriptEngine());
    factory.AddPreLinkCommand(new CRecordingCommand(calls, "pre-link"));
    factory.AddCollectionCountCommand(new CRecordingCommand(calls, "count"));
    // Fails on purpose. The second link command and the post-build one must still run, and the
    // failure shows only in the result of EndModel.
    factory.AddLinkCommand(new CRecordingCommand(calls, "link 1", false));
    factory.AddLinkCommand(new CRecordingCommand(calls, "link 2"));
    factory.AddPostBuildCommand(new CRecordingCommand(calls, "post-build"));

    EXPECT_FALSE(factory.EndModel());
    EXPECT_EQ((std::vector<std::string>{"Pre-Linking objects (managing dynamic collections)...",
                                        "Pre-Compiling Collections...", "Pre-Compiling Script Model...",
                                        "Storing objects information...", "Building Script Model...",
                                        "Compiling Scripts...", "Setting up collections count...",
                                        "Linking objects...", "Executing Post Build Commands", "Cleaning..."}),
              InfoLines(log));
    // Both link commands run before either is deleted, so one may still refer to another of its
    // batch. The post-build command starts only after the link batch is gone.
    EXPECT_EQ((CCalls{"pre-link", "~pre-link", "count", "~count", "link 1", "link 2", "~link 1", "~link 2",
                      "post-build", "~post-build"}),
              calls);
    // The engine keeps a list of its own, so this checks the order of its calls among themselves;
    // their place among the commands shows in the log lines above. No object is exposed, hence the
    // bare "DeclareObjects".
    EXPECT_EQ((CCalls{"DeclareObjects", "ConnectObjects", "Build"}), engines.calls);
    EXPECT_TRUE(model.IsEnabled());
}

TEST_F(ModelBuild, CollectionCountsWaitForEveryEarlierStep)
{
    struct Case
    {
        const char* failing;
        bool countsSet;
    };
    // Pre-link commands and scripts come before the counts, so a failure in either suppresses
    // them. Link and post-build commands come later, and their failure cannot undo counts already
    // set.
    const Case cases[] = {
        {"none", true}, {"pre-link", false}, {"scripts", false}, {"link", true}, {"post-build", true},
    };
    for (const Case& c : cases)
    {
        CMemMessageLog caseLog;
        CSkinModel caseModel{nullptr, nullptr, nullptr, &caseLog};
        CSkinModelFactory caseFactory{&caseLog, nullptr, &caseModel, nullptr};
        CFakeEngineFactory caseEngines;
        caseFactory.SetScriptEngineFactory(&caseEngines);
        caseFactory.StartModel(CNamedAttributes(), false);
        // The engine has to exist before EndModel for its result to be chosen here. The cast holds
        // because caseEngines created it.
        static_cast<CFakeEngine*>(caseFactory.GetOrCreateScriptEngine())->buildResult =
            std::string(c.failing) != "scripts";
        // Destroyed before caseFactory, which works because EndModel deletes the queued commands.
        // One added after EndModel would record its deletion in a dead list.
        CCalls caseCalls;
        // Gives the result for one stage: in the "link" case it is false for "link" and true for
        // "pre-link" and "post-build".
        const auto result = [&](const char* list) { return std::string(c.failing) != list; };
        caseFactory.AddPreLinkCommand(new CRecordingCommand(caseCalls, "pre-link", result("pre-link")));
        caseFactory.AddCollectionCountCommand(new CRecordingCommand(caseCalls, "count"));
        caseFactory.AddLinkCommand(new CRecordingCommand(caseCalls, "link", result("link")));
        caseFactory.AddPostBuildCommand(new CRecordingCommand(caseCalls, "post-build", result("post-build")));

        EXPECT_EQ(std::string(c.failing) == "none", caseFactory.EndModel()) << c.failing;
        const bool countRan = std::find(caseCalls.begin(), caseCalls.end(), "count") != caseCalls.end();
        EXPECT_EQ(c.countsSet, countRan) << c.failing;
        // A count command that was skipped must still be freed, so its deletion is expected in all
        // five cases.
        EXPECT_NE(caseCalls.end(), std::find(caseCalls.begin(), caseCalls.end(), "~count")) << c.failing;
        EXPECT_NE(caseCalls.end(), std::find(caseCalls.begin(), caseCalls.end(), "link")) << c.failing;
        EXPECT_NE(caseCalls.end(), std::find(caseCalls.begin(), caseCalls.end(), "post-build")) << c.failing;
        EXPECT_TRUE(caseModel.IsEnabled()) << c.failing;
    }
}

// Three required parameters separate the two stores: p matches only the persistent pattern, q only
// the exposed one and "hidden" neither. The persistent pattern is given to the factory, the
// exposed one to the model.
TEST_F(ModelBuild, PersistentAndExposedObjectsAreStoredAndShownToTheScripts)
{
    AddParam(model, "p");
    AddParam(model, "q");
    AddParam(model, "hidden");
    factory.AddPersistentPattern("p");
    model.GetExposedPatterns()->AddPattern("q");
    factory.StartModel(CNamedAttributes(), false);
    factory.GetOrCreateScriptEngine();

    EXPECT_TRUE(factory.EndModel());
    EXPECT_NE(nullptr, model.GetPersistentObjects()->Find("p"));
    EXPECT_EQ(nullptr, model.GetPersistentObjects()->Find("q"));
    EXPECT_NE(nullptr, model.GetExposedObjects()->Find("q"));
    EXPECT_EQ(nullptr, model.GetExposedObjects()->Find("p"));
    // The scripts see q because it is exposed. Being persistent is not enough, so p is missing
    // from the entry.
    EXPECT_EQ((CCalls{"DeclareObjects q", "ConnectObjects", "Build"}), engines.calls);
    // Cleaning forgot the persistent patterns.
    EXPECT_FALSE(factory.GetPersistentPatterns().Matches("p"));
}

// The second argument of StartModel selects the mode. The parameter is made both persistent and
// exposed, so that its absence from both stores afterwards is due to the mode and not to a missing
// pattern.
TEST_F(ModelBuild, PreCompileModeOnlyPreparesAndLinks)
{
    AddParam(model, "p");
    factory.AddPersistentPattern("p");
    model.GetExposedPatterns()->AddPattern("p");
    factory.StartModel(CNamedAttributes(), true);
    EXPECT_TRUE(factory.IsPreCompileMode());
    factory.GetOrCreateScriptEngine();
    factory.AddCollectionCountCommand(new CRecordingCommand(calls, "count"));
    factory.AddLinkCommand(new CRecordingCommand(calls, "link"));

    EXPECT_TRUE(factory.EndModel());
    // The engine was shown p although the model's exposed dictionary stays empty. Neither
    // ConnectObjects nor Build follows in this mode.
    EXPECT_EQ((CCalls{"DeclareObjects p"}), engines.calls);
    EXPECT_EQ(nullptr, model.GetPersistentObjects()->Find("p"));
    EXPECT_EQ(nullptr, model.GetExposedObjects()->Find("p"));
    // The count command is deleted without having run, while the link command does run.
    EXPECT_EQ((CCalls{"~count", "link", "~link"}), calls);
    EXPECT_FALSE(model.IsEnabled());
}

// Switching off the final enabling changes neither the build nor its result: EndModel still
// succeeds, here even without a script engine having been requested.
TEST_F(ModelBuild, WithoutEnableAtEndTheModelStaysDisabled)
{
    factory.SetEnableAtEnd(false);
    factory.StartModel(CNamedAttributes(), false);
    EXPECT_TRUE(factory.EndModel());
    EXPECT_FALSE(model.IsEnabled());
}

TEST(ModelBuildForHost, ObjectsJoinTheHostAndTheHostStoresAndCompiles)
{
    CMemMessageLog log;
    CSkinModel item{nullptr, nullptr, nullptr, &log};
    // Declared after the item: it refers to the item's objects until it goes.
    CSkinModel host{nullptr, nullptr, nullptr, &log};
    CFakeEngineFactory engines;
    host.SetScriptEngineFactory(&engines);
    // The engine is created on the host up front, since the item model has no engine factory and
    // cannot make one. The build below then compiles through this engine.
    ASSERT_NE(nullptr, host.GetOrCreateScriptEngine());
    CSkinModelFactory factory{&log, nullptr, &item, &host};
    EXPECT_EQ(host.GetRequiredObjects(), factory.GetRequiredObjects());
    EXPECT_EQ(host.GetAllObjects(), factory.GetLookUpDictionary());
    // The item model did not get the process-wide engine factory.
    EXPECT_EQ(nullptr, item.GetOrCreateScriptEngine());

    host.GetRequiredObjects()->AddPattern("C[0].*");
    host.GetRequiredObjects()->AddPattern("alive");
    // The item's parameter is checked against the host's required patterns. "C[0].*" covers
    // "C[0].gain", so the parameter is accepted.
    ASSERT_TRUE(item.AddParam("C[0].gain", new DataModel::Objects::CCaptureParam, host.GetRequiredObjects(), 1));
    factory.AddPersistentPattern("C[0].gain");
    ASSERT_TRUE(factory.StartModel(CNamedAttributes(), false));
    EXPECT_TRUE(factory.EndModel());

    // Both dictionaries give the same pointer: the host refers to the item's object instead of
    // holding a copy, which is why the item has to outlive it.
    EXPECT_EQ(item.GetAllObjects()->Find("C[0].gain"), host.GetAllObjects()->Find("C[0].gain"));
    EXPECT_NE(nullptr, host.GetPersistentObjects()->Find("C[0].gain"));
    // The host requires "alive", yet starting an item model for a host does not build that
    // parameter in the item.
    EXPECT_EQ(nullptr, item.GetAllObjects()->Find("alive"));
    EXPECT_EQ((CCalls{"Build"}), engines.calls);
    // Three lines of a full build are missing: pre-compiling the collections, pre-compiling the
    // script model and building the script model. The engine calls agree, with Build alone and
    // neither DeclareObjects nor ConnectObjects.
    EXPECT_EQ((std::vector<std::string>{"Pre-Linking objects (managing dynamic collections)...",
                                        "Storing objects information...", "Compiling Scripts...",
                                        "Setting up collections count...", "Linking objects...",
                                        "Executing Post Build Commands", "Cleaning..."}),
              InfoLines(log));
    EXPECT_TRUE(item.IsEnabled());
}

TEST(ModelBuildForHost, SetModelMovesLookupsAndTheEngineToTheHost)
{
    CMemMessageLog log;
    CSkinModel model{nullptr, nullptr, nullptr, &log};
    CSkinModel host{nullptr, nullptr, nullptr, &log};
    CSkinModelFactory factory{&log, nullptr, &model, nullptr};
    CFakeEngineFactory engines;
    // The constructor gave the model the process-wide engine factory.
    EXPECT_NE(nullptr, factory.SetScriptEngineFactory(&engines));

    // From here the factory's getters answer for the host. Passing null further down brings back
    // the model given to the constructor.
    factory.SetModel(&host);
    EXPECT_EQ(host.GetRequiredObjects(), factory.GetRequiredObjects());
    EXPECT_EQ(host.GetExposedPatterns(), factory.GetExposedPatterns());
    EXPECT_EQ(host.GetAllObjects(), factory.GetLookUpDictionary());
    // The setter returns the factory it replaces. The call now reaches the host, which had none,
    // so the result is null where the same call on the model gave the process-wide one.
    EXPECT_EQ(nullptr, factory.SetScriptEngineFactory(&engines));
    IAppScriptEngine* hostEngine = host.GetOrCreateScriptEngine();
    ASSERT_NE(nullptr, hostEngine);
    EXPECT_EQ(hostEngine, factory.GetScriptEngine());

    factory.SetModel(nullptr);
    EXPECT_EQ(model.GetRequiredObjects(), factory.GetRequiredObjects());
    EXPECT_EQ(model.GetAllObjects(), factory.GetLookUpDictionary());
    // Only the host has an engine so far. The model's is made on request just below, from the
    // factory installed before the switch.
    EXPECT_EQ(nullptr, factory.GetScriptEngine());
    IAppScriptEngine* modelEngine = factory.GetOrCreateScriptEngine();
    EXPECT_NE(nullptr, modelEngine);
    EXPECT_EQ(modelEngine, model.GetScriptEngine());
}

TEST_F(ModelBuild, ClearDeletesPendingCommandsButThePostBuildOnes)
{
    factory.AddPreLinkCommand(new CRecordingCommand(calls, "pre-link"));
    factory.AddCollectionCountCommand(new CRecordingCommand(calls, "count"));
    factory.AddLinkCommand(new CRecordingCommand(calls, "link"));
    factory.AddPostBuildCommand(new CRecordingCommand(calls, "post-build"));
    factory.GetScriptNames()["skin.xml"] = 2;
    factory.Clear();
    // Deleted without having run, since no bare name appears. The post-build command stays queued
    // until the fixture's teardown, when it still records into the list.
    EXPECT_EQ((CCalls{"~pre-link", "~count", "~link"}), calls);
    EXPECT_TRUE(factory.GetScriptNames().empty());
    calls.clear();
    {
        // A second factory shows in a scope of its own that the destructor frees what Clear left
        // alone.
        CSkinModelFactory scoped{&log, nullptr, &model, nullptr};
        scoped.AddPostBuildCommand(new CRecordingCommand(calls, "post-build"));
    }
    EXPECT_EQ((CCalls{"~post-build"}), calls);
}

// Goes further than Clear: the post-build commands are freed as well, after the link ones, and the
// factory forgets the state pointer. The state itself is a local of the test and is not the
// factory's to delete.
TEST_F(ModelBuild, ResetAlsoDropsThePostBuildCommandsAndTheStateToRestore)
{
    CModelState state;
    factory.SetStateToRestore(&state);
    factory.AddLinkCommand(new CRecordingCommand(calls, "link"));
    factory.AddPostBuildCommand(new CRecordingCommand(calls, "post-build"));
    factory.Reset();
    EXPECT_EQ((CCalls{"~link", "~post-build"}), calls);
    EXPECT_EQ(nullptr, factory.GetStateToRestore());
}

TEST_F(ModelBuild, ScriptSwitchesOffOnlyForFalseOrZero)
{
    struct Case
    {
        const char* value;
        bool on;
    };
    // Only "false" and "0" switch the options off. A missing attribute leaves them on, and so does
    // a word such as "no".
    const Case cases[] = {{nullptr, true}, {"no", true}, {"true", true}, {"false", false}, {"0", false}};
    for (const Case& c : cases)
    {
        CSkinModel caseModel{nullptr, nullptr, nullptr, &log};
        CSkinModelFactory caseFactory{&log, nullptr, &caseModel, nullptr};
        CFakeEngineFactory caseEngines;
        caseFactory.SetScriptEngineFactory(&caseEngines);
        CNamedAttributes attributes;
        if (c.value != nullptr)
        {
            attributes.SetValue("script_jit_enabled", c.value);
            attributes.SetValue("script_gc_enabled", c.value);
        }
        // Has to precede the request for the engine: the attributes are read here and reach the
        // fake as options when the engine is created. A model that already had an engine would
        // hand that one back, hence a new model for each case.
        caseFactory.StartModel(attributes, false);
        ASSERT_NE(nullptr, caseFactory.GetOrCreateScriptEngine());
        const char* name = c.value ? c.value : "absent";
        EXPECT_EQ(c.on, caseEngines.lastOptions.useJIT) << name;
        EXPECT_EQ(c.on, caseEngines.lastOptions.autoGarbageCollect) << name;
    }
}

TEST_F(ModelBuild, RefreshTimesOfTheModelAndOfEachObject)
{
    struct Case
    {
        CNamedAttributes attributes;
        unsigned a;
        unsigned b;
    };
    // "refresh_time_ms" applies to the whole model and "<id>_refresh_time" to one object, which
    // takes precedence. With 0 for the model and 25 for a, a gets 25 and b gets 0. With 15 for the
    // model and -1 for a, a falls back to 15.
    const Case cases[] = {
        {Attributes({}), 40, 40},
        {Attributes({{"refresh_time_ms", "0"}}), 0, 0},
        {Attributes({{"refresh_time_ms", "0"}, {"a_refresh_time", "25"}}), 25, 0},
        {Attributes({{"b_refresh_time", "7"}}), 40, 7},
        // A negative time is no wait at all, -1 leaves the object's own.
        {Attributes({{"refresh_time_ms", "-1"}, {"a_refresh_time", "-5"}}), 0, 40},
        {Attributes({{"refresh_time_ms", "15"}, {"a_refresh_time", "-1"}}), 15, 15},
    };
    CFakeRefreshTime a;
    CFakeRefreshTime b;
    AddRefreshTimeObject(model, "a", a);
    AddRefreshTimeObject(model, "b", b);
    int index = 0;
    for (const Case& c : cases)
    {
        // The cases share both objects, so the starting value is restored first. Otherwise a case
        // without attributes would see what the previous one set.
        a.period = b.period = 40;
        EXPECT_TRUE(factory.StartModel(c.attributes, false));
        EXPECT_EQ(c.a, a.period) << index;
        EXPECT_EQ(c.b, b.period) << index;
        ++index;
    }
}

TEST_F(ModelBuild, IdNamesTheModelAndAliveMirrorsItsEnabledState)
{
    // Without an "id" attribute StartModel keeps the existing name.
    model.SetName("kept");
    factory.StartModel(CNamedAttributes(), false);
    EXPECT_STREQ("kept", model.GetName());
    EXPECT_EQ(nullptr, model.GetAllObjects()->Find("alive"));

    // The "alive" parameter is built only when a pattern asks for it, so the first start left it
    // out and the second creates it.
    model.GetRequiredObjects()->AddPattern("alive");
    factory.StartModel(Attributes({{"id", "synth"}}), false);
    EXPECT_STREQ("synth", model.GetName());
    auto* alive = FindTypedObject<DataModel::ICaptureParam>(*model.GetAllObjects(), "alive", true);
    ASSERT_NE(nullptr, alive);
    const auto& info = alive->GetInfo();
    EXPECT_EQ(1.0, info.GetDefault());
    EXPECT_EQ(0.0, info.GetMin());
    EXPECT_EQ(1.0, info.GetMax());
    // The test owns whatever buffer the converter leaves in this pointer, so it is released after
    // each conversion, before the next can replace it.
    char* text = nullptr;
    EXPECT_STREQ("asleep", info.GetValueToText().ValueToText(text, 0.0));
    delete[] text;
    EXPECT_STREQ("alive", info.GetValueToText().ValueToText(text, 1.0));
    delete[] text;

    struct CCounter : Core::INotify
    {
        void Notify() override { ++count; }
        int count = 0;
    } changes;
    alive->GetValueChangedEvent().AddListener(&changes);
    // The parameter is 0 while the model is being built and turns 1 when EndModel enables it, with
    // exactly one notification.
    EXPECT_EQ(0.0, alive->GetValue());
    EXPECT_TRUE(factory.EndModel());
    EXPECT_EQ(1.0, alive->GetValue());
    EXPECT_EQ(1, changes.count);
    // The link works both ways: writing 0 to the parameter disables the model.
    alive->SetValue(0.0);
    EXPECT_FALSE(model.IsEnabled());
    // The parameter lives on in the fixture's model, so the local listener must be removed before
    // it goes out of scope.
    alive->GetValueChangedEvent().RemoveListener(&changes);
}

TEST_F(ModelBuild, CaptureObjectsFollowTheGuiGesture)
{
    // Must come before StartModel, which builds the "gui." objects around this gesture.
    factory.SetCaptureObject(&capture);
    model.GetRequiredObjects()->AddPattern("gui.*");
    factory.StartModel(CNamedAttributes(), false);

    auto* capturing = FindTypedObject<DataModel::IConstCaptureParam>(*model.GetAllObjects(), "gui.capturing", true);
    ASSERT_NE(nullptr, capturing);
    // Scripts and links may read the capture state but not write it: the same object is not found
    // through the writable interface.
    EXPECT_EQ(nullptr, FindTypedObject<DataModel::ICaptureParam>(*model.GetAllObjects(), "gui.capturing", false));
    EXPECT_STREQ("User Capture", capturing->GetInfo().GetName());
    EXPECT_STREQ("Reflects the state of GUI user capture", capturing->GetInfo().GetDescription());
    EXPECT_EQ(1.0, capturing->GetInfo().GetMax());
    struct CCounter : Core::INotify
    {
        void Notify() override { values.push_back(param->GetValue()); }
        DataModel::IConstCaptureParam* param = nullptr;
        std::vector<double> values;
    } changes;
    // Set before the listener is added, because Notify reads the parameter through this pointer.
    changes.param = capturing;
    capturing->GetValueChangedEvent().AddListener(&changes);

    auto* begin = FindTypedObject<DataModel::Objects::IConstAction>(*model.GetAllObjects(), "gui.BeginCapture", true);
    auto* end = FindTypedObject<DataModel::Objects::IConstAction>(*model.GetAllObjects(), "gui.EndCapture", true);
    ASSERT_NE(nullptr, begin);
    ASSERT_NE(nullptr, end);
    begin->Execute();
    EXPECT_TRUE(capture.IsCapturing());
    end->Execute();
    EXPECT_FALSE(capture.IsCapturing());
    // The values are read inside the notifications, so this also shows that the parameter already
    // holds its new value when listeners are called.
    EXPECT_EQ((std::vector<double>{1.0, 0.0}), changes.values);
    capturing->GetValueChangedEvent().RemoveListener(&changes);

    // A second start finds them registered and leaves them.
    log.Clear();
    factory.StartModel(CNamedAttributes(), false);
    EXPECT_EQ(0u, log.GetCountOfType(Core::IMessageLog::kError));
    EXPECT_EQ(capturing,
              FindTypedObject<DataModel::IConstCaptureParam>(*model.GetAllObjects(), "gui.capturing", true));
}

TEST_F(ModelBuild, TheModelElementRunsStartAndEnd)
{
    CFakeRefreshTime animation;
    AddRefreshTimeObject(model, "anim", animation);
    // The parser must outlive the factory that uses it, so it is declared first.
    CSkinParser parser(&log);
    CSkinModelFactory parsing{&log, &parser, &model, nullptr};
    Testing::CScopedTempDirectory folder;
    const std::string path =
        folder.WriteFile("model.xml", "<MODEL id=\"synth $_OUIML_VERSION_$\" refresh_time_ms=\"12\"></MODEL>");
    EXPECT_TRUE(parsing.ParseModel(path.c_str(), true));
    EXPECT_EQ("Pre-Parsing the model...", InfoLines(log).front());
    // The version variable is replaced before the attribute becomes the model's name, so this text
    // has to change along with the version.
    EXPECT_STREQ("synth 2.7.4", model.GetName());
    EXPECT_EQ(12u, animation.period);
    EXPECT_TRUE(model.IsEnabled());
    EXPECT_EQ("Cleaning...", InfoLines(log).back());
}

// Built-in action types.

int g_livingFactories = 0;
CCalls g_created;

class CBuiltInFactory : public CBaseCustomActionFactory
{
public:
    CBuiltInFactory() { ++g_livingFactories; }
    ~CBuiltInFactory() override { --g_livingFactories; }
    // A clone passes through the constructor too, so the counter covers copies as well as the
    // objects the creators return.
    ICustomActionFactory* Clone() const override { return new CBuiltInFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes&) override { return nullptr; }
    Core::IMessageLog* GetLog() const { return m_log; }
};

// A creator is a plain function pointer and can capture nothing. Its number is therefore a
// template argument, and the record goes to a global list.
template <int N>
ICustomActionFactory* CreateBuiltIn()
{
    g_created.push_back(std::to_string(N));
    return new CBuiltInFactory;
}

TEST(BuiltInActionTypes, OnlyTypesWithACreatorAreRegisteredInTheirOrder)
{
    g_created.clear();
    // "Script" is not a type whose creator can be set, and neither is a null name. Both are
    // refused, so "0" never appears in the record.
    EXPECT_FALSE(SetBuiltInActionCreator("Script", &CreateBuiltIn<0>));
    EXPECT_FALSE(SetBuiltInActionCreator(nullptr, &CreateBuiltIn<0>));
    // The creators are process-wide, so the old ones are saved before anything is replaced and
    // restored at the end for later tests.
    const BuiltInActionCreator previousSequence = GetBuiltInActionCreator("Sequence");
    const BuiltInActionCreator previousAnalyze = GetBuiltInActionCreator("PCAnalyze");
    // Sequence is set first but carries 2. The expected record {"1", "2"} thus shows that the
    // factory follows its own order of types and not the order of these calls.
    ASSERT_TRUE(SetBuiltInActionCreator("Sequence", &CreateBuiltIn<2>));
    ASSERT_TRUE(SetBuiltInActionCreator("PCAnalyze", &CreateBuiltIn<1>));
    const BuiltInActionCreator others[] = {GetBuiltInActionCreator("PCSynthesize"),
                                           GetBuiltInActionCreator("PCProject"),
                                           GetBuiltInActionCreator("ScanDirectory"),
                                           GetBuiltInActionCreator("LoadURL")};
    // A null creator switches a type off; the factory then registers no entry for it, which leaves
    // two.
    for (const char* name : {"PCSynthesize", "PCProject", "ScanDirectory", "LoadURL"})
        SetBuiltInActionCreator(name, nullptr);
    {
        CMemMessageLog log;
        CSkinModelFactory factory{&log, nullptr, nullptr, nullptr};
        EXPECT_EQ((CCalls{"1", "2"}), g_created);
        EXPECT_EQ(2, factory.GetBuiltInActionFactories().GetCount());
        const CActionFactoryEntry* sequence = factory.GetBuiltInActionFactories().Find("Sequence");
        ASSERT_NE(nullptr, sequence);
        EXPECT_EQ(&factory, sequence->GetOwner());
        EXPECT_EQ(&log, static_cast<CBuiltInFactory*>(sequence->GetFactory())->GetLog());
        EXPECT_EQ(nullptr, factory.GetBuiltInActionFactories().Find("LoadURL"));
        EXPECT_EQ(0, factory.GetCustomActionFactories().GetCount());
    }
    EXPECT_EQ(0, g_livingFactories);
    SetBuiltInActionCreator("Sequence", previousSequence);
    SetBuiltInActionCreator("PCAnalyze", previousAnalyze);
    const char* otherNames[] = {"PCSynthesize", "PCProject", "ScanDirectory", "LoadURL"};
    // The names must stay in the order in which their creators were saved in `others`.
    for (int i = 0; i < 4; ++i)
        SetBuiltInActionCreator(otherNames[i], others[i]);
}

} // namespace
} // namespace Orrin::AppEngine
