// Test support for the model elements: a model with a manual clock and timer
// provider, a parser and a factory, model texts read from a file with every
// object required, and look-ups of what they built.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/containers/named_attributes.h"
#include "core/files/mem_message_log.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "script/app_script_engine_factory.h"
#include "skin/skin_model.h"
#include "skin/skin_model_factory.h"
#include "skin/skin_parser.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/datamodel/objects/time_test_support.h"

namespace Orrin::AppEngine::Testing {

inline Containers::CNamedAttributes Attributes(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    Containers::CNamedAttributes attributes;
    for (const auto& pair : pairs)
        attributes.SetValue(pair.first, pair.second);
    return attributes;
}

// A script command that counts its runs.
class CCountingCommand : public Core::ICommand
{
public:
    explicit CCountingCommand(int& runs) : m_runs(runs) {}
    void Execute() override { ++m_runs; }

private:
    int& m_runs;
};

// Compiles every script into a counting command and records what it was
// given; the build steps succeed.
class CFakeScriptEngine : public IAppScriptEngine
{
public:
    struct SScript
    {
        std::string code;
        std::string id;
        std::string file;
        int line;
    };

    CFakeScriptEngine(std::vector<SScript>& scripts, int& runs) : m_scripts(scripts), m_runs(runs) {}
    void Disconnect() override {}
    bool AddScriptFile(const char*, Core::IMessageLog*) override { return true; }
    bool AddScriptSection(const char*, const char*, Core::IMessageLog*, int) override { return true; }
    bool RegisterModule(const char*) override { return true; }
    Core::ICommand* CreateScriptCommand(const char* code, const char* id, const char* file, int line) override
    {
        m_scripts.push_back({code, id != nullptr ? id : "", file != nullptr ? file : "", line});
        return new CCountingCommand(m_runs);
    }
    bool Build(Core::IMessageLog*) override { return true; }
    bool SetObjectClass(const char*, const char*) override { return true; }
    bool DeclareObjects(const Runtime::IConstDynamicObjectsDictionary&, Core::IMessageLog*) override { return true; }
    bool ConnectObjects(const Runtime::IConstDynamicObjectsDictionary&, Core::IMessageLog*) override { return true; }

private:
    std::vector<SScript>& m_scripts;
    int& m_runs;
};

class CFakeScriptEngineFactory : public IAppScriptEngineFactory
{
public:
    IAppScriptEngine* CreateScriptEngine(const SScriptOptions*) override
    {
        return new CFakeScriptEngine(scripts, runs);
    }

    std::vector<CFakeScriptEngine::SScript> scripts;
    int runs = 0;
};

class CModelElementsFixture
{
public:
    // With `withInvoker` the model posts to `invoker`, whose queue the test runs.
    explicit CModelElementsFixture(bool withInvoker = false)
        : model(&time.timers, withInvoker ? &invoker : nullptr, nullptr, &log)
    {
        factory.SetScriptEngineFactory(&engines);
    }

    // Reads "<MODEL>body</MODEL>" without a declaration pass: every object is
    // built and the model is linked and enabled at its end.
    bool Parse(const std::string& body)
    {
        const std::string path = folder.WriteFile("model.xml", "<MODEL>" + body + "</MODEL>");
        return factory.ParseModel(path.c_str(), false);
    }

    template <typename Interface>
    Interface* Find(const char* id)
    {
        return FindTypedObject<Interface>(*model.GetAllObjects(), id, false);
    }
    DataModel::ICaptureParam& Param(const char* id)
    {
        DataModel::ICaptureParam* param = Find<DataModel::ICaptureParam>(id);
        if (param == nullptr)
            ADD_FAILURE() << "no parameter " << id;
        return param != nullptr ? *param : m_missing;
    }
    double Value(const char* id)
    {
        const auto* param = Find<DataModel::IConstCaptureParam>(id);
        EXPECT_NE(nullptr, param) << id;
        return param != nullptr ? param->GetValue() : -12345.0;
    }
    std::string Text(const char* id)
    {
        const auto* param = Find<DataModel::IConstCaptureParam>(id);
        if (param == nullptr)
            return "<none>";
        char* text = param->GetValueAsText();
        std::string result(text != nullptr ? text : "");
        delete[] text;
        return result;
    }

    std::vector<std::string> Errors() const { return MessagesOfType(Core::IMessageLog::kError); }
    std::vector<std::string> Warnings() const { return MessagesOfType(Core::IMessageLog::kWarning); }
    std::vector<std::string> MessagesOfType(int type) const
    {
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < log.GetCount(); ++i)
            if (log.GetMessage(i).type == type)
                texts.emplace_back(log.GetMessage(i).text);
        return texts;
    }
    bool HasError(const std::string& text) const
    {
        for (const std::string& error : Errors())
            if (error == text)
                return true;
        return false;
    }

    // Declared first: the model's objects read the clock when they are made.
    Orrin::Testing::CTimeFixture time;
    Orrin::Testing::CScopedTempDirectory folder;
    CoreUtilities::CMemMessageLog log;
    CFakeScriptEngineFactory engines;
    Orrin::Testing::CQueuedInvoker invoker;
    CSkinModel model;
    CSkinParser parser{&log};
    CSkinModelFactory factory{&log, &parser, &model, nullptr};

private:
    DataModel::Objects::CCaptureParam m_missing;
};

} // namespace Orrin::AppEngine::Testing
