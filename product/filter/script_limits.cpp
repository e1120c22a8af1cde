/*
 * Reads the list limits from an optional ini file over built-in defaults. ReadLimitsFile keeps the
 * defaults unless a folder path is found and the file loads, then lets ReadLimit replace one field
 * at a time; GetProcessScriptLimits freezes the first result for the process.
 */
#include "product/filter/script_limits.h"

#include <algorithm>

#include "core/files/file_path.h"
#include "core/serialization/ini_data_object.h"
#include "product/filter/product_documents_path.h"

namespace PluginsFilters {

namespace {

void ReadLimit(const Orrin::Serialization::CIniDataObject& ini, const char* key, int32_t& value)
{
    // A key that cannot be read leaves the default in place; a read 5000 becomes 1024 and -5
    // becomes 0.
    int32_t read = value;
    if (ini.ReadInt32(key, read))
        value = std::clamp<int32_t>(read, 0, ScriptLimits::kMaxCount);
}

} // namespace

ScriptLimits ReadLimitsFile(const char* manufacturer, const char* productName)
{
    ScriptLimits limits;
    Orrin::System::CFilePath path(GetProductDocumentsPath(manufacturer, productName, false).GetString());
    // Without this check the appended file name would form a relative path and be looked up in the
    // working directory.
    if (path.IsEmpty())
        return limits;
    path.AppendComponent("config.ini");
    Orrin::Serialization::CIniDataObject ini("");
    if (!ini.LoadFile(path.GetString()))
        return limits;
    ReadLimit(ini, "maxInputParamsCount", limits.maxInputParamsCount);
    ReadLimit(ini, "maxOutputParamsCount", limits.maxOutputParamsCount);
    ReadLimit(ini, "maxInputStringsCount", limits.maxInputStringsCount);
    ReadLimit(ini, "maxOutputStringsCount", limits.maxOutputStringsCount);
    return limits;
}

const ScriptLimits& GetProcessScriptLimits(const char* manufacturer, const char* productName)
{
    // Thread-safe one-time initialisation: filters may be created on several
    // host threads at once.
    static const ScriptLimits limits = ReadLimitsFile(manufacturer, productName);
    return limits;
}

} // namespace PluginsFilters
