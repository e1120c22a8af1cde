// Formula builders: turn a formula text into a tree of function objects that
// is evaluated, cloned, written and read like any other. Three targets exist:
// a constant expression (IConstant), a curve of one named variable (IFunction)
// and a surface of two named variables (IBinaryFunction). A parametrized build
// also turns every unknown name into a settable parameter (see
// parametrized_function.h).
//
// What the names mean:
// - "pi" is 3.141592653589793 (it wins over a variable of that name); the
//   variable names are the curve's x or the surface's x and y (the first
//   wins when both names are equal); "true" and "false" are 1 and 0;
// - one-argument calls: exp, log, cosh, sinh, tanh, sqrt, abs, cos, sin, tan,
//   floor, ceil, round; two-argument calls: min, max, bitvalue; three: if;
// - operators take their operands in the order written ("a-b" is a minus b);
//   comparisons and logic yield 1 or 0.
// In a plain build any other name, a call with the wrong number of arguments
// for its name, a quoted text or a date gives null. In a parametrized build a
// bare unknown name is a constant parameter (starting at 0), an unknown
// one-argument call a function parameter ("if", "min" or a variable name
// included) and an unknown two-argument call a binary-function parameter;
// calls without argument, and three-argument calls other than "if", fail.
//
// Every failure gives null and nothing else: the objects made before the
// failure are deleted, and the builders log nothing (the runtime's messages on
// the standard error stream are the only trace; callers word their own).
#pragma once

#include <memory>

#include "core/text/char_string.h"
#include "math/formula/formula_tree.h"
#include "math/formula/parametrized_function.h"
#include "math/function.h"

namespace Orrin::Math {

// The entry points. The caller owns a non-null result; texts are
// NUL-terminated 8-bit texts; a null variable name is the empty name, which no
// identifier matches.
IConstant* BuildConstantFromFormula(const char* formula);
IFunction* BuildFunctionFromFormula(const char* formula, const char* variable);
TIParametrizedFunction<IConstant>* BuildParametrizedConstantFromFormula(const char* formula);
TIParametrizedFunction<IFunction>* BuildParametrizedFunctionFromFormula(const char* formula, const char* variable);
TIParametrizedFunction<IBinaryFunction>* BuildParametrizedBinaryFunctionFromFormula(const char* formula,
                                                                                 const char* firstVariable,
                                                                                 const char* secondVariable);

// The builders: small objects the entry points make on the stack, one per
// build. Results are handed over as unique pointers; null means failure.
template <typename I>
class TLocalFormulaBuilder
{
public:
    // Parses `text` and walks its tree; null for a null or invalid text or a
    // tree that cannot be built. The recognizers are gone when it returns.
    std::unique_ptr<I> BuildFromText(const char* text);

protected:
    TLocalFormulaBuilder() = default;
    TLocalFormulaBuilder(const TLocalFormulaBuilder&) = delete;
    TLocalFormulaBuilder& operator=(const TLocalFormulaBuilder&) = delete;
    ~TLocalFormulaBuilder() = default;

    // A PARAM node: the name's meaning for this target.
    virtual std::unique_ptr<I> BuildIdentifier(const CFormulaNode& node) = 0;
    // `function` applied to the node's single child.
    virtual std::unique_ptr<I> BuildUnaryOperation(const CFormulaNode& node, std::unique_ptr<IFunction> function);
    // A one-argument call, by name.
    virtual std::unique_ptr<I> BuildUnaryFunction(const CFormulaNode& node);
    // A two-argument call, by name.
    virtual std::unique_ptr<I> BuildBinaryFunction(const CFormulaNode& node);
    // A three-argument call: only "if".
    virtual std::unique_ptr<I> BuildIf(const CFormulaNode& node);

    // The walk: one node by its token type.
    std::unique_ptr<I> BuildNode(const CFormulaNode& node);
    // `combineFunction` joining the node's two children, in order.
    std::unique_ptr<I> BuildBinaryOperation(const CFormulaNode& node,
                                            std::unique_ptr<IBinaryFunction> combineFunction);

    // The shared curve and surface a call name stands for; null for names
    // that are no built-in function.
    static const IFunction* FindUnaryFunction(const char* name);
    static const IBinaryFunction* FindBinaryFunction(const char* name);
    // The text of a PARAM node's identifier; null unless the node has exactly
    // one child with a text.
    static const char* GetIdentifierName(const CFormulaNode& node);
    // A constant of `value` in this target's form.
    static std::unique_ptr<I> NewConstant(double value);
};

extern template class TLocalFormulaBuilder<IConstant>;
extern template class TLocalFormulaBuilder<IFunction>;
extern template class TLocalFormulaBuilder<IBinaryFunction>;

// Constant expressions: "pi" is the only name.
class CConstantFormulaBuilder : public TLocalFormulaBuilder<IConstant>
{
protected:
    std::unique_ptr<IConstant> BuildIdentifier(const CFormulaNode& node) override;
};

// Curves of one variable.
class CFunctionFormulaBuilder : public TLocalFormulaBuilder<IFunction>
{
public:
    explicit CFunctionFormulaBuilder(const char* variable) : m_variable(variable) {}

protected:
    std::unique_ptr<IFunction> BuildIdentifier(const CFormulaNode& node) override;

private:
    Core::CCharString m_variable;
};

// Surfaces of two variables.
class CBinaryFunctionFormulaBuilder : public TLocalFormulaBuilder<IBinaryFunction>
{
public:
    CBinaryFunctionFormulaBuilder(const char* firstVariable, const char* secondVariable)
        : m_firstVariable(firstVariable), m_secondVariable(secondVariable)
    {
    }

protected:
    std::unique_ptr<IBinaryFunction> BuildIdentifier(const CFormulaNode& node) override;

private:
    Core::CCharString m_firstVariable;
    Core::CCharString m_secondVariable;
};

// The plain builder of each target.
template <typename I>
struct TPlainFormulaBuilder;
template <>
struct TPlainFormulaBuilder<IConstant>
{
    using Type = CConstantFormulaBuilder;
};
template <>
struct TPlainFormulaBuilder<IFunction>
{
    using Type = CFunctionFormulaBuilder;
};
template <>
struct TPlainFormulaBuilder<IBinaryFunction>
{
    using Type = CBinaryFunctionFormulaBuilder;
};

// The plain builder of I whose unknown names become parameters of the
// parametrized object it fills (not owned).
template <typename I>
class TParametrizedFunctionFormulaBuilder : public TPlainFormulaBuilder<I>::Type
{
    using Base = typename TPlainFormulaBuilder<I>::Type;

public:
    // `variables`: none, the variable name, or the two variable names.
    template <typename... Variables>
    explicit TParametrizedFunctionFormulaBuilder(TParametrizedFunction<I>* parametrized, Variables... variables)
        : Base(variables...), m_parametrized(parametrized)
    {
    }

protected:
    std::unique_ptr<I> BuildIdentifier(const CFormulaNode& node) override;
    std::unique_ptr<I> BuildUnaryFunction(const CFormulaNode& node) override;
    std::unique_ptr<I> BuildBinaryFunction(const CFormulaNode& node) override;

private:
    TParametrizedFunction<I>* m_parametrized;
};

extern template class TParametrizedFunctionFormulaBuilder<IConstant>;
extern template class TParametrizedFunctionFormulaBuilder<IFunction>;
extern template class TParametrizedFunctionFormulaBuilder<IBinaryFunction>;

using CParametrizedFunctionFormulaBuilder = TParametrizedFunctionFormulaBuilder<IFunction>;
using CParametrizedBinaryFunctionFormulaBuilder = TParametrizedFunctionFormulaBuilder<IBinaryFunction>;

} // namespace Orrin::Math
