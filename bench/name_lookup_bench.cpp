// Finding a dynamic object's member by name against std::unordered_map.
//
// Members are looked up by GUID text, through the interface as callers do, with
// names that live in other buffers than the keys (so only content can match).
// The baseline is a std::unordered_map keyed by std::string with heterogeneous
// lookup, so it does not pay for a temporary key string either.
//
// member_lookup: the same few name buffers asked again and again, as callers
// ask with their interface GUID constants; the object remembers what they
// found and compares texts instead of hashing them.
// member_lookup_first: every lookup with a buffer the object has not seen
// lately, as for names read from a file. It pays for the 64-bit FNV-1a hash
// that every name-keyed table uses, a byte at a time: over a GUID text that
// alone takes longer than the baseline's whole lookup.
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/bench_support.h"
#include "core/runtime/dynamic_object.h"
#include "core/ownership.h"

namespace {

using Orrin::Bench::CAllocationMeter;
using Orrin::Bench::MarkBaseline;
using Orrin::Core::TOwnership;
using Orrin::Runtime::CDynamicObject;
using Orrin::Runtime::IDynamicObject;

// Braced GUID texts, as members are named.
std::vector<std::string> MemberNames(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
    {
        char name[40];
        std::snprintf(name, sizeof name, "{%08X-EDD1-426A-877A-%012X}", 0x40047891u + static_cast<unsigned>(i) * 7919u,
                      0x93CEEF99u + static_cast<unsigned>(i));
        names.emplace_back(name);
    }
    return names;
}

struct SStringHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Copies of the names in separate buffers, each name `copies` times over,
// in rounds of all names.
std::vector<std::string> Queries(const std::vector<std::string>& names, int copies)
{
    std::vector<std::string> queries;
    for (int copy = 0; copy < copies; ++copy)
        queries.insert(queries.end(), names.begin(), names.end());
    return queries;
}

// Enough buffers that none is still remembered when its turn comes again.
constexpr int kFirstLookupCopies = 64;

int QueryCopies(benchmark::State& state)
{
    return static_cast<int>(state.range(1));
}

void LookupDynamicObject(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> names = MemberNames(count);
    const std::vector<std::string> queries = Queries(names, QueryCopies(state));
    std::vector<int> members(names.size());
    CDynamicObject object(count);
    for (std::size_t i = 0; i < names.size(); ++i)
        object.AddMember(new TOwnership<int>(&members[i], false), names[i].c_str());
    IDynamicObject* asked = &object;
    benchmark::DoNotOptimize(asked);
    std::size_t next = 0;
    CAllocationMeter allocations;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(asked->GetMember(queries[next].c_str()));
        next = next + 1 == queries.size() ? 0 : next + 1;
    }
    allocations.Report(state);
}

void LookupStdUnorderedMap(benchmark::State& state)
{
    MarkBaseline(state);
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> names = MemberNames(count);
    const std::vector<std::string> queries = Queries(names, QueryCopies(state));
    std::vector<int> members(names.size());
    std::unordered_map<std::string, void*, SStringHash, std::equal_to<>> map;
    for (std::size_t i = 0; i < names.size(); ++i)
        map.emplace(names[i], &members[i]);
    std::size_t next = 0;
    CAllocationMeter allocations;
    for (auto _ : state)
    {
        // Callers hold NUL-terminated names, so the length is measured here too.
        const auto found = map.find(std::string_view(queries[next].c_str()));
        benchmark::DoNotOptimize(found == map.end() ? nullptr : found->second);
        next = next + 1 == queries.size() ? 0 : next + 1;
    }
    allocations.Report(state);
}

// Arguments: member count, copies of each name among the query buffers.
BENCHMARK(LookupDynamicObject)->Name("member_lookup/CDynamicObject")->Args({4, 1})->Args({16, 1});
BENCHMARK(LookupStdUnorderedMap)->Name("member_lookup/std::unordered_map")->Args({4, 1})->Args({16, 1});
BENCHMARK(LookupDynamicObject)
    ->Name("member_lookup_first/CDynamicObject")
    ->Args({4, kFirstLookupCopies})
    ->Args({16, kFirstLookupCopies});
BENCHMARK(LookupStdUnorderedMap)
    ->Name("member_lookup_first/std::unordered_map")
    ->Args({4, kFirstLookupCopies})
    ->Args({16, kFirstLookupCopies});

} // namespace
