// Aggregates: curves made of any number of curves.
// - CFunctionsComposition chains its curves: f(n-1)(... f1(f0(x)) ...), f0
//   first; a curve formula makes a two-element chain whenever a function is
//   applied to a sub-expression. No element gives x.
// - TFunctionsOperation<Op> evaluates every curve at the same x and folds the
//   results strictly from the left with a library operator: sum, difference,
//   product or division ((a - b) - c, (a / b) / c). No element gives 0, and so
//   does a null first element as the start of the fold.
// Null elements are allowed and skipped.
//
// One owned flag covers every element: 1, the aggregate owns and deletes its
// non-null elements; any other value, it borrows them. A copy and any read
// make it the owner.
//
// Stored form: one nested object "functions" holding a counted sequence with
// the prefix "item" ("itemCount", then "item0", "item1", ...), each element a
// typed nested object, a null element stored as null.
#pragma once

#include <cstdint>

#include "core/containers/dynamic_vector.h"
#include "core/containers/vector_views.h"
#include "math/function.h"
#include "math/functions_library.h"

namespace Orrin::Math {

template <typename I>
class TNFunctionsAggregate : public virtual I, public virtual Containers::ICount
{
public:
    // `count` null elements.
    explicit TNFunctionsAggregate(int count = 0, bool owned = false);
    TNFunctionsAggregate(const TNFunctionsAggregate&) = delete;
    TNFunctionsAggregate& operator=(const TNFunctionsAggregate&) = delete;
    ~TNFunctionsAggregate() override { Clear(); }

    // Writes "functions"; true when every write succeeded.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    I* Clone() const override { return CloneAggregate(); }
    // Reads "functions". When it cannot be read, a complete stream empties the
    // aggregate (false) and a partial one keeps it (true). Otherwise the stored
    // count sets the number of elements, with these rules for damaged or
    // partial data:
    // - a negative count counts as a missing one; a missing count keeps the
    //   current number of elements on a partial stream;
    // - an existing element whose entry is missing or unreadable keeps its
    //   value;
    // - an element beyond the current ones is appended only when its entry is
    //   there and reads: the first one that does not ends the sequence;
    // - an element stored as null becomes null.
    // The result is false on a complete stream when anything was missing.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    int GetCount() const override { return m_functions.GetCount(); }
    // Owned elements at and above the new count are deleted; new elements are null.
    void SetCount(int count) override;

    // A copy of the same class whose non-null elements are clones it owns.
    virtual TNFunctionsAggregate* CloneAggregate() const = 0;

    // Replaces the element at `index` (ignored outside the elements); the
    // aggregate owns or borrows the new one according to its flag.
    void SetFunction(int index, const I* function);
    const I* GetFunction(int index) const { return m_functions[index]; }
    // Deletes the owned elements and leaves none.
    void Clear();
    bool OwnsFunctions() const { return m_owned == 1; }

protected:
    // Fills a copy made with this aggregate's count with clones of its elements.
    void CloneElementsInto(TNFunctionsAggregate& copy) const;

    Core::TDynamicVector<const I*> m_functions;
    int32_t m_owned;
};

extern template class TNFunctionsAggregate<IFunction>;

class CFunctionsComposition : public TNFunctionsAggregate<IFunction>
{
public:
    static constexpr const char* kClassGUID = "{C6B18AB7-10C4-46c3-975E-91255060ECA9}";

    explicit CFunctionsComposition(int count = 0, bool owned = false) : TNFunctionsAggregate(count, owned) {}

    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue(double x) const override
    {
        double value = x;
        for (int i = 0; i < m_functions.GetCount(); ++i)
            if (const IFunction* function = m_functions[i])
                value = function->GetValue(value);
        return value;
    }
    TNFunctionsAggregate* CloneAggregate() const override
    {
        auto* copy = new CFunctionsComposition(GetCount(), true);
        CloneElementsInto(*copy);
        return copy;
    }
};

// The class GUID of the operation folding with Op; one specialization per
// operator in use.
template <double (*Op)(double, double)>
struct TFunctionsOperationClass;

template <double (*Op)(double, double)>
class TFunctionsOperation : public TNFunctionsAggregate<IFunction>
{
public:
    static constexpr const char* kClassGUID = TFunctionsOperationClass<Op>::kClassGUID;

    explicit TFunctionsOperation(int count = 0, bool owned = false) : TNFunctionsAggregate(count, owned) {}

    const char* GetTypeGUID() const override { return kClassGUID; }
    double GetValue(double x) const override
    {
        const int count = m_functions.GetCount();
        if (count == 0)
            return 0.0;
        double result = m_functions[0] ? m_functions[0]->GetValue(x) : 0.0;
        for (int i = 1; i < count; ++i)
            if (const IFunction* function = m_functions[i])
                result = Op(result, function->GetValue(x));
        return result;
    }
    TNFunctionsAggregate* CloneAggregate() const override
    {
        auto* copy = new TFunctionsOperation(GetCount(), true);
        CloneElementsInto(*copy);
        return copy;
    }
};

template <>
struct TFunctionsOperationClass<&FunctionsLibrary::Sum>
{
    static constexpr const char* kClassGUID = "{B8280134-87FF-44ae-809E-1B645160B214}";
};

template <>
struct TFunctionsOperationClass<&FunctionsLibrary::Difference>
{
    static constexpr const char* kClassGUID = "{F95377FF-6828-4a2d-8CB9-2A63C47EA65D}";
};

template <>
struct TFunctionsOperationClass<&FunctionsLibrary::Product>
{
    static constexpr const char* kClassGUID = "{3D5E106B-C306-476c-8817-24E755168A5C}";
};

template <>
struct TFunctionsOperationClass<&FunctionsLibrary::Division>
{
    static constexpr const char* kClassGUID = "{41B8F3B2-540C-4c85-B874-FFA435C71129}";
};

} // namespace Orrin::Math
