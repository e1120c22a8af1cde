// Model code running on this thread, model teardowns and drawings. A host's
// listener reached from inside any of them cannot tell; what would pull the
// model from under the code on the stack waits until the scope has ended.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace Orrin::DataModel {

// Scopes of one kind on this thread, however deeply nested, and what waits
// for the outermost to end. Each kind (`Kind`) keeps its own count. A scope
// names the model it is about by a key (that of its widget's tree, which
// its sub-skins share); a null key stands for any model.
template <class Kind>
class TThreadScope
{
public:
    explicit TThreadScope(const void* key) { State().keys.push_back(key); }
    ~TThreadScope()
    {
        SState& state = State();
        state.keys.pop_back();
        if (!state.keys.empty())
            return;
        // Each taken out first: it may open a scope, and ask again.
        while (state.keys.empty() && !state.after.empty())
        {
            const std::function<void()> task = std::move(state.after.front().second);
            state.after.erase(state.after.begin());
            task();
        }
    }
    TThreadScope(const TThreadScope&) = delete;
    TThreadScope& operator=(const TThreadScope&) = delete;

    static bool IsUnderWay() { return !State().keys.empty(); }
    // Whether a scope about the model `key` names is open; a null key on
    // either side matches any.
    static bool IsUnderWay(const void* key)
    {
        const std::vector<const void*>& keys = State().keys;
        return std::any_of(keys.begin(), keys.end(),
                           [key](const void* open) { return key == nullptr || open == nullptr || open == key; });
    }
    // Runs `task` once the outermost scope of this thread has ended; `owner`
    // withdraws what it asked for when it goes first.
    static void WhenDone(const void* owner, std::function<void()> task)
    {
        State().after.emplace_back(owner, std::move(task));
    }
    static void Withdraw(const void* owner)
    {
        auto& after = State().after;
        for (auto it = after.begin(); it != after.end();)
            it = it->first == owner ? after.erase(it) : it + 1;
    }

private:
    struct SState
    {
        std::vector<const void*> keys;
        std::vector<std::pair<const void*, std::function<void()>>> after;
    };
    static SState& State()
    {
        thread_local SState state;
        return state;
    }
};

// A script, a collection changing its items, a state being applied, a
// sub-skin's load.
class CModelWork : public TThreadScope<CModelWork>
{
public:
    using TThreadScope::TThreadScope;
};

// A model being torn down. What its teardown sets off in the same tree (a
// gesture ended, heard by a listener that sets a count) waits until the
// teardown is over: the objects it would touch may be going, and what
// outlives the teardown does it then. Other trees go on as ever.
class CModelTeardown : public TThreadScope<CModelTeardown>
{
public:
    using TThreadScope::TThreadScope;
};

// A view drawing what the models show: a script it runs that changes a
// collection's items would change the widgets being walked. Item changes
// wait for its end, and so does an unload.
class CModelDrawing : public TThreadScope<CModelDrawing>
{
public:
    using TThreadScope::TThreadScope;
};

// Runs `task` once no model work, teardown or drawing of this thread is
// under way: each run asks again, as `task` itself may find one opened.
inline void WhenModelIsFree(const void* owner, std::function<void()> task)
{
    if (CModelWork::IsUnderWay())
        CModelWork::WhenDone(owner, std::move(task));
    else if (CModelTeardown::IsUnderWay())
        CModelTeardown::WhenDone(owner, std::move(task));
    else if (CModelDrawing::IsUnderWay())
        CModelDrawing::WhenDone(owner, std::move(task));
    else
        task();
}

inline void WithdrawFromModelScopes(const void* owner)
{
    CModelWork::Withdraw(owner);
    CModelTeardown::Withdraw(owner);
    CModelDrawing::Withdraw(owner);
}

// Whether model work, a teardown or a drawing about `key`'s tree is under way.
inline bool IsModelBusy(const void* key)
{
    return CModelWork::IsUnderWay(key) || CModelTeardown::IsUnderWay(key) || CModelDrawing::IsUnderWay(key);
}

} // namespace Orrin::DataModel
