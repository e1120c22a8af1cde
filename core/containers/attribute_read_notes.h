// A set of named attributes that wants to know how its values are read (the
// skin reference records what each element reads): the typed reads of
// named_attribute_functions.h tell it the type and the default they use.
#pragma once

namespace Orrin::Containers {

class IAttributeReadNotes
{
public:
    virtual void NoteRead(const char* name, const char* type, const char* defaultText) const = 0;

protected:
    ~IAttributeReadNotes() = default;
};

} // namespace Orrin::Containers
