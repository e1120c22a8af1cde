// Long attribute lists of tinyxml2 elements built and searched in linear time.
//
// tinyxml2 adds an attribute only after comparing its name with every
// attribute the element already holds, when setting it and when parsing it,
// so an element of n attributes costs n² to build either way. A plug-in's
// state may hold tens of thousands of values in one element.
#pragma once

#include <cstddef>
#include <vector>

#include <tinyxml2.h>

namespace Orrin::External {
namespace tinyxml2 = ::tinyxml2;
}

namespace Orrin::Serialization {

// Attributes by name, held by the hash of their names; the names are read
// from the attributes, which must outlive their place here.
class CXmlAttributeTable
{
public:
    // Room for `count` attributes without growing.
    void Reserve(size_t count);
    const External::tinyxml2::XMLAttribute* Find(const char* name) const;
    // False, adding nothing, when an attribute of the same name is held.
    bool Insert(const External::tinyxml2::XMLAttribute* attribute);
    void Erase(const char* name);

private:
    struct SSlot
    {
        size_t hash = 0;
        const External::tinyxml2::XMLAttribute* attribute = nullptr;
    };

    size_t SlotOf(const char* name, size_t hash) const;
    void Rehash(size_t slots);

    // Open addressing, at most half full. The hash beside each attribute
    // spares reading the attributes' names while searching and growing.
    std::vector<SSlot> m_slots;
    // The slots outgrown, freed with the table: freeing a large block while
    // the element grows lets the allocator hand memory back to the system,
    // only to take it again at once.
    std::vector<std::vector<SSlot>> m_outgrown;
    size_t m_count = 0;
};

// Adds the attribute `name`, which the element does not hold, after `last`,
// the element's last attribute (null when it has none), without walking the
// list. Returns the new attribute, the element's new last one.
External::tinyxml2::XMLAttribute* AppendXmlAttribute(External::tinyxml2::XMLElement& element,
                                                     External::tinyxml2::XMLAttribute* last, const char* name,
                                                     const char* value);

// Parses `length` bytes of `text` (SIZE_MAX: up to the terminating NUL) into
// `document` with the result of XMLDocument::Parse, but an element with many
// attributes has them parsed by the library a few at a time and checked for
// repeated names by hash.
External::tinyxml2::XMLError ParseXmlDocument(External::tinyxml2::XMLDocument& document, const char* text,
                                              size_t length);

} // namespace Orrin::Serialization
