/*
 * Exposes a converter's format text as a string value and, through a second call, ties changes of
 * that value to a rebuild of the enum text.
 */
#include "datamodel/wrappers/value_format_wrapper.h"

namespace Orrin::DataModel {

CValueFormatWrapper* NewValueFormatString(Objects::CParamValueToText& converter, const char* name,
                                          const Runtime::IClonableNamedObjectsFactory* metadata)
{
    auto* wrapper = new CValueFormatWrapper(&converter, &Objects::CParamValueToText::GetValueFormat,
                                            &Objects::CParamValueToText::SetValueFormat);
    Objects::CStringInfo& info = wrapper->GetWritableInfo();
    info.SetName(name);
    info.SetObjectsFactory(metadata);
    // Read during this call, so the format the converter already has becomes the default.
    info.SetDefaultValue(converter.GetFormat());
    return wrapper;
}

SValueFormatRebuild NewValueFormatRebuild(CValueFormatWrapper& valueFormat,
                                          Objects::CParamTextEnumValueBuilderString& builder)
{
    auto* command = new CEnumRebuildCommand(&Objects::CParamTextEnumValueBuilderString::Rebuild, &builder);
    // The helper takes the command made above, so a change of the format string runs Rebuild on
    // the builder.
    return {command, new CoreUtilities::CCallbackHelper(&valueFormat.GetValueChangedEvent(), command)};
}

} // namespace Orrin::DataModel
