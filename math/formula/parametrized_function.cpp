/*
 * Keeps a formula's expression together with tables that lead from each parameter name to the
 * objects standing for it inside that expression. The Add methods fill the tables and
 * SetExpression hands over the tree; after that a setter looks its name up and writes to every
 * object listed, so the expression changes without being rebuilt. The tables own their key texts
 * but only borrow the objects.
 */
#include "math/formula/parametrized_function.h"

#include <cstring>
#include <memory>

namespace Orrin::Math {

template <typename I>
TParametrizedFunction<I>::~TParametrizedFunction()
{
    // The objects listed in the tables are the expression's: only the keys
    // are the tables' own. After a failed build they may already be gone.
    FreeKeys(m_parameters);
    FreeKeys(m_functionParameters);
    FreeKeys(m_binaryFunctionParameters);
    delete m_expression;
}

// A name used twice has two constants in its list: in x * a + a, setting a to 3 writes both, and x
// = 2 then gives 9.
template <typename I>
bool TParametrizedFunction<I>::SetParameter(const char* name, double value)
{
    const auto* constants = Find(m_parameters, name);
    if (!constants || constants->empty())
        return false;
    for (CConstantParameter* constant : *constants)
        constant->SetValue(value);
    return true;
}

template <typename I>
bool TParametrizedFunction<I>::SetFunctionParameter(const char* name, const IFunction* curve)
{
    const auto* proxies = Find(m_functionParameters, name);
    if (!proxies || proxies->empty() || !curve)
        return false;
    // One clone serves every occurrence, and the clones of the expression.
    const std::shared_ptr<const IFunction> clone(curve->Clone());
    // Each proxy takes its own reference to the clone and drops the previous one, which dies once
    // no proxy, here or in a clone of the expression, still holds it.
    for (CFunctionProxy* proxy : *proxies)
        proxy->SetSharedFunction(clone);
    return true;
}

template <typename I>
bool TParametrizedFunction<I>::SetBinaryFunctionParameter(const char* name, const IBinaryFunction* surface)
{
    const auto* proxies = Find(m_binaryFunctionParameters, name);
    if (!proxies || proxies->empty() || !surface)
        return false;
    const std::shared_ptr<const IBinaryFunction> clone(surface->Clone());
    for (CBinaryFunctionProxy* proxy : *proxies)
        proxy->SetSharedFunction(clone);
    return true;
}

template <typename I>
Containers::IConstValueIterator<const char*>* TParametrizedFunction<I>::NewParametersIterator() const
{
    return NewKeysIterator(m_parameters);
}

template <typename I>
Containers::IConstValueIterator<const char*>* TParametrizedFunction<I>::NewFunctionParametersIterator() const
{
    return NewKeysIterator(m_functionParameters);
}

template <typename I>
Containers::IConstValueIterator<const char*>* TParametrizedFunction<I>::NewBinaryFunctionParametersIterator() const
{
    return NewKeysIterator(m_binaryFunctionParameters);
}

// Passing the current tree again must not delete it, hence the comparison. The tables stay as they
// are, so the objects recorded in them must belong to the tree installed here.
template <typename I>
void TParametrizedFunction<I>::SetExpression(I* expression)
{
    if (expression == m_expression)
        return;
    delete m_expression;
    m_expression = expression;
}

// The three tables are separate: a name may stand in more than one, and each setter reaches only
// the objects of its own table.
template <typename I>
void TParametrizedFunction<I>::AddParameter(const char* name, CConstantParameter* constant)
{
    Add(m_parameters, name, constant);
}

template <typename I>
void TParametrizedFunction<I>::AddFunctionParameter(const char* name, CFunctionProxy* proxy)
{
    Add(m_functionParameters, name, proxy);
}

template <typename I>
void TParametrizedFunction<I>::AddBinaryFunctionParameter(const char* name, CBinaryFunctionProxy* proxy)
{
    Add(m_binaryFunctionParameters, name, proxy);
}

template <typename I>
auto TParametrizedFunction<I>::FindParameter(const char* name) const -> const std::vector<CConstantParameter*>*
{
    return Find(m_parameters, name);
}

template <typename I>
const std::vector<CFunctionProxy*>* TParametrizedFunction<I>::FindFunctionParameter(const char* name) const
{
    return Find(m_functionParameters, name);
}

template <typename I>
const std::vector<CBinaryFunctionProxy*>* TParametrizedFunction<I>::FindBinaryFunctionParameter(
    const char* name) const
{
    return Find(m_binaryFunctionParameters, name);
}

template <typename I>
template <typename T>
void TParametrizedFunction<I>::Add(TTable<T>& table, const char* name, T* object)
{
    if (!name || !object)
        return;
    auto found = table.find(name);
    if (found == table.end())
    {
        const size_t size = std::strlen(name) + 1;
        // The copy has a temporary owner in case emplace throws; release follows only once the
        // table holds the pointer, and from then on FreeKeys must delete it. The size counts the
        // closing zero, so "ab" takes 3 bytes.
        std::unique_ptr<char[]> key(new char[size]);
        std::memcpy(key.get(), name, size);
        found = table.emplace(key.get(), std::vector<T*>()).first;
        key.release();
    }
    found->second.push_back(object);
}

template <typename I>
template <typename T>
const std::vector<T*>* TParametrizedFunction<I>::Find(const TTable<T>& table, const char* name)
{
    if (!name)
        return nullptr;
    const auto found = table.find(name);
    return found == table.end() ? nullptr : &found->second;
}

template <typename I>
template <typename T>
void TParametrizedFunction<I>::FreeKeys(TTable<T>& table)
{
    // The table hashes and compares the texts its keys point to, so the pointers are gathered
    // first, the table is emptied, and only then are the texts deleted.
    std::vector<const char*> keys;
    keys.reserve(table.size());
    for (const auto& entry : table)
        keys.push_back(entry.first);
    table.clear();
    for (const char* key : keys)
        delete[] key;
}

template <typename I>
template <typename T>
Containers::IConstValueIterator<const char*>* TParametrizedFunction<I>::NewKeysIterator(const TTable<T>& table)
{
    return new Containers::TStdConstValueIterator<TTable<T>, const char*, Containers::TStdPairFirstValueAccess>(
        table);
}

// The member definitions are in this file alone, so a further interface needs its own line here to
// link.
template class TParametrizedFunction<IConstant>;
template class TParametrizedFunction<IFunction>;
template class TParametrizedFunction<IBinaryFunction>;

} // namespace Orrin::Math
