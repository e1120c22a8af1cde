/*
 * Exercises custom property proxies from script in two setups: dynamic objects put together by
 * hand, and real model properties. The first setup shows what saving and loading need, since one
 * object offers a value writer and reader and the other offers nothing. The second covers
 * assignment from another property and from a curve. The tests change or read the C++ objects
 * directly between script runs, so a script result is checked against the state behind the proxy.
 */
#include "script/proxies/as_capture_custom_property_proxy.h"

#include <gtest/gtest.h>

#include <angelscript/scriptdictionary.h>

#include <memory>

#include "core/runtime/dynamic_object.h"
#include "core/serialization/value_serializable.h"
#include "datamodel/objects/capture_curve.h"
#include "datamodel/objects/capture_custom_property.h"
#include "datamodel/objects/generic_property_value_wrapper.h"
#include "datamodel/values/model_objects.h"
#include "math/unary_functions.h"
#include "tests/script/proxies/proxy_test_support.h"

using namespace AngelScript;

namespace Orrin::AppEngineAngelScript {
namespace {

using AngelScriptEngine::Testing::PrintCallingConvention;
using Runtime::GetInterfaceGUID;

// A value that writes and reads itself as one number.
class CNumberValue : public Serialization::IValueSerializable
{
public:
    // Reader and writer handle a single double, so whatever SaveTo stores, LoadFrom must be able
    // to hand back in that form.
    bool Serialize(Serialization::IWriteDataHolder& holder) const override { return holder.WriteDouble(value); }
    bool DeSerialize(const Serialization::IReadDataHolder& holder) override { return holder.ReadDouble(value); }

    double value = 0;
};

class ASCaptureCustomPropertyProxy : public Testing::ProxyScriptTest
{
protected:
    void SetUp() override
    {
        ProxyScriptTest::SetUp();
        CASConstCaptureCustomPropertyProxy::Register(engine.GetScriptEngine(), nullptr, "Orn");
        CASCaptureCustomPropertyProxy::Register(engine.GetScriptEngine(), nullptr, "Orn");

        // The same number is registered under two interface identifiers, one for writing and one
        // for reading. It is a field of the fixture, so the dynamic object must not delete it; the
        // false flag goes with that.
        numberObject.AddMember(new Core::TOwnership<Serialization::IValueSerialize>(&number, false),
                               GetInterfaceGUID<Serialization::IValueSerialize>());
        numberObject.AddMember(new Core::TOwnership<Serialization::IValueDeSerialize>(&number, false),
                               GetInterfaceGUID<Serialization::IValueDeSerialize>());
        Publish("Orn::Property number", Testing::MakeProxy<CASCaptureCustomPropertyProxy>(tree, &numberObject));
        Publish("Orn::ConstProperty mute", Testing::MakeProxy<CASConstCaptureCustomPropertyProxy>(tree, &mute));

        // The objects wrap source and target, which stay fields of the fixture, so tests can set
        // and read the properties directly while scripts go through the proxies.
        sourceObject.reset(DataModel::MakeCustomPropertyObject(context, source, false));
        targetObject.reset(DataModel::MakeCustomPropertyObject(context, target, false));
        Publish("Orn::ConstProperty source",
                Testing::MakeProxy<CASConstCaptureCustomPropertyProxy>(tree, sourceObject.get()));
        Publish("Orn::Property target", Testing::MakeProxy<CASCaptureCustomPropertyProxy>(tree, targetObject.get()));
        Publish("Orn::ConstCurve curve", Testing::MakeProxy<CASConstCaptureCurveProxy>(
                                             tree, static_cast<DataModel::IConstCaptureCurve*>(&curve)));
    }

    CNumberValue number;
    Runtime::CDynamicObject numberObject;
    Runtime::CDynamicObject mute; // offers nothing
    DataModel::CModelObjectContext context;
    DataModel::Objects::CCaptureCustomProperty source;
    DataModel::Objects::CCaptureCustomProperty target;
    std::unique_ptr<Runtime::IDynamicObject> sourceObject;
    std::unique_ptr<Runtime::IDynamicObject> targetObject;
    DataModel::Objects::CCaptureCurve curve{new Math::TFunction<&Math::FunctionsLibrary::Negate>};
};

TEST_P(ASCaptureCustomPropertyProxy, SavingThenLoadingRestoresTheValue)
{
    number.value = 0.75;
    // The dictionary is a global of the module because saving and loading happen in two separate
    // runs; a local one would be gone after the first.
    ASSERT_TRUE(engine.AddScriptSection("main", "dictionary saved;", nullptr, 0));
    ASSERT_TRUE(engine.BuildModule(nullptr));
    ASSERT_TRUE(Run("number.SaveTo(saved);"));
    // Overwriting the value makes the load visible: without it, 0.75 would still be there even if
    // LoadFrom did nothing.
    number.value = 5;
    ASSERT_TRUE(Run("result = number.LoadFrom(saved) ? 1 : 0;"));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(number.value, 0.75);

    // Without a value writer: false, and the dictionary stays as it was.
    ASSERT_TRUE(Run("dictionary d; d.set(\"k\", 1); result = (mute.SaveTo(d) ? 1 : 0) + d.getSize() * 10;"));
    // SaveTo adds 0 for false, and the one existing key adds 1 * 10. A wrongly reported success
    // would give 11, an extra entry 20.
    EXPECT_EQ(result, 10);
}

TEST_P(ASCaptureCustomPropertyProxy, ApplicationCodeCannotSaveOrLoad)
{
    CScriptDictionary* dictionary = CScriptDictionary::Create(engine.GetScriptEngine());
    // This proxy is not published, because the test calls it straight from C++ with no script
    // context active. The object behind it can be saved, so the refusal comes from the missing
    // script and not from the property.
    auto* proxy = Testing::MakeProxy<CASCaptureCustomPropertyProxy>(tree, &numberObject);
    EXPECT_FALSE(proxy->SaveTo(*dictionary));
    EXPECT_FALSE(proxy->LoadFrom(*dictionary));
    EXPECT_EQ(dictionary->GetSize(), 0u);
    // Create returned the dictionary with one reference owned by the caller, which has to be given
    // back here.
    dictionary->Release();
}

TEST_P(ASCaptureCustomPropertyProxy, AssignmentsTakeAnotherPropertyOrACopyOfACurve)
{
    // The source gets a function as its value, so the assignment is tried with something other
    // than a plain number.
    source.SetValue(DataModel::Objects::GenericPropertyValueWrapper<Math::IFunction>(
        new Math::TFunction<&Math::FunctionsLibrary::Square>));
    ASSERT_TRUE(Run("target = source;"));
    EXPECT_TRUE(target.GetValue().IsEqual(source.GetValue()));

    // This assignment accepts a different proxy type, a curve, and stores its function as the
    // property's value.
    ASSERT_TRUE(Run("target = curve;"));
    const auto* function =
        static_cast<const Math::IFunction*>(target.GetValue().GetConstMember(GetInterfaceGUID<Math::IFunction>()));
    // The lookup by interface yields null when the value holds no function, so this must stop the
    // test before the calls below use the pointer.
    ASSERT_NE(function, nullptr);
    EXPECT_NE(function, &curve.GetValue()) << "a copy";
    // The copy negates its argument, so 2 gives -2. The square taken over from source before would
    // have given 4, which shows that the old value was replaced.
    EXPECT_EQ(function->GetValue(2), -2);

    // A property that is not a model property cannot take values.
    ASSERT_TRUE(Run("try { number = source; } catch { text = getExceptionInfo(); }"));
    // The object behind number offers just the two serialization interfaces. Assignment then
    // reports the same text as for a disconnected object, though the proxy is still connected.
    EXPECT_EQ(text, "Dead object access");
}

INSTANTIATE_TEST_SUITE_P(CallingConventions, ASCaptureCustomPropertyProxy, ::testing::Bool(), PrintCallingConvention);

} // namespace
} // namespace Orrin::AppEngineAngelScript
