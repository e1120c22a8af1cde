// A formula built with named parameters: its expression (a constant, a curve
// or a surface) and, for every name the formula uses as an unknown value, as
// an unknown one-argument function or as an unknown two-argument function,
// the objects that stand for the name inside the expression. The skin engine
// binds each name to the model object of the same identifier and sets the
// parameters whenever those change.
//
// Until set, a constant parameter is 0, a function parameter the identity and
// a binary-function parameter the average (x + y) / 2. The setters change the
// objects inside the expression in place: a holder of GetExpression sees the
// new values at its next evaluation, earlier clones keep the old ones. The
// setters take no lock and must not run while another thread evaluates the
// expression or calls another setter.
#pragma once

#include <vector>

#include <boost/unordered_map.hpp>

#include "core/text/fnv_hash.h"
#include "core/containers/iterators.h"
#include "math/constant.h"
#include "math/function_proxy.h"

namespace Orrin::Math {

template <typename I>
class TIParametrizedFunction
{
public:
    // The expression, owned by this object; never null for an object returned
    // by a build. Evaluate or clone it, never delete it.
    virtual const I* GetExpression() const = 0;
    // Sets every constant that stands for `name`; false, changing nothing,
    // for a null name or a name that is no constant parameter.
    virtual bool SetParameter(const char* name, double value) = 0;
    // Gives one clone of `curve` (which stays the caller's) to every function
    // parameter of the name; false, with no clone made, for a null or unknown
    // name or a null curve.
    virtual bool SetFunctionParameter(const char* name, const IFunction* curve) = 0;
    // As SetFunctionParameter, for the binary-function parameters.
    virtual bool SetBinaryFunctionParameter(const char* name, const IBinaryFunction* surface) = 0;
    // New iterators over the parameter names, which stay valid while this
    // object lives; the caller deletes the iterator. The order is the table's.
    virtual Containers::IConstValueIterator<const char*>* NewParametersIterator() const = 0;
    virtual Containers::IConstValueIterator<const char*>* NewFunctionParametersIterator() const = 0;
    virtual Containers::IConstValueIterator<const char*>* NewBinaryFunctionParametersIterator() const = 0;
    virtual ~TIParametrizedFunction() = default;
};

// The constant class that stands for a constant parameter in an expression of
// interface I.
template <typename I>
struct TParameterConstant;
template <>
struct TParameterConstant<IConstant>
{
    using Type = CConstant;
};
template <>
struct TParameterConstant<IFunction>
{
    using Type = CConstantFunction;
};
template <>
struct TParameterConstant<IBinaryFunction>
{
    using Type = CConstantBinaryFunction;
};

template <typename I>
class TParametrizedFunction : public virtual TIParametrizedFunction<I>
{
public:
    using CConstantParameter = typename TParameterConstant<I>::Type;

    TParametrizedFunction() = default;
    TParametrizedFunction(const TParametrizedFunction&) = delete;
    TParametrizedFunction& operator=(const TParametrizedFunction&) = delete;
    // Frees the tables, then deletes the expression and with it every
    // parameter object.
    ~TParametrizedFunction() override;

    const I* GetExpression() const override { return m_expression; }
    bool SetParameter(const char* name, double value) override;
    bool SetFunctionParameter(const char* name, const IFunction* curve) override;
    bool SetBinaryFunctionParameter(const char* name, const IBinaryFunction* surface) override;
    Containers::IConstValueIterator<const char*>* NewParametersIterator() const override;
    Containers::IConstValueIterator<const char*>* NewFunctionParametersIterator() const override;
    Containers::IConstValueIterator<const char*>* NewBinaryFunctionParametersIterator() const override;

    // Deletes the current expression, if any, and takes `expression`, owned.
    void SetExpression(I* expression);

    // What the builders call for each occurrence of a parameter name, in the
    // order of the text. The tables do not own the objects: they belong to
    // the expression under construction.
    void AddParameter(const char* name, CConstantParameter* constant);
    void AddFunctionParameter(const char* name, CFunctionProxy* proxy);
    void AddBinaryFunctionParameter(const char* name, CBinaryFunctionProxy* proxy);

    // The objects that stand for `name` (null when there are none), for tests
    // and diagnostics.
    const std::vector<CConstantParameter*>* FindParameter(const char* name) const;
    const std::vector<CFunctionProxy*>* FindFunctionParameter(const char* name) const;
    const std::vector<CBinaryFunctionProxy*>* FindBinaryFunctionParameter(const char* name) const;

private:
    // Keys are copies of the names (new[]), freed with the table.
    template <typename T>
    using TTable = boost::unordered_map<const char*, std::vector<T*>, Core::CFnv1aNameHash, Core::CNameEqual>;

    template <typename T>
    static void Add(TTable<T>& table, const char* name, T* object);
    template <typename T>
    static const std::vector<T*>* Find(const TTable<T>& table, const char* name);
    template <typename T>
    static void FreeKeys(TTable<T>& table);
    template <typename T>
    static Containers::IConstValueIterator<const char*>* NewKeysIterator(const TTable<T>& table);

    TTable<CConstantParameter> m_parameters;
    TTable<CFunctionProxy> m_functionParameters;
    TTable<CBinaryFunctionProxy> m_binaryFunctionParameters;
    I* m_expression = nullptr;
};

// Defined once, in parametrized_function.cpp, for the three interfaces.
extern template class TParametrizedFunction<IConstant>;
extern template class TParametrizedFunction<IFunction>;
extern template class TParametrizedFunction<IBinaryFunction>;

} // namespace Orrin::Math
