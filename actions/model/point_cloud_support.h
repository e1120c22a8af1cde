// What the point-cloud actions share: their list attributes, the positions
// they read and write through the parameters' position mappers, and the
// point cloud a bound property holds.
#pragma once

#include <string>
#include <vector>

#include "actions/model/pca_data_property_value.h"
#include "core/containers/named_attributes.h"
#include "core/text/char_string.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/values/param_info.h"

namespace Orrin::AppEngine::ModelActions::PointCloud {

// An attribute's text; "" when absent.
inline const char* AttributeText(const Containers::IConstNamedAttributes& attributes, const char* name)
{
    const char* value = attributes.GetValue(name);
    return value ? value : "";
}

// The lookup of an identifier attribute: an empty one leaves the target out.
template <typename Interface>
Interface* FindOptional(IAppModelConnect& model, const Core::CCharString& identifier, Core::IMessageLog* log,
                        const char* kindWord)
{
    if (identifier.IsEmpty())
        return nullptr;
    return FindTypedObject<Interface>(model, identifier.GetString(), log, kindWord);
}

// The pieces between ";" as written, empty ones included; an empty text has
// none.
std::vector<std::string> SplitList(const char* text);

inline double ValueToPosition(const DataModel::IConstCaptureParam& param, double value)
{
    return param.GetInfo().GetPositionMapper().ValueToPosition(value);
}
inline double PositionOf(const DataModel::IConstCaptureParam& param)
{
    return ValueToPosition(param, param.GetValue());
}
inline double ValueAt(const DataModel::IConstCaptureParam& param, double position)
{
    return param.GetInfo().GetPositionMapper().PositionToValue(position);
}
inline double DefaultPosition(const DataModel::IConstCaptureParam& param)
{
    return ValueToPosition(param, param.GetInfo().GetDefault());
}

// Begin, set, end: one edit gesture.
void SetInGesture(DataModel::ICaptureParam& param, double value);
void SetInGesture(DataModel::ICaptureString& string, const char* text);

// The cloud the property holds, or null when it holds another kind of value.
const CPCADataPropertyValue* GetCloud(const DataModel::IConstCaptureCustomProperty& property);

} // namespace Orrin::AppEngine::ModelActions::PointCloud
