/*
 * Keeps a map from element names to owned attribute sets and fills in elements of those names from
 * it. Sets arrive through AddDefinition, Define, CopyDefinitions or DeSerialize, and all of these
 * end in Insert, the one place that adds to the map. Expand, LentLength and GetBaseType look a
 * name up through Find and leave the map as it is. Undefine and ClearDefinitions free the key
 * together with its set.
 */
#include "skin/define_parser.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/containers/named_attribute_functions.h"
#include "core/serialization/serializable_named_attributes.h"
#include "core/serialization/serializable_named_value.h"
#include "core/text/string_functions.h"

namespace Orrin::AppEngine {

namespace {

constexpr const char* kBaseType = "base_type";
constexpr const char* kItemsCount = "itemsCount";

std::string ItemKey(int index)
{
    return "item" + std::to_string(index);
}

} // namespace

CDefineParser::CDefineParser(Core::IMessageLog* log) : m_log(log) {}

CDefineParser::~CDefineParser()
{
    ClearDefinitions();
}

void CDefineParser::Log(int type, const char* name, const char* text) const
{
    if (!m_log)
        return;
    const std::string message = std::string(Core::NonNullString(name)) + text;
    m_log->LogMessage(type, message.c_str(), 0);
}

bool CDefineParser::Insert(const char* name, Containers::CNamedAttributes* attributes)
{
    // The set is deleted on refusal too, so callers pass a fresh `new` straight in and must not
    // touch it afterwards.
    if (!name || m_definitions.find(name) != m_definitions.end())
    {
        delete attributes;
        return false;
    }
    // The map stores only the pointer, so the key has to be a copy that outlives the caller's
    // text.
    m_definitions.emplace(Core::DuplicateString(name), attributes);
    return true;
}

const Containers::CNamedAttributes* CDefineParser::Find(const char* name) const
{
    if (!name)
        return nullptr;
    const auto found = m_definitions.find(name);
    return found == m_definitions.end() ? nullptr : found->second;
}

void CDefineParser::AddDefinition(const char* name, const Containers::IConstNamedAttributes& attributes)
{
    if (!name)
        return;
    const char* baseType = attributes.GetValue(kBaseType);
    if (!baseType)
    {
        Log(Core::IMessageLog::kError, name,
            ": invalid definition, the mandatory 'base_type' attribute is not defined");
        return;
    }
    // Compared before the test for an empty base type: an empty name with an empty base type logs
    // this error, while "Foo" with an empty one is dropped silently.
    if (std::strcmp(baseType, name) == 0)
    {
        Log(Core::IMessageLog::kError, name, ": base_type cannot be the same as the defined element name.");
        return;
    }
    if (!*baseType)
        return;
    Insert(name, new Containers::CNamedAttributes(attributes));
}

void CDefineParser::Define(const char* name, const Containers::IConstNamedAttributes& attributes)
{
    if (!Find(name))
    {
        AddDefinition(name, attributes);
        return;
    }
    // The old definition has to go first, since Insert refuses a name that is still in the map.
    Undefine(name);
    AddDefinition(name, attributes);
    Log(Core::IMessageLog::kWarning, name,
        ": this element has already been defined. The new definition overrides the previous one.");
}

// With a definition of base_type "Button", width "10" and height "20", an element that has width
// "50" keeps it, gains height "20" and base_type "Button", and "Button" is returned.
const char* CDefineParser::Expand(const char* name, Containers::INamedAttributes& attributes) const
{
    const Containers::CNamedAttributes* definition = Find(name);
    // A definition read from a stream may lack its base type: it cannot stand
    // for any element.
    const char* baseType = definition ? definition->GetValue(kBaseType) : nullptr;
    if (!baseType)
        return nullptr;

    // Collected first: the element's set must not change under the iterators.
    std::vector<std::pair<const char*, const char*>> missing;
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(definition->CreateNamesIterator());
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> values(definition->CreateValuesIterator());
    if (names && values)
    {
        for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next())
        {
            const char* attribute = names->GetValue();
            if (!attributes.GetValue(attribute))
                missing.emplace_back(attribute, values->GetValue());
        }
    }
    for (const auto& [attribute, value] : missing)
        attributes.SetValue(attribute, value);
    return baseType;
}

size_t CDefineParser::LentLength(const char* name, const Containers::IConstNamedAttributes& attributes,
                                 size_t limit) const
{
    const Containers::CNamedAttributes* definition = Find(name);
    // The same condition under which Expand returns null and sets nothing, hence 0 bytes.
    if (!definition || !definition->GetValue(kBaseType))
        return 0;
    return Containers::MeasureLentValues(*definition, attributes, limit);
}

const char* CDefineParser::GetBaseType(const char* name) const
{
    const Containers::CNamedAttributes* definition = Find(name);
    return definition ? definition->GetValue(kBaseType) : nullptr;
}

void CDefineParser::Undefine(const char* name)
{
    if (!name)
        return;
    const auto found = m_definitions.find(name);
    if (found == m_definitions.end())
        return;
    // Both pointers are saved because erase invalidates `found`; the key is freed only once the
    // map no longer refers to it.
    const char* key = found->first;
    Containers::CNamedAttributes* attributes = found->second;
    m_definitions.erase(found);
    delete attributes;
    delete[] key;
}

void CDefineParser::CopyDefinitions(const CDefineParser& other)
{
    if (&other == this)
        return;
    // Sets are copied, not shared, because each parser deletes its own. Looking the name up first
    // avoids copying a set that Insert would only delete.
    for (const auto& [name, attributes] : other.m_definitions)
        if (!Find(name))
            Insert(name, new Containers::CNamedAttributes(*attributes));
}

void CDefineParser::ClearDefinitions()
{
    // Until the clear below the map holds dangling keys, so no lookup may come in between.
    for (auto& [name, attributes] : m_definitions)
    {
        delete attributes;
        delete[] name;
    }
    m_definitions.clear();
}

bool CDefineParser::Serialize(Serialization::IWriteDataStream& stream) const
{
    if (!stream.WriteInt32(kItemsCount, static_cast<int32_t>(m_definitions.size())))
        return false;
    int index = 0;
    // Item numbers follow the map's iteration order and say nothing about the order of definition.
    for (const auto& [name, attributes] : m_definitions)
    {
        Serialization::CSerializableNamedAttributes value(*attributes);
        const Serialization::TSerializableNamedPointer<Serialization::CSerializableNamedAttributes> item(name, &value);
        if (!stream.WriteObject(ItemKey(index++).c_str(), item))
            return false;
    }
    return true;
}

bool CDefineParser::DeSerialize(const Serialization::IReadDataStream& stream)
{
    int32_t count = 0;
    if (!stream.ReadInt32(kItemsCount, count))
        return false;
    // A count of zero or less reads no items and succeeds. With a count of 3 and an unreadable
    // "item1", "item0" stays defined and the result is false.
    for (int32_t index = 0; index < count; ++index)
    {
        auto* attributes = new Containers::CNamedAttributes;
        Serialization::CSerializableNamedAttributes value(*attributes);
        Serialization::TSerializableNamedPointer<Serialization::CSerializableNamedAttributes> item(nullptr, &value);
        if (!stream.ReadObject(ItemKey(index).c_str(), item))
        {
            delete attributes;
            return false;
        }
        // The result is not needed: a null or taken name drops this set and reading goes on.
        // Unlike AddDefinition, nothing here checks base_type.
        Insert(item.GetName(), attributes);
    }
    return true;
}

} // namespace Orrin::AppEngine
