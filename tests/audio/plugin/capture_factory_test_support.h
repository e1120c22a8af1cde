// Test support for the plug-in core's capture-object factories: curves and
// surfaces that count how many of them are alive, the read-only vectors a
// filter hands over (infos and values), a lock that counts its use, and a
// check that a heap block has been freed.
#pragma once

#include <atomic>
#include <type_traits>
#include <vector>

#include "core/containers/vector_adapters.h"
#include "core/containers/vector_views.h"
#include "core/system/critical_section.h"
#include "math/constant.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace Orrin::Testing {

class CCountedFunction : public Math::CConstantFunction
{
public:
    explicit CCountedFunction(double value = 0.0) : CConstantFunction(value) { ++Alive(); }
    CCountedFunction(const CCountedFunction& other) : CConstantFunction(other.m_value) { ++Alive(); }
    ~CCountedFunction() override { --Alive(); }
    Math::IFunction* Clone() const override { return new CCountedFunction(m_value); }

    static std::atomic<int>& Alive()
    {
        static std::atomic<int> alive{0};
        return alive;
    }
};

class CCountedBinaryFunction : public Math::CConstantBinaryFunction
{
public:
    explicit CCountedBinaryFunction(double value = 0.0) : CConstantBinaryFunction(value) { ++Alive(); }
    ~CCountedBinaryFunction() override { --Alive(); }
    Math::IBinaryFunction* Clone() const override { return new CCountedBinaryFunction(m_value); }

    static std::atomic<int>& Alive()
    {
        static std::atomic<int> alive{0};
        return alive;
    }
};

// The infos of a filter's inputs or outputs of one kind.
template <typename CInfo, typename IInfo>
using TTestInfos = CoreUtilities::TDynamicCollection<CInfo, IInfo, Containers::IConstVector<IInfo>>;

// The values of a filter's outputs of one kind: texts, or objects the test
// keeps alive.
template <typename V>
class CTestValues : public Containers::IConstValueVector<V>
{
public:
    using Stored = std::conditional_t<std::is_reference_v<V>, const std::remove_reference_t<V>*, V>;

    int GetCount() const override { return static_cast<int>(items.size()); }
    V GetValue(int index) const override
    {
        if constexpr (std::is_reference_v<V>)
            return *items[static_cast<size_t>(index)];
        else
            return items[static_cast<size_t>(index)];
    }

    std::vector<Stored> items;
};

// A recursive lock that counts how often it was taken.
class CCountingLock : public System::CCriticalSection
{
public:
    void Lock() override
    {
        CCriticalSection::Lock();
        ++locks;
    }
    bool TryLock() override
    {
        if (!CCriticalSection::TryLock())
            return false;
        ++locks;
        return true;
    }

    int locks = 0; // read while no other thread uses the lock
};

// True when AddressSanitizer reports `block` freed; only meaningful in an
// AddressSanitizer build (CanTellFreed).
inline bool CanTellFreed()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

inline bool IsFreed([[maybe_unused]] const void* block)
{
#if defined(__SANITIZE_ADDRESS__)
    return __asan_address_is_poisoned(block) != 0;
#else
    return false;
#endif
}

} // namespace Orrin::Testing
