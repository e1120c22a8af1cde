/*
 * Exercises holders of one observable value with plain numbers, C strings and clonable interfaces.
 * A counting listener is bound to a holder's event, a series of writes follows, and the number of
 * calls is compared with what is then held. The equality policy in the template arguments decides
 * what counts as a change, so similar writes give different counts under identity and under
 * content comparison. A static count of live shapes shows when clones are made and deleted, which
 * makes the block scopes inside the tests part of the checks.
 */
#include "core/events/value.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/events/enable.h"
#include "core/events/value_factory.h"

namespace Orrin::Core {
namespace {

using DataModel::Objects::DynamicPropertyValueEquals;
using DataModel::Objects::MathFunctionEquals;
using DataModel::Objects::ParamFloatEquals;
using DataModel::Objects::StringEquals;

// Also serves as a marker in the table below: NaN never compares equal to itself, so a row that
// expects it needs the isnan branch instead of EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Events are given the bare address of a counter, so each one has to be removed from its event
// before it is destroyed.
class CCounter : public INotify
{
public:
    void Notify() override { ++calls; }
    int calls = 0;
};

// Counts the notifications of any observable value.
template <typename V>
struct Observed
{
    // Joins after the value is constructed, so the count covers only what happens from then on.
    Observed() { value.GetValueChangedEvent().AddListener(&counter); }
    // Has to happen here, while both members still exist: counter is declared last and is
    // destroyed first, which would leave the event with a dangling pointer.
    ~Observed() { value.GetValueChangedEvent().RemoveListener(&counter); }
    V value;
    CCounter counter;
};

// A clonable interface in the shape of curves and property values: Clone makes
// an owned copy, IsEqual compares content. Tracks how many objects are alive.
class IShape
{
public:
    // Clones are deleted through IShape pointers. That is only defined with a virtual destructor,
    // and s_alive falls only if ~CShape runs.
    virtual ~IShape() = default;
    virtual IShape* Clone() const = 0;
    virtual bool IsEqual(const IShape& other) const = 0;
    virtual int GetSize() const = 0;
};

class CShape : public IShape
{
public:
    explicit CShape(int size) : m_size(size) { ++s_alive; }
    // Written out because an implicit copy constructor would not raise s_alive. A shape and its
    // clone, both destroyed, would then leave the count at -1.
    CShape(const CShape& other) : IShape(), m_size(other.m_size) { ++s_alive; }
    ~CShape() override { --s_alive; }
    IShape* Clone() const override { return new CShape(*this); }
    bool IsEqual(const IShape& other) const override { return other.GetSize() == m_size; }
    int GetSize() const override { return m_size; }

    // Shared by all tests in the process, so a shape leaked in one test also shifts the counts in
    // later ones.
    static inline int s_alive = 0;

private:
    int m_size;
};

TEST(TValue, NumbersNotifyOnlyOnARealChange)
{
    struct Case
    {
        const char* what;
        std::vector<double> writes;
        int notifications;
        double held; // NaN: expect NaN
    };
    // Each write is compared with the held value alone, so going 1.0, 2.0, 1.0 counts three
    // changes. A NaN written over a number is dropped, not stored: after 1.0 and NaN the holder
    // still reads 1.0.
    const Case cases[] = {
        {"the first write notifies, even of the default", {0.0}, 1, 0.0},
        {"an equal write changes nothing", {1.0, 1.0}, 1, 1.0},
        {"NaN over a value is no change", {1.0, kNaN}, 1, 1.0},
        {"NaN as the first value", {kNaN}, 1, kNaN},
        {"NaN again over NaN is no change", {kNaN, kNaN}, 1, kNaN},
        {"a number replaces a held NaN", {kNaN, 2.0}, 2, 2.0},
        {"each different value notifies", {1.0, 2.0, 1.0}, 3, 1.0},
        {"zero and negative zero are equal", {0.0, -0.0}, 1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh holder for each row, so the first write always meets an unset one.
        Observed<TValue<double>> o;
        for (double v : c.writes)
            o.value.SetValue(v);
        // For the row with 0.0 and -0.0 the count is the real check, since the comparison of
        // values below would accept either sign.
        EXPECT_EQ(o.counter.calls, c.notifications);
        if (std::isnan(c.held))
            EXPECT_TRUE(std::isnan(o.value.GetValue()));
        else
            EXPECT_EQ(o.value.GetValue(), c.held);
    }
}

TEST(TValue, PlainValuesStartEmptyOrWithTheirInitialValue)
{
    TValue<double> empty;
    // An unset number reads as 0.0, so only HasValue tells it from one that was set to 0.0.
    EXPECT_EQ(empty.GetValue(), 0.0);
    EXPECT_FALSE(empty.HasValue());

    Observed<TValue<int>> count;
    count.value.SetValue(0);
    count.value.SetValue(0);
    EXPECT_EQ(count.counter.calls, 1);

    TValue<bool> flag(true);
    CCounter counter;
    // Observed default-constructs its value and cannot pass an initial one, so the listener is
    // added and removed by hand here.
    flag.GetValueChangedEvent().AddListener(&counter);
    flag.SetValue(true);
    EXPECT_EQ(counter.calls, 0) << "the initial value counts as held";
    flag.SetValue(false);
    EXPECT_EQ(counter.calls, 1);
    flag.GetValueChangedEvent().RemoveListener(&counter);
}

TEST(TValue, NotifiesThroughTheGivenProvider)
{
    // Stands for a locked provider that wraps Notify.
    struct CWrappingProvider : CEventProvider
    {
        // Shows that the holder raises its event through the provider's override. Were the base
        // called directly, the counter would still reach 1 but passes would stay 0.
        void Notify() override
        {
            ++passes;
            CEventProvider::Notify();
        }
        int passes = 0;
    };
    Observed<TValue<double, CWrappingProvider, ParamFloatEquals>> o;
    o.value.SetValue(3.0);
    o.value.SetValue(3.0);
    EXPECT_EQ(o.value.GetEvent().passes, 1);
    EXPECT_EQ(o.counter.calls, 1);
}

TEST(TValue, TextsCompareByContentAndAreHeldAsOwnCopies)
{
    Observed<TValue<const char*>> o;
    o.value.SetValue(nullptr);
    EXPECT_EQ(o.counter.calls, 0) << "null on a new value is no change";

    char buffer[] = "abc";
    o.value.SetValue(buffer);
    EXPECT_EQ(o.counter.calls, 1);
    EXPECT_NE(o.value.GetValue(), buffer);
    // Changes the caller's buffer after the write; a holder that had kept the pointer would now
    // read "xbc".
    buffer[0] = 'x';
    EXPECT_STREQ(o.value.GetValue(), "abc");

    const std::string another = "abc";
    o.value.SetValue(another.c_str());
    EXPECT_EQ(o.counter.calls, 1);

    // The argument points at the holder's own copy, so that copy must not be freed before the
    // argument has been read.
    o.value.SetValue(o.value.GetValue());
    EXPECT_EQ(o.counter.calls, 1);

    o.value.SetValue("");
    EXPECT_EQ(o.counter.calls, 2) << "the empty text is not null";
    o.value.SetValue(nullptr);
    EXPECT_EQ(o.counter.calls, 3);
    EXPECT_EQ(o.value.GetValue(), nullptr);

    o.value.SetValueSilently("quiet");
    EXPECT_EQ(o.counter.calls, 3);
    EXPECT_STREQ(o.value.GetValue(), "quiet");
    // Compared with the silently stored text, so the earlier silent write is not announced late.
    o.value.SetValue("quiet");
    EXPECT_EQ(o.counter.calls, 3);

    Observed<TValue<const char*, CEventProvider, StringEquals>> withPolicy;
    withPolicy.value.SetValue("x");
    withPolicy.value.SetValue(std::string("x").c_str());
    EXPECT_EQ(withPolicy.counter.calls, 1);
}

TEST(TValue, StringEqualsTable)
{
    const char* abc = "abc";
    const std::string abcCopy = "abc";
    struct Case
    {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {nullptr, nullptr, true}, {abc, abcCopy.c_str(), true}, {abc, abc, true},
        {abc, nullptr, false},    {nullptr, "", false},         {"abc", "abd", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringEquals{}(c.a, c.b), c.equal) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
        EXPECT_EQ(StringEquals{}(c.b, c.a), c.equal);
    }
}

TEST(TValue, ClonableValueComparedByIdentity)
{
    {
        // The inner block destroys the holder and the local shapes before s_alive is read for the
        // last time.
        Observed<TValue<const IShape&, CEventProvider, MathFunctionEquals>> o;
        EXPECT_EQ(o.value.Get(), nullptr);

        CShape shape(3);
        o.value.SetValue(shape);
        EXPECT_EQ(o.counter.calls, 1);
        const IShape* held = o.value.Get();
        ASSERT_NE(held, nullptr);
        EXPECT_NE(held, &shape) << "a clone is held, not the given object";
        EXPECT_EQ(CShape::s_alive, 2);

        o.value.SetValue(o.value.GetValue());
        EXPECT_EQ(o.counter.calls, 1) << "setting the held object does nothing";
        EXPECT_EQ(o.value.Get(), held);

        CShape identical(3);
        o.value.SetValue(identical);
        EXPECT_EQ(o.counter.calls, 2) << "an identical but distinct object is a change";
        EXPECT_NE(o.value.Get(), &identical);
        EXPECT_EQ(o.value.GetValue().GetSize(), 3);
        // Three are left: shape, identical and the new clone. A fourth would be the first clone,
        // leaked.
        EXPECT_EQ(CShape::s_alive, 3) << "the previous clone was deleted";
    }
    EXPECT_EQ(CShape::s_alive, 0);
}

TEST(TValue, ClonableValueComparedByItsOwnRules)
{
    {
        Observed<TValue<const IShape&, CEventProvider, DynamicPropertyValueEquals>> o;
        EXPECT_FALSE(o.value.IsEqual(CShape(1))) << "nothing held equals no candidate";

        o.value.SetValue(CShape(1));
        o.value.SetValue(CShape(1));
        EXPECT_EQ(o.counter.calls, 1);
        o.value.SetValue(CShape(2));
        EXPECT_EQ(o.counter.calls, 2);
        EXPECT_EQ(o.value.GetValue().GetSize(), 2);
        // The temporaries died at the end of their statements, so the one survivor is the clone of
        // size 2.
        EXPECT_EQ(CShape::s_alive, 1);
    }
    EXPECT_EQ(CShape::s_alive, 0);
}

TEST(TValue, ValuesHeldWithoutCopyStayTheOwnersAndAreNeverFreed)
{
    // Declared outside the block so that it outlives the holder; it adds one to every count below.
    CShape published(2);
    {
        Observed<TValue<const IShape&, CEventProvider, MathFunctionEquals>> o;
        o.value.SetValue(CShape(1));
        EXPECT_EQ(CShape::s_alive, 2);

        o.value.SetValueNotOwned(published);
        EXPECT_EQ(o.value.Get(), &published);
        EXPECT_FALSE(o.value.IsOwned());
        EXPECT_EQ(CShape::s_alive, 1) << "the clone held before was deleted";
        EXPECT_EQ(o.counter.calls, 2);

        o.value.SetValueNotOwned(published);
        EXPECT_EQ(o.counter.calls, 2) << "the same object again is no change";

        o.value.SetValue(CShape(3));
        EXPECT_TRUE(o.value.IsOwned());
        EXPECT_EQ(CShape::s_alive, 2) << "the published object is left to its owner";
        EXPECT_EQ(published.GetSize(), 2);

        // Leaves the holder with a borrowed object as the block ends, so its destructor is tested
        // in that state.
        o.value.SetValueNotOwned(published);
    }
    EXPECT_EQ(CShape::s_alive, 1) << "destroying the value leaves a published object alone";

    char publishedText[] = "abc";
    {
        Observed<TValue<const char*>> o;
        o.value.SetValue("abc");
        // The pointer is swapped although the text is equal, which is why the address changes
        // while the count stays at 1.
        o.value.SetValueNotOwned(publishedText);
        EXPECT_EQ(o.value.GetValue(), publishedText);
        EXPECT_EQ(o.counter.calls, 1) << "an equal text is held but raises nothing";
        o.value.SetValueNotOwned(nullptr);
        EXPECT_EQ(o.counter.calls, 2);
        o.value.SetValueNotOwned(publishedText);
        // Written while a borrowed text is held: the holder needs a buffer of its own here, as
        // reusing the borrowed one would change publishedText.
        o.value.SetValue("abd");
        EXPECT_TRUE(o.value.IsOwned());
        EXPECT_STREQ(publishedText, "abc");
        o.value.SetValueNotOwned(publishedText);
    }
    EXPECT_STREQ(publishedText, "abc");
}

TEST(TValueFactory, CreateValueHandsOutCopiesTheCallerOwns)
{
    Observed<TValueFactory<const char*>> text;
    EXPECT_EQ(text.value.CreateValue(), nullptr);
    text.value.SetValue("abc");
    text.value.SetValue("abc");
    EXPECT_EQ(text.counter.calls, 1);
    // The copy is an array the caller must release with delete[], hence the array form of
    // unique_ptr.
    std::unique_ptr<char[]> copy(text.value.CreateValue());
    EXPECT_STREQ(copy.get(), "abc");
    EXPECT_NE(copy.get(), text.value.GetHeldValue().GetValue());

    {
        TValueFactory<const IShape&, CEventProvider, MathFunctionEquals> shapes;
        EXPECT_EQ(shapes.CreateValue(), nullptr);
        shapes.SetValue(CShape(4));
        std::unique_ptr<IShape> clone(shapes.CreateValue());
        EXPECT_EQ(clone->GetSize(), 4);
        EXPECT_NE(clone.get(), shapes.GetHeldValue().Get());
    }
    EXPECT_EQ(CShape::s_alive, 0);

    TValueFactory<double> number;
    number.SetValue(kNaN);
    number.SetValue(2.5);
    EXPECT_EQ(number.CreateValue(), 2.5);
}

TEST(CEnable, NotifiesOnlyWhenTheFlagChanges)
{
    CEnable enable;
    CCounter counter;
    enable.GetEnabledChangedEvent().AddListener(&counter);
    // A new object is already enabled, so writing true is no change, and of the two false writes
    // only the first one counts.
    EXPECT_TRUE(enable.IsEnabled());
    enable.SetEnabled(true);
    EXPECT_EQ(counter.calls, 0);
    enable.SetEnabled(false);
    enable.SetEnabled(false);
    EXPECT_FALSE(enable.IsEnabled());
    EXPECT_EQ(counter.calls, 1);
    enable.GetEnabledChangedEvent().RemoveListener(&counter);
}

} // namespace
} // namespace Orrin::Core
