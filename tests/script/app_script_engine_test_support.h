// A skin's script engine over a dictionary of model objects, the way a skin
// model drives it: objects are added, declared, connected and built, and
// scripts report what they see through host variables. Run once with the
// native and once with the generic forms of the registrations.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "core/events/arg_event_provider.h"
#include "core/events/event_provider.h"
#include "core/runtime/dynamic_objects_dictionary.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/values/collection.h"
#include "datamodel/values/model_objects.h"
#include "script/as_app_script_engine.h"
#include "tests/script/script_test_support.h"

namespace Orrin::AppEngineAngelScript::Testing {

// A collection whose count the test moves: the count-changing event carries
// the new count, the count-changed event follows the test's own changes.
class CTestCollection : public DataModel::ICollection
{
public:
    Core::TIArgEventProvider<int>& GetCountChangingEvent() const override { return m_countChanging; }
    Core::IEventProvider& GetCountChangedEvent() const override { return m_countChanged; }
    int GetCount() const override { return m_count; }
    void SetCount(int count) override { m_count = count; }
    void Disconnect() override {}
    DataModel::ICollectionItem* GetItem(int) override { return nullptr; }
    bool Prepare() override { return true; }
    const DataModel::IConstObjectInfo* GetCountInfo() const override { return nullptr; }

    void AnnounceCount(int count) { m_countChanging.Notify(count); }
    void ItemsUpdated() { m_countChanged.Notify(); }
    int GetListenerCount() const { return m_countChanging.GetListenerCount() + m_countChanged.GetListenerCount(); }

private:
    mutable Core::TArgEventProvider<int> m_countChanging;
    mutable Core::CEventProvider m_countChanged;
    int m_count = 0;
};

class AppScriptEngineTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        AngelScriptEngine::ForceGenericCallingConvention(GetParam());
        ASSERT_TRUE(engine.Initialize(nullptr));
        ASSERT_TRUE(engine.GetEngine().RegisterGlobalProperty("double result", &result, nullptr));
        ASSERT_TRUE(engine.GetEngine().RegisterGlobalProperty("string text", &text, nullptr));
    }
    void TearDown() override
    {
        engine.Disconnect();
        AngelScriptEngine::ForceGenericCallingConvention(false);
    }

    // A parameter of the fixture's, published under the identifier.
    DataModel::Objects::CCaptureParam& AddParam(const char* id, double value = 0.0)
    {
        DataModel::Objects::CCaptureParam& param = params.emplace_back();
        param.SetClipValue(false);
        param.SetValue(value);
        EXPECT_TRUE(objects.Add(id, DataModel::MakeParamObject(context, param, false), true)) << id;
        return param;
    }
    DataModel::Objects::CCaptureString& AddString(const char* id, const char* value)
    {
        DataModel::Objects::CCaptureString& string = strings.emplace_back();
        string.SetValue(value);
        EXPECT_TRUE(objects.Add(id, DataModel::MakeStringObject(context, string, false), true)) << id;
        return string;
    }
    CTestCollection& AddCollection(const char* id)
    {
        CTestCollection& collection = collections.emplace_back();
        EXPECT_TRUE(objects.Add(id, DataModel::MakeCollectionObject(context, collection, false), true)) << id;
        return collection;
    }
    void Add(const char* id, Runtime::IDynamicObject* object) { EXPECT_TRUE(objects.Add(id, object, true)) << id; }

    void Connect(bool build = true)
    {
        EXPECT_TRUE(engine.DeclareObjects(objects, &log));
        EXPECT_TRUE(engine.ConnectObjects(objects, &log));
        if (build)
        {
            EXPECT_TRUE(engine.Build(&log));
        }
    }
    bool Run(const std::string& script) { return engine.GetEngine().ExecuteScript(script.c_str(), nullptr); }
    bool HasException(const std::string& text) const { return log.Find(0, "Exception: " + text) != nullptr; }

    // "Orn::Param gain" for a registered global variable, "" for none.
    std::string GlobalDeclaration(const std::string& name) const
    {
        AngelScript::asIScriptEngine* script = engine.GetScriptEngine();
        for (AngelScript::asUINT i = 0; i < script->GetGlobalPropertyCount(); ++i)
        {
            const char* found = nullptr;
            int typeId = 0;
            script->GetGlobalPropertyByIndex(i, &found, nullptr, &typeId);
            if (found && name == found)
                return std::string(script->GetTypeDeclaration(typeId, true)) + " " + name;
        }
        return "";
    }
    // "Orn::Param@ cutoff" for each property of a registered type, in order.
    std::vector<std::string> Properties(const std::string& declaration) const
    {
        std::vector<std::string> properties;
        AngelScript::asITypeInfo* type = engine.GetScriptEngine()->GetTypeInfoByDecl(declaration.c_str());
        for (AngelScript::asUINT i = 0; type && i < type->GetPropertyCount(); ++i)
            properties.push_back(type->GetPropertyDeclaration(i, true));
        return properties;
    }

    double result = -1;
    std::string text;
    AngelScriptEngine::Testing::CLinesLog log;
    DataModel::CModelObjectContext context;
    std::deque<DataModel::Objects::CCaptureParam> params;
    std::deque<DataModel::Objects::CCaptureString> strings;
    std::deque<CTestCollection> collections;
    // Declared after the objects: the engine lets go of them first.
    Runtime::CDynamicObjectsDictionary objects;
    CASAppScriptEngine engine{&log};
};

} // namespace Orrin::AppEngineAngelScript::Testing
