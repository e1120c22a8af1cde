// Finding a dynamic object's member by name against std::unordered_map.
//
// Members are looked up by GUID text, through the interface as callers do, with
// names that live in other buffers than the keys (so only content can match).
// The baseline is a std::unordered_map keyed by std::string with heterogeneous
// lookup, so it does not pay for a temporary key string either.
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

void LookupDynamicObject(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> names = MemberNames(count);
    const std::vector<std::string> queries = names; // separate buffers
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
    const std::vector<std::string> queries = names;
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

BENCHMARK(LookupDynamicObject)->Name("member_lookup/CDynamicObject")->Arg(4)->Arg(16);
BENCHMARK(LookupStdUnorderedMap)->Name("member_lookup/std::unordered_map")->Arg(4)->Arg(16);

} // namespace
