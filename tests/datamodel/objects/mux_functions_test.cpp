/*
 * Checks the functions that combine a series of numbers into one, and the lookup that finds them
 * by name. Apply goes the whole way from a name through GetMuxFunction to a result, over a
 * standard list iterator. The later tests call the functions directly with CCheckedValues, an
 * iterator that counts reads and steps made at the end, so a function that gives the right number
 * but overruns its input still fails. Empty input is a normal case with a fixed result.
 */
#include <cmath>
#include <list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/containers/iterators.h"
#include "core/events/value.h"
#include "datamodel/objects/mux_functions.h"

namespace Orrin::DataModel::Objects {
namespace {

double Apply(const char* name, const std::vector<double>& numbers)
{
    std::list<Core::TValue<double>> values;
    for (double number : numbers)
        values.emplace_back(number);
    Containers::TStdConstValueIterator<std::list<Core::TValue<double>>, const Core::TIConstValue<double>&> iterator(
        values);
    return GetMuxFunction(name)(iterator);
}

TEST(MuxFunctions, EachNameGivesItsFunction)
{
    struct Case
    {
        const char* name;
        std::vector<double> values;
        double expected;
    };
    // An ordering holds for fewer than two values, so "<" over {0.5} gives 1; over {0.1, 0.1} it
    // gives 0, as equal neighbours are not increasing. A name that is not in the table, such as
    // "sum", and a null name fall back to the mean: {0.2, 0.6} gives 0.4, not 0.8.
    const Case cases[] = {
        {"max", {0.2, 0.9, 0.4}, 0.9},   {"max", {}, 0},
        {"min", {0.2, 0.9, -0.4}, -0.4}, {"min", {}, 0},
        {"mean", {0.2, 0.6}, 0.4},       {"mean", {}, 0},
        {"-max", {0.2, 0.9}, -0.9},      {"-min", {0.2, 0.9}, -0.2},
        {"-mean", {0.2, 0.6}, -0.4},     {"<", {0.1, 0.2, 0.3}, 1},
        {"<", {0.1, 0.1}, 0},            {"<", {0.5}, 1},
        {"<=", {0.1, 0.1, 0.3}, 1},      {"<=", {0.3, 0.1}, 0},
        {">", {0.3, 0.2}, 1},            {">", {0.3, 0.3}, 0},
        {">=", {0.3, 0.3, 0.1}, 1},      {">=", {0.1, 0.3}, 0},
        {"=", {0.4, 0.4, 0.4}, 1},       {"=", {0.4, 0.5}, 0},
        {"sum", {0.2, 0.6}, 0.4},        {nullptr, {1, 2}, 1.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name ? c.name : "<null>");
        // Allows for rounding, since decimal fractions such as 0.2 and 0.6 have no exact binary
        // form.
        EXPECT_DOUBLE_EQ(Apply(c.name, c.values), c.expected);
    }
}

TEST(MuxFunctions, TheTableListsEveryNameOnce)
{
    std::vector<std::string> names;
    for (const SMuxFunctionName& entry : kMuxFunctionNames)
    {
        EXPECT_EQ(GetMuxFunction(entry.name), entry.function);
        names.push_back(entry.name);
    }
    // Compares order as well as content, so reordering the table fails here; "sum" is absent
    // because the fallback serves it.
    EXPECT_EQ(names, (std::vector<std::string>{"max", "min", "mean", "-max", "-min", "-mean", "<", "<=", ">", ">=",
                                               "="}));
}

// Values handed out one by one; a read at the end is counted, not made.
class CCheckedValues : public IConstParamValueIterator
{
public:
    explicit CCheckedValues(std::vector<double> numbers)
    {
        for (double number : numbers)
            m_values.emplace_back(number);
        // Starts at the end, so a function that reads without calling First sees an empty series.
        m_current = m_values.end();
    }
    bool IsEnd() const override { return m_current == m_values.end(); }
    void SetEnd() override { m_current = m_values.end(); }
    void First() override { m_current = m_values.begin(); }
    void Next() override
    {
        if (IsEnd())
            ++readsPastEnd;
        else
            ++m_current;
    }
    const Core::TIConstValue<double>& GetValue() const override
    {
        if (IsEnd())
        {
            // GetValue is const, hence the mutable counter; m_outside gives the caller a valid
            // reference to read while the overrun is recorded.
            ++readsPastEnd;
            return m_outside;
        }
        return *m_current;
    }

    mutable int readsPastEnd = 0;

private:
    std::list<Core::TValue<double>> m_values; // values cannot move
    std::list<Core::TValue<double>>::const_iterator m_current;
    Core::TValue<double> m_outside{7.0};
};

TEST(MuxFunctions, CombiningFunctionsByTheirNames)
{
    struct Case
    {
        const char* label;
        MuxFunction function;
        std::vector<double> values;
        double expected;
    };
    const Case cases[] = {
        {"mean", &CombineMean, {1, 2, 6}, 3},
        {"-mean", &CombineNegatedMean, {1, 2, 6}, -3},
        {"<", &CombineIsIncreasing, {1, 2, 2}, 0},
        {"<=", &CombineIsNonDecreasing, {1, 2, 2}, 1},
        {">", &CombineIsDecreasing, {5}, 1},
        {">", &CombineIsDecreasing, {3, 2, 2}, 0},
        {">=", &CombineIsNonIncreasing, {3, 2, 2}, 1},
        {"=", &CombineAreEqual, {2, 2, 2.0000001}, 0},
        {"max", &CombineMax, {-1, 4, 2}, 4},
        {"min", &CombineMin, {-1, 4, 2}, -1},
        {"-max", &CombineNegatedMax, {-1, 4, 2}, -4},
        {"-min", &CombineNegatedMin, {-1, 4, 2}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(GetMuxFunction(c.label), c.function);
        CCheckedValues values(c.values);
        // Exact comparison works because these inputs give exact results, as in 9 / 3 = 3;
        // 2.0000001 against 2 shows that equality has no tolerance.
        EXPECT_EQ(c.function(values), c.expected);
        EXPECT_EQ(values.readsPastEnd, 0);
    }
}

TEST(MuxFunctions, NoValuesGiveZeroNegativeZeroOrOneWithoutReadingPastTheEnd)
{
    struct Case
    {
        const char* label;
        MuxFunction function;
        double expected;
        bool negative; // sign bit of the result
    };
    const Case cases[] = {
        {"max", &CombineMax, 0, false},
        {"min", &CombineMin, 0, false},
        {"mean", &CombineMean, 0, false},
        {"-max", &CombineNegatedMax, 0, true},
        {"-min", &CombineNegatedMin, 0, true},
        {"-mean", &CombineNegatedMean, 0, true},
        {"<", &CombineIsIncreasing, 1, false},
        {"<=", &CombineIsNonDecreasing, 1, false},
        {">", &CombineIsDecreasing, 1, false},
        {">=", &CombineIsNonIncreasing, 1, false},
        {"=", &CombineAreEqual, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        CCheckedValues values({});
        const double result = c.function(values);
        EXPECT_EQ(result, c.expected);
        // 0 == -0.0 holds, so it takes the sign bit to tell the negated functions, which return
        // -0.0 for no values, from the plain ones.
        EXPECT_EQ(std::signbit(result), c.negative);
        EXPECT_EQ(values.readsPastEnd, 0);
    }
}

} // namespace
} // namespace Orrin::DataModel::Objects
