// Test support for lookups by identifier: a message log that keeps its
// messages as strings, and a dictionary with that log in which model values
// are registered as the skin model registers them.
#pragma once

#include <string>
#include <vector>

#include "core/files/message_log.h"
#include "datamodel/values/model_object_context.h"
#include "datamodel/values/model_objects.h"
#include "datamodel/wrappers/app_objects_dictionary.h"

namespace Orrin::Testing {

class CRecordingLog : public Core::IMessageLog
{
public:
    void LogMessage(int type, const char* text, unsigned) override
    {
        types.push_back(type);
        messages.push_back(text ? text : "<null>");
    }

    std::vector<int> types;
    std::vector<std::string> messages;
};

class CLookupFixture
{
public:
    CLookupFixture() : objects(&log) {}

    void AddParam(const char* name, DataModel::ICaptureParam& param)
    {
        objects.AddObject(name, DataModel::MakeParamObject(context, param, false), true);
    }
    void AddConstParam(const char* name, DataModel::IConstCaptureParam& param)
    {
        objects.AddObject(name, DataModel::MakeConstParamObject(context, param, false), true);
    }
    void AddString(const char* name, DataModel::ICaptureString& text)
    {
        objects.AddObject(name, DataModel::MakeStringObject(context, text, false), true);
    }
    void AddConstString(const char* name, DataModel::IConstCaptureString& text)
    {
        objects.AddObject(name, DataModel::MakeConstStringObject(context, text, false), true);
    }

    CRecordingLog log;
    DataModel::CModelObjectContext context;
    AppEngine::CAppObjectsDictionary objects;
};

} // namespace Orrin::Testing
