// Turns the model elements of a skin or model file into data-model objects
// registered in a skin model. Also holds the attribute readers that every
// model and user-interface element handler shares.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/command.h"
#include "core/containers/named_attributes.h"
#include "datamodel/objects/capture.h"
#include "datamodel/objects/custom_app_model.h"
#include "skin/action_factory_entry.h"
#include "core/files/message_log.h"
#include "datamodel/objects/mux_functions.h"
#include "datamodel/objects/object_info.h"
#include "datamodel/values/param_value_to_text.h"
#include "datamodel/wrappers/link_followers.h"
#include "math/functions_aggregate.h"
#include "skin/skin_model_exposure.h"

namespace Orrin::Core {
class IEnable;
class IRefreshTime;
} // namespace Orrin::Core

namespace Orrin::DataModel {
class IReverse;
} // namespace Orrin::DataModel

namespace Orrin::DataModel::Objects {
class CMTSharedMetadata;
class CParamDataToText;
class IParamInfo;
} // namespace Orrin::DataModel::Objects

namespace Orrin::AppEngine {

class CAppObjectsDictionary;
class CForEachSkinCollection;
class CModelState;
class CSkinCollection;
class CSkinCollectionBase;
class CSkinParser;
class IParsedTemplate;
class ISkinCollectionItemFactory;
class IAppScriptEngine;
class IAppScriptEngineFactory;
class ISkinModel;
class ISkinModelExposure;

class CSkinModelFactory : public ICustomAppModel
{
public:
    // Larger text files are refused by LoadTextFile: skin scripts and texts
    // are far smaller, and a bogus size must never become an allocation.
    static constexpr long kMaxTextFileSize = 64L * 1024 * 1024;

    // A command of the build sequence; false marks the build as failed.
    using CBuildCommand = Core::TIReturnCommand<bool>;
    // Sections taken so far from each file path that gave script sections.
    using CScriptNames = std::map<std::string, int>;

    // None of the pointers is owned; the parser and the host model may be
    // null. Without a host model the model gets the process-wide script
    // engine factory. Registers the built-in action types that have a
    // creator, then the full-pass element handlers.
    CSkinModelFactory(Core::IMessageLog* log, CSkinParser* parser, ISkinModel* model, ISkinModel* hostModel);
    CSkinModelFactory(const CSkinModelFactory&) = delete;
    CSkinModelFactory& operator=(const CSkinModelFactory&) = delete;
    ~CSkinModelFactory() override;

    // Gives the factory the log; the custom types are searched first.
    bool AddCustomActionFactory(const char* typeName, ICustomActionFactory* factory, bool owned) override;
    bool AddBuiltInActionFactory(const char* typeName, ICustomActionFactory* factory, bool owned);
    bool RemoveCustomActionFactory(const char* typeName);
    const CActionFactoryMap& GetCustomActionFactories() const { return m_customActionFactories; }
    const CActionFactoryMap& GetBuiltInActionFactories() const { return m_builtInActionFactories; }

    // Variables reach the parser before every pass, in their order.
    void SetVariable(const char* name, const char* value) override { m_variables.SetValue(name, value); }
    const Containers::IConstNamedAttributes& GetVariables() const { return m_variables; }
    void PassVariablesToParser();

    // Element handlers of the full pass, respectively the declaration pass.
    void RegisterModelElementHandlers();
    void RegisterModelPreParseHandlers();
    // The declaration pass alone: collects what the skin requires.
    bool PreParseModel(const char* path);
    // The full pass, after the declaration pass unless it ran already; without
    // it every object is built.
    bool ParseModel(const char* path, bool withDeclarationPass);

    // The handlers of "MODEL". StartModel disables the model and reads its
    // script options, refresh times and name; it publishes "alive" and the
    // GUI capture objects when required. In pre-compile mode (the prototype
    // item a collection builds to prepare itself) EndModel compiles nothing,
    // stores nothing and leaves the model disabled, but still links. Every
    // step of EndModel runs whatever failed before it. Without a model,
    // StartModel reads nothing and EndModel builds nothing and answers false.
    bool StartModel(const Containers::IConstNamedAttributes& attributes, bool preCompileMode);
    bool EndModel();
    bool IsPreCompileMode() const { return m_preCompileMode; }
    // Cleared for a model that is enabled later by someone else (a worker
    // model on its own thread).
    void SetEnableAtEnd(bool enable) { m_enableAtEnd = enable; }
    bool IsEnableAtEnd() const { return m_enableAtEnd; }
    // The GUI's user-capture state; not owned, must outlive the model.
    void SetCaptureObject(Core::ICapture* capture) { m_captureObject = capture; }
    Core::ICapture* GetCaptureObject() const { return m_captureObject; }

    // The command lists of EndModel, run in the order of appending; each
    // takes over the command.
    void AddPreLinkCommand(CBuildCommand* command) { m_preLinkCommands.emplace_back(command); }
    void AddCollectionCountCommand(CBuildCommand* command) { m_collectionCountCommands.emplace_back(command); }
    // "NAME (line N)" of the element being read; empty without a parser.
    std::string DescribeCurrentElement() const;
    // The element being read is noted with the command: what its lookups
    // report when the objects are linked names that element and its line.
    void AddLinkCommand(CBuildCommand* command);
    void AddPostBuildCommand(CBuildCommand* command) { m_postBuildCommands.emplace_back(command); }

    // Script engine of the host model, else of the model. Returns the
    // previous factory.
    virtual IAppScriptEngineFactory* SetScriptEngineFactory(IAppScriptEngineFactory* factory);
    IAppScriptEngine* GetOrCreateScriptEngine();
    IAppScriptEngine* GetScriptEngine();

    // A null host model is allowed; the look-up dictionary and the pattern
    // sets follow it.
    void SetModel(ISkinModel* hostModel);

    // Empties the persistent patterns and the script names, forgets the
    // declaration pass and deletes the pending pre-link, collection-count
    // and link commands.
    void Clear();
    // Clear, and forgets everything else of the build under way: the
    // post-build commands, the current collection and the state to restore.
    // Loaders run it between loads, since a load that stopped early leaves
    // them bound to what its clearing deleted.
    void Reset();

    // The persistent values a loader hands over for the model being built;
    // EndModel applies them after cleaning, unless in pre-compile mode. Not
    // owned; the loader takes it back (null) after its pass.
    void SetStateToRestore(const CModelState* state) { m_stateToRestore = state; }
    const CModelState* GetStateToRestore() const { return m_stateToRestore; }

    // Value elements. Each builds its object only when the model requires
    // its "id", registers it owned and queues the connections to the objects
    // it names, which run when the model is linked.
    bool StartParam(const Containers::IConstNamedAttributes& attributes);
    bool StartFormulaParam(const Containers::IConstNamedAttributes& attributes);
    bool StartParamAnimator(const Containers::IConstNamedAttributes& attributes);
    bool StartString(const Containers::IConstNamedAttributes& attributes);
    bool StartCurve(const Containers::IConstNamedAttributes& attributes);
    bool StartFormulaCurve(const Containers::IConstNamedAttributes& attributes);
    bool StartCurveFromParamOverTime(const Containers::IConstNamedAttributes& attributes);
    bool StartCurveValueParam(const Containers::IConstNamedAttributes& attributes);
    bool StartSurface(const Containers::IConstNamedAttributes& attributes);
    bool StartFormulaSurface(const Containers::IConstNamedAttributes& attributes);
    bool StartSurfaceFromCurveOverTime(const Containers::IConstNamedAttributes& attributes);
    bool StartSurfaceValueParam(const Containers::IConstNamedAttributes& attributes);

    // Link elements. A link has no identifier of its own: the model holds it
    // as a pausable object, and "id" only names its sub-parameters.
    bool StartParamLink(const Containers::IConstNamedAttributes& attributes);
    bool StartParamToStringLink(const Containers::IConstNamedAttributes& attributes);
    bool StartCurveLink(const Containers::IConstNamedAttributes& attributes);
    bool StartSurfaceLink(const Containers::IConstNamedAttributes& attributes);
    bool StartStringLink(const Containers::IConstNamedAttributes& attributes);
    bool StartParamAnimatedLink(const Containers::IConstNamedAttributes& attributes);
    bool StartPropertyLink(const Containers::IConstNamedAttributes& attributes);
    bool StartParamConnection(const Containers::IConstNamedAttributes& attributes);
    bool StartParamMultiLink(const Containers::IConstNamedAttributes& attributes);
    bool StartCurveMultiLink(const Containers::IConstNamedAttributes& attributes);
    bool StartStringMultiLink(const Containers::IConstNamedAttributes& attributes);
    // Commands, event wiring and object sets.
    bool StartAction(const Containers::IConstNamedAttributes& attributes);
    bool StartFunctionInvokeAction(const Containers::IConstNamedAttributes& attributes);
    bool StartActionTrigger(const Containers::IConstNamedAttributes& attributes);
    bool StartTimer(const Containers::IConstNamedAttributes& attributes);
    bool StartGroup(const Containers::IConstNamedAttributes& attributes);
    bool StartProperty(const Containers::IConstNamedAttributes& attributes);
    bool StartConstPropertySelector(const Containers::IConstNamedAttributes& attributes);
    bool StartPropertySelector(const Containers::IConstNamedAttributes& attributes);
    bool StartConstStringSelector(const Containers::IConstNamedAttributes& attributes);
    bool StartStringSelector(const Containers::IConstNamedAttributes& attributes);
    bool StartConstParamSelector(const Containers::IConstNamedAttributes& attributes);
    bool StartParamSelector(const Containers::IConstNamedAttributes& attributes);
    bool StartPersistentParams(const Containers::IConstNamedAttributes& attributes);
    bool StartExposedObjects(const Containers::IConstNamedAttributes& attributes);

    // Collections. The start handlers create and register the collection and
    // its "<id>.count" and record the content; the end handlers give the
    // collection an item factory that replays the content per item. The
    // skin's user-interface handler ends them itself with the Set...ItemFactory
    // services, which hand the factory to the current collection (or delete
    // it without one).
    bool StartCollection(const Containers::IConstNamedAttributes& attributes);
    bool EndCollection();
    bool StartForeach(const Containers::IConstNamedAttributes& attributes);
    bool EndForeach();
    int GetCollectionContextFlags() const { return m_collectionContextFlags; }
    bool SetCollectionItemFactory(ISkinCollectionItemFactory* factory);
    bool SetForeachItemFactory(ISkinCollectionItemFactory* factory);
    // Declaration pass: the content is replayed with the prototype's names,
    // so that what it declares stands for every item.
    bool PreParseCollectionStart(const Containers::IConstNamedAttributes& attributes);
    bool PreParseCollectionEnd();
    bool PreParseForeachEnd();
    // Above this, "preprocess_all" replays the prototype only.
    static constexpr int kMaxPreprocessedItems = 65536;

    // Scripts of the model's engine and the script classes of its objects.
    bool StartScript(const Containers::IConstNamedAttributes& attributes);
    bool StartScriptObjectClass(const Containers::IConstNamedAttributes& attributes);
    // A model file built into a model of its own that runs on a thread of its
    // own; the skin's model sees it through cross-thread proxies.
    bool StartWorkerModel(const Containers::IConstNamedAttributes& attributes);

    // The action type of that name: the custom types first, then the
    // built-in ones; null when neither knows it.
    const CActionFactoryEntry* FindActionFactory(const char* typeName) const;

    // Declaration handler of "SCRIPT" and of the user-interface elements that
    // carry scripts: "requires" is required and exposed.
    bool DeclareRequirements(const Containers::IConstNamedAttributes& attributes);

    // "response_curve": the index of the named response curve, the identity
    // for an absent or unknown name.
    static int ParseResponseCurve(const Containers::IConstNamedAttributes& attributes);

    // Attribute readers. Every attribute name is `prefix` (null: none)
    // followed by the base name.

    // Name, comment, lock and persistence rules and file loaders of an
    // object. False only when a file loader is missing or unknown.
    bool ApplyMetadataAttributes(DataModel::IObjectInfo& info, const Containers::IConstNamedAttributes& attributes,
                                 const char* prefix);
    // The prefix is `name` followed by ".".
    bool ApplySubObjectMetadataAttributes(DataModel::IObjectInfo& info,
                                          const Containers::IConstNamedAttributes& attributes, const char* name);
    // Metadata under "<subName>.", then "<subName>.max", ".min" and
    // ".default", each defaulting to the info's current value.
    bool ApplySubParamAttributes(DataModel::Objects::IParamInfo& info,
                                 const Containers::IConstNamedAttributes& attributes, const char* subName);
    // Lets metadata load files of `fileType` with the loader class of that GUID.
    static void AddFileLoaderFactory(DataModel::Objects::CMTSharedMetadata& metadata, const char* fileType,
                                     const char* loaderClassGUID);
    // Type, range, unit, metadata and display of a value; publishes its
    // enumeration list and value format as strings when the model requires
    // "<id>.<prefix>enum_values" or "<id>.<prefix>value_format".
    bool ReadParamInfoAttributes(DataModel::Objects::IParamInfo& info,
                                 const Containers::IConstNamedAttributes& attributes, const char* prefix);
    // The object is enabled unless "enabled" reads false; publishes
    // "<id>.<prefix>enabled" when the model requires it.
    bool ExposeEnabledParam(Core::IEnable& object, const Containers::IConstNamedAttributes& attributes,
                            const char* prefix);
    // "reverse" (flag true) sets the object's direction; publishes
    // "<id>.<prefix>reverse" when required.
    bool ExposeReverseParam(DataModel::IReverse& object, const Containers::IConstNamedAttributes& attributes,
                            const char* prefix);
    // The attribute (default "refresh_time_ms") sets the refresh time; publishes
    // "<id>.<attribute>" when required, whose default is the object's own period.
    bool ExposeRefreshTimeParam(Core::IRefreshTime& object, const Containers::IConstNamedAttributes& attributes,
                                const char* attributeName = nullptr);
    // Declares the object named by the attribute, when present, as required.
    void RequireReferencedObject(const Containers::IConstNamedAttributes& attributes, const char* name);
    bool ReadValueFormatAttributes(DataModel::Objects::CParamValueToText& converter,
                                   const Containers::IConstNamedAttributes& attributes, const char* prefix);
    // "content" becomes the template; the value-format attributes configure
    // the converter of "{value}".
    bool ApplyContentAttribute(DataModel::Objects::CParamDataToText& dataToText,
                               const Containers::IConstNamedAttributes& attributes, const char* prefix);
    // "mux_function" of a curve multi-link: "+", "-", "/" or "*" give a new
    // operation with no operand yet (owned by the caller); anything else null.
    static Math::TNFunctionsAggregate<Math::IFunction>* ParseCurveOperation(
        const Containers::IConstNamedAttributes& attributes);
    void AddPersistentPattern(const char* name) { m_persistentPatterns.AddPattern(name); }
    const CSkinModelExposure& GetPersistentPatterns() const { return m_persistentPatterns; }
    // "mux_function": the combining function of a parameter multi-link.
    static DataModel::Objects::MuxFunction ParseMuxFunction(const Containers::IConstNamedAttributes& attributes);
    // Adds the items of a ';' list to `patterns`, by default to the
    // required-objects set.
    void RequirePatterns(const char* text, ISkinModelExposure* patterns = nullptr);

    // Reads a whole regular file into a new[] NUL-terminated text the caller
    // frees. An empty file gives true and a null text.
    static bool LoadTextFile(const char* path, char*& text, Core::IMessageLog* log);

    Core::IMessageLog* GetLog() const { return m_log; }
    ISkinModel* GetModel() const { return m_model; }
    ISkinModel* GetHostModel() const { return m_hostModel; }
    ISkinModelExposure* GetRequiredObjects() const { return m_requiredObjects; }
    ISkinModelExposure* GetExposedPatterns() const { return m_exposedPatterns; }
    // Where connect commands look identifiers up.
    CAppObjectsDictionary* GetLookUpDictionary() const { return m_lookUpDictionary; }
    CSkinParser* GetParser() const { return m_parser; }
    // Set while the declaration pass has run: "exposed" was recorded then.
    bool IsDeclarationDone() const { return m_declarationDone; }
    // For loaders that run the declaration pass themselves.
    void SetDeclarationDone(bool done) { m_declarationDone = done; }
    CScriptNames& GetScriptNames() { return m_scriptNames; }

    // The warning of a formula object whose value, read while linking, calls
    // functions past the bound.
    static std::string CutValueMessage();

private:
    using CCommandList = std::vector<std::unique_ptr<CBuildCommand>>;

    void Log(int type, const char* text) const;
    bool RunLinkCommands();
    // A link command run where no followers are.
    CLinkFollowers::ERun RunUnfollowed(Core::TIReturnCommand<bool>& command,
                                       const CLinkFollowers::CMayCome& mayCome) const;
    // A formula that did not build: logs the error, with what the formula
    // parser found wrong in it, and gives false, the handler's result. A
    // formula the load's budget refused is no error: the budget warned once,
    // the object is not made, and the load goes on (true).
    bool FormulaFailed(const char* text) const;
    void CacheModelServices();
    void RegisterBuiltInActionFactories();
    bool StartModelElement(const Containers::IConstNamedAttributes& attributes);
    void ApplyRefreshTimes(const Containers::IConstNamedAttributes& attributes);
    void PublishAlive();
    void PublishCaptureObjects();
    bool BuildScriptModel(IAppScriptEngine& engine);
    void StoreObjects(ISkinModel& target);
    // False with the element's empty-id message when "id" is empty; else
    // `required` tells whether the model asks for the object.
    bool ReadElementId(const Containers::IConstNamedAttributes& attributes, const char* emptyMessage,
                       const char*& id, bool& required) const;
    bool IsIdTaken(const char* id) const;
    bool IsRequired(const char* name) const;
    // "persistent" and "exposed" of an element that built its object.
    void ApplyPersistenceAttributes(const char* id, const Containers::IConstNamedAttributes& attributes);
    // An element that needs the model's timers, in a model without them,
    // is refused with a message.
    bool HasTimerProvider();
    // "<id>.paused" of a value swept over time, when the model requires it.
    template <typename Value>
    bool ExposePausedParam(Value& value, const char* id, const Containers::IConstNamedAttributes& attributes);
    // "from" and "to" (or the connection's "id1" and "id2") both present;
    // else the element's missing-end message and false.
    bool ReadLinkEnds(const Containers::IConstNamedAttributes& attributes, const char* firstName,
                      const char* secondName, const char* kind, const char*& first, const char*& second);
    // The link's curve from "formula" (with "variable"), else from
    // "response_curve"; false after the message when the formula is invalid.
    template <typename Link>
    bool ApplyLinkCurve(Link& link, const Containers::IConstNamedAttributes& attributes);
    // "<id>.mode" of a link or connection, when required.
    template <typename Link>
    bool ExposeModeParam(Link& link, const Containers::IConstNamedAttributes& attributes);
    template <typename Link>
    void QueueLinkEnds(Link* link, const char* from, const char* to);
    template <typename Link>
    bool StartSimpleLink(const Containers::IConstNamedAttributes& attributes);
    template <typename Link>
    bool StartMultiLink(Link* link, const Containers::IConstNamedAttributes& attributes);
    void RegisterDeclarationHandlers();
    // The script command of an element, pointing its messages at the
    // element's line; null in pre-compile mode or when it does not compile.
    Core::ICommand* CreateElementScript(IAppScriptEngine& engine, const char* script, const char* id);
    // A present, non-empty attribute names one required object; a list
    // attribute requires each of its items.
    void RequireIfPresent(const Containers::IConstNamedAttributes& attributes, const char* name);
    void RequireList(const Containers::IConstNamedAttributes& attributes, const char* name);
    // "persistent" or "exposed" true requires "id"; "exposed" also exposes it.
    void DeclarePersistence(const Containers::IConstNamedAttributes& attributes);
    // Requires every name a parsed formula uses and deletes it; an invalid
    // (null) formula is reported under `name`.
    template <typename Formula>
    bool DeclareFormulaNames(Formula* formula, const char* name);
    bool DeclareModel(const Containers::IConstNamedAttributes& attributes);
    bool DeclareLink(const Containers::IConstNamedAttributes& attributes);
    bool DeclareMultiLink(const Containers::IConstNamedAttributes& attributes);
    bool DeclareConnection(const Containers::IConstNamedAttributes& attributes);
    bool DeclarePersistentObject(const Containers::IConstNamedAttributes& attributes);
    bool DeclareFunctionInvokeAction(const Containers::IConstNamedAttributes& attributes);
    bool DeclareAction(const Containers::IConstNamedAttributes& attributes);
    bool DeclareActionTrigger(const Containers::IConstNamedAttributes& attributes);
    bool DeclareParamOverTime(const Containers::IConstNamedAttributes& attributes);
    bool DeclareCurveValueParam(const Containers::IConstNamedAttributes& attributes);
    bool DeclareSurfaceFromCurveOverTime(const Containers::IConstNamedAttributes& attributes);
    bool DeclareSurfaceValueParam(const Containers::IConstNamedAttributes& attributes);
    bool DeclareFormulaParam(const Containers::IConstNamedAttributes& attributes);
    bool DeclareFormulaCurve(const Containers::IConstNamedAttributes& attributes);
    bool DeclareFormulaSurface(const Containers::IConstNamedAttributes& attributes);
    bool DeclareObjectLists(const Containers::IConstNamedAttributes& attributes);
    bool DeclareStringLists(const Containers::IConstNamedAttributes& attributes);
    bool DeclareExposedObjects(const Containers::IConstNamedAttributes& attributes);
    bool DeclareGroup(const Containers::IConstNamedAttributes& attributes);
    // The frame the six selector elements share; Target is the interface
    // the selector is registered under.
    template <typename Selector, typename Target>
    bool StartSelector(const Containers::IConstNamedAttributes& attributes, const char* kind,
                       const char* listName, const char* listMessage, bool constParam);

    // Runs every command, also those appended meanwhile, then deletes them.
    static bool RunCommands(CCommandList& commands, bool useResults);
    // The build steps of the collection list.
    bool PrepareCollections();
    void RemovePrototypes();
    // The collections built now warn in the model's log from here on.
    void HandOverCollectionLogs();
    // The item factory of a model file's collection from the recorded content.
    ISkinCollectionItemFactory* NewModelItemFactory(const char* construct);
    // Replays recorded content once in the declaration pass.
    void ReplayContent(IParsedTemplate& content, const Containers::IConstNamedAttributes& attributes);
    int ReadImportFlags(const Containers::IConstNamedAttributes& attributes) const;
    // The item variable names of an element: "<item name>_id" and so on.
    static Core::CCharString ItemVariableName(const Containers::IConstNamedAttributes& attributes,
                                              const char* prefix, const char* suffix);

    Core::IMessageLog* m_log;
    CSkinParser* m_parser;
    ISkinModel* m_model;
    ISkinModel* m_hostModel;
    ISkinModelExposure* m_requiredObjects = nullptr;
    ISkinModelExposure* m_exposedPatterns = nullptr;
    CAppObjectsDictionary* m_lookUpDictionary = nullptr;
    // Where the links of the model are kept to follow what they found: the
    // lookup dictionary's.
    CLinkFollowers* m_linkFollowers = nullptr;
    CCommandList m_preLinkCommands;
    CCommandList m_collectionCountCommands;
    CCommandList m_linkCommands;
    std::vector<std::string> m_linkLocations; // one per link command
    CCommandList m_postBuildCommands;
    CScriptNames m_scriptNames;
    Containers::CNamedAttributes m_variables;
    CActionFactoryMap m_customActionFactories;
    CActionFactoryMap m_builtInActionFactories;
    bool m_declarationDone = false;
    bool m_enableAtEnd = true;
    bool m_preCompileMode = false;
    Core::ICapture* m_captureObject = nullptr;
    const CModelState* m_stateToRestore = nullptr;
    // The collections prepared by EndModel, in document order; not owned.
    std::vector<CSkinCollectionBase*> m_collections;
    // The collections that warn in the build's log until Clear.
    std::vector<CSkinCollectionBase*> m_builtCollections;
    CSkinCollection* m_currentCollection = nullptr;
    CForEachSkinCollection* m_currentForeach = nullptr;
    int m_collectionContextFlags = 0;
    // Only the declared names: persistence does not extend to their parents.
    CSkinModelExposure m_persistentPatterns{false};
};

} // namespace Orrin::AppEngine
