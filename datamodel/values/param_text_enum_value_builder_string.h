// A model string holding the labels of an enumeration separated by ";"
// ("Off;On"). Whenever the text changes it shapes a parameter info: a
// non-empty list makes the info an enumeration (the labels as its value
// texts, the first label standing for the info's minimum rounded to a whole
// number, the maximum set to that minimum plus the number of ";"); an empty
// list gives the info back its fallback converter, when there is one, and
// leaves the range alone. A later change of the info's minimum renumbers the
// labels without touching the maximum. Skins publish it as the editable
// "enum_values" of a parameter.
//
// The info never owns the builder's converters. So that no info keeps using
// them once the builder is gone, Disconnect (also run by the destructor)
// gives an info that still holds one of them an owned copy in its place.
// Lives on the thread that owns the model.
#pragma once

#include "core/command.h"
#include "core/events/notify.h"
#include "datamodel/objects/capture_object_wrapper.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/values/param_info.h"

namespace Orrin::DataModel::Objects {

class CParamTextEnumValueBuilderString : public CCaptureString,
                                         public virtual TICaptureObjectWrapper<const char*, IConstStringInfo>
{
public:
    // The info (may be null) is not owned and must stay alive until
    // Disconnect. The fallback (may be null) is owned; when given, the info
    // shows values through it until labels are set.
    CParamTextEnumValueBuilderString(IParamInfo* info, IParamValueToText* fallback);
    CParamTextEnumValueBuilderString(const CParamTextEnumValueBuilderString&) = delete;
    CParamTextEnumValueBuilderString& operator=(const CParamTextEnumValueBuilderString&) = delete;
    ~CParamTextEnumValueBuilderString() override;

    // Stores the text (raising the string's events), then rebuilds.
    void SetValue(const char* text) override;
    void Disconnect() override;

    // Label matching when text is read back (case-insensitive by default).
    void SetCaseSensitive(bool caseSensitive);
    // Shown for values outside the labels; rebuilds.
    void SetOutOfBoundsText(const char* text);

    // Shapes the info from the current text; nothing without an info.
    void Rebuild();

private:
    void OnInfoChanged();
    int RoundedMin() const;
    // Hands the info an owned copy of `converter` when it still holds it.
    void ReplaceLentConverter(const IParamValueToText* converter);

    CEnumToText m_enumToText;
    IParamValueToText* m_fallback; // owned, lent to the info
    IParamInfo* m_info;            // not owned
    Core::TCommandListener<Core::TCommand<CParamTextEnumValueBuilderString>> m_update{
        &CParamTextEnumValueBuilderString::OnInfoChanged, this};
};

} // namespace Orrin::DataModel::Objects
