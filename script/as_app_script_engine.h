// CASAppScriptEngine: the script engine of one skin. It wraps one CASEngine
// and
// - loads the skin's script files and sections into the engine's module and
//   builds it;
// - turns the skin's exposed model objects into script objects of the
//   namespace "Orn": each top-level identifier becomes a global variable, and
//   dotted and indexed identifiers (filter.cutoff, voices[0].gain) become
//   generated classes with one handle member per child, shared by every node
//   whose class body is the same;
// - turns inline scripts of skin attributes into commands, "this" standing
//   for the identifier of the element that carries the script.
// Scripts also get "ref@ getObjectById(const string &in)".
//
// Every script object lives at the start of a zero-filled block owned by a
// proxy tree, followed by the handles of its children; a collection's
// elements have trees of their own, refreshed when the collection's count
// changes.
//
// No lock: the skin model drives it on the thread that loads the skin, and
// scripts, commands and collection refreshes run on that same thread.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <angelscript.h>
#include <angelscript/scripthandle.h>

#include "core/command.h"
#include "core/text/fnv_hash.h"
#include "script/app_script_engine.h"
#include "script/app_script_engine_factory.h"
#include "script/as_engine.h"

namespace Orrin::Runtime {
class IDynamicObject;
} // namespace Orrin::Runtime

namespace Orrin::AngelScriptEngine {
class CASCommand;
} // namespace Orrin::AngelScriptEngine

namespace Orrin::AppEngineAngelScript {

class CASCollectionProxy;
class CASProxyTree;

class CASAppScriptEngine : public virtual AppEngine::IAppScriptEngine
{
public:
    // Nothing registered yet; `listener` (not owned) receives the messages of
    // calls made without a log of their own.
    explicit CASAppScriptEngine(Core::IMessageLog* listener);
    ~CASAppScriptEngine() override;
    CASAppScriptEngine(const CASAppScriptEngine&) = delete;
    CASAppScriptEngine& operator=(const CASAppScriptEngine&) = delete;

    // Creates the script engine with the options' switches (both on for null)
    // and registers the proxy types and "getObjectById". False when the
    // engine cannot be made or a proxy type cannot be registered.
    bool Initialize(const AppEngine::SScriptOptions* options);

    // Uncompiled inline scripts lose their commands, every script object goes
    // dead (scripts still holding one get "Dead object access"), and the
    // declarations are forgotten.
    void Disconnect() override;

    bool SetObjectClass(const char* path, const char* className) override;
    bool DeclareObjects(const Runtime::IConstDynamicObjectsDictionary& objects, Core::IMessageLog* log) override;
    bool ConnectObjects(const Runtime::IConstDynamicObjectsDictionary& objects, Core::IMessageLog* log) override;

    bool AddScriptFile(const char* path, Core::IMessageLog* log) override;
    bool AddScriptSection(const char* sectionName, const char* code, Core::IMessageLog* log,
                          int lineOffset) override;
    bool RegisterModule(const char* name) override;
    Core::ICommand* CreateScriptCommand(const char* code, const char* thisId, const char* sectionName,
                                        int lineOffset) override;
    // Builds the module once (until the next Disconnect), then compiles the
    // inline scripts made since the last Build. False when the module does
    // not build (the inline scripts wait for the next Build) or an inline
    // script does not compile (its command does nothing).
    bool Build(Core::IMessageLog* log) override;

    AngelScriptEngine::CASEngine& GetEngine() { return m_engine; }
    AngelScript::asIScriptEngine* GetScriptEngine() const { return m_engine.GetScriptEngine(); }
    // The dictionary of the connection, null while disconnected.
    const Runtime::IConstDynamicObjectsDictionary* GetObjects() const { return m_objects; }

    // The script object of an identifier, typed with its script type, as
    // "getObjectById" gives it: a null handle before the module exists or for
    // an unknown identifier. An index part ("voices[1].gain") selects an
    // element of a collection; an index that is out of range or not filled
    // yet gives a null handle.
    AngelScript::CScriptHandle GetObjectHandle(const char* identifier) const;
    // The script object of the connected dictionary's first entry holding
    // `object` (same address); a null handle when there is none.
    AngelScript::CScriptHandle FindObjectHandle(const Runtime::IDynamicObject* object) const;

    // `code` with every "this" that stands as a word replaced by `thisId`; an
    // empty id replaces nothing.
    static std::string BindThis(const std::string& code, const std::string& thisId);

private:
    struct CObjectNode;
    struct SMember;
    struct CPendingScript
    {
        std::string thisId;
        std::string code;
        std::string sectionName;
        int lineOffset = 0;
        AngelScriptEngine::CASCommand* command = nullptr; // not owned
    };
    struct CTextHash
    {
        size_t operator()(const std::string& text) const { return Core::Fnv1a64(text.data(), text.size()); }
    };
    using CTextMap = std::unordered_map<std::string, std::string, CTextHash>;
    using CCountMap = std::unordered_map<std::string, uint64_t, CTextHash>;

    std::unique_ptr<CObjectNode> BuildTree(const Runtime::IConstDynamicObjectsDictionary& objects) const;
    void InsertObject(CObjectNode& root, const std::string& identifier, Runtime::IDynamicObject* object) const;
    CObjectNode* GetOrAddNode(CObjectNode& node, const std::string& name, bool index, const std::string& path) const;

    // (block count, type name) of a node, registering its class.
    std::pair<uint64_t, std::string> DeclareNode(const CObjectNode& node, Core::IMessageLog* log);
    uint64_t RegisterNodeClass(int32_t kind, const std::string& className, const std::string& nameSpace,
                               const std::vector<SMember>& members, const std::string& elementType);

    char* CreateProxies(const CObjectNode& node, CASProxyTree& tree, Core::IMessageLog* log);
    char* AllocateBlock(CASProxyTree& tree, size_t proxySize, size_t members);
    // Fills the elements of a collection proxy that are not filled yet; with
    // `previousCount`, refreshes the ready ones below it.
    void FillElements(CASCollectionProxy& proxy, const CObjectNode& node, size_t previousCount,
                      Core::IMessageLog* log);
    void UpdateProxies(const CObjectNode& node, CASProxyTree& tree, char* block, Core::IMessageLog* log);

    void OnCollectionCountChanged();
    void OnCollectionItemsUpdated();

    void ReleaseProxyTrees();

    int32_t m_classCounter = 0;
    CTextMap m_globalTypes;
    CCountMap m_elementCounts;
    CTextMap m_declaredClasses;
    CTextMap m_classBodies;
    CTextMap m_declaredBodies;
    AngelScriptEngine::CASEngine m_engine;
    CASProxyTree* m_proxyTree = nullptr;
    // Trees replaced by a later connection: dead, but kept until the script
    // engine goes, since global variables registered for them still point
    // into their blocks.
    std::vector<CASProxyTree*> m_retiredTrees;
    uint64_t m_blockCount = 0;
    const Runtime::IConstDynamicObjectsDictionary* m_objects = nullptr; // not owned
    Core::TCommand<CASAppScriptEngine> m_countChangedCommand{&CASAppScriptEngine::OnCollectionCountChanged, this};
    Core::TCommand<CASAppScriptEngine> m_itemsUpdatedCommand{&CASAppScriptEngine::OnCollectionItemsUpdated, this};
    int32_t m_updateDepth = 0;
    std::list<CPendingScript> m_pendingScripts;
    bool m_built = false;
    const void* m_modelKey = nullptr;
    // Type id of every generated collection class to the type id of its
    // elements, so that "getObjectById" can follow index parts.
    std::map<int, int> m_collectionElementTypes;
};

} // namespace Orrin::AppEngineAngelScript
