#include "datamodel/values/model_value_serializers.h"

namespace Orrin::DataModel {

CCustomPropertyDeSerializer::CCustomPropertyDeSerializer(ICaptureCustomProperty& property,
                                                         Objects::ICustomPropertyInit* valueHook,
                                                         System::IThreadInvoker* invoker)
    : Base(property, valueHook, valueHook), m_valueHook(valueHook), m_handler(&property, invoker)
{
}

CCustomPropertyDeSerializer::~CCustomPropertyDeSerializer()
{
    delete m_valueHook;
}

void CCustomPropertyDeSerializer::OnValueRead(Objects::IDynamicPropertyValue& value)
{
    m_handler.Register(&value);
}

} // namespace Orrin::DataModel
