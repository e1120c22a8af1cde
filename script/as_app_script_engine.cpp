/*
 * Turns a dictionary of named model objects into AngelScript classes, script objects and globals,
 * and compiles the scripts that use them. Identifiers become a tree of nodes; DeclareNode walks it
 * bottom-up to register a class per layout, and CreateProxies walks the same tree to fill memory
 * blocks laid out to match those classes. Both rely on the sorted order of a node's members, so a
 * member's place in the class is its place in the block. When a collection changes, the tree is
 * built anew and UpdateProxies refreshes the existing blocks. Script commands queue until Build
 * compiles them against the module.
 */
#include "script/as_app_script_engine.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#include "core/runtime/dynamic_objects_dictionary.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/values/collection.h"
#include "script/as_command.h"
#include "script/proxies/as_capture_curve_proxy.h"
#include "script/proxies/as_capture_custom_property_proxy.h"
#include "script/proxies/as_capture_param_proxy.h"
#include "script/proxies/as_capture_string_proxy.h"
#include "script/proxies/as_capture_surface_proxy.h"
#include "script/proxies/as_collection_proxy.h"
#include "script/proxies/as_const_action_proxy.h"
#include "script/proxies/as_event_provider_proxy.h"
#include "script/proxies/as_objects_group_proxy.h"
#include "script/proxies/as_proxy_tree.h"
#include "script/proxies/proxy_registration.h"

using namespace AngelScript;

namespace Orrin::AppEngineAngelScript {

namespace {

using Runtime::GetInterfaceGUID;

// Generated classes and the built-in proxy classes live in this script namespace; classes named
// through SetObjectClass go to the global one.
constexpr const char* kNamespace = "Orn";
// A member is stored as one raw pointer after the proxy, so both the registered property offsets
// and MemberSlot advance by this size.
constexpr size_t kHandleSize = sizeof(void*);
// Every block starts with a header that records how many member handles
// follow its proxy, so a refresh never reads past a block whose node has
// changed shape meanwhile. Scripts see the block from the proxy on.
constexpr size_t kBlockHeader = alignof(std::max_align_t);
// Indices beyond this are left out: a collection grows to the largest index
// it is given, and an identifier such as voices[999999999] would otherwise
// make that many element trees.
constexpr long long kMaxElementIndex = 1 << 16;

// `block` must be a pointer returned by AllocateBlock, since the count is read from the header
// lying just before it.
size_t GetBlockMemberCount(const char* block)
{
    return static_cast<size_t>(*reinterpret_cast<const uint64_t*>(block - kBlockHeader));
}

// The slot of member `index`, counted in the sorted order of CObjectNode::named. With 8-byte
// pointers and a 24-byte proxy, members 0 and 1 lie at bytes 24 and 32, the offsets
// RegisterNodeClass gives the matching properties. The root's block has no proxy and uses a
// proxySize of 0.
char*& MemberSlot(char* block, size_t proxySize, size_t index)
{
    return *reinterpret_cast<char**>(block + proxySize + index * kHandleSize);
}

// The element index of a key such as [3]; -1 for anything that is not a
// non-negative decimal number within bounds.
long long ParseIndexKey(const std::string& key)
{
    // The shortest index has a bracket, one digit and a bracket; "[]" is refused here, before an
    // empty digit string could be read as 0.
    if (key.size() < 3)
        return -1;
    const std::string digits = key.substr(1, key.size() - 2);
    // Checked before strtoll, which would accept a sign or leading spaces and stop quietly at the
    // first other character.
    if (digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    // strtoll reports overflow only through errno, so it is cleared first. "[65536]" is still
    // accepted, "[65537]" gives -1.
    errno = 0;
    const long long index = std::strtoll(digits.c_str(), nullptr, 10);
    if (errno != 0 || index > kMaxElementIndex)
        return -1;
    return index;
}

bool IsIdentifierCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The parts of an identifier: member names and index keys ("[3]"), in order.
struct SToken
{
    // An index keeps its brackets ("[3]"), the form in which it is both the key in
    // CObjectNode::indexed and the input of ParseIndexKey.
    std::string text;
    bool index;
};

// Splits at dots, then each segment at its opening brackets: "voices[3].gain" gives "voices",
// "[3]" and "gain". Nothing is validated here; a missing or misplaced closing bracket stays in the
// token's text for GetOrAddNode to refuse.
std::vector<SToken> SplitIdentifier(const std::string& identifier)
{
    std::vector<SToken> tokens;
    size_t start = 0;
    while (start <= identifier.size())
    {
        size_t dot = identifier.find('.', start);
        if (dot == std::string::npos)
            dot = identifier.size();
        const std::string segment = identifier.substr(start, dot - start);
        start = dot + 1;
        // Doubled, leading and trailing dots leave empty segments, which are dropped: "a..b" reads
        // as "a.b".
        if (segment.empty())
            continue;
        size_t part = 0;
        bool first = true;
        while (true)
        {
            size_t bracket = segment.find('[', part);
            const std::string token = segment.substr(part, bracket == std::string::npos ? std::string::npos
                                                                                       : bracket - part);
            // The cut removes the opening bracket but leaves the closing one in the token, so
            // "voices[3]" yields "voices" and "3]", and only the opening bracket is put back.
            tokens.push_back({first ? token : "[" + token, !first});
            first = false;
            if (bracket == std::string::npos)
                break;
            part = bracket + 1;
        }
    }
    return tokens;
}

// Whether a variable or property `type name` can be registered. A failed
// registration would mark the engine's whole configuration as invalid, and
// no module would build afterwards, so what would fail is never tried.
bool IsDeclarable(asIScriptEngine* engine, const std::string& type, const std::string& name)
{
    // The token must cover the whole name: "gain-2" starts with the identifier "gain", but its
    // length of 4 is not 6, so it is refused. Reserved words fail because they are not classed as
    // identifiers. The type is looked up in the engine's current default namespace, which callers
    // set first.
    asUINT length = 0;
    return !name.empty() && engine->ParseToken(name.c_str(), name.size(), &length) == asTC_IDENTIFIER &&
           length == name.size() && engine->GetTypeIdByDecl(type.c_str()) >= 0;
}

bool TypeExists(asIScriptEngine* engine, const std::string& nameSpace, const std::string& className)
{
    const std::string declaration = nameSpace.empty() ? className : nameSpace + "::" + className;
    // The declaration is already qualified, so the lookup starts from the global namespace
    // whatever default the engine has at the time.
    CDefaultNamespaceScope scope(engine, "");
    return engine->GetTypeInfoByDecl(declaration.c_str()) != nullptr;
}

// The object's side for `Interface`, or null when there is no object or it offers none. The
// mutable side is asked first and the const side is the fallback.
template <typename Interface>
Interface* GetFacet(Runtime::IDynamicObject* object)
{
    if (!object)
        return nullptr;
    if (auto* facet = static_cast<Interface*>(object->GetMember(GetInterfaceGUID<Interface>())))
        return facet;
    // Read-only facets are asked through the const side as well.
    return const_cast<Interface*>(static_cast<const Interface*>(object->GetConstMember(GetInterfaceGUID<Interface>())));
}

} // namespace

// One step of an identifier. Nodes are made for the steps in between too, so "voices[3].gain"
// makes a node for voices, one for its element and one for gain. A tree lives only for the call
// that built it; the blocks made from it do not refer back to it.
struct CASAppScriptEngine::CObjectNode
{
    // Kept sorted by name, which fixes the slot order: DeclareNode, CreateProxies and
    // UpdateProxies all walk this map, and a different order in one of them would pair handles
    // with the wrong properties.
    std::map<std::string, std::unique_ptr<CObjectNode>> named;
    // Sorted as text, not by number, so "[10]" comes before "[2]". The "first element" used for
    // classes and shapes is the first in this order.
    std::map<std::string, std::unique_ptr<CObjectNode>> indexed;
    // Null for a node that only leads to others and has no identifier of its own in the
    // dictionary.
    Runtime::IDynamicObject* object = nullptr;
    // The node's identifier with each index written as "[]", the form SetObjectClass takes.
    // Elements of one collection therefore share a path, and with it a declared class and an
    // element count.
    std::string path;
    std::string declaredClass;
    bool root = false;

    // The layout a node's script objects take: kinds and member names, down
    // to the first element of every collection. Elements of one collection
    // share one class, so they must share this.
    std::string GetShape() const
    {
        // Recursive. A node of kind K with members a and b of kinds A and B gives
        // "K{a:A{};b:B{};}", with the kinds as numbers. Two nodes with equal strings need the same
        // slots in the same order.
        std::string shape = std::to_string(GetObjectProxyKind(object)) + "{";
        for (const auto& [name, child] : named)
            shape += name + ":" + child->GetShape() + ";";
        if (!indexed.empty())
            shape += "[" + indexed.begin()->second->GetShape() + "]";
        return shape + "}";
    }
};

// A member of a class about to be registered: its qualified script type, its script name and the
// number of blocks its subtree takes, leaving out collection elements.
struct CASAppScriptEngine::SMember
{
    uint64_t count;
    std::string type;
    std::string name;
};

// --- Construction and set-up --------------------------------------------------------

CASAppScriptEngine::CASAppScriptEngine(Core::IMessageLog* listener)
{
    m_engine.SetMessageListener(listener);
}

CASAppScriptEngine::~CASAppScriptEngine()
{
    // Disconnect comes first because it still reaches into the current proxy tree and the pending
    // commands; the trees are released after it, and the engine last.
    Disconnect();
    ReleaseProxyTrees();
    m_engine.Release();
}

// Gives up the current tree and those retired by repeated ConnectObjects calls. Disconnect only
// disconnects the current tree; this is where the engine drops its references.
void CASAppScriptEngine::ReleaseProxyTrees()
{
    if (m_proxyTree)
        m_proxyTree->Release();
    m_proxyTree = nullptr;
    for (CASProxyTree* tree : m_retiredTrees)
        tree->Release();
    m_retiredTrees.clear();
}

namespace {

// Script entry point of getObjectById. The auxiliary pointer is the engine object passed at
// registration in Initialize, so this needs no global state to find it.
void GetObjectByIdGeneric(asIScriptGeneric* generic)
{
    const auto* engine = static_cast<const CASAppScriptEngine*>(generic->GetAuxiliary());
    const auto* identifier = static_cast<const std::string*>(generic->GetArgObject(0));
    CScriptHandle handle = engine->GetObjectHandle(identifier->c_str());
    generic->SetReturnObject(&handle);
}

} // namespace

// May be called again on a used object: it first takes down the connection, the proxy trees and
// the old script engine. Returns false when the engine cannot be made or one of the proxy classes
// fails to register.
bool CASAppScriptEngine::Initialize(const AppEngine::SScriptOptions* options)
{
    Disconnect();
    ReleaseProxyTrees();
    m_engine.Release();
    // Keyed by type ids, which belong to the engine just released and would mean other types in
    // the new one.
    m_collectionElementTypes.clear();

    const AppEngine::SScriptOptions switches = options ? *options : AppEngine::SScriptOptions{};
    m_modelKey = switches.modelKey;
    if (!m_engine.CreateEngine(nullptr, switches.autoGarbageCollect, switches.useJIT))
        return false;
    asIScriptEngine* engine = m_engine.GetScriptEngine();
    if (!engine)
        return false;

    // The bitwise form evaluates each call even after one has failed, so registration goes on to
    // the end and the failure shows in the result. DeclareNode later names these classes as
    // "Orn::" plus the type name for nodes with neither members nor elements.
    bool registered = true;
    registered &= CASProxyBase::Register(engine, nullptr, kNamespace);
    registered &= CASEventProviderProxy::Register(engine, nullptr, kNamespace);
    registered &= CASConstCaptureParamProxy::Register(engine, nullptr, kNamespace);
    registered &= CASCaptureParamProxy::Register(engine, nullptr, kNamespace);
    registered &= CASConstCaptureCurveProxy::Register(engine, nullptr, kNamespace);
    registered &= CASCaptureCurveProxy::Register(engine, nullptr, kNamespace);
    registered &= CASConstCaptureSurfaceProxy::Register(engine, nullptr, kNamespace);
    registered &= CASCaptureSurfaceProxy::Register(engine, nullptr, kNamespace);
    registered &= CASConstCaptureCustomPropertyProxy::Register(engine, nullptr, kNamespace);
    registered &= CASCaptureCustomPropertyProxy::Register(engine, nullptr, kNamespace);
    registered &= CASConstObjectsGroupProxy::Register(engine, nullptr, kNamespace);
    registered &= CASObjectsGroupProxy::Register(engine, nullptr, kNamespace);
    registered &= CASConstCaptureStringProxy::Register(engine, nullptr, kNamespace);
    registered &= CASCaptureStringProxy::Register(engine, nullptr, kNamespace);
    registered &= CASConstActionProxy::Register(engine, nullptr, kNamespace);

    {
        CDefaultNamespaceScope scope(engine, "");
        engine->RegisterGlobalFunction("ref@ getObjectById(const string &in)", asFUNCTION(GetObjectByIdGeneric),
                                       asCALL_GENERIC, this);
    }
    return registered;
}

// Ends the connection but keeps the script engine with its registered classes, so a later
// connection can reuse it. The proxy tree is disconnected, not released: the engine still holds
// its block addresses as globals.
void CASAppScriptEngine::Disconnect()
{
    m_built = false;
    // The queue holds bare pointers to commands given out by CreateScriptCommand. Commands still
    // waiting get a null script, then the queue forgets them, so a later Build won't touch them.
    for (CPendingScript& pending : m_pendingScripts)
        pending.command->SetScript(nullptr, false);
    m_pendingScripts.clear();
    if (m_proxyTree)
        m_proxyTree->DisconnectAll();
    m_blockCount = 0;
    m_objects = nullptr;
    m_elementCounts.clear();
    m_globalTypes.clear();
    m_declaredClasses.clear();
    m_classBodies.clear();
    m_declaredBodies.clear();
}

// --- Object tree ---------------------------------------------------------------------

std::unique_ptr<CASAppScriptEngine::CObjectNode>
CASAppScriptEngine::BuildTree(const Runtime::IConstDynamicObjectsDictionary& objects) const
{
    // The dictionary is flat; the nesting comes only from its identifiers. The result is always a
    // root node, with no children when the dictionary gives no iterator.
    auto root = std::make_unique<CObjectNode>();
    root->root = true;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(objects.NewNamesIterator());
    if (!names)
        return root;
    for (names->First(); !names->IsEnd(); names->Next())
    {
        const char* name = names->GetValue();
        InsertObject(*root, name ? name : "", objects.Find(name));
    }
    return root;
}

// Walks or creates one node per token and hangs the object on the last. The order in which
// identifiers arrive does not matter: "voices[0]" may come before "voices", whose node is then
// already there and only receives its object.
void CASAppScriptEngine::InsertObject(CObjectNode& root, const std::string& identifier,
                                      Runtime::IDynamicObject* object) const
{
    CObjectNode* node = &root;
    std::string path;
    for (const SToken& token : SplitIdentifier(identifier))
    {
        // For "voices[3].gain" the path grows as "voices", "voices[]", "voices[].gain". The number
        // is dropped so that one SetObjectClass record serves every element.
        if (token.index)
            path += "[]";
        else
        {
            if (!path.empty())
                path += ".";
            path += token.text;
        }
        node = GetOrAddNode(*node, token.text, token.index, path);
        // A malformed token drops this object only; nodes made for the earlier tokens stay in the
        // tree.
        if (!node)
            return;
    }
    // An identifier without tokens, such as an empty name, ends at the root, which carries no
    // object.
    if (node != &root)
        node->object = object;
}

// Finds or makes the child for one token; null when the token is malformed. The map in the parent
// owns the child, and the returned pointer is valid as long as the tree.
CASAppScriptEngine::CObjectNode* CASAppScriptEngine::GetOrAddNode(CObjectNode& node, const std::string& name,
                                                                  bool index, const std::string& path) const
{
    if (name.empty())
        return nullptr;
    // The closing bracket must be there and be the last character: "[3" and "[3]x" are refused.
    // The name is not empty here, so the subtraction cannot wrap.
    if (index && name.find(']') != name.size() - 1)
        return nullptr;
    // "default" is a reserved word of the script language.
    const std::string& key = (!index && name == "default") ? std::string("defaultValue") : name;
    auto& children = index ? node.indexed : node.named;
    auto found = children.find(key);
    CObjectNode* child = nullptr;
    if (found == children.end())
    {
        auto made = std::make_unique<CObjectNode>();
        // The lookup uses the path, in which a member "default" keeps that spelling, although its
        // key and script name are defaultValue.
        auto declared = m_declaredClasses.find(path);
        if (declared != m_declaredClasses.end())
            made->declaredClass = declared->second;
        child = made.get();
        children.emplace(key, std::move(made));
    }
    else
        child = found->second.get();
    child->path = path;
    return child;
}

// --- Declarations --------------------------------------------------------------------

bool CASAppScriptEngine::SetObjectClass(const char* path, const char* className)
{
    // emplace leaves an existing record alone and reports it through its bool. Null arguments
    // count as empty strings. Records must be in place before DeclareObjects, which copies them
    // into the nodes of its tree.
    return m_declaredClasses.emplace(path ? path : "", className ? className : "").second;
}

bool CASAppScriptEngine::DeclareObjects(const Runtime::IConstDynamicObjectsDictionary& objects,
                                        Core::IMessageLog* log)
{
    std::unique_ptr<CObjectNode> root = BuildTree(objects);
    // Registers the classes as it counts. The count sizes the proxy tree made by ConnectObjects,
    // and the types of the globals stay in m_globalTypes until then.
    m_blockCount = DeclareNode(*root, log).first;
    return true;
}

namespace {

// A text key for a class layout, never given to the script engine. Type T with elements E and a
// member gain of type A gives "T{E[];A gain;}". Equal keys mean the same members at the same
// offsets, so one class can serve both nodes.
std::string FormatClassBody(const std::string& typeName, const std::string& elementType,
                            const std::vector<std::pair<std::string, std::string>>& members)
{
    std::string body = typeName + "{";
    if (!elementType.empty())
        body += elementType + "[];";
    for (const auto& [type, name] : members)
        body += type + " " + name + ";";
    return body + "}";
}

} // namespace

// Registers the classes below a node, then its own, and returns the number of blocks its script
// object takes with the qualified class name. Children go first because a class can only have
// properties of types that already exist.
std::pair<uint64_t, std::string> CASAppScriptEngine::DeclareNode(const CObjectNode& node, Core::IMessageLog* log)
{
    std::vector<SMember> members;
    for (const auto& [name, child] : node.named)
    {
        auto [count, type] = DeclareNode(*child, log);
        if (count != 0 && !type.empty() && !name.empty())
            members.push_back({count, type, name});
    }
    uint64_t elementCount = 0;
    std::string elementType;
    // Only the first element in key order is declared; its class stands for the whole collection,
    // and FillElements leaves out elements of another shape. The element blocks are counted apart
    // because each element gets a proxy tree of its own.
    if (!node.indexed.empty())
        std::tie(elementCount, elementType) = DeclareNode(*node.indexed.begin()->second, log);

    // The root is no script object: its members become globals, so it registers no class and only
    // records their types for CreateProxies. It returns the sum of their blocks and an empty type
    // name.
    if (node.root)
    {
        uint64_t total = 0;
        for (const SMember& member : members)
        {
            m_globalTypes.emplace(member.name, member.type);
            total += member.count;
        }
        return {total, ""};
    }

    const EObjectProxyKind kind = GetObjectProxyKind(node.object);
    const std::string typeName = GetObjectProxyTypeName(kind);
    // A node with neither members nor elements adds nothing to its proxy, so the class registered
    // in Initialize serves and the node takes one block.
    if ((members.empty() && elementType.empty()) || !m_engine.GetScriptEngine())
        return {1, std::string(kNamespace) + "::" + typeName};

    // Read back by CreateProxies under the same path. Collections at the same path, such as one
    // inside each of several elements, share the first record.
    if (kind == kCollectionProxy && !node.path.empty())
        m_elementCounts.emplace(node.path, elementCount);

    std::vector<std::pair<std::string, std::string>> bodyMembers;
    for (const SMember& member : members)
        bodyMembers.emplace_back(member.type, member.name);
    const std::string body = FormatClassBody(typeName, elementType, bodyMembers);

    std::string nameSpace = kNamespace;
    std::string className;
    // Nodes with the same layout share one generated class. For a type name T and a counter that
    // reaches 3, the class is "_TClass3" in the Orn namespace.
    auto known = m_classBodies.find(body);
    if (known != m_classBodies.end())
        className = known->second;
    else
    {
        // The counter goes on across connections, so a new name is never
        // one the engine already has.
        ++m_classCounter;
        className = "_" + typeName + "Class" + std::to_string(m_classCounter);
        m_classBodies.emplace(body, className);
        RegisterNodeClass(kind, className, nameSpace, members, elementType);
    }

    if (!node.declaredClass.empty())
    {
        // The first node to use a declared name fixes its layout; later nodes get that class only
        // when their layout text is identical. Otherwise the node keeps its generated class, since
        // reading its block with the other layout's offsets would take the wrong handles.
        auto declared = m_declaredBodies.find(node.declaredClass);
        if (declared == m_declaredBodies.end() && TypeExists(m_engine.GetScriptEngine(), "", node.declaredClass))
        {
            // Registered by an earlier connection, with a body no longer
            // known: its members could lie elsewhere, so the node keeps its
            // generated class.
        }
        else if (declared == m_declaredBodies.end())
        {
            m_declaredBodies.emplace(node.declaredClass, body);
            RegisterNodeClass(kind, node.declaredClass, "", members, elementType);
            // Declared classes are registered globally, so the returned name must carry no
            // namespace.
            nameSpace.clear();
            className = node.declaredClass;
        }
        else if (declared->second == body)
        {
            nameSpace.clear();
            className = node.declaredClass;
        }
        else if (log)
        {
            const std::string warning = node.path + " is incompatible with previous definition of " +
                                        node.declaredClass + ":\n" + body + "\nvs\n" + declared->second;
            log->LogMessage(Core::IMessageLog::kWarning, warning.c_str(), 0);
        }
    }

    // One for the node's own block plus those of its members. A node with two members that have no
    // members themselves gives 3. Elements are not added, as they lie in their own trees.
    uint64_t count = 1;
    for (const SMember& member : members)
        count += member.count;
    return {count, nameSpace.empty() ? className : nameSpace + "::" + className};
}

// Registers the proxy class of `kind` under the given name, then adds one handle property per
// member behind the proxy. The offsets must follow the block layout of CreateProxies exactly,
// because the script engine reads the handles straight from memory.
uint64_t CASAppScriptEngine::RegisterNodeClass(int32_t kind, const std::string& className,
                                               const std::string& nameSpace, const std::vector<SMember>& members,
                                               const std::string& elementType)
{
    asIScriptEngine* engine = m_engine.GetScriptEngine();
    const char* name = className.c_str();
    const char* space = nameSpace.c_str();
    switch (kind)
    {
    case kParamProxy: CASCaptureParamProxy::Register(engine, name, space); break;
    case kConstParamProxy: CASConstCaptureParamProxy::Register(engine, name, space); break;
    case kStringProxy: CASCaptureStringProxy::Register(engine, name, space); break;
    case kConstStringProxy: CASConstCaptureStringProxy::Register(engine, name, space); break;
    case kCurveProxy: CASCaptureCurveProxy::Register(engine, name, space); break;
    case kConstCurveProxy: CASConstCaptureCurveProxy::Register(engine, name, space); break;
    case kSurfaceProxy: CASCaptureSurfaceProxy::Register(engine, name, space); break;
    case kConstSurfaceProxy: CASConstCaptureSurfaceProxy::Register(engine, name, space); break;
    case kPropertyProxy: CASCaptureCustomPropertyProxy::Register(engine, name, space); break;
    case kConstPropertyProxy: CASConstCaptureCustomPropertyProxy::Register(engine, name, space); break;
    case kGroupProxy: CASObjectsGroupProxy::Register(engine, name, space); break;
    case kConstGroupProxy: CASConstObjectsGroupProxy::Register(engine, name, space); break;
    case kActionProxy: CASConstActionProxy::Register(engine, name, space); break;
    case kCollectionProxy:
        CASCollectionProxy::Register(engine, name, elementType.c_str(), space);
        if (!elementType.empty())
        {
            // Elements are no properties of the class, so GetObjectHandle could not learn their
            // type from the engine. This map, from collection type id to element type id, lets it
            // step through an index.
            const std::string declaration = nameSpace.empty() ? className : nameSpace + "::" + className;
            const int typeId = engine->GetTypeIdByDecl(declaration.c_str());
            const int elementTypeId = engine->GetTypeIdByDecl(elementType.c_str());
            if (typeId >= 0 && elementTypeId >= 0)
                m_collectionElementTypes[typeId] = elementTypeId;
        }
        break;
    case kEventProxy: CASEventProviderProxy::Register(engine, name, space); break;
    default: CASProxyBase::Register(engine, name, space); break;
    }

    uint64_t count = 1;
    // Offsets count from the start of the proxy, which is the address scripts get; the block
    // header lies before it and plays no part.
    size_t offset = GetObjectProxySize(kind);
    for (const SMember& member : members)
    {
        {
            // RegisterObjectProperty finds the class by its bare name in the default namespace, so
            // that must be the one the class was registered in.
            CDefaultNamespaceScope scope(engine, space);
            // A member whose type does not exist (an empty collection) or
            // whose name is no script name keeps its slot but gets no property.
            if (IsDeclarable(engine, member.type, member.name))
            {
                const std::string declaration = member.type + "@ " + member.name;
                engine->RegisterObjectProperty(name, declaration.c_str(), static_cast<int>(offset));
            }
        }
        // Advances for skipped members too. If the second of three members gets no property, the
        // third still lies two handles after the proxy, where CreateProxies puts it.
        offset += kHandleSize;
        count += member.count;
    }
    return count;
}

// --- Connection ----------------------------------------------------------------------

bool CASAppScriptEngine::ConnectObjects(const Runtime::IConstDynamicObjectsDictionary& objects,
                                        Core::IMessageLog* log)
{
    // Kept for OnCollectionItemsUpdated and FindObjectHandle, which read the dictionary again
    // after this call has returned.
    m_objects = &objects;
    // The same dictionary as in DeclareObjects should be given, in the same state: the blocks are
    // laid out from this tree, but the classes come from the earlier one.
    std::unique_ptr<CObjectNode> root = BuildTree(objects);
    if (m_proxyTree)
    {
        // The old tree is set aside, not released, because globals registered with the script
        // engine still hold the addresses of its blocks. ReleaseProxyTrees lets go of it.
        m_proxyTree->DisconnectAll();
        m_retiredTrees.push_back(m_proxyTree);
    }
    m_proxyTree = new CASProxyTree(static_cast<size_t>(m_blockCount));
    m_proxyTree->SetReady();
    m_proxyTree->SetRoot(CreateProxies(*root, *m_proxyTree, log));
    // These four serve only the way from declaring to connecting. m_elementCounts stays until
    // Disconnect, since elements added to a collection later still need it.
    m_globalTypes.clear();
    m_declaredClasses.clear();
    m_classBodies.clear();
    m_declaredBodies.clear();
    return true;
}

// A zeroed block of header, proxy and member slots; the returned pointer is past the header. A
// 16-byte header, a 24-byte proxy and two 8-byte handles make 56 bytes. The tree is given the true
// start of the memory. The caller must construct a proxy in it unless proxySize is 0.
char* CASAppScriptEngine::AllocateBlock(CASProxyTree& tree, size_t proxySize, size_t members)
{
    char* memory = new char[kBlockHeader + proxySize + members * kHandleSize]();
    tree.AddBlock(memory);
    *reinterpret_cast<uint64_t*>(memory) = members;
    return memory + kBlockHeader;
}

// Makes the block of a node and, through recursion, those of its members, and returns the node's
// block. For the root it makes a bare array of the globals' blocks and registers the globals; null
// when there is no script engine or no object.
char* CASAppScriptEngine::CreateProxies(const CObjectNode& node, CASProxyTree& tree, Core::IMessageLog* log)
{
    asIScriptEngine* engine = m_engine.GetScriptEngine();
    if (node.root)
    {
        if (!engine || node.named.empty())
            return nullptr;
        char* array = AllocateBlock(tree, 0, node.named.size());
        size_t i = 0;
        for (const auto& [name, child] : node.named)
        {
            char* block = CreateProxies(*child, tree, log);
            if (block)
            {
                auto type = m_globalTypes.find(name);
                if (type != m_globalTypes.end())
                {
                    // Declared by value, not as a handle: the block itself is the global object,
                    // so its address is registered and must stay valid as long as the engine may
                    // use it.
                    const std::string declaration = type->second + " " + name;
                    CDefaultNamespaceScope scope(engine, "");
                    // Tested beforehand, as a failed registration would spoil the engine's
                    // configuration. A name that is already a global is reported and not
                    // registered again.
                    const bool declarable = IsDeclarable(engine, type->second, name) &&
                                            engine->GetGlobalPropertyIndexByName(name.c_str()) < 0;
                    if ((!declarable || engine->RegisterGlobalProperty(declaration.c_str(), block) < 0) && log)
                        log->LogMessage(Core::IMessageLog::kError,
                                        (declaration + ": cannot create script object;").c_str(), 0);
                }
            }
            // Filled even when no global was registered, so the slot numbers keep matching the
            // sorted names that UpdateProxies walks.
            MemberSlot(array, 0, i++) = block;
        }
        return array;
    }

    const EObjectProxyKind kind = GetObjectProxyKind(node.object);
    const size_t proxySize = GetObjectProxySize(kind);
    // Sized for the node's kind before it is known whether the facet exists, so the member slots
    // lie where the class registered for that kind expects them.
    char* block = AllocateBlock(tree, proxySize, node.named.size());
    Runtime::IDynamicObject* object = node.object;
    bool built = true;
    switch (kind)
    {
    case kParamProxy:
        if (auto* facet = GetFacet<DataModel::ICaptureParam>(object))
            new (block) CASCaptureParamProxy(&tree, facet);
        else
            built = false;
        break;
    case kConstParamProxy:
        if (auto* facet = GetFacet<DataModel::IConstCaptureParam>(object))
            new (block) CASConstCaptureParamProxy(&tree, facet);
        else
            built = false;
        break;
    case kStringProxy:
        if (auto* facet = GetFacet<DataModel::ICaptureString>(object))
            new (block) CASCaptureStringProxy(&tree, facet);
        else
            built = false;
        break;
    case kConstStringProxy:
        if (auto* facet = GetFacet<DataModel::IConstCaptureString>(object))
            new (block) CASConstCaptureStringProxy(&tree, facet);
        else
            built = false;
        break;
    case kCurveProxy:
        if (auto* facet = GetFacet<DataModel::ICaptureCurve>(object))
            new (block) CASCaptureCurveProxy(&tree, facet);
        else
            built = false;
        break;
    case kConstCurveProxy:
        if (auto* facet = GetFacet<DataModel::IConstCaptureCurve>(object))
            new (block) CASConstCaptureCurveProxy(&tree, facet);
        else
            built = false;
        break;
    case kSurfaceProxy:
        if (auto* facet = GetFacet<DataModel::ICaptureSurface>(object))
            new (block) CASCaptureSurfaceProxy(&tree, facet);
        else
            built = false;
        break;
    case kConstSurfaceProxy:
        if (auto* facet = GetFacet<DataModel::IConstCaptureSurface>(object))
            new (block) CASConstCaptureSurfaceProxy(&tree, facet);
        else
            built = false;
        break;
    case kPropertyProxy: new (block) CASCaptureCustomPropertyProxy(&tree, object); break;
    case kConstPropertyProxy: new (block) CASConstCaptureCustomPropertyProxy(&tree, object); break;
    case kGroupProxy: new (block) CASObjectsGroupProxy(&tree, object, this); break;
    case kConstGroupProxy: new (block) CASConstObjectsGroupProxy(&tree, object, this); break;
    case kActionProxy:
        if (auto* facet = GetFacet<DataModel::Objects::IConstAction>(object))
            new (block) CASConstActionProxy(&tree, facet);
        else
            built = false;
        break;
    case kCollectionProxy:
        if (auto* collection = GetFacet<DataModel::IConstCollection>(object))
        {
            auto counts = m_elementCounts.find(node.path);
            // The number of blocks in one element's tree, as counted by DeclareNode; 0 when no
            // element was there to declare.
            const int elementBlocks = counts == m_elementCounts.end() ? 0 : static_cast<int>(counts->second);
            auto* proxy = new (block)
                CASCollectionProxy(&tree, collection, elementBlocks, &m_countChangedCommand, &m_itemsUpdatedCommand);
            // The collection's size before any gaps: with elements 0 and 5 it starts at 2, and
            // FillElements grows it to 6 when it meets index 5.
            proxy->Resize(node.indexed.size());
            // A previous count of 0 marks every slot as new, so elements are created and none is
            // refreshed.
            FillElements(*proxy, node, 0, log);
        }
        else
            built = false;
        break;
    case kEventProxy:
        if (auto* provider = GetFacet<Core::IEventProvider>(object))
            new (block) CASEventProviderProxy(&tree, provider);
        else
            built = false;
        break;
    default: built = false; break;
    }
    // The object lacks the facet its kind asks for. A plain base proxy takes the place, so scripts
    // find a constructed object at this address, not raw memory.
    if (!built)
        new (block) CASProxyBase(&tree);

    // Done after the proxy is in place, in the same sorted order as the class's properties. The
    // handles are plain pointers into the tree that owns the blocks.
    size_t i = 0;
    for (const auto& [name, child] : node.named)
        MemberSlot(block, proxySize, i++) = CreateProxies(*child, tree, log);
    return block;
}

// Fills the slots of a collection from the node's elements, each in a proxy tree of its own.
// `previousCount` is the collection's size before the caller resized it: filled slots below it are
// refreshed in place, empty ones are created. Slots without an element in the node stay not ready.
void CASAppScriptEngine::FillElements(CASCollectionProxy& proxy, const CObjectNode& node, size_t previousCount,
                                      Core::IMessageLog* log)
{
    if (node.indexed.empty())
        return;
    const std::string shape = node.indexed.begin()->second->GetShape();
    for (const auto& [key, element] : node.indexed)
    {
        const long long index = ParseIndexKey(key);
        // Keys that are no usable number, or exceed kMaxElementIndex, are passed over without
        // disturbing the other elements.
        if (index < 0)
            continue;
        const size_t slot = static_cast<size_t>(index);
        if (slot >= proxy.GetCount())
            proxy.Resize(slot + 1);
        CASProxyTree* tree = proxy.GetElement(slot);
        if (tree->IsReady())
        {
            if (slot < previousCount)
                UpdateProxies(*element, *tree, static_cast<char*>(tree->GetRoot()), log);
            // Reached without a refresh when two keys name one new slot, as "[01]" and "[1]" do:
            // the one sorted first fills it and the second is ignored.
            continue;
        }
        // Scripts see every element through the class of the first one: an
        // element laid out otherwise would have its handles read at the wrong
        // places, so it stays unfilled.
        if (element->GetShape() != shape)
            continue;
        tree->SetReady();
        tree->SetRoot(CreateProxies(*element, *tree, log));
    }
}

// Walks an existing block beside a freshly built node and refreshes only what can grow or shrink,
// the collections. Other proxies stay as they were made, so the addresses that scripts and globals
// hold go on pointing to the same objects.
void CASAppScriptEngine::UpdateProxies(const CObjectNode& node, CASProxyTree& tree, char* block,
                                       Core::IMessageLog* log)
{
    if (!block)
        return;
    const size_t members = GetBlockMemberCount(block);
    // Must come before the cast below: the root's block is a bare array of handles and has no
    // proxy at its start.
    if (node.root)
    {
        // A node whose members changed since its block was made keeps what
        // it has: its handles no longer match its children.
        if (members != node.named.size())
            return;
        size_t i = 0;
        for (const auto& [name, child] : node.named)
            UpdateProxies(*child, tree, MemberSlot(block, 0, i++), log);
        return;
    }
    auto* proxy = reinterpret_cast<CASProxyBase*>(block);
    if (proxy->GetKind() == kCollectionProxy && GetFacet<DataModel::IConstCollection>(node.object))
    {
        auto* collection = static_cast<CASCollectionProxy*>(proxy);
        // Taken before Resize, so that FillElements can tell slots that existed earlier from those
        // just added.
        const size_t previousCount = collection->GetCount();
        collection->Resize(node.indexed.size());
        FillElements(*collection, node, previousCount, log);
    }
    if (members != node.named.size())
        return;
    const size_t proxySize = GetObjectProxySize(proxy->GetKind());
    size_t i = 0;
    for (const auto& [name, child] : node.named)
        UpdateProxies(*child, tree, MemberSlot(block, proxySize, i++), log);
}

// Notes that a collection change has begun; OnCollectionItemsUpdated ends it. Nothing is refreshed
// here, so nested changes wait for the outermost one.
void CASAppScriptEngine::OnCollectionCountChanged()
{
    ++m_updateDepth;
}

// Refreshes the proxies once the outermost change ends. With two nested changes the depth is 2:
// the first call sees 2 and returns, the second sees 1 and refreshes. A call with no change noted
// sees 0 and does nothing.
void CASAppScriptEngine::OnCollectionItemsUpdated()
{
    const int32_t depth = m_updateDepth;
    if (m_updateDepth > 0)
        --m_updateDepth;
    if (depth != 1 || !m_objects)
        return;
    // The whole dictionary is read again, because new elements show only as new names in it.
    std::unique_ptr<CObjectNode> root = BuildTree(*m_objects);
    if (m_proxyTree)
        UpdateProxies(*root, *m_proxyTree, static_cast<char*>(m_proxyTree->GetRoot()), nullptr);
}

// --- Finding objects -----------------------------------------------------------------

CScriptHandle CASAppScriptEngine::GetObjectHandle(const char* identifier) const
{
    asIScriptEngine* engine = m_engine.GetScriptEngine();
    if (!engine || !m_engine.GetModule() || !identifier)
        return CScriptHandle();
    const std::vector<SToken> tokens = SplitIdentifier(identifier);
    if (tokens.empty() || tokens.front().index)
        return CScriptHandle();

    void* value = nullptr;
    int typeId = 0;
    bool found = false;
    for (asUINT i = 0; i < engine->GetGlobalPropertyCount(); ++i)
    {
        const char* name = nullptr;
        int propertyTypeId = 0;
        void* address = nullptr;
        if (engine->GetGlobalPropertyByIndex(i, &name, nullptr, &propertyTypeId, nullptr, nullptr, &address) >= 0 &&
            name && tokens.front().text == name)
        {
            // For a global held by value, as CreateProxies registers them, the address is the
            // object itself; for a handle it is the place where the pointer lies.
            value = (propertyTypeId & asTYPEID_OBJHANDLE) ? *static_cast<void**>(address) : address;
            typeId = propertyTypeId;
            found = true;
            break;
        }
    }
    if (!found)
        return CScriptHandle();

    for (size_t t = 1; t < tokens.size(); ++t)
    {
        if (!value)
            return CScriptHandle();
        const SToken& token = tokens[t];
        // The map is keyed by the plain class id, while a collection reached through a property
        // has a handle's type id, so the handle bits are removed first.
        const int baseTypeId = typeId & ~asTYPEID_OBJHANDLE & ~asTYPEID_HANDLETOCONST;
        if (token.index)
        {
            // Elements are reached through the collection proxy, not through
            // properties of the collection class.
            auto elementType = m_collectionElementTypes.find(baseTypeId);
            const long long index = ParseIndexKey(token.text);
            // Only types recorded by RegisterNodeClass for collections with an element type can be
            // indexed; an index on anything else ends the search before the cast below.
            if (elementType == m_collectionElementTypes.end() || index < 0)
                return CScriptHandle();
            const auto* collection = static_cast<const CASCollectionProxy*>(value);
            if (static_cast<size_t>(index) >= collection->GetCount())
                return CScriptHandle();
            const CASProxyTree* element = collection->GetElement(static_cast<size_t>(index));
            // A slot can exist without an element, through a gap in the indices or an element of
            // another shape.
            if (!element->IsReady())
                return CScriptHandle();
            value = element->GetRoot();
            typeId = elementType->second;
            continue;
        }
        asITypeInfo* type = engine->GetTypeInfoById(typeId);
        if (!type)
            return CScriptHandle();
        // Members are looked up under their script names: "default" is
        // reached as defaultValue only.
        const std::string& name = token.text;
        bool member = false;
        for (asUINT p = 0; p < type->GetPropertyCount(); ++p)
        {
            const char* propertyName = nullptr;
            int propertyTypeId = 0;
            int offset = 0;
            if (type->GetProperty(p, &propertyName, &propertyTypeId, nullptr, nullptr, &offset) >= 0 &&
                propertyName && name == propertyName)
            {
                // Members are registered as handles, so the property's place in the block holds a
                // pointer, read here to step into the member. It can be null, which the next round
                // or the final check catches.
                value = *reinterpret_cast<void**>(static_cast<char*>(value) + offset);
                typeId = propertyTypeId;
                member = true;
                break;
            }
        }
        if (!member)
            return CScriptHandle();
    }
    // Only an object type can go into a handle, and a null pointer at the last step gives an empty
    // one.
    if (!value || !(typeId & (asTYPEID_OBJHANDLE | asTYPEID_MASK_OBJECT)))
        return CScriptHandle();
    return CScriptHandle(value, engine->GetTypeInfoById(typeId));
}

// Searches the names one after another for the first whose object is this very pointer, then
// resolves that name like any identifier. The cost grows with the dictionary's size.
CScriptHandle CASAppScriptEngine::FindObjectHandle(const Runtime::IDynamicObject* object) const
{
    if (!m_objects)
        return CScriptHandle();
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(m_objects->NewNamesIterator());
    if (!names)
        return CScriptHandle();
    for (names->First(); !names->IsEnd(); names->Next())
    {
        const char* name = names->GetValue();
        if (m_objects->Find(name) == object)
            return GetObjectHandle(name);
    }
    return CScriptHandle();
}

// --- Scripts -------------------------------------------------------------------------

bool CASAppScriptEngine::AddScriptFile(const char* path, Core::IMessageLog* log)
{
    return m_engine.AddScriptFile(path, log);
}

bool CASAppScriptEngine::AddScriptSection(const char* sectionName, const char* code, Core::IMessageLog* log,
                                          int lineOffset)
{
    return m_engine.AddScriptSection(sectionName, code, log, lineOffset);
}

bool CASAppScriptEngine::RegisterModule(const char* name)
{
    return m_engine.RegisterModule(name);
}

// Replaces the whole word `this` by the given identifier. With "knob", "this.value = thisValue"
// becomes "knob.value = thisValue": the first match ends at a dot, the second runs on into a
// letter and stays. An empty identifier leaves the code unchanged.
std::string CASAppScriptEngine::BindThis(const std::string& code, const std::string& thisId)
{
    if (thisId.empty())
        return code;
    static const std::string kThis = "this";
    std::string bound;
    size_t position = 0;
    while (true)
    {
        const size_t found = code.find(kThis, position);
        if (found == std::string::npos)
            break;
        const size_t end = found + kThis.size();
        // The ends of the text count as word boundaries, and testing for them first keeps the
        // character reads in range.
        const bool wordStart = found == 0 || !IsIdentifierCharacter(code[found - 1]);
        const bool wordEnd = end == code.size() || !IsIdentifierCharacter(code[end]);
        bound.append(code, position, found - position);
        bound += (wordStart && wordEnd) ? thisId : kThis;
        // The search goes on in the original code after the match, so an identifier that itself
        // contains "this" is not replaced again.
        position = end;
    }
    bound.append(code, position, std::string::npos);
    return bound;
}

// Returns a command without a script; its code is queued, with `this` already bound, and compiled
// by the next Build. The queue refers to the command by bare pointer, so it must stay alive until
// Build or Disconnect has dealt with it.
Core::ICommand* CASAppScriptEngine::CreateScriptCommand(const char* code, const char* thisId,
                                                        const char* sectionName, int lineOffset)
{
    auto* command = new AngelScriptEngine::CASCommand();
    // The key comes from the options given to Initialize, so commands made after another
    // Initialize carry the new one.
    command->SetModelKey(m_modelKey);
    CPendingScript pending;
    pending.thisId = thisId ? thisId : "";
    pending.code = BindThis(code ? code : "", pending.thisId);
    pending.sectionName = sectionName ? sectionName : "";
    pending.lineOffset = lineOffset;
    pending.command = command;
    m_pendingScripts.push_back(std::move(pending));
    return command;
}

// Builds the module once per connection, then compiles the queued commands. Commands created later
// need another call, which skips the module and compiles just those. False when the module or one
// of the scripts fails.
bool CASAppScriptEngine::Build(Core::IMessageLog* log)
{
    if (!m_built)
    {
        const bool built = m_engine.BuildModule(log);
        m_built = true;
        // Returns before the queue is touched, so the commands stay pending without a script.
        if (!built)
            return false;
    }
    bool result = true;
    for (CPendingScript& pending : m_pendingScripts)
    {
        if (pending.command->HasScript())
            continue;
        AngelScriptEngine::IASScript* script =
            m_engine.CreateScript(pending.code.c_str(), log, pending.sectionName.c_str(), pending.lineOffset);
        // Handed over even when compiling gave null; the failure is kept in the result and the
        // remaining commands still get their scripts.
        pending.command->SetScript(script, true);
        result &= script != nullptr;
        pending.thisId.clear();
        pending.code.clear();
    }
    m_pendingScripts.clear();
    return result;
}

} // namespace Orrin::AppEngineAngelScript
