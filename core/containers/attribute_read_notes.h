// A set of named attributes that wants to know how its values are read (the
// skin reference records what each element reads): the typed reads of
// named_attribute_functions.h tell it the type and the default they use.
#pragma once

namespace Orrin::Containers {

class IAttributeReadNotes
{
public:
    virtual void NoteRead(const char* name, const char* type, const char* defaultText) const = 0;
    // The value without noting a read: checks that look at every element's
    // attributes are no read of the element's own.
    virtual const char* GetUnnotedValue(const char* name) const = 0;

protected:
    ~IAttributeReadNotes() = default;
};

} // namespace Orrin::Containers
