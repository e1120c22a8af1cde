/*
 * Checks the captured objects that hold strings, curves, surfaces, custom properties and texts,
 * and the adapter that presents a constant as a parameter. Most tests store a value, then compare
 * the count of change events with what counts as a different value for that type: contents for
 * strings and custom properties, object identity for curves and surfaces, and each write for
 * texts. Ownership is checked with functions that count their living instances, and the order of
 * calls to an initializer with a log kept by its factory.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_curve.h"
#include "datamodel/objects/capture_custom_property.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/capture_surface.h"
#include "datamodel/objects/capture_text.h"
#include "datamodel/objects/constant_to_capture_param_adapter.h"
#include "datamodel/objects/generic_property_value_wrapper.h"
#include "math/constant.h"
#include "tests/datamodel/objects/capture_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;
using Testing::CCountedFunction;
using Testing::CCountedSurface;

// Takes over a text allocated with new[] and frees it on return, after the copy for the caller is
// made. A null pointer gives a marker that no expected text matches.
std::string TakeText(char* text)
{
    const std::unique_ptr<char[]> owned(text);
    return text ? std::string(text) : std::string("<null>");
}

TEST(CaptureString, HoldsItsOwnCopyAndNeverStartsNull)
{
    CCaptureString empty;
    ASSERT_NE(empty.GetValue(), nullptr);
    EXPECT_STREQ(empty.GetValue(), "");

    char buffer[] = "abc";
    CCaptureString text(buffer);
    EXPECT_NE(text.GetValue(), buffer);
    // Changing the caller's buffer afterwards proves that the characters were copied and not just
    // the pointer.
    buffer[0] = 'x';
    EXPECT_STREQ(text.GetValue(), "abc");
}

TEST(CaptureString, OnlyADifferentTextIsAChange)
{
    CCaptureString text("abc");
    CChangeCounter changed(text.GetValueChangedEvent());

    // The text is equal but lies at another address, so this passes only if the contents are
    // compared.
    const std::string same = "abc";
    text.SetValue(same.c_str());
    EXPECT_EQ(changed.count, 0);

    text.SetValue("");
    // Null and the empty text are distinct values here: going from "abc" to "" and on to null
    // makes two changes.
    text.SetValue(nullptr);
    EXPECT_EQ(text.GetValue(), nullptr);
    EXPECT_EQ(changed.count, 2);
    text.SetValue(nullptr);
    EXPECT_EQ(changed.count, 2);

    // Its own buffer, handed back, changes nothing.
    text.SetValue("def");
    // The argument points into the string's own storage, so an implementation that freed the old
    // buffer before reading the new text would fail here. The third change counted below comes
    // from "def".
    text.SetValue(text.GetValue());
    EXPECT_STREQ(text.GetValue(), "def");
    EXPECT_EQ(changed.count, 3);
}

// A string that keeps its text in upper case: WriteValue shapes what is kept.
class CUpperString : public CCaptureString
{
protected:
    // Shapes the text before the base class stores it; null becomes an empty text. The base has to
    // copy what it gets, because the local string is gone on return.
    void WriteValue(const char* text) override
    {
        std::string upper = text ? text : "";
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        CCaptureString::WriteValue(upper.c_str());
    }
};

TEST(CaptureString, DerivedStringsShapeTheTextTheyKeep)
{
    CUpperString text;
    CChangeCounter changed(text.GetValueChangedEvent());
    text.SetValue("abc");
    EXPECT_STREQ(text.GetValue(), "ABC");
    EXPECT_EQ(changed.count, 1);
}

TEST(CaptureCurve, StartsAsTheIdentityAndClonesEveryNewFunction)
{
    CCaptureCurve curve;
    for (double x : {-2.0, 0.0, 0.3, 5.0})
        EXPECT_DOUBLE_EQ(curve.GetValue().GetValue(x), x);

    CChangeCounter changed(curve.GetValueChangedEvent());
    // Handing the curve its own function back is recognised by identity and raises nothing, in
    // contrast to the equal but separate object stored further down.
    curve.SetValue(curve.GetValue());
    EXPECT_EQ(changed.count, 0);

    const Math::CConstantFunction three(3.0);
    curve.SetValue(three);
    EXPECT_EQ(changed.count, 1);
    EXPECT_NE(&curve.GetValue(), &three);
    EXPECT_DOUBLE_EQ(curve.GetValue().GetValue(10), 3.0);

    // Equal contents, another object: a new value all the same.
    const Math::CConstantFunction alsoThree(3.0);
    curve.SetValue(alsoThree);
    EXPECT_EQ(changed.count, 2);
}

TEST(CaptureCurve, AFunctionHandedOverIsDeletedOnlyWhenOwned)
{
    // The flag decides who deletes the function: with 1 the curve does, with 0 it remains with the
    // test.
    for (int owned : {0, 1})
    {
        SCOPED_TRACE(owned);
        int alive = 0;
        auto* function = new CCountedFunction(2.0, &alive);
        {
            auto curve = std::make_unique<CCaptureCurve>(function, owned);
            EXPECT_EQ(&curve->GetValue(), function);
            EXPECT_DOUBLE_EQ(curve->GetValue().GetValue(3), 6.0);
            EXPECT_EQ(alive, 1);

            // Replacing the value keeps a clone and lets the first object go
            // only when the curve owned it.
            curve->SetValue(CCountedFunction(5.0, &alive));
            // The temporary is already gone here. The curve's clone is alive, and a borrowed
            // original adds one more: 1 when owned, 2 when not.
            EXPECT_EQ(alive, owned ? 1 : 2);
        }
        // The curve deletes its clone in both cases, so what may be left is the borrowed original.
        EXPECT_EQ(alive, owned ? 0 : 1);
        if (!owned)
        {
            // Still the caller's: destroying the curve did not touch it.
            EXPECT_DOUBLE_EQ(function->GetValue(1), 2.0);
            delete function;
        }
        EXPECT_EQ(alive, 0);
    }
}

TEST(CaptureSurface, StartsAsItsInfosDefaultAndAdoptsAFunctionHandedOver)
{
    CCaptureSurface plain;
    EXPECT_DOUBLE_EQ(plain.GetValue().GetValue(1, 2), 0.0);
    // The start value equals the info's default but is an object of its own.
    EXPECT_NE(&plain.GetValue(), &plain.GetInfo().GetDefaultFunction());

    int alive = 0;
    auto* function = new CCountedSurface(1.0, &alive);
    {
        CCaptureSurface borrowed(function, 0);
        EXPECT_EQ(&borrowed.GetValue(), function);
        CChangeCounter changed(borrowed.GetValueChangedEvent());
        borrowed.SetValue(*function);
        EXPECT_EQ(changed.count, 0);
        // The offset is the same as before, yet the object is another one, so it counts as a
        // change and is cloned. With the borrowed original that makes two alive.
        borrowed.SetValue(CCountedSurface(1.0, &alive));
        EXPECT_EQ(changed.count, 1);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 1);
    delete function;
}

// Logs what the initializers it made were asked to do.
class CRecordingInitFactory : public ICustomPropertyInitFactory
{
public:
    // Writes each call into the factory's log, its own deletion included, so the factory must
    // outlive the initializers it made.
    class CInit : public ICustomPropertyInit
    {
    public:
        explicit CInit(CRecordingInitFactory& factory) : m_factory(factory) {}
        ~CInit() override { m_factory.log.push_back("deleted"); }
        void Connect(const IConstCustomPropertyInfo& info) override
        {
            m_factory.log.push_back(std::string("connect ") + info.GetName());
        }
        void Execute(IDynamicPropertyValue* value) override
        {
            m_factory.log.push_back(value ? "execute" : "execute null");
        }

    private:
        CRecordingInitFactory& m_factory;
    };

    ICustomPropertyInit* CreateInit() override
    {
        // The request is logged before the answer is chosen, so a refused request shows up too.
        // The caller takes over the object returned.
        log.push_back("create");
        return giveNone ? nullptr : new CInit(*this);
    }

    bool giveNone = false;
    std::vector<std::string> log;
};

// Empties the log as it reads it, so each check sees just the calls made since the one before.
std::string Join(std::vector<std::string>& log)
{
    std::string joined;
    for (const std::string& item : log)
        joined += (joined.empty() ? "" : ", ") + item;
    log.clear();
    return joined;
}

TEST(CaptureCustomProperty, StartsEmptyAndClonesEveryNewValue)
{
    CCaptureCustomProperty property;
    // Asking for the member by class GUID serves as a type test: a result other than null means
    // that the value is the empty one.
    EXPECT_NE(property.GetValue().GetConstMember(CEmptyDynamicPropertyValue::kClassGUID), nullptr);

    CChangeCounter changed(property.GetValueChangedEvent());
    property.SetValue(CEmptyDynamicPropertyValue());
    EXPECT_EQ(changed.count, 0);

    int alive = 0;
    const GenericPropertyValueWrapper<Math::IFunction> wrapper(new CCountedFunction(1.0, &alive));
    property.SetValue(wrapper);
    EXPECT_EQ(changed.count, 1);
    EXPECT_NE(&property.GetValue(), &wrapper);
    EXPECT_TRUE(property.GetValue().IsEqual(wrapper));
    // The property holds a clone, not this wrapper, so the unchanged count shows that custom
    // properties are compared by content.
    property.SetValue(wrapper);
    EXPECT_EQ(changed.count, 1);
}

TEST(CaptureCustomProperty, TheInitializerIsMadeAtTheFirstStoreAndPreparesEveryValue)
{
    CRecordingInitFactory factory;
    {
        CCaptureCustomProperty property(&factory);
        // The name is set before the first store because the initializer is connected to the info
        // at that moment; the log then shows "connect state".
        property.GetWritableInfo().SetName("state");
        EXPECT_EQ(Join(factory.log), "");

        CChangeCounter changed(property.GetValueChangedEvent());
        int alive = 0;
        const GenericPropertyValueWrapper<Math::IFunction> wrapper(new CCountedFunction(1.0, &alive));
        property.SetValue(wrapper);
        EXPECT_EQ(Join(factory.log), "create, connect state, execute");
        // Storing an equal value raises no event, but the initializer still runs on it.
        property.SetValue(wrapper);
        EXPECT_EQ(Join(factory.log), "execute");
        EXPECT_EQ(changed.count, 1);
    }
    // The initializer goes with the property, while the factory lives on in the outer scope to
    // receive the entry.
    EXPECT_EQ(Join(factory.log), "deleted");
}

TEST(CaptureCustomProperty, AFactoryThatGivesNoInitializerIsAskedAgain)
{
    CRecordingInitFactory factory;
    factory.giveNone = true;
    CCaptureCustomProperty property(&factory);
    CChangeCounter changed(property.GetValueChangedEvent());

    property.SetValue(CEmptyDynamicPropertyValue());
    EXPECT_EQ(Join(factory.log), "create");
    EXPECT_EQ(changed.count, 0);

    factory.giveNone = false;
    // The refusal was not remembered, so this store asks again. The info has no name here, which
    // leaves the gap after "connect" in the log.
    property.SetValue(CEmptyDynamicPropertyValue());
    EXPECT_EQ(Join(factory.log), "create, connect , execute");
    EXPECT_EQ(changed.count, 0);
}

TEST(CaptureText, RaisesValueChangedOnEveryWriteAndNeverReadsNull)
{
    CCaptureText text(nullptr);
    ASSERT_NE(text.GetValue(), nullptr);
    EXPECT_STREQ(text.GetValue(), "");

    CChangeCounter changed(text.GetValueChangedEvent());
    text.SetValue("caption");
    text.SetValue("caption");
    EXPECT_EQ(changed.count, 2);
    // Null is stored as an empty text, unlike in a captured string, where it stays null, and it
    // counts as a write like the others.
    text.SetValue(nullptr);
    EXPECT_STREQ(text.GetValue(), "");
    EXPECT_EQ(changed.count, 3);
}

// A constant whose value a test can change; counts instances alive.
class CCountedConstant : public Math::CConstant
{
public:
    CCountedConstant(double value, int* alive) : CConstant(value), m_alive(alive) { ++*m_alive; }
    ~CCountedConstant() override { --*m_alive; }

private:
    int* m_alive;
};

TEST(ConstantToCaptureParamAdapter, ReadsTheConstantAtEveryCallAndNeverCaptures)
{
    CConstantToCaptureParamAdapter zero;
    EXPECT_DOUBLE_EQ(zero.GetValue(), 0.0);
    EXPECT_EQ(zero.GetInfo().GetType(), static_cast<unsigned>(kParamTypeContinuous));
    EXPECT_EQ(TakeText(zero.GetValueAsText()), "0.00");

    for (int owned : {0, 1})
    {
        int alive = 0;
        auto* constant = new CCountedConstant(1.5, &alive);
        {
            CConstantToCaptureParamAdapter adapter(constant, owned);
            EXPECT_DOUBLE_EQ(adapter.GetValue(), 1.5);
            // The constant is changed behind the adapter's back; reading 2.5 afterwards shows that
            // the adapter keeps no copy of the value.
            constant->SetValue(2.5);
            EXPECT_DOUBLE_EQ(adapter.GetValue(), 2.5);
            EXPECT_FALSE(adapter.IsCapturing());
        }
        EXPECT_EQ(alive, owned ? 0 : 1);
        if (!owned)
            delete constant;
    }
}

} // namespace
} // namespace Orrin::DataModel::Objects
