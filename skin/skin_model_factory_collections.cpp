// COLLECTION and FOREACH in the skin model factory: both passes, the count
// objects and the collection steps of the build sequence.
#include <memory>
#include <optional>
#include <string>

#include "core/containers/named_attribute_functions.h"
#include "core/text/string_functions.h"
#include "datamodel/values/param_info.h"
#include "datamodel/wrappers/app_objects_dictionary.h"
#include "datamodel/wrappers/connect_command.h"
#include "datamodel/wrappers/count_param_wrappers.h"
#include "skin/for_each_skin_collection.h"
#include "skin/list_items.h"
#include "skin/skin_collection.h"
#include "skin/skin_model_collection_item_factory.h"
#include "skin/skin_model_factory.h"
#include "skin/skin_parser.h"

namespace Orrin::AppEngine {

using Containers::CNamedAttributes;
using Containers::IConstNamedAttributes;
using Core::CCharString;
using Core::IMessageLog;

namespace {

using CForEachConnectCommand = TConnectByRefWithIdCommand<CForEachSkinCollection, DataModel::IConstCollection>;

// Sets a collection's initial count at "Setting up collections count...".
class CCollectionCountCommand : public Core::TIReturnCommand<bool>
{
public:
    CCollectionCountCommand(CSkinCollection* collection, int count) : m_collection(collection), m_count(count) {}
    bool Execute() override
    {
        m_collection->SetCount(m_count);
        return true;
    }

private:
    // Borrowed pointer: the command does not delete the collection, so the collection has to live
    // until the command has run.
    CSkinCollection* m_collection;
    int m_count;
};

// Builds names such as "songs" + ".count" = "songs.count" or "songs" + "[]" = "songs[]". The full
// pass and the declaration pass both make count names with it, so a name required in one matches
// the name tested in the other.
CCharString Joined(const char* a, const char* b)
{
    CCharString text(a);
    text.Append(b);
    return text;
}

// Keeps a copy of the declaration-pass element's attributes with its recording.
struct SRecordedElement
{
    explicit SRecordedElement(const IConstNamedAttributes& attributes) : attributes(attributes) {}
    CNamedAttributes attributes;
};

// The parser holds the element as a void pointer, and deleting it through that type would not run
// the destructor of the copied attributes, hence the cast back to the type allocated in
// PreParseCollectionStart.
void DeleteRecordedElement(void* element)
{
    delete static_cast<SRecordedElement*>(element);
}

// The element's end gives the open collection its item factory and closes
// it; without an open collection the factory is dropped.
template <typename Collection>
bool HandOverItemFactory(Collection*& current, ISkinCollectionItemFactory* factory)
{
    if (current == nullptr)
    {
        delete factory;
        return true;
    }
    Collection* collection = current;
    // The argument is a reference to the model factory's own member, so clearing it here closes
    // the element. A second hand-over then takes the branch above and deletes its factory.
    current = nullptr;
    // An element without recorded content yields a null factory. The collection is closed all the
    // same but gets no item factory.
    if (factory != nullptr)
        collection->SetItemFactory(factory);
    return true;
}

} // namespace

// Chooses which parts of the parser context the items inherit. File location is always included,
// variables are included unless switched off, and defines and templates must be asked for. With no
// attributes the result is location plus variables; import_variables="false" with
// import_defines="true" gives location plus defines.
int CSkinModelFactory::ReadImportFlags(const IConstNamedAttributes& attributes) const
{
    int flags = CSkinParserContext::kContextFileLocation;
    if (!Containers::IsAttributeFalse(attributes, "import_variables"))
        flags |= CSkinParserContext::kContextVariables;
    if (Containers::IsAttributeTrue(attributes, "import_defines"))
        flags |= CSkinParserContext::kContextDefines;
    if (Containers::IsAttributeTrue(attributes, "import_templates"))
        flags |= CSkinParserContext::kContextTemplates;
    return flags;
}

// Item variables are named prefix + item_name + suffix, with "item" standing in for an absent
// item_name. For item_name "song", an empty prefix and "_id" give "song_id"; prefix "songs_"
// without item_name gives "songs_item_id".
CCharString CSkinModelFactory::ItemVariableName(const IConstNamedAttributes& attributes, const char* prefix,
                                                const char* suffix)
{
    CCharString name(prefix);
    const char* itemName = attributes.GetValue("item_name");
    name.Append(itemName != nullptr ? itemName : "item");
    name.Append(suffix);
    return name;
}

bool CSkinModelFactory::StartCollection(const IConstNamedAttributes& attributes)
{
    // Recording starts before the attributes are checked, because EndCollection stops a recording
    // whether or not this method succeeded. Returning first would leave that stop without its
    // start.
    if (m_parser != nullptr)
        m_parser->StartRecordingContent(this);
    const char* id = attributes.GetValue("id");
    if (Core::IsEmptyString(id) || m_model == nullptr)
    {
        if (Core::IsEmptyString(id))
            Log(IMessageLog::kError, "Cannot create collection, id field is empty.");
        return false;
    }
    // Kept in a member because the flags are needed only at the element's end, when
    // NewModelItemFactory exports the parser context.
    m_collectionContextFlags = ReadImportFlags(attributes);
    auto* collection = new CSkinCollection(id);
    // At most one of the two current pointers is set, so the item factory made at the element's
    // end reaches the collection opened last and not one of the other kind.
    m_currentCollection = collection;
    m_currentForeach = nullptr;
    if (const char* itemName = attributes.GetValue("item_name"))
        collection->SetItemName(itemName);
    collection->SetLog(m_log);
    // Registered whatever the requirements: its items and FOREACH need it.
    m_model->AddCollection(id, static_cast<DataModel::ICollection*>(collection), nullptr, 1);

    const CCharString countName = Joined(id, ".count");
    if (Containers::IsAttributeTrue(attributes, "persistent"))
        AddPersistentPattern(id);
    if (!m_declarationDone && Containers::IsAttributeTrue(attributes, "exposed") && m_exposedPatterns != nullptr)
    {
        m_exposedPatterns->AddPattern(id);
        m_exposedPatterns->AddPattern(countName);
    }

    DataModel::SCollectionCountAttributes count;
    count.count = Containers::GetIntAttribute(attributes, "count", 0);
    count.minCount = Containers::GetIntAttribute(attributes, "min_count", 0);
    count.maxCount = Containers::GetIntAttribute(attributes, "max_count", INT_MAX);
    // The last argument tells a max_count that was written in the file from the INT_MAX used when
    // it is absent; the number alone could not show the difference.
    collection->SetCountBounds(count.minCount, count.maxCount, attributes.GetValue("max_count") != nullptr);
    // Counts stay 0 or more.
    const int initial = std::max(0, DataModel::GetInitialCollectionCount(count));

    bool result = true;
    // The count parameter is an extra object, built only when something refers to "<id>.count".
    // The collection itself and its initial count do not depend on it.
    if (IsRequired(countName))
    {
        // The "count" sub-parameter's attributes, read over the element's own.
        DataModel::Objects::CParamInfo sub;
        sub.SetMax(count.maxCount);
        sub.SetMin(count.minCount);
        sub.SetDefault(initial);
        // The sub-parameter starts with the element's own limits and default, and its attributes
        // are applied on top. The values are therefore read back into count only after this call.
        // A failure here does not stop the registration below, but it does make the method return
        // false.
        result = ApplySubParamAttributes(sub, attributes, "count");
        count.metadata = sub.GetObjectsFactory();
        count.min = sub.GetMin();
        count.max = sub.GetMax();
        count.defaultValue = sub.GetDefault();
        DataModel::CCountParamWrapper* param =
            DataModel::NewCollectionCountParam(*collection, &collection->GetCountChangedEvent(), countName, count);
        // Taken before AddParam because param may be deleted by that call. The pointer is used
        // only when the registration succeeded.
        const DataModel::IConstObjectInfo* info = &param->GetInfo();
        // A refused registration has deleted the object already.
        const bool added = m_model->AddParam(countName, param, m_requiredObjects, 1);
        if (added)
            collection->SetCountInfo(info);
        result = added && result;
    }
    m_collections.push_back(collection);
    // This second list holds COLLECTION elements only, for HandOverCollectionLogs. FOREACH
    // collections go into m_collections alone.
    m_builtCollections.push_back(collection);
    // The count is queued instead of set here: the collection has no item factory until
    // EndCollection supplies one.
    AddCollectionCountCommand(new CCollectionCountCommand(collection, initial));
    return result;
}

bool CSkinModelFactory::StartForeach(const IConstNamedAttributes& attributes)
{
    if (m_parser != nullptr)
        m_parser->StartRecordingContent(this);
    const char* sources = attributes.GetValue("collection_id");
    if (sources == nullptr)
    {
        Log(IMessageLog::kError, "Cannot create \"foreach\" collection, collection_id field is empty.");
        return false;
    }
    if (m_model == nullptr)
        return false;
    m_collectionContextFlags = ReadImportFlags(attributes);
    const char* id = attributes.GetValue("id");
    // The id is optional for FOREACH, unlike COLLECTION. An empty string replaces null so that the
    // name building and the test below can use it directly.
    if (id == nullptr)
        id = "";
    auto* collection = new CForEachSkinCollection(id);
    m_currentForeach = collection;
    m_currentCollection = nullptr;
    if (const char* itemName = attributes.GetValue("item_name"))
        collection->SetItemName(itemName);
    // A collection with an id is registered under it. One without an id has no name to be looked
    // up by, so the model receives it through AddDisconnect instead.
    if (*id != '\0')
        m_model->AddCollection(id, static_cast<DataModel::IConstCollection*>(collection), nullptr, 1);
    else
        m_model->AddDisconnect(collection, 1);

    const CCharString countName = Joined(id, ".count");
    if (Containers::IsAttributeTrue(attributes, "exposed") && m_exposedPatterns != nullptr)
        m_exposedPatterns->AddPattern(countName);
    bool result = true;
    if (IsRequired(countName))
        result = m_model->AddConstParam(
            countName,
            DataModel::NewForEachCountParam(*collection, &collection->GetCountChangedEvent(), countName),
            m_requiredObjects, 1);

    // Connecting is deferred: each listed source gets its own command, which holds the source id
    // and the look-up dictionary. A list of two collections queues two commands.
    for (const std::string& source : SplitListItems(sources))
        AddPreLinkCommand(new CForEachConnectCommand(m_lookUpDictionary, collection,
                                                     &CForEachSkinCollection::ConnectSource, source.c_str()));
    m_collections.push_back(collection);
    return result;
}

// Ends the recording begun by StartCollection or StartForeach and wraps the content in an item
// factory. It returns null without a parser or without content, which the hand-over accepts. Past
// that check m_parser is known to be set, since the content came from it.
ISkinCollectionItemFactory* CSkinModelFactory::NewModelItemFactory(const char* construct)
{
    // Filled by the call below but not used: the full pass registers the model factory itself as
    // owner, so there is nothing to delete, unlike in the declaration pass.
    void* owner = nullptr;
    IParsedTemplate* content = m_parser != nullptr ? m_parser->StopRecordingContent(&owner) : nullptr;
    if (content == nullptr)
        return nullptr;
    // Items are built into the host model when there is one, and otherwise into the model being
    // built.
    ISkinModel* target = m_hostModel != nullptr ? m_hostModel : m_model;
    return new CSkinModelCollectionItemFactory(*target, construct, content, m_parser->ExportContext(m_collectionContextFlags),
                                               m_customActionFactories, m_log);
}

bool CSkinModelFactory::EndCollection()
{
    SetCollectionItemFactory(NewModelItemFactory("COLLECTION"));
    return true;
}

bool CSkinModelFactory::EndForeach()
{
    SetForeachItemFactory(NewModelItemFactory("FOREACH"));
    return true;
}

// Takes ownership of the factory: it goes to the open collection, or is deleted when none is open.
bool CSkinModelFactory::SetCollectionItemFactory(ISkinCollectionItemFactory* factory)
{
    return HandOverItemFactory(m_currentCollection, factory);
}

bool CSkinModelFactory::SetForeachItemFactory(ISkinCollectionItemFactory* factory)
{
    return HandOverItemFactory(m_currentForeach, factory);
}

bool CSkinModelFactory::PrepareCollections()
{
    bool result = true;
    // Prepare() stands to the left of && so that it runs for every collection. With the operands
    // swapped, the first failure would skip the remaining ones.
    for (CSkinCollectionBase* collection : m_collections)
        result = collection->Prepare() && result;
    return result;
}

void CSkinModelFactory::RemovePrototypes()
{
    // Two separate loops: all prototypes are disconnected before the first Unprepare, so no
    // collection is unprepared while another one still has its prototype connected.
    for (CSkinCollectionBase* collection : m_collections)
        collection->DisconnectPrototype();
    for (CSkinCollectionBase* collection : m_collections)
        collection->Unprepare();
}

void CSkinModelFactory::HandOverCollectionLogs()
{
    // The build's log may not outlive the build: later warnings go to the
    // model's log, if it has one.
    const CAppObjectsDictionary* objects = m_model != nullptr ? m_model->GetAllObjects() : nullptr;
    for (CSkinCollectionBase* collection : m_builtCollections)
        collection->SetLog(objects != nullptr ? objects->GetMessageLog() : nullptr);
    // The list serves this one step; emptying it means a later call does not touch these
    // collections again.
    m_builtCollections.clear();
}

// Declaration pass.

bool CSkinModelFactory::PreParseCollectionStart(const IConstNamedAttributes& attributes)
{
    // The end handler receives no attributes, so a copy travels with the recording and comes back
    // as its owner. The start handler serves both COLLECTION and FOREACH, and both end handlers
    // rely on this type.
    if (m_parser != nullptr)
        m_parser->StartRecordingContent(new SRecordedElement(attributes), DeleteRecordedElement);
    const char* id = attributes.GetValue("id");
    const bool exposed = Containers::IsAttributeTrue(attributes, "exposed");
    if (!Core::IsEmptyString(id) && (exposed || Containers::IsAttributeTrue(attributes, "persistent")))
    {
        const CCharString countName = Joined(id, ".count");
        // This is what makes IsRequired(countName) hold in the full pass for an exposed or
        // persistent collection, even if no other element mentions its count.
        if (m_requiredObjects != nullptr)
            m_requiredObjects->AddPattern(countName);
        if (exposed && m_exposedPatterns != nullptr)
            m_exposedPatterns->AddPattern(countName);
    }
    return true;
}

// Plays the recorded content once with the given variables, so the declaration handlers see the
// names it produces. Both callers return early without a parser, which this method needs. Content
// that cannot be instantiated is skipped.
void CSkinModelFactory::ReplayContent(IParsedTemplate& content, const IConstNamedAttributes& attributes)
{
    std::unique_ptr<IParsedTemplateInstance> instance(content.Instantiate(attributes, *m_parser));
    if (instance)
        m_parser->PlayRecorded(*instance, "COLLECTION");
}

// Replays the content with placeholder item variables to find what the items refer to. For id
// "songs" and item_name "song", song_id becomes "songs[]" and song_index "0", so names made from
// song_id refer to the prototype and not to a numbered item.
bool CSkinModelFactory::PreParseCollectionEnd()
{
    if (m_parser == nullptr)
        return true;
    void* owner = nullptr;
    std::unique_ptr<IParsedTemplate> content(m_parser->StopRecordingContent(&owner));
    // Both the content and the attribute copy are owned from here on, so the early return below
    // frees whichever of them exists.
    std::unique_ptr<SRecordedElement> element(static_cast<SRecordedElement*>(owner));
    if (!content || !element)
        return true;
    const IConstNamedAttributes& attributes = element->attributes;
    const CCharString idName = ItemVariableName(attributes, "", "_id");
    const CCharString indexName = ItemVariableName(attributes, "", "_index");
    const char* id = attributes.GetValue("id");
    const CCharString prototype = Joined(id, "[]");
    // The default of -1 marks an absent max_count. It triggers the first warning below when
    // preprocess_all is "true", while an explicit 0 gives no warning and no numbered replays.
    const int maxCount = Containers::GetIntAttribute(attributes, "max_count", -1);
    const char* preprocessAll = attributes.GetValue("preprocess_all");
    const bool all = preprocessAll != nullptr && CCharString(preprocessAll) == "true";
    if (all && maxCount < 0)
        Log(IMessageLog::kWarning,
            Joined(m_parser->GetCurrentElementName(), ": static requires valid finite max_count value. directive ignored"));
    if (all && maxCount > kMaxPreprocessedItems)
        Log(IMessageLog::kWarning,
            Joined(m_parser->GetCurrentElementName(), ": static max_count above 65536. directive ignored"));

    CNamedAttributes variables;
    variables.SetValue(idName, prototype);
    variables.SetValue(indexName, "0");
    // This replay is done for each collection, whatever preprocess_all says; the warnings above
    // cancel only the numbered ones.
    ReplayContent(*content, variables);
    // Only the index changes between these replays; the item id stays on the prototype. With
    // max_count 3 the content is played four times in total: index 0 above, then 0, 1 and 2. The
    // limit itself is still accepted.
    if (all && maxCount > 0 && maxCount <= kMaxPreprocessedItems)
        for (int i = 0; i < maxCount; ++i)
        {
            CCharString index;
            index.Format("%d", i);
            variables.SetValue(indexName, index);
            ReplayContent(*content, variables);
        }
    return true;
}

// Works like PreParseCollectionEnd but plays the content once, without numbered replays, and adds
// an id variable for each source collection.
bool CSkinModelFactory::PreParseForeachEnd()
{
    if (m_parser == nullptr)
        return true;
    void* owner = nullptr;
    std::unique_ptr<IParsedTemplate> content(m_parser->StopRecordingContent(&owner));
    std::unique_ptr<SRecordedElement> element(static_cast<SRecordedElement*>(owner));
    if (!content || !element)
        return true;
    const IConstNamedAttributes& attributes = element->attributes;
    CNamedAttributes variables;
    variables.SetValue(ItemVariableName(attributes, "", "_id"), Joined(attributes.GetValue("id"), "[]"));
    variables.SetValue(ItemVariableName(attributes, "", "_index"), "0");
    if (const char* sources = attributes.GetValue("collection_id"))
    {
        for (const std::string& source : SplitListItems(sources))
        {
            const CCharString prefix = Joined(source.c_str(), "_");
            // The source name becomes the prefix, so sources do not overwrite each other. With
            // item_name "song", the sources "rock" and "jazz" give rock_song_id = "rock[]" and
            // jazz_song_id = "jazz[]".
            variables.SetValue(ItemVariableName(attributes, prefix, "_id"), Joined(source.c_str(), "[]"));
        }
    }
    ReplayContent(*content, variables);
    return true;
}

} // namespace Orrin::AppEngine
