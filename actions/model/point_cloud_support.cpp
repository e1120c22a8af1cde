/*
 * Splits list attributes, wraps single value changes in a complete gesture and fetches a
 * property's cloud.
 */
#include "actions/model/point_cloud_support.h"

#include <cstring>

namespace Orrin::AppEngine::ModelActions::PointCloud {

std::vector<std::string> SplitList(const char* text)
{
    std::vector<std::string> pieces;
    if (!text || !*text)
        return pieces;
    for (;;)
    {
        const char* end = std::strchr(text, ';');
        pieces.emplace_back(text, end ? end : text + std::strlen(text));
        // The last piece has no ";" behind it: "a;;b" gives "a", "" and "b", and "a;" gives "a"
        // and "". The empty pieces keep later identifiers at their own index.
        if (!end)
            break;
        text = end + 1;
    }
    return pieces;
}

void SetInGesture(DataModel::ICaptureParam& param, double value)
{
    param.BeginCapture();
    param.SetValue(value);
    param.EndCapture();
}

void SetInGesture(DataModel::ICaptureString& string, const char* text)
{
    string.BeginCapture();
    string.SetValue(text);
    string.EndCapture();
}

const CPCADataPropertyValue* GetCloud(const DataModel::IConstCaptureCustomProperty& property)
{
    return CPCADataPropertyValue::From(property.GetValue());
}

} // namespace Orrin::AppEngine::ModelActions::PointCloud
