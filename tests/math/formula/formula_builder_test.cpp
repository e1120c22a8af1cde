/*
 * Turns formula texts into constants, curves and surfaces and checks their values, or checks that
 * a text is refused with null. The plain builders refuse names they don't know, while the
 * parametrized ones turn them into parameters that start with a neutral default and are set by
 * name on the returned object. Functions set this way are shared between proxies and clones, so
 * small texts can stand for huge numbers of calls. The later tests therefore cover limits: calls
 * per value, nesting and depth of a text, stack use and parallel builds.
 */
#include "math/formula/formula_builder.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "math/binary_functions.h"
#include "math/unary_functions.h"
#include "tests/math/math_test_support.h"

namespace Orrin::Math {
namespace {

// Tables store this same constant and compare it exactly, so no tolerance is needed. An expected
// value in a table must never equal it.
constexpr double kNull = -12345.678; // marks a text that must not build

std::set<std::string> Names(Containers::IConstValueIterator<const char*>* iterator)
{
    // The caller passes a newly made iterator, and this takes ownership of it. Collecting into a
    // set makes the comparisons independent of iteration order.
    std::unique_ptr<Containers::IConstValueIterator<const char*>> owned(iterator);
    std::set<std::string> names;
    for (owned->First(); !owned->IsEnd(); owned->Next())
        names.insert(owned->GetValue());
    return names;
}

std::string Chain(int additions)
{
    // Chain(2) gives "1+1+1". In general n additions evaluate to n + 1, and since additions group
    // from the left the tree grows one level with each.
    std::string text = "1";
    for (int i = 0; i < additions; ++i)
        text += "+1";
    return text;
}

TEST(FormulaBuilderTest, ConstantFormulasEvaluateWithTheLanguagesPrecedenceAndNames)
{
    struct SCase
    {
        const char* text;
        double value;
    };
    // Prefix minus binds tighter than the power sign, so "-3^2" is (-3)^2 = 9, and powers group
    // from the left, so "2^3^2" is 8^2 = 64. In the long sum 4 + 2 - 2 + 2 + 3 = 9, which needs
    // round(2.5) to be 3 and floor(-1.5) to be -2.
    const SCase cases[] = {
        {"2*pi", 6.283185307179586},
        {"true+true", 2.0},
        {"-3^2", 9.0},
        {"-2^2", 4.0},
        {"2^3^2", 64.0},
        {"2^-1", 0.5},
        {"10-4-3", 3.0},
        {"1+2*3", 7.0},
        {"(1+2)*3", 9.0},
        {"3 > 2 > 1", 0.0}, // (3 > 2) > 1
        {"1 < 2 < 3", 1.0},
        {"1 == 1.0 and 2 <> 3", 1.0},
        {"0 or !1", 0.0},
        {"not 0", 1.0},
        {".5*4", 2.0},
        {"min(3, 2) + max(3, 2)", 5.0},
        {"bitvalue(5, 2)", 1.0},
        {"sqrt(16) + abs(-2) + floor(-1.5) + ceil(1.2) + round(2.5)", 9.0},
        {"exp(0) + log(1) + cos(0) + sin(0) + tan(0) + cosh(0) + sinh(0) + tanh(0)", 3.0},
        {"if(0, 1, 2)", 2.0},
        {"if(1 < 2, 10, 20)", 10.0},
        {"-(-4)", 4.0},
        // Unknown names, wrong argument counts, quoted texts and dates.
        {"x", kNull},
        {"'a'", kNull},
        {"#1#", kNull},
        {"foo(1)", kNull},
        {"if(1, 2)", kNull},
        {"if(1)", kNull},
        {"exp(1, 2)", kNull},
        {"min(1)", kNull},
        {"min(1, 2, 3)", kNull},
        {"if(1, 2, 3, 4)", kNull},
        {"f()", kNull},
        {"1 + 'a'", kNull},
        {"sin('a')", kNull},
        {"if(1, 2, #3#)", kNull},
        {"1e3", kNull},
        {"", kNull},
    };
    for (const SCase& c : cases)
    {
        std::unique_ptr<IConstant> constant(BuildConstantFromFormula(c.text));
        if (c.value == kNull)
        {
            EXPECT_EQ(constant, nullptr) << c.text;
            continue;
        }
        // This must stop the test on null, because the next line dereferences the result.
        ASSERT_TRUE(constant) << c.text;
        EXPECT_DOUBLE_EQ(constant->GetValue(), c.value) << c.text;
    }
    EXPECT_EQ(BuildConstantFromFormula(nullptr), nullptr);
}

TEST(FormulaBuilderTest, CurveFormulasUseTheirVariableAndPiWinsOverIt)
{
    std::unique_ptr<IFunction> sine(BuildFunctionFromFormula("sin(t)", "t"));
    ASSERT_TRUE(sine);
    for (double t : {-2.0, 0.0, 0.5, 3.0})
        EXPECT_DOUBLE_EQ(sine->GetValue(t), std::sin(t));
    // The variable is known only by the name passed in, so "t" is an unknown name here and the
    // build fails. With a null or empty name there is no variable at all.
    EXPECT_EQ(BuildFunctionFromFormula("sin(t)", "x"), nullptr);
    EXPECT_EQ(BuildFunctionFromFormula("x", nullptr), nullptr);
    EXPECT_EQ(BuildFunctionFromFormula("x", ""), nullptr);

    // When the variable is itself called "pi" the built-in constant takes precedence, so the
    // argument 1.0 has no influence.
    std::unique_ptr<IFunction> pi(BuildFunctionFromFormula("pi", "pi"));
    ASSERT_TRUE(pi);
    EXPECT_DOUBLE_EQ(pi->GetValue(1.0), 3.141592653589793);

    // At 4 this is sqrt(4) + 0 = 2. At -3 the other branch gives (-(-3))^2 = 9. At 0 the condition
    // is false and the branch gives 0, but "not 0" adds 1.
    std::unique_ptr<IFunction> curve(BuildFunctionFromFormula("if(x > 0, sqrt(x), -x^2) + not x", "x"));
    ASSERT_TRUE(curve);
    EXPECT_DOUBLE_EQ(curve->GetValue(4.0), 2.0);
    EXPECT_DOUBLE_EQ(curve->GetValue(-3.0), 9.0);
    EXPECT_DOUBLE_EQ(curve->GetValue(0.0), 1.0);

    // The tree is an ordinary function object: stored and read back, it
    // computes the same.
    const auto stored = Testing::RoundTrip<IFunction>(curve.get());
    ASSERT_TRUE(stored);
    for (double x : {4.0, -3.0, 0.0, 0.25})
        EXPECT_DOUBLE_EQ(stored->GetValue(x), curve->GetValue(x));
}

// The first name passed to the builder stands for the first argument of GetValue and the second
// name for the second, whatever their order in the text. With arguments 5 and 3, "x-y" is 5 - 3 =
// 2 for the names x, y and 3 - 5 = -2 for y, x.
TEST(FormulaBuilderTest, SurfaceVariablesFollowTheOrderOfTheirNames)
{
    std::unique_ptr<TIParametrizedFunction<IBinaryFunction>> xy(
        BuildParametrizedBinaryFunctionFromFormula("x-y", "x", "y"));
    std::unique_ptr<TIParametrizedFunction<IBinaryFunction>> yx(
        BuildParametrizedBinaryFunctionFromFormula("x-y", "y", "x"));
    std::unique_ptr<TIParametrizedFunction<IBinaryFunction>> same(
        BuildParametrizedBinaryFunctionFromFormula("a*10+pi*0", "a", "a"));
    ASSERT_TRUE(xy && yx && same);
    EXPECT_DOUBLE_EQ(xy->GetExpression()->GetValue(5.0, 3.0), 2.0);
    EXPECT_DOUBLE_EQ(yx->GetExpression()->GetValue(5.0, 3.0), -2.0);
    // When both names are equal the first argument wins: 5 * 10 = 50, where the second would give
    // 30.
    EXPECT_DOUBLE_EQ(same->GetExpression()->GetValue(5.0, 3.0), 50.0);
    // Neither the variable nor the built-in constant may turn up as a parameter.
    EXPECT_TRUE(Names(same->NewParametersIterator()).empty());

    std::unique_ptr<TIParametrizedFunction<IBinaryFunction>> shaped(
        BuildParametrizedBinaryFunctionFromFormula("abs(x*y) + if(x, 1, 2)", "x", "y"));
    ASSERT_TRUE(shaped);
    // The condition of "if" counts any nonzero value as true, negative ones too: abs(-6) + 1 = 7.
    // With x = 0 the result is 0 + 2.
    EXPECT_DOUBLE_EQ(shaped->GetExpression()->GetValue(-2.0, 3.0), 7.0);
    EXPECT_DOUBLE_EQ(shaped->GetExpression()->GetValue(0.0, 3.0), 2.0);
}

TEST(FormulaBuilderTest, ParametrizedConstantSetsEveryOccurrenceOfAName)
{
    std::unique_ptr<TIParametrizedFunction<IConstant>> formula(BuildParametrizedConstantFromFormula("a*a+b"));
    ASSERT_TRUE(formula);
    // The interface only sets parameters by name; the concrete type also gives access to the
    // places in the tree that each name occupies.
    auto* object = dynamic_cast<TParametrizedFunction<IConstant>*>(formula.get());
    ASSERT_TRUE(object);
    ASSERT_TRUE(object->FindParameter("a") && object->FindParameter("b"));
    // Each occurrence in the text has its own entry, so setting "a" has to reach both of them.
    EXPECT_EQ(object->FindParameter("a")->size(), 2u);
    EXPECT_EQ(object->FindParameter("b")->size(), 1u);
    EXPECT_EQ(Names(formula->NewParametersIterator()), (std::set<std::string>{"a", "b"}));
    EXPECT_TRUE(Names(formula->NewFunctionParametersIterator()).empty());

    // Parameters that haven't been set read as 0.
    EXPECT_EQ(formula->GetExpression()->GetValue(), 0.0);
    // Cloned before any parameter is set, this copy must keep its own values: later calls to
    // SetParameter reach only the formula's own tree.
    std::unique_ptr<IConstant> before(formula->GetExpression()->Clone());
    EXPECT_TRUE(formula->SetParameter("a", 3.0));
    EXPECT_TRUE(formula->SetParameter("b", 1.0));
    // 3 * 3 + 1 = 10. If only one of the two occurrences of "a" were set, the result would be 1.
    EXPECT_EQ(formula->GetExpression()->GetValue(), 10.0);
    EXPECT_EQ(before->GetValue(), 0.0);

    // Names must match exactly, case included, and a constant parameter can't be set as a
    // function. A refused call returns false and leaves the value at 10.
    EXPECT_FALSE(formula->SetParameter("c", 1.0));
    EXPECT_FALSE(formula->SetParameter("A", 1.0));
    EXPECT_FALSE(formula->SetParameter(nullptr, 1.0));
    EXPECT_FALSE(formula->SetFunctionParameter("a", GetSinFunction()));
    EXPECT_EQ(formula->GetExpression()->GetValue(), 10.0);
}

TEST(FormulaBuilderTest, FunctionParametersActAsIdentityUntilSetAndShareOneClone)
{
    std::unique_ptr<TIParametrizedFunction<IFunction>> formula(BuildParametrizedFunctionFromFormula("g(x)*k", "x"));
    ASSERT_TRUE(formula);
    EXPECT_EQ(Names(formula->NewParametersIterator()), std::set<std::string>{"k"});
    EXPECT_EQ(Names(formula->NewFunctionParametersIterator()), std::set<std::string>{"g"});
    // The same expression pointer is used throughout: setting a parameter changes the tree in
    // place, so the pointer needs no refresh.
    const IFunction* expression = formula->GetExpression();
    // An unset "g" returns its argument and an unset "k" is 0, so the product is 3 * 0. Once "k"
    // is 2 it becomes 3 * 2 = 6.
    EXPECT_EQ(expression->GetValue(3.0), 0.0);
    ASSERT_TRUE(formula->SetParameter("k", 2.0));
    EXPECT_EQ(expression->GetValue(3.0), 6.0);

    CConstantFunction curve(5.0);
    ASSERT_TRUE(formula->SetFunctionParameter("g", GetSinFunction()));
    EXPECT_DOUBLE_EQ(expression->GetValue(3.0), 2.0 * std::sin(3.0));
    // Null, an unknown name and a function of the wrong argument count are each refused.
    EXPECT_FALSE(formula->SetFunctionParameter("g", nullptr));
    EXPECT_FALSE(formula->SetFunctionParameter("h", &curve));
    EXPECT_FALSE(formula->SetBinaryFunctionParameter("g", GetSumFunction()));

    std::unique_ptr<TIParametrizedFunction<IFunction>> twice(
        BuildParametrizedFunctionFromFormula("g(x) + g(g(1))", "x"));
    ASSERT_TRUE(twice);
    auto* object = dynamic_cast<TParametrizedFunction<IFunction>*>(twice.get());
    ASSERT_TRUE(object && object->FindFunctionParameter("g"));
    const auto& proxies = *object->FindFunctionParameter("g");
    // One proxy stands for each call in the text, nested ones included. While unset they pass
    // their argument on, so at 4 the value is 4 + 1 = 5.
    ASSERT_EQ(proxies.size(), 3u);
    EXPECT_DOUBLE_EQ(twice->GetExpression()->GetValue(4.0), 5.0);
    // Set twice: the second set replaces the first clone everywhere, each
    // proxy holding it.
    for (const IFunction* target : {static_cast<const IFunction*>(&curve), GetExpFunction()})
    {
        ASSERT_TRUE(twice->SetFunctionParameter("g", target));
        // The formula holds a clone of the function it was given, not that function itself, so the
        // caller keeps its own object.
        EXPECT_NE(proxies[0]->GetFunction(), target);
        EXPECT_TRUE(proxies[0]->OwnsFunction());
        for (size_t i = 1; i < proxies.size(); ++i)
        {
            // All proxies point at one clone and each reports owning it, so that ownership is
            // shared: the clone must live as long as any proxy holding it.
            EXPECT_EQ(proxies[i]->GetFunction(), proxies[0]->GetFunction());
            EXPECT_TRUE(proxies[i]->OwnsFunction());
        }
    }
    // g(x) gives exp(4) and g(g(1)) gives exp(exp(1)), which shows that the second function
    // reached the nested calls too.
    EXPECT_DOUBLE_EQ(twice->GetExpression()->GetValue(4.0), std::exp(4.0) + std::exp(std::exp(1.0)));
}

TEST(FormulaBuilderTest, ClonesShareTheFunctionsSetRatherThanCopyThem)
{
    // Each level calls the one below twice: copies would make 2^n trees.
    constexpr int kLevels = 10;
    std::vector<std::unique_ptr<TIParametrizedFunction<IFunction>>> levels;
    levels.emplace_back(BuildParametrizedFunctionFromFormula("x + 1", "x"));
    for (int i = 1; i <= kLevels; ++i)
    {
        // The base adds 1, and applying a level twice doubles what it adds: level 1 adds 2, level
        // 2 adds 4, and level 10 adds 1024.
        levels.emplace_back(BuildParametrizedFunctionFromFormula("f(f(x))", "x"));
        ASSERT_TRUE(levels.back()->SetFunctionParameter("f", levels[i - 1]->GetExpression()));
    }
    EXPECT_EQ(levels.back()->GetExpression()->GetValue(0.0), std::ldexp(1.0, kLevels));

    auto* object = dynamic_cast<TParametrizedFunction<IFunction>*>(levels.back().get());
    ASSERT_TRUE(object && object->FindFunctionParameter("f"));
    // The top level's proxy holds the expression of level 9, which is why the copy below gives 2^9
    // = 512 at 0 rather than 1024.
    const CFunctionProxy* proxy = object->FindFunctionParameter("f")->front();
    const std::unique_ptr<IFunction> copy(proxy->Clone());
    auto* clone = dynamic_cast<CFunctionProxy*>(copy.get());
    ASSERT_NE(clone, nullptr);
    // Equal pointers prove that cloning a proxy shares its target; a deep copy would give the same
    // value but a different address.
    EXPECT_EQ(clone->GetFunction(), proxy->GetFunction());
    EXPECT_EQ(copy->GetValue(0.0), std::ldexp(1.0, kLevels - 1));
}

TEST(FormulaBuilderTest, AValueCallingFunctionsPastTheBoundReadsAsNotANumber)
{
    // Each level calls the one below twice: 2^n calls for one value, which
    // sharing the functions set no longer keeps from being built.
    const auto chain = [](int levels, const char* formula, const char* below) {
        std::vector<std::unique_ptr<TIParametrizedFunction<IFunction>>> chain;
        chain.emplace_back(BuildParametrizedFunctionFromFormula("x + 1", "x"));
        // Entry 0 is the base, so a chain of n levels has n + 1 entries and the top one is at the
        // back.
        for (int i = 1; i <= levels; ++i)
        {
            chain.emplace_back(BuildParametrizedFunctionFromFormula(formula, "x"));
            // EXPECT is needed here because the ASSERT macros return without a value, which a
            // lambda returning the chain can't do.
            EXPECT_TRUE(chain.back()->SetFunctionParameter(below, chain[i - 1]->GetExpression()));
        }
        return chain;
    };
    // In the second formula "g" is never set and passes its argument on, so a level computes 2 *
    // f(x) - x. That too doubles the added amount, giving 2^8 = 256 at 0. The 40-level chains
    // would need about 2^40 calls and must give NaN instead.
    struct SCase
    {
        int levels;
        const char* formula;
        const char* below;
        double expected;
    } cases[] = {
        {10, "f(f(x))", "f", 1024.0},
        {8, "f(x) + g(f(x) - g(x))", "f", 256.0},
        {40, "f(f(x))", "f", std::nan("")},
        {40, "f(x) + f(x)", "f", std::nan("")},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.levels) + " levels of " + c.formula);
        const auto levels = chain(c.levels, c.formula, c.below);
        // The first read takes place in a child process. If it hangs, the alarm ends the child by
        // a signal, which does not count as exit code 0, so the test fails instead of blocking.
        const IFunction* top = levels.back()->GetExpression();
        // A hang guard first: without a bound 2^40 calls take hours.
        EXPECT_EXIT(
            {
                ::alarm(30);
                top->GetValue(0.0);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        // After a failed guard the reads below would hang the test process itself. HasFailure
        // covers the whole test, so later cases skip their reads as well.
        if (HasFailure())
            continue;
        // The bound is per value: the next read has its own.
        for (int read = 0; read < 3; ++read)
        {
            // NaN compares unequal even to itself, so it needs a check of its own.
            if (std::isnan(c.expected))
                EXPECT_TRUE(std::isnan(top->GetValue(0.0)));
            else
                EXPECT_EQ(top->GetValue(0.0), c.expected);
        }
    }
    // Writing a value out walks the calls as reading it does.
    for (const int levels : {8, 40})
    {
        SCOPED_TRACE(std::to_string(levels) + " levels written");
        const auto chain_ = chain(levels, "f(f(x))", "f");
        // The pointer belongs to the chain, which must stay alive while the expression is used.
        const IFunction* top = chain_.back()->GetExpression();
        // The child's exit code carries the verdict: 0 if Serialize succeeds for 8 levels and if
        // it fails for 40.
        EXPECT_EXIT(
            {
                ::alarm(30);
                Testing::CXmlDataObject document("Root");
                std::_Exit(top->Serialize(document) == (levels == 8) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        if (levels == 8)
        {
            // Only the chain that can be written is read back, and it must still add 2^8 = 256.
            const auto read = Testing::RoundTrip<IFunction>(top);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->GetValue(0.0), 256.0);
        }
    }
    // A surface's calls count as a curve's.
    std::vector<std::unique_ptr<TIParametrizedFunction<IBinaryFunction>>> surfaces;
    surfaces.emplace_back(BuildParametrizedBinaryFunctionFromFormula("x + y", "x", "y"));
    for (int i = 1; i <= 40; ++i)
    {
        // Each level calls the one below three times, so without a bound the top would need about
        // 3^40 calls for one value.
        surfaces.emplace_back(BuildParametrizedBinaryFunctionFromFormula("s(s(x, y), s(y, x))", "x", "y"));
        ASSERT_TRUE(surfaces.back()->SetBinaryFunctionParameter("s", surfaces[i - 1]->GetExpression()));
    }
    // Here too the value is computed in a child under an alarm, and NaN is the passing result.
    EXPECT_EXIT(
        {
            ::alarm(30);
            std::_Exit(std::isnan(surfaces.back()->GetExpression()->GetValue(1.0, 2.0)) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FormulaBuilderTest, UnknownCallsBecomeParametersByTheirArgumentCount)
{
    // The three name lists are separated by blanks and correspond to the three kinds of parameter:
    // constants, functions of one argument and functions of two.
    struct SCase
    {
        const char* text;
        double value; // at x = 5, before any parameter is set
        const char* constantNames;
        const char* functionNames;
        const char* binaryNames;
    };
    // Unset two-argument parameters average their arguments, so h(5, 3) is 4 and if(5, 2) is 3.5;
    // one-argument ones pass theirs on, so min(5) + x(2) is 7. A built-in name with an unusual
    // argument count becomes a parameter, and one name can be of two kinds, as in "f + f(1)".
    // Calls with no argument or with more than two that match no built-in are refused.
    const SCase cases[] = {
        {"h(x, 3)", 4.0, "", "", "h"},
        {"exp(x, 1)", 3.0, "", "", "exp"},
        {"if(x, 2)", 3.5, "", "", "if"},
        {"if(x)", 5.0, "", "if", ""},
        {"min(x) + x(2)", 7.0, "", "min x", ""},
        {"f + f(1)", 1.0, "f", "f", ""},
        {"pi(1) * 0 + pi", 3.141592653589793, "", "pi", ""},
        {"True + OR", 0.0, "OR True", "", ""},
        {"foo()", kNull, "", "", ""},
        {"g(1, 2, 3)", kNull, "", "", ""},
        {"g(1, 2, 3, 4)", kNull, "", "", ""},
        {"g('s')", kNull, "", "", ""},
        {"a + #1#", kNull, "", "", ""},
    };
    auto split = [](const char* names) {
        std::set<std::string> result;
        std::string name;
        for (const char* p = names;; ++p)
        {
            // The terminating zero is handled like a blank, so the last name is stored before the
            // return. An empty list yields an empty set, since empty names are skipped.
            if (*p == ' ' || *p == 0)
            {
                if (!name.empty())
                    result.insert(name);
                name.clear();
                if (*p == 0)
                    return result;
            }
            else
                name += *p;
        }
    };
    for (const SCase& c : cases)
    {
        std::unique_ptr<TIParametrizedFunction<IFunction>> formula(BuildParametrizedFunctionFromFormula(c.text, "x"));
        if (c.value == kNull)
        {
            EXPECT_EQ(formula, nullptr) << c.text;
            continue;
        }
        ASSERT_TRUE(formula) << c.text;
        // The value is read before any parameter is set, so it shows the defaults at work.
        EXPECT_DOUBLE_EQ(formula->GetExpression()->GetValue(5.0), c.value) << c.text;
        EXPECT_EQ(Names(formula->NewParametersIterator()), split(c.constantNames)) << c.text;
        EXPECT_EQ(Names(formula->NewFunctionParametersIterator()), split(c.functionNames)) << c.text;
        EXPECT_EQ(Names(formula->NewBinaryFunctionParametersIterator()), split(c.binaryNames)) << c.text;
    }

    std::unique_ptr<TIParametrizedFunction<IFunction>> surface(BuildParametrizedFunctionFromFormula("h(x, 3)", "x"));
    ASSERT_TRUE(surface);
    ASSERT_TRUE(surface->SetBinaryFunctionParameter("h", GetProductFunction()));
    // The literal 3 is passed as the second argument: 5 * 3 = 15, where the average gave 4 before
    // the set.
    EXPECT_EQ(surface->GetExpression()->GetValue(5.0), 15.0);

    // A constant formula turns "if" with two arguments into a parameter too.
    std::unique_ptr<TIParametrizedFunction<IConstant>> constant(BuildParametrizedConstantFromFormula("if(1, 2)"));
    ASSERT_TRUE(constant);
    // Two arguments don't fit the built-in "if", so it acts as an unset two-argument parameter: (1
    // + 2) / 2 = 1.5.
    EXPECT_EQ(constant->GetExpression()->GetValue(), 1.5);
    EXPECT_EQ(BuildParametrizedConstantFromFormula(nullptr), nullptr);
    // Parametrized builders relax the rules for names only; a syntax error still gives null.
    EXPECT_EQ(BuildParametrizedConstantFromFormula("1 2"), nullptr);
}

TEST(FormulaBuilderTest, AParametrizedExpressionIsStoredAndReadLikeAnyOther)
{
    std::unique_ptr<TIParametrizedFunction<IFunction>> formula(
        BuildParametrizedFunctionFromFormula("g(x) * k + h(x, 1)", "x"));
    ASSERT_TRUE(formula);
    ASSERT_TRUE(formula->SetParameter("k", 2.0));
    ASSERT_TRUE(formula->SetFunctionParameter("g", GetSquareFunction()));
    ASSERT_TRUE(formula->SetBinaryFunctionParameter("h", GetDifferenceFunction()));
    // Only the expression is stored, without the object that knows the parameter names. The
    // functions and values set so far must therefore travel with the tree.
    const auto stored = Testing::RoundTrip<IFunction>(formula->GetExpression());
    ASSERT_TRUE(stored);
    // At 3 the square times 2 gives 18, and the difference 3 - 1 adds 2.
    EXPECT_DOUBLE_EQ(stored->GetValue(3.0), 18.0 + 2.0);
}

// No text can exhaust the stack: beyond the nesting bound every build gives
// null.
TEST(FormulaBuilderTest, DeepTextsGiveNull)
{
    // The two texts are deep in different ways: one nests parentheses, while the other has none
    // but would build a tree that leans ever deeper to the left.
    const int tooDeep = 100000;
    const std::string nested = std::string(tooDeep, '(') + "1" + std::string(tooDeep, ')');
    const std::string chain = Chain(tooDeep);
    EXPECT_EQ(BuildConstantFromFormula(nested.c_str()), nullptr);
    EXPECT_EQ(BuildParametrizedBinaryFunctionFromFormula(nested.c_str(), "x", "y"), nullptr);
    EXPECT_EQ(BuildParametrizedFunctionFromFormula(chain.c_str(), "x"), nullptr);
}

// Runs `body` on a thread whose stack is `size` bytes.
void RunOnStackOf(size_t size, const std::function<void()>& body)
{
    pthread_attr_t attributes;
    // A failed ASSERT here returns from this helper only; the calling test carries on, already
    // marked as failed.
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, size), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create
    // expects, so the body has to arrive through the argument.
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    // The cast only fits the void* parameter: the lambda above turns it back into a const pointer,
    // so the body isn't modified.
    const int created = pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body));
    // A thread that has been created no longer depends on the attributes, so they can be released
    // before it finishes.
    pthread_attr_destroy(&attributes);
    // Without a created thread there is no valid handle, so the join below must not be reached.
    ASSERT_EQ(created, 0);
    // The thread uses the caller's function object and whatever it captures by reference, so the
    // helper must not return before the thread ends.
    pthread_join(thread, nullptr);
}

// Skins and scripts build formulas on threads of their own: the deepest texts
// the bounds accept are built, evaluated, cloned and deleted on a 512 KB
// stack, with the sanitizers' larger frames as well.
TEST(FormulaBuilderTest, TheDeepestAcceptedTextsBuildOnA512KBStack)
{
    const int nesting = CFormulaTree::kMaxNesting;
    const int depth = CFormulaTree::kMaxDepth;
    RunOnStackOf(512 * 1024, [&] {
        // Calls nested to the bound around a chain that makes the tree as deep
        // as allowed: a variable is two levels (PARAM and its identifier), each
        // addition and each call adds one.
        auto calls = [](int count, int additions) {
            // calls(1, 2) gives "max(1, x+x+x)". The additions lie inside the innermost call, so
            // the depths of the chain and of the calls add up.
            std::string text = "x";
            for (int i = 0; i < additions; ++i)
                text += "+x";
            for (int i = 0; i < count; ++i)
                text = "max(1, " + text + ")";
            return text;
        };
        // Two levels for the variable, one for each addition and one for each call add up to
        // exactly the allowed depth.
        const int additions = depth - nesting - 2;
        std::unique_ptr<IFunction> curve(BuildFunctionFromFormula(calls(nesting, additions).c_str(), "x"));
        ASSERT_TRUE(curve);
        // The sum has additions + 1 terms of 2, which is at least 2, so none of the max(1, ...)
        // calls changes it.
        EXPECT_EQ(curve->GetValue(2.0), 2.0 * (additions + 1));
        std::unique_ptr<IFunction> clone(curve->Clone());
        // The original is deleted before the clone is evaluated, which shows that the clone
        // doesn't depend on it. Deleting the deep tree also exercises the small stack.
        curve.reset();
        EXPECT_EQ(clone->GetValue(2.0), 2.0 * (additions + 1));
        // One more call with one addition fewer keeps the total depth the same, so only the
        // nesting bound is exceeded. The next line does the reverse: the nesting stays at its
        // bound and the depth goes one over.
        EXPECT_EQ(BuildFunctionFromFormula(calls(nesting + 1, additions - 1).c_str(), "x"), nullptr);
        EXPECT_EQ(BuildFunctionFromFormula(calls(nesting, additions + 1).c_str(), "x"), nullptr);

        // negations(2) gives "-(-(x))". The parentheses are required, since the grammar refuses
        // two prefix signs in a row, and each pair uses up one level of nesting.
        auto negations = [](int count) {
            std::string text = "x";
            for (int i = 0; i < count; ++i)
                text = "-(" + text + ")";
            return text;
        };
        // An even number of sign changes cancels out, so the expected sign follows from the parity
        // of the bound.
        const double expected = nesting % 2 == 0 ? 2.0 : -2.0;
        std::unique_ptr<IFunction> negated(BuildFunctionFromFormula(negations(nesting).c_str(), "x"));
        ASSERT_TRUE(negated);
        EXPECT_EQ(negated->GetValue(2.0), expected);
        EXPECT_EQ(BuildFunctionFromFormula(negations(nesting + 1).c_str(), "x"), nullptr);

        // With depth - 1 additions the tree has exactly the allowed number of levels, and adding
        // up that many ones gives the depth itself as the value.
        const std::string longest = Chain(depth - 1);
        std::unique_ptr<TIParametrizedFunction<IBinaryFunction>> surface(
            BuildParametrizedBinaryFunctionFromFormula(longest.c_str(), "x", "y"));
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->GetExpression()->GetValue(0.0, 0.0), depth);
        std::unique_ptr<IBinaryFunction> surfaceClone(surface->GetExpression()->Clone());
        EXPECT_EQ(surfaceClone->GetValue(0.0, 0.0), depth);
    });
}

// A built-in call whose argument fails is not retried as a parameter: with
// the retry every level of nesting would double the work and this would never
// finish.
TEST(FormulaBuilderTest, FailingArgumentsOfNestedBuiltInCallsFailOnce)
{
    // The quoted text is innermost, and the wrappers alternate around it: first "min(1, 's')",
    // then "exp(min(1, 's'))", and so on.
    std::string text = "'s'";
    for (int i = 0; i < 200; ++i)
        text = (i % 2 ? "exp(" : "min(1, ") + text + ")";
    EXPECT_EQ(BuildParametrizedFunctionFromFormula(text.c_str(), "x"), nullptr);
}

// Each build has recognizers of its own, and the shared instances it clones
// are made once: builds may run on several threads at once.
TEST(FormulaBuilderTest, BuildsRunInParallel)
{
    const int threads = 4;
    // Each thread writes only its own element, so the vector needs no lock. Threads count errors
    // here, and the one assertion follows after they have ended.
    std::vector<int> wrong(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t, &wrong] {
            for (int i = 0; i < 20; ++i)
            {
                // For t = 2 and i = 0 the text is "2*x + max(0, 1)", which gives 2 * 2 + 1 = 5 at
                // x = 2.
                const std::string valid = std::to_string(t) + "*x + max(" + std::to_string(i) + ", 1)";
                // "(1 2)" is a syntax error. Building this text first makes every valid build
                // follow a failed one on the same thread.
                const std::string invalid = valid + " - (1 2)";
                std::unique_ptr<IFunction> refused(BuildFunctionFromFormula(invalid.c_str(), "x"));
                std::unique_ptr<IFunction> curve(BuildFunctionFromFormula(valid.c_str(), "x"));
                // The values are small whole numbers, which doubles hold exactly, so a plain
                // comparison is enough. The null check has to come before the evaluation.
                if (refused || !curve || curve->GetValue(2.0) != 2.0 * t + std::max(i, 1))
                    ++wrong[t];
            }
        });
    // The counts may be read only after every worker has been joined; a thread object destroyed
    // while still joinable would end the program.
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(wrong, std::vector<int>(threads, 0));
}

} // namespace
} // namespace Orrin::Math
