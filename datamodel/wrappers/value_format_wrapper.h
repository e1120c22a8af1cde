// The "value_format" string that skins publish for a parameter (or, with an
// axis prefix "x_", "y_", "z_", for an axis of a curve or surface): the part
// of the value-to-text converter's printf format between "%" and "f". Writing
// ".3" makes the converter print three decimals; an empty text (or one that is
// not a printf field) gives "%.1f". The string owns its change event and
// raises it after every write.
//
// The element that publishes it also makes the enumeration builder of that
// parameter or axis, whose fallback converter is the one written here, and
// has the builder rebuild after every write, so the info shows values through
// the new format (or keeps its enumeration labels).
#pragma once

#include "core/command.h"
#include "core/events/callback_helper.h"
#include "datamodel/objects/named_objects_factory.h"
#include "datamodel/values/param_text_enum_value_builder_string.h"
#include "datamodel/values/param_value_to_text.h"
#include "datamodel/wrappers/capture_value_wrapper.h"

namespace Orrin::DataModel {

using CValueFormatWrapper =
    TCaptureValueWrapper<Objects::CParamValueToText, Objects::IConstStringInfo, Objects::CStringInfo, const char*,
                         const char*, DefaultGetValueConverter<const char*, const char*, const char*>>;

// A new string with its info filled: the name, a clone of the metadata (may be
// null), and the converter's printf format at creation as default (make it
// after the element has read its value-format attributes). The converter is
// not owned. The caller owns the result.
CValueFormatWrapper* NewValueFormatString(Objects::CParamValueToText& converter, const char* name,
                                          const Runtime::IClonableNamedObjectsFactory* metadata = nullptr);

using CEnumRebuildCommand = Core::TCommandListener<Core::TCommand<Objects::CParamTextEnumValueBuilderString>>;

// The builder's rebuild, run by every change of the value-format string. The
// caller owns both parts and destroys the registration before the command;
// both must go before the string and the builder.
struct SValueFormatRebuild
{
    CEnumRebuildCommand* command;
    CoreUtilities::CCallbackHelper* registration;
};

SValueFormatRebuild NewValueFormatRebuild(CValueFormatWrapper& valueFormat,
                                          Objects::CParamTextEnumValueBuilderString& builder);

} // namespace Orrin::DataModel
