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
    EXPECT_EQ(names, (std::vector<std::string>{"max", "min", "mean", "-max", "-min", "-mean", "<", "<=", ">", ">=",
                                               "="}));
}

} // namespace
} // namespace Orrin::DataModel::Objects
