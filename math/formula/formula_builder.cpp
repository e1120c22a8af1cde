/*
 * Turns formula text into a tree of function objects: a constant, a curve of one variable or a
 * surface of two, by the interface I. The text is parsed into nodes, BuildNode picks a builder by
 * token and recurses into the operands, and TFormulaTarget joins the finished parts with the
 * classes that fit I. The concrete builders decide what a name means; the parametrized ones turn
 * unknown names into parameters and enter them in the tables of the object being built. A null
 * result at one level makes the levels above it fail, up to the entry point.
 */
#include "math/formula/formula_builder.h"

#include <cstring>

#include "math/binary_function_composition.h"
#include "math/binary_functions.h"
#include "math/constant_composition.h"
#include "math/constants_combination.h"
#include "math/functions_aggregate.h"
#include "math/functions_combination.h"
#include "math/if_function.h"
#include "math/unary_functions.h"

namespace Orrin::Math {

namespace {

constexpr double kPi = 3.141592653589793;

// An exact match with case, so "Pi" is not "pi". A null text matches nothing, which lets callers
// pass a missing name straight in.
bool IsName(const char* text, const char* name)
{
    return text && std::strcmp(text, name) == 0;
}

// The variable names never match an empty name: identifiers are never empty.
bool IsVariable(const char* text, const Core::CCharString& variable)
{
    return text && !variable.IsEmpty() && std::strcmp(text, variable.GetString()) == 0;
}

// The makers below build owning objects, so they must get a copy: given the shared object itself,
// an expression would delete it along with its other parts.
template <typename T>
std::unique_ptr<T> CloneShared(const T* shared)
{
    return std::unique_ptr<T>(shared->Clone());
}

// How each target joins its parts. Every maker takes the parts over: they are
// released to the new object only once it exists, so a failed allocation still
// frees them.
template <typename I>
struct TFormulaTarget;

// Constants: the operands need no argument, so the joined object has a value of its own.
template <>
struct TFormulaTarget<IConstant>
{
    static std::unique_ptr<IConstant> NewConstant(double value) { return std::make_unique<CConstant>(value); }

    static std::unique_ptr<IConstant> Apply(std::unique_ptr<IFunction> function, std::unique_ptr<IConstant> child)
    {
        auto result = std::make_unique<CConstantComposition>(function.get(), child.get(), true);
        function.release();
        child.release();
        return result;
    }

    // The operands keep their order, which matters for surfaces such as the difference: in 5 - 3,
    // a is 5 and b is 3.
    static std::unique_ptr<IConstant> Combine(std::unique_ptr<IConstant> a, std::unique_ptr<IConstant> b,
                                              std::unique_ptr<IBinaryFunction> combineFunction)
    {
        auto result = std::make_unique<CConstantsCombination>(a.get(), b.get(), combineFunction.get(), true);
        a.release();
        b.release();
        combineFunction.release();
        return result;
    }

    // The three parts have one type, so the compiler does not notice a swap: the order is
    // condition, value when true, value when false.
    static std::unique_ptr<IConstant> If(std::unique_ptr<IConstant> condition, std::unique_ptr<IConstant> whenTrue,
                                         std::unique_ptr<IConstant> whenFalse)
    {
        auto result = std::make_unique<CConstantsIf>(condition.get(), whenTrue.get(), whenFalse.get(), true);
        condition.release();
        whenTrue.release();
        whenFalse.release();
        return result;
    }
};

// Curves: the operands of a combination or a condition are curves of the same single variable.
template <>
struct TFormulaTarget<IFunction>
{
    static std::unique_ptr<IFunction> NewConstant(double value) { return std::make_unique<CConstantFunction>(value); }

    // function(child(x)): a chain whose first element is the child.
    static std::unique_ptr<IFunction> Apply(std::unique_ptr<IFunction> function, std::unique_ptr<IFunction> child)
    {
        auto result = std::make_unique<CFunctionsComposition>(2, true);
        // The inner curve goes first: for exp(sin(x)), element 0 is the tree of sin(x) and element
        // 1 is exp. Swapped, the chain would compute sin(exp(x)).
        result->SetFunction(0, child.release());
        result->SetFunction(1, function.release());
        return result;
    }

    static std::unique_ptr<IFunction> Combine(std::unique_ptr<IFunction> a, std::unique_ptr<IFunction> b,
                                              std::unique_ptr<IBinaryFunction> combineFunction)
    {
        auto result = std::make_unique<CFunctionsCombination>(a.get(), b.get(), combineFunction.get(), true);
        a.release();
        b.release();
        combineFunction.release();
        return result;
    }

    static std::unique_ptr<IFunction> If(std::unique_ptr<IFunction> condition, std::unique_ptr<IFunction> whenTrue,
                                         std::unique_ptr<IFunction> whenFalse)
    {
        auto result = std::make_unique<CFunctionsIf>(condition.get(), whenTrue.get(), whenFalse.get(), true);
        condition.release();
        whenTrue.release();
        whenFalse.release();
        return result;
    }
};

// Surfaces: a curve can still be applied, to the value of the child surface, but operands and
// conditions are surfaces of both variables.
template <>
struct TFormulaTarget<IBinaryFunction>
{
    static std::unique_ptr<IBinaryFunction> NewConstant(double value)
    {
        return std::make_unique<CConstantBinaryFunction>(value);
    }

    static std::unique_ptr<IBinaryFunction> Apply(std::unique_ptr<IFunction> function,
                                                  std::unique_ptr<IBinaryFunction> child)
    {
        auto result = std::make_unique<CBinaryFunctionComposition>(function.get(), child.get(), true);
        function.release();
        child.release();
        return result;
    }

    // Here the joining surface has the same type as the operands, so a wrong argument order would
    // compile. It comes last.
    static std::unique_ptr<IBinaryFunction> Combine(std::unique_ptr<IBinaryFunction> a,
                                                    std::unique_ptr<IBinaryFunction> b,
                                                    std::unique_ptr<IBinaryFunction> combineFunction)
    {
        auto result = std::make_unique<CBinaryFunctionsCombination>(a.get(), b.get(), combineFunction.get(), true);
        a.release();
        b.release();
        combineFunction.release();
        return result;
    }

    static std::unique_ptr<IBinaryFunction> If(std::unique_ptr<IBinaryFunction> condition,
                                               std::unique_ptr<IBinaryFunction> whenTrue,
                                               std::unique_ptr<IBinaryFunction> whenFalse)
    {
        auto result = std::make_unique<CBinaryFunctionsIf>(condition.get(), whenTrue.get(), whenFalse.get(), true);
        condition.release();
        whenTrue.release();
        whenFalse.release();
        return result;
    }
};

// The operator surface of each binary operator token.
const IBinaryFunction* FindOperator(int type)
{
    // The results are shared objects, to be cloned before they go into an expression. Null tells
    // BuildNode that the token is no binary operator; kNEGATE and kNOT are not listed, as it
    // handles them earlier.
    switch (type)
    {
    case FormulaToken::kOR: return GetOrFunction();
    case FormulaToken::kAND: return GetAndFunction();
    case FormulaToken::kEQUALS: return GetEqualityFunction();
    case FormulaToken::kNOTEQUALS: return GetNotEqualFunction();
    case FormulaToken::kLTH: return GetLowerThanFunction();
    case FormulaToken::kLTEQ: return GetLowerThanEqualFunction();
    case FormulaToken::kGT: return GetGreaterThanFunction();
    case FormulaToken::kGTEQ: return GetGreaterThanEqualFunction();
    case FormulaToken::kPLUS: return GetSumFunction();
    case FormulaToken::kMINUS: return GetDifferenceFunction();
    case FormulaToken::kMULT: return GetProductFunction();
    case FormulaToken::kDIV: return GetDivisionFunction();
    case FormulaToken::kMOD: return GetModuloFunction();
    case FormulaToken::kPOW: return GetPowerFunction();
    default: return nullptr;
    }
}

} // namespace

// Null stands for a text that does not parse, a formula that cannot be built and an exception
// alike; the caller cannot tell them apart.
template <typename I>
std::unique_ptr<I> TLocalFormulaBuilder<I>::BuildFromText(const char* text)
{
    // A null text goes to the parse too, which refuses it and so forgets
    // the errors of an earlier text.
    try
    {
        CFormulaTree tree;
        if (!tree.Parse(text))
            return nullptr;
        return BuildNode(tree.GetRoot());
    }
    catch (...)
    {
        // Whatever was built is owned by unique pointers and already freed.
        return nullptr;
    }
}

// Works from the leaves up. For a kPLUS node over a kPARAM and a kINTEGER, the two children are
// built first and then joined by a clone of the sum surface. The recursion goes as deep as the
// formula is nested.
template <typename I>
std::unique_ptr<I> TLocalFormulaBuilder<I>::BuildNode(const CFormulaNode& node)
{
    const int type = node.GetType();
    switch (type)
    {
    case FormulaToken::kPARAM: return BuildIdentifier(node);
    case FormulaToken::kNEGATE: return BuildUnaryOperation(node, CloneShared(GetNegateFunction()));
    case FormulaToken::kNOT: return BuildUnaryOperation(node, CloneShared(GetNotFunction()));
    case FormulaToken::kINTEGER:
    case FormulaToken::kFLOAT:
    {
        // Whole numbers take the same path as decimals and become doubles, so 2 and 2.0 give equal
        // constants.
        const char* text = node.GetText();
        double value = 0.0;
        if (!text || !Core::CCharString(text).ToDouble(value))
            return nullptr;
        return NewConstant(value);
    }
    case FormulaToken::kBOOLEAN:
    {
        // Truth values are plain numbers in the result, 1 and 0. Another spelling, such as "True",
        // fails the formula at this point.
        const char* text = node.GetText();
        if (IsName(text, "true"))
            return NewConstant(1.0);
        if (IsName(text, "false"))
            return NewConstant(0.0);
        return nullptr;
    }
    // A call: the number of arguments alone picks the builder, as in abs(x), min(a, b) and if(c,
    // a, b). No arguments or more than three fail the formula, whatever the name.
    case FormulaToken::kIDENT:
        switch (node.GetChildCount())
        {
        case 1: return BuildUnaryFunction(node);
        case 2: return BuildBinaryFunction(node);
        case 3: return BuildIf(node);
        default: return nullptr;
        }
    default:
        if (const IBinaryFunction* op = FindOperator(type))
            return BuildBinaryOperation(node, CloneShared(op));
        // Quoted texts, dates and anything unknown.
        return nullptr;
    }
}

// Shared by the prefix operators and the one-argument calls. The function is taken over in any
// case, so it is freed here when the argument cannot be built.
template <typename I>
std::unique_ptr<I> TLocalFormulaBuilder<I>::BuildUnaryOperation(const CFormulaNode& node,
                                                                std::unique_ptr<IFunction> function)
{
    if (node.GetChildCount() != 1 || !function)
        return nullptr;
    std::unique_ptr<I> child = BuildNode(node.GetChild(0));
    if (!child)
        return nullptr;
    return TFormulaTarget<I>::Apply(std::move(function), std::move(child));
}

template <typename I>
std::unique_ptr<I> TLocalFormulaBuilder<I>::BuildBinaryOperation(const CFormulaNode& node,
                                                                 std::unique_ptr<IBinaryFunction> combineFunction)
{
    if (node.GetChildCount() != 2 || !combineFunction)
        return nullptr;
    // Both operands are built, the first one first, even when it fails.
    std::unique_ptr<I> a = BuildNode(node.GetChild(0));
    // Two separate statements fix the order, which arguments of one call would not. In a
    // parametrized a + b, the name a therefore enters the table before b.
    std::unique_ptr<I> b = BuildNode(node.GetChild(1));
    if (!a || !b)
        return nullptr;
    return TFormulaTarget<I>::Combine(std::move(a), std::move(b), std::move(combineFunction));
}

// Handles the built-in names. Once the name is found, the call is the same as a prefix operator:
// the function applied to its one child.
template <typename I>
std::unique_ptr<I> TLocalFormulaBuilder<I>::BuildUnaryFunction(const CFormulaNode& node)
{
    const char* name = node.GetText();
    if (node.GetChildCount() != 1 || !name)
        return nullptr;
    const IFunction* function = FindUnaryFunction(name);
    if (!function)
        return nullptr;
    return BuildUnaryOperation(node, CloneShared(function));
}

// A named surface is treated like an operator: min(a, b) becomes the two operands joined by a
// clone of the minimum surface, just as a + b is joined by the sum.
template <typename I>
std::unique_ptr<I> TLocalFormulaBuilder<I>::BuildBinaryFunction(const CFormulaNode& node)
{
    const char* name = node.GetText();
    if (node.GetChildCount() != 2 || !name)
        return nullptr;
    const IBinaryFunction* function = FindBinaryFunction(name);
    if (!function)
        return nullptr;
    return BuildBinaryOperation(node, CloneShared(function));
}

// The one call with three arguments that is accepted here is "if"; another name with three
// arguments fails the formula.
template <typename I>
std::unique_ptr<I> TLocalFormulaBuilder<I>::BuildIf(const CFormulaNode& node)
{
    if (node.GetChildCount() != 3 || !IsName(node.GetText(), "if"))
        return nullptr;
    // All three are built, in order, even when one fails.
    std::unique_ptr<I> condition = BuildNode(node.GetChild(0));
    std::unique_ptr<I> whenTrue = BuildNode(node.GetChild(1));
    std::unique_ptr<I> whenFalse = BuildNode(node.GetChild(2));
    if (!condition || !whenTrue || !whenFalse)
        return nullptr;
    return TFormulaTarget<I>::If(std::move(condition), std::move(whenTrue), std::move(whenFalse));
}

// The parametrized builder also uses this lookup, to tell built-in names from free ones. A name
// added to the table therefore stops being a curve parameter in formulas that use it that way.
template <typename I>
const IFunction* TLocalFormulaBuilder<I>::FindUnaryFunction(const char* name)
{
    struct SEntry
    {
        const char* name;
        // A getter and not the object, so a shared function is fetched once its name matches and
        // not when the table is set up.
        const IFunction* (*get)();
    };
    static const SEntry kFunctions[] = {
        {"exp", GetExpFunction},     {"log", GetLogFunction},     {"cosh", GetCoshFunction},
        {"sinh", GetSinhFunction},   {"tanh", GetTanhFunction},   {"sqrt", GetSquareRootFunction},
        {"abs", GetAbsFunction},     {"cos", GetCosFunction},     {"sin", GetSinFunction},
        {"tan", GetTanFunction},     {"floor", GetFloorFunction}, {"ceil", GetCeilFunction},
        {"round", GetRoundFunction},
    };
    for (const SEntry& entry : kFunctions)
        if (IsName(name, entry.name))
            return entry.get();
    return nullptr;
}

// Kept apart from the one-argument names: min(x) finds nothing in the other table, so a
// parametrized formula takes it as a curve parameter called "min".
template <typename I>
const IBinaryFunction* TLocalFormulaBuilder<I>::FindBinaryFunction(const char* name)
{
    if (IsName(name, "min"))
        return GetMinFunction();
    if (IsName(name, "max"))
        return GetMaxFunction();
    if (IsName(name, "bitvalue"))
        return GetBitValueFunction();
    return nullptr;
}

// A kPARAM node carries its name in its single child, while a call node has the name as its own
// text. Null means there is no name, and the name tests then fail.
template <typename I>
const char* TLocalFormulaBuilder<I>::GetIdentifierName(const CFormulaNode& node)
{
    return node.GetChildCount() == 1 ? node.GetChild(0).GetText() : nullptr;
}

// Lets the builders below make constants without naming TFormulaTarget, which is local to this
// source file.
template <typename I>
std::unique_ptr<I> TLocalFormulaBuilder<I>::NewConstant(double value)
{
    return TFormulaTarget<I>::NewConstant(value);
}

// The member templates are defined in this source file, so code elsewhere can link to them through
// these instantiations. A new target interface needs a line here and a TFormulaTarget
// specialization.
template class TLocalFormulaBuilder<IConstant>;
template class TLocalFormulaBuilder<IFunction>;
template class TLocalFormulaBuilder<IBinaryFunction>;

// A constant formula has no variable: 2 * pi can be built, while 2 * a fails unless the
// parametrized builder takes a as a parameter.
std::unique_ptr<IConstant> CConstantFormulaBuilder::BuildIdentifier(const CFormulaNode& node)
{
    if (IsName(GetIdentifierName(node), "pi"))
        return NewConstant(kPi);
    return nullptr;
}

std::unique_ptr<IFunction> CFunctionFormulaBuilder::BuildIdentifier(const CFormulaNode& node)
{
    const char* name = GetIdentifierName(node);
    // Tested before the variable, so a variable that is itself called "pi" is never reached.
    if (IsName(name, "pi"))
        return NewConstant(kPi);
    if (IsVariable(name, m_variable))
        return CloneShared(GetIdentityFunction());
    return nullptr;
}

std::unique_ptr<IBinaryFunction> CBinaryFunctionFormulaBuilder::BuildIdentifier(const CFormulaNode& node)
{
    const char* name = GetIdentifierName(node);
    if (IsName(name, "pi"))
        return NewConstant(kPi);
    // The first variable wins when both have the same name, and the second is then out of reach.
    if (IsVariable(name, m_firstVariable))
        return CloneShared(GetXFunction());
    if (IsVariable(name, m_secondVariable))
        return CloneShared(GetYFunction());
    return nullptr;
}

// The parameter objects are entered in the tables as they are made, before
// their subtree is complete. A failure anywhere fails the whole build (every
// operation needs all of its parts), and the entry point then deletes the
// parametrized object without touching what its tables point to.
template <typename I>
std::unique_ptr<I> TParametrizedFunctionFormulaBuilder<I>::BuildIdentifier(const CFormulaNode& node)
{
    // Known names come first, so "pi" and the variables cannot become parameters. In a * x + b
    // with the variable x, a and b are left and start at 0.
    if (std::unique_ptr<I> known = Base::BuildIdentifier(node))
        return known;
    const char* name = this->GetIdentifierName(node);
    if (!name || !*name || !m_parametrized)
        return nullptr;
    // Made anew for each occurrence: a + a adds two objects under the name "a", each with its own
    // place in the expression.
    auto constant = std::make_unique<typename TParametrizedFunction<I>::CConstantParameter>(0.0);
    m_parametrized->AddParameter(name, constant.get());
    return constant;
}

// A built-in name is never retried as a parameter, even when its argument
// failed: the argument would fail again, and retrying at every level of nested
// calls would take time exponential in the nesting.
template <typename I>
std::unique_ptr<I> TParametrizedFunctionFormulaBuilder<I>::BuildUnaryFunction(const CFormulaNode& node)
{
    const char* name = node.GetText();
    // Without an object to hold the parameters the base builder decides, which refuses unknown
    // names. It also gets the built-in names and the malformed calls.
    if (node.GetChildCount() != 1 || !name || !*name || !m_parametrized || this->FindUnaryFunction(name))
        return Base::BuildUnaryFunction(node);
    auto proxy = std::make_unique<CFunctionProxy>();
    // Entered before the move below, after which get() would return null. The table has a plain
    // pointer, while the expression comes to own the proxy.
    m_parametrized->AddFunctionParameter(name, proxy.get());
    return this->BuildUnaryOperation(node, std::move(proxy));
}

template <typename I>
std::unique_ptr<I> TParametrizedFunctionFormulaBuilder<I>::BuildBinaryFunction(const CFormulaNode& node)
{
    const char* name = node.GetText();
    if (node.GetChildCount() != 2 || !name || !*name || !m_parametrized || this->FindBinaryFunction(name))
        return Base::BuildBinaryFunction(node);
    // As with one argument: the proxy takes the place that a clone of a built-in surface would
    // have, between the two operands.
    auto proxy = std::make_unique<CBinaryFunctionProxy>();
    m_parametrized->AddBinaryFunctionParameter(name, proxy.get());
    return this->BuildBinaryOperation(node, std::move(proxy));
}

template class TParametrizedFunctionFormulaBuilder<IConstant>;
template class TParametrizedFunctionFormulaBuilder<IFunction>;
template class TParametrizedFunctionFormulaBuilder<IBinaryFunction>;

namespace {

// The variable names are passed on to the builder's constructor: none for a constant, one for a
// curve, two for a surface.
template <typename I, typename... Variables>
TIParametrizedFunction<I>* BuildParametrized(const char* formula, Variables... variables)
{
    try
    {
        // Made before the builder, which fills its tables during the build. On failure the unique
        // pointer deletes it and the caller gets null.
        auto parametrized = std::make_unique<TParametrizedFunction<I>>();
        TParametrizedFunctionFormulaBuilder<I> builder(parametrized.get(), variables...);
        std::unique_ptr<I> expression = builder.BuildFromText(formula);
        if (!expression)
            return nullptr;
        // The tables point into this expression, so the two are joined before the object is given
        // out. The caller owns the result.
        parametrized->SetExpression(expression.release());
        return parametrized.release();
    }
    catch (...)
    {
        return nullptr;
    }
}

} // namespace

// The caller owns the returned object, or gets null when the formula fails.
IConstant* BuildConstantFromFormula(const char* formula)
{
    CConstantFormulaBuilder builder;
    return builder.BuildFromText(formula).release();
}

// The names known here are "pi" and the given variable: with the variable "x", x * x can be built,
// but x * y returns null.
IFunction* BuildFunctionFromFormula(const char* formula, const char* variable)
{
    CFunctionFormulaBuilder builder(variable);
    return builder.BuildFromText(formula).release();
}

TIParametrizedFunction<IConstant>* BuildParametrizedConstantFromFormula(const char* formula)
{
    return BuildParametrized<IConstant>(formula);
}

// Names other than the variable become parameters: with the variable "x", f(x) + c gives a curve
// parameter f and a number parameter c.
TIParametrizedFunction<IFunction>* BuildParametrizedFunctionFromFormula(const char* formula, const char* variable)
{
    return BuildParametrized<IFunction>(formula, variable);
}

// The order of the two names matters: the first one stands for the surface's first argument and
// the second for its second.
TIParametrizedFunction<IBinaryFunction>* BuildParametrizedBinaryFunctionFromFormula(const char* formula,
                                                                                 const char* firstVariable,
                                                                                 const char* secondVariable)
{
    return BuildParametrized<IBinaryFunction>(formula, firstVariable, secondVariable);
}

} // namespace Orrin::Math
