// A model string: a UTF-8 text kept as an owned copy. A new string holds ""
// (never null unless set to null); setting a text equal to the one held (in
// any buffer) changes nothing. Derived strings override WriteValue to shape
// the text they keep.
#pragma once

#include "datamodel/objects/capture_object.h"
#include "datamodel/values/string_info.h"

namespace Orrin::DataModel::Objects {

class CCaptureString : public virtual TCaptureObject<const char*, IConstStringInfo, CStringInfo>
{
    using Base = TCaptureObject<const char*, IConstStringInfo, CStringInfo>;

public:
    // Holds a copy of `text`; null gives "".
    explicit CCaptureString(const char* text = nullptr);

    // The held copy, valid until the next change.
    const char* GetValue() const override { return GetStoredValue(); }
    void SetValue(const char* text) override { Base::SetValue(text); }

protected:
    // Unless equal to the held text: WriteValue, then value-changed.
    void StoreValue(const char* text) override;
    // Keeps a copy of the text (null stays null), silently.
    virtual void WriteValue(const char* text);
};

} // namespace Orrin::DataModel::Objects
