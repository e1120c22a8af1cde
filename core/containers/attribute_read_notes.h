// A set of named attributes that wants to know how its values are read (the
// skin reference records what each element reads): the typed reads of
// named_attribute_functions.h tell it the type and the default they use.
// One that reports to its reader (a skin's log) is told of a word an
// enumerated attribute does not take, which the read replaces by its default.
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

class IAttributeChoiceReports
{
public:
    // `words` lists the words taken ("`a`, `b`"); `used` is the default's
    // word, null when the default stands for no word (a value kept).
    virtual void ReportUnknownChoice(const char* name, const char* text, const char* words,
                                     const char* used) const = 0;

protected:
    ~IAttributeChoiceReports() = default;
};

} // namespace Orrin::Containers
