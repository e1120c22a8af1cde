// CDefineParser: the element types that skins make with DEFINE. Each
// definition maps a new element name to the attributes of its defining
// element: "base_type" (the element it stands for) and default values for any
// other attribute. The skin parser asks it to expand every element it reads,
// so an element of a defined name becomes its base type with the defaults it
// lacks filled in.
//
// Names are compared byte for byte (case-sensitive). Messages go to the log
// given at construction; without one nothing is logged. Definitions can be
// copied to another parser (sub-skins) and serialized as "itemsCount" and
// "item0", "item1", ... each holding "name" and "value" (the attribute set).
#pragma once

#include <cstddef>

#include <boost/unordered_map.hpp>

#include "core/containers/named_attributes.h"
#include "core/files/message_log.h"
#include "core/serialization/data_stream.h"
#include "core/text/fnv_hash.h"

namespace Orrin::AppEngine {

class CDefineParser : public Serialization::ISerialize, public Serialization::IDeSerialize
{
public:
    explicit CDefineParser(Core::IMessageLog* log);
    ~CDefineParser() override;
    CDefineParser(const CDefineParser&) = delete;
    CDefineParser& operator=(const CDefineParser&) = delete;

    // Writes "itemsCount" and the definitions in the map's order; stops at the
    // first failed write.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;

    // AddDefinition in place of an existing definition of the name, with a
    // warning that the new one overrides it (also when the new one is refused,
    // which leaves the name undefined).
    virtual void Define(const char* name, const Containers::IConstNamedAttributes& attributes);

    // Adds the stored definitions; false when "itemsCount" or an item cannot be
    // read. Definitions already here stay, also under a name that is read.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // Stores a copy of every attribute under the name. Refused with an error
    // when "base_type" is absent or equals the name; an empty "base_type"
    // stores nothing, silently. An existing definition of the name stays.
    virtual void AddDefinition(const char* name, const Containers::IConstNamedAttributes& attributes);

    // For a defined name: sets on the element every attribute of the
    // definition it lacks ("base_type" included; its own values win) and
    // returns the definition's "base_type". Null for a name not defined. The
    // text belongs to the definition: it lives until the name is redefined.
    const char* Expand(const char* name, Containers::INamedAttributes& attributes) const;
    // The bytes of the values Expand would set on the element, measured no
    // further than `limit` + 1.
    size_t LentLength(const char* name, const Containers::IConstNamedAttributes& attributes, size_t limit) const;
    // The definition's "base_type", or null.
    const char* GetBaseType(const char* name) const;
    // An unknown name is ignored.
    void Undefine(const char* name);
    // Adds a copy of every definition of `other` whose name is not defined here.
    void CopyDefinitions(const CDefineParser& other);
    void ClearDefinitions();

private:
    // Keys are new[] copies of the names; both keys and sets are owned.
    using CDefinitions = boost::unordered_map<const char*, Containers::CNamedAttributes*, Core::CFnv1aNameHash,
                                              Core::CNameEqual>;

    void Log(int type, const char* name, const char* text) const;
    // Takes over the set; false (and the set deleted) when the name is taken.
    bool Insert(const char* name, Containers::CNamedAttributes* attributes);
    const Containers::CNamedAttributes* Find(const char* name) const;

    Core::IMessageLog* m_log;
    CDefinitions m_definitions;
};

} // namespace Orrin::AppEngine
