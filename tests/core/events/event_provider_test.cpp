/*
 * Checks whom a provider calls, and in which order, while its listener list or the provider itself
 * changes during the pass. Recorders append their names to a shared log, which a test compares
 * with the expected sequence, and an action run inside a recorder's call lets it add, remove,
 * notify again or destroy. Plain providers and those that pass an argument are both covered, and
 * they differ in how a nested pass affects the outer one. The later tests cover objects that relay
 * another provider's events or tie a registration to their own lifetime.
 */
#include "core/events/event_provider.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/events/arg_event_provider.h"
#include "core/events/callback_helper.h"
#include "core/events/event_provider_mux.h"
#include "core/events/event_provider_wrapper.h"
#include "tests/support/allocation_counter.h"

namespace Orrin::Core {
namespace {

// Appends its name to a shared log, then runs its action (if any).
class CRecorder : public INotify
{
public:
    CRecorder(std::string name, std::string& log) : m_name(std::move(name)), m_log(log) {}

    void Notify() override
    {
        m_log += m_log.empty() ? m_name : " " + m_name;
        if (action)
            action();
    }

    std::function<void()> action;

private:
    std::string m_name;
    // One string shared by several recorders turns their separate calls into one ordered text. It
    // has to outlive them.
    std::string& m_log;
};

// Three recorders A, B, C registered in this order.
struct ProviderWithThree
{
    ProviderWithThree()
    {
        for (const char* name : {"A", "B", "C"})
            recorders.push_back(std::make_unique<CRecorder>(name, log));
        for (auto& recorder : recorders)
            provider.AddListener(recorder.get());
    }

    // Runs `action` the first time the recorder is called, never again.
    void Once(int index, std::function<void(ProviderWithThree&)> action)
    {
        // The flag is set before the action runs, so a nested pass started by the action cannot
        // run it again. The lambda is mutable because the flag lives in its own captured state,
        // and it keeps a pointer to this fixture, which must stay where it is.
        recorders[index]->action = [this, index, action, done = false]() mutable {
            if (done)
                return;
            done = true;
            action(*this);
        };
    }

    std::string Pass()
    {
        // Clearing first makes the result cover this pass alone.
        log.clear();
        provider.Notify();
        return log;
    }

    std::string log;
    std::vector<std::unique_ptr<CRecorder>> recorders;
    // Declared last and therefore destroyed first, while the recorders it points to still exist.
    CEventProvider provider;
};

TEST(CEventProvider, CallsListenersInOrderOncePerRegistration)
{
    ProviderWithThree f;
    f.provider.AddListener(f.recorders[0].get());
    EXPECT_EQ(f.Pass(), "A B C A");
    EXPECT_EQ(f.provider.GetListenerCount(), 4);
}

TEST(CEventProvider, ListenersMayChangeTheListDuringAPass)
{
    const auto remove = [](int victim) {
        return [victim](ProviderWithThree& f) { f.provider.RemoveListener(f.recorders[victim].get()); };
    };
    struct Case
    {
        const char* what;
        int actor;
        std::function<void(ProviderWithThree&)> action;
        const char* firstPass;
        const char* secondPass;
    };
    // Declared outside the loop so that D outlives the fixture whose provider points to it.
    std::unique_ptr<CRecorder> extra;
    const Case cases[] = {
        {"A removes the next listener", 0, remove(1), "A C", "A C"},
        {"B removes itself", 1, remove(1), "A B C", "A C"},
        {"C removes one already called", 2, remove(0), "A B C", "B C"},
        {"A removes everybody",
         0,
         [](ProviderWithThree& f) {
             for (auto& recorder : f.recorders)
                 f.provider.RemoveListener(recorder.get());
         },
         "A", ""},
        {"A appends D, reached in the same pass",
         0,
         [&extra](ProviderWithThree& f) {
             extra = std::make_unique<CRecorder>("D", f.log);
             f.provider.AddListener(extra.get());
         },
         "A B C D", "A B C D"},
        {"the last listener appends D, reached from the next pass",
         2,
         [&extra](ProviderWithThree& f) {
             extra = std::make_unique<CRecorder>("D", f.log);
             f.provider.AddListener(extra.get());
         },
         "A B C", "A B C D"},
    };
    // The action runs in the first pass, and the second pass shows the list it left behind. When B
    // removes itself, C must still be reached, so the log reads "A B C" and then "A C".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProviderWithThree f;
        f.Once(c.actor, c.action);
        EXPECT_EQ(f.Pass(), c.firstPass);
        EXPECT_EQ(f.Pass(), c.secondPass);
    }
}

TEST(CEventProvider, NestedNotifySkipsTheBusyListenerAndEndsTheOuterPass)
{
    struct Case
    {
        int nester;
        const char* expected;
    };
    // The nested pass runs to the end of the list; the outer pass shares its
    // cursor and so calls nobody after it.
    const Case cases[] = {
        {0, "A B C"},
        {1, "A B A C"},
        {2, "A B C A B"},
    };
    // With B as the nester, the outer pass calls A and B, the nested one calls A, skips the busy B
    // and calls C, and the outer pass then finds nothing left: "A B A C".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nester);
        ProviderWithThree f;
        f.Once(c.nester, [](ProviderWithThree& fixture) { fixture.provider.Notify(); });
        EXPECT_EQ(f.Pass(), c.expected);
        // A normal second pass shows that neither the busy flags nor the cursor kept anything from
        // the nesting.
        EXPECT_EQ(f.Pass(), "A B C");
    }
}

// The entry the outer pass stands on is removed inside a nested pass: the outer
// pass still clears that entry's busy flag after its call returns, so the entry
// must live until then (AddressSanitizer reports the write otherwise).
TEST(CEventProvider, RemovingTheOuterPassEntryInANestedPassIsSafe)
{
    ProviderWithThree f;
    // A starts the nested pass, which skips A as busy and calls B. B removes A, C follows, and
    // control returns to the outer pass still inside A's call: "A B C", with two listeners left.
    f.Once(0, [](ProviderWithThree& fixture) { fixture.provider.Notify(); });
    f.Once(1, [](ProviderWithThree& fixture) { fixture.provider.RemoveListener(fixture.recorders[0].get()); });
    EXPECT_EQ(f.Pass(), "A B C");
    EXPECT_EQ(f.provider.GetListenerCount(), 2);
    EXPECT_EQ(f.Pass(), "B C");
}

TEST(CEventProvider, ListenerMayDeleteItselfDuringItsCall)
{
    struct CSelfDeleting : INotify
    {
        CSelfDeleting(CEventProvider& provider, bool& destroyed) : provider(provider), destroyed(destroyed) {}
        ~CSelfDeleting() override { destroyed = true; }
        void Notify() override
        {
            // The deleting overload sets the pointer it is given to null, so it needs a variable
            // and cannot take "this" directly. The object is gone when the call returns, and no
            // member may be used after it.
            INotify* self = this;
            provider.RemoveListener(self, true);
        }
        CEventProvider& provider;
        bool& destroyed;
    };

    ProviderWithThree f;
    bool destroyed = false;
    f.provider.AddListener(new CSelfDeleting(f.provider, destroyed));
    f.provider.AddListener(f.recorders[0].get());
    // The pass must go on to the entry behind the deleted one, which is the second registration of
    // A. The first three and that one make up the count of 4.
    EXPECT_EQ(f.Pass(), "A B C A");
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(f.provider.GetListenerCount(), 4);
}

// A listener may close what the provider belongs to: the pass, and any pass
// it is nested in, ends without touching the provider again (the address
// sanitizer saw the pass clear its busy flag in freed memory).
TEST(CEventProvider, AListenerMayDestroyTheProviderDuringAPass)
{
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "from a nested pass" : "from the pass");
        auto provider = std::make_unique<CEventProvider>();
        std::string log;
        CRecorder first("A", log);
        CRecorder destroyer("B", log);
        CRecorder after("C", log);
        provider->AddListener(&first);
        provider->AddListener(&destroyer);
        provider->AddListener(&after);
        provider->AddListener(&destroyer);
        int calls = 0;
        // The counter limits this to a single nested pass. That pass skips the busy A and calls B,
        // which destroys the provider, so the log is "A B" with or without nesting.
        first.action = [&] {
            if (nested && calls++ == 0)
                provider->Notify();
        };
        destroyer.action = [&] { provider.reset(); };
        CEventProvider* raw = provider.get();
        // The provider is destroyed before this call returns, so raw must not be used afterwards.
        raw->Notify();
        EXPECT_EQ(provider, nullptr);
        EXPECT_EQ(log, "A B");
    }
}

TEST(TArgEventProvider, AListenerMayDestroyTheProviderDuringAPass)
{
    struct CDestroyer : TIArgNotify<int>
    {
        std::unique_ptr<TArgEventProvider<int>>* provider = nullptr;
        int calls = 0;
        void Notify(int argument) override
        {
            ++calls;
            if (argument == 1)
                (*provider)->Notify(2);
            else
                provider->reset();
        }
    };
    auto provider = std::make_unique<TArgEventProvider<int>>();
    CDestroyer destroyer;
    CDestroyer other;
    destroyer.provider = &provider;
    other.provider = &provider;
    provider->AddListener(&other);
    provider->AddListener(&destroyer);
    provider->AddListener(&destroyer);
    TArgEventProvider<int>* raw = provider.get();
    // The first listener gets 1 and notifies 2. The nested pass skips it as busy and reaches the
    // destroyer, which resets the provider. Both passes then end, so the destroyer's second
    // registration is not called and each counter stays at 1.
    raw->Notify(1);
    EXPECT_EQ(provider, nullptr);
    EXPECT_EQ(other.calls, 1);
    EXPECT_EQ(destroyer.calls, 1);
}

TEST(CEventProvider, DisabledProviderDropsNotifications)
{
    ProviderWithThree f;
    f.provider.EnableNotifications(false);
    EXPECT_EQ(f.Pass(), "");
    f.provider.EnableNotifications(true);
    EXPECT_EQ(f.log, "") << "re-enabling replays nothing";
    EXPECT_EQ(f.Pass(), "A B C");
}

TEST(CEventProvider, RemoveListenerWithDeleteDeletesAndNullsRegisteredOrNot)
{
    struct CTracked : INotify
    {
        explicit CTracked(int& alive) : alive(alive) { ++alive; }
        ~CTracked() override { --alive; }
        void Notify() override { ++calls; }
        int& alive;
        int calls = 0;
    };
    struct Case
    {
        const char* what;
        int registrations;
    };
    const Case cases[] = {{"never added", 0}, {"added once", 1}, {"added twice", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int alive = 0;
        CEventProvider provider;
        INotify* listener = new CTracked(alive);
        for (int i = 0; i < c.registrations; ++i)
            provider.AddListener(listener);
        // Deletion has to take out all registrations of the listener, not just the first as plain
        // removal does, and it also deletes a listener that was never added.
        provider.RemoveListener(listener, true);
        EXPECT_EQ(listener, nullptr);
        EXPECT_EQ(alive, 0);
        // No registration may survive its deleted listener.
        EXPECT_EQ(provider.GetListenerCount(), 0);
        // A registration left behind would make this call reach the deleted listener.
        provider.Notify();
    }

    CEventProvider provider;
    // The deleting overload writes null back through its argument and so needs a variable, while
    // the plain one accepts the literal.
    INotify* none = nullptr;
    provider.RemoveListener(none, true);
    provider.RemoveListener(nullptr);
    EXPECT_EQ(provider.GetListenerCount(), 0);
}

TEST(CEventProvider, RemoveListenerWithoutDeleteTakesTheFirstRegistrationOnly)
{
    ProviderWithThree f;
    f.provider.AddListener(f.recorders[0].get());
    INotify* a = f.recorders[0].get();
    // The first of the two A entries goes, which leaves "B C A". Without deletion the caller's
    // pointer keeps its value.
    f.provider.RemoveListener(a, false);
    EXPECT_EQ(a, f.recorders[0].get());
    EXPECT_EQ(f.Pass(), "B C A");

    std::string unused;
    CRecorder stranger("X", unused);
    f.provider.RemoveListener(&stranger);
    EXPECT_EQ(f.Pass(), "B C A");

    // Each removal finds the next registration left.
    f.provider.AddListener(f.recorders[1].get());
    f.provider.AddListener(f.recorders[0].get());
    // From this list the next removal of A takes the third entry and the one after it the last.
    // The third removal finds no A and changes nothing.
    EXPECT_EQ(f.Pass(), "B C A B A");
    f.provider.RemoveListener(a, false);
    EXPECT_EQ(f.Pass(), "B C B A");
    f.provider.RemoveListener(a, false);
    EXPECT_EQ(f.Pass(), "B C B");
    f.provider.RemoveListener(a, false);
    EXPECT_EQ(f.Pass(), "B C B");
    f.provider.AddListener(f.recorders[0].get());
    EXPECT_EQ(f.Pass(), "B C B A");
}

TEST(CEventProvider, ProvidersChainAndCyclesEnd)
{
    std::string log;
    CRecorder first("first", log);
    CRecorder second("second", log);
    CEventProvider upstream;
    CEventProvider downstream;
    // A provider is a listener itself, and being notified makes it notify its own listeners. As
    // downstream was added first, "second" is logged before "first".
    upstream.AddListener(&downstream);
    upstream.AddListener(&first);
    downstream.AddListener(&second);

    upstream.Notify();
    EXPECT_EQ(log, "second first");

    // Each provider listens to the other: the busy registrations stop the loop.
    downstream.AddListener(&upstream);
    log.clear();
    // Downstream logs "second" and notifies upstream again. That nested pass skips the busy
    // downstream and calls the other recorder, and the outer pass has nobody left, so "first"
    // appears once.
    upstream.Notify();
    EXPECT_EQ(log, "second first");
}

TEST(CEventProvider, AttachListenerGoesThroughTheDerivedAddListener)
{
    struct CCountingProvider : CEventProvider
    {
        void AddListener(INotify* listener) override
        {
            ++adds;
            CEventProvider::AddListener(listener);
        }
        int adds = 0;
    };
    std::string log;
    CRecorder a("A", log);
    CCountingProvider provider;
    IEventProvider& asInterface = provider;
    // The call goes through the interface to show that AttachListener ends in the virtual
    // AddListener, so that a derived class sees this registration too.
    asInterface.AttachListener(&a);
    EXPECT_EQ(provider.adds, 1);
    provider.Notify();
    EXPECT_EQ(log, "A");
}

TEST(CEventProvider, NotifyAllocatesNothing)
{
    if (!Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "allocation counting uses the sanitizer allocator hooks";
    struct CCounter : INotify
    {
        void Notify() override { ++calls; }
        int calls = 0;
    };
    CCounter counters[3];
    CEventProvider provider;
    CEventProvider chained;
    TArgEventProvider<int> argProvider;
    struct CArgCounter : TIArgNotify<int>
    {
        void Notify(int) override { ++calls; }
        int calls = 0;
    } argCounter;
    for (CCounter& counter : counters)
        provider.AddListener(&counter);
    provider.AddListener(&chained);
    chained.AddListener(&counters[0]);
    argProvider.AddListener(&argCounter);

    // Counting starts after the listeners were added, so what registration allocates stays out of
    // the result.
    Testing::CAllocationCount allocations;
    provider.Notify();
    argProvider.Notify(7);
    EXPECT_EQ(allocations.Stop(), 0u);
    // The first counter is registered directly and also through the chained provider, hence two
    // calls from one notification.
    EXPECT_EQ(counters[0].calls, 2);
    EXPECT_EQ(argCounter.calls, 1);
}

// Records "<name><argument>" and runs its action with the argument.
class CArgRecorder : public TIArgNotify<int>
{
public:
    CArgRecorder(std::string name, std::string& log) : m_name(std::move(name)), m_log(log) {}

    void Notify(int argument) override
    {
        const std::string entry = m_name + std::to_string(argument);
        m_log += m_log.empty() ? entry : " " + entry;
        if (action)
            action(argument);
    }

    std::function<void(int)> action;

private:
    std::string m_name;
    std::string& m_log;
};

TEST(TArgEventProvider, NestedPassesEachReachEveryListenerButTheBusyOne)
{
    std::string log;
    CArgRecorder a("A", log), b("B", log), c("C", log);
    TArgEventProvider<int> provider;
    for (CArgRecorder* r : {&a, &b, &c})
        provider.AddListener(r);
    b.action = [&](int argument) {
        if (argument == 1)
            provider.Notify(2);
    };
    // B starts the nested pass, which calls A and C with 2 and skips the busy B. Unlike in
    // CEventProvider, the outer pass then continues and calls C with 1.
    provider.Notify(1);
    EXPECT_EQ(log, "A1 B1 A2 C2 C1");
}

TEST(TArgEventProvider, ListenersMayBeRemovedAndDeletedDuringAPass)
{
    // Removes the given listener, then itself with deletion.
    struct CRemover : TIArgNotify<int>
    {
        CRemover(TArgEventProvider<int>& provider, std::string& log, TIArgNotify<int>* victim)
            : provider(provider), log(log), victim(victim)
        {
        }
        void Notify(int argument) override
        {
            log += " B" + std::to_string(argument);
            // The victim is removed first, because the self-removal below destroys this object
            // along with the members needed to reach the victim.
            provider.RemoveListener(victim);
            TIArgNotify<int>* self = this;
            provider.RemoveListener(self, true);
        }
        TArgEventProvider<int>& provider;
        std::string& log;
        TIArgNotify<int>* victim;
    };

    std::string log;
    CArgRecorder a("A", log), c("C", log);
    TArgEventProvider<int> provider;
    provider.AddListener(&a);
    provider.AddListener(new CRemover(provider, log, &c));
    provider.AddListener(&c);
    // B acts inside a nested pass, while the outer pass stands on A and has B
    // as its next entry.
    a.action = [&](int argument) {
        if (argument == 1)
            provider.Notify(2);
    };
    // B removes C and then itself while the outer pass still waits in A's call. The outer pass
    // must find neither of them afterwards, so the log stops at "A1 B2" and A alone remains.
    provider.Notify(1);
    EXPECT_EQ(log, "A1 B2");
    EXPECT_EQ(provider.GetListenerCount(), 1);
    log.clear();
    provider.Notify(3);
    EXPECT_EQ(log, "A3");
}

TEST(TArgEventProvider, RelaysArgumentsWhenChained)
{
    std::string log;
    CArgRecorder a("A", log);
    TArgEventProvider<const int&> upstream;
    TArgEventProvider<const int&> downstream;
    struct CRefRecorder : TIArgNotify<const int&>
    {
        // Keeping the address and not the value lets the test prove that the argument passed
        // through both providers without being copied.
        void Notify(const int& argument) override { seen = &argument; }
        const int* seen = nullptr;
    } byReference;
    upstream.AddListener(&downstream);
    downstream.AddListener(&byReference);
    const int value = 5;
    upstream.Notify(value);
    EXPECT_EQ(byReference.seen, &value);
}

TEST(CEventProviderMux, EitherSourceFiresTheMuxUntilItIsDestroyed)
{
    std::string log;
    CRecorder listener("L", log);
    CEventProvider begin;
    CEventProvider end;
    {
        // The mux registers itself with both sources on construction and takes itself off again on
        // destruction. A registration that stayed would let the later begin.Notify() call a
        // destroyed object.
        CoreUtilities::CEventProviderMux mux(&begin, &end);
        mux.AddListener(&listener);
        begin.Notify();
        end.Notify();
        EXPECT_EQ(log, "L L");
        EXPECT_EQ(begin.GetListenerCount(), 1);
    }
    EXPECT_EQ(begin.GetListenerCount(), 0);
    EXPECT_EQ(end.GetListenerCount(), 0);
    begin.Notify();
    EXPECT_EQ(log, "L L");

    // A missing source is allowed, and the other one still fires the mux.
    CoreUtilities::CEventProviderMux halfMux(&begin, nullptr);
    halfMux.AddListener(&listener);
    begin.Notify();
    EXPECT_EQ(log, "L L L");
}

TEST(CEventProviderWrapper, RelaysTheCurrentSourceOnlyAndKeepsItsListeners)
{
    std::string log;
    CRecorder listener("L", log);
    CEventProvider first;
    CEventProvider second;
    {
        CEventProviderWrapper wrapper;
        wrapper.AddListener(&listener);
        first.Notify();
        EXPECT_EQ(log, "");

        wrapper.SetProvider(&first);
        first.Notify();
        EXPECT_EQ(log, "L");

        // The wrapper moves its own registration from the first source to the second. Its
        // listeners are registered with the wrapper and not with the source, so they need not be
        // added again.
        wrapper.SetProvider(&second);
        EXPECT_EQ(log, "L") << "switching raises no event";
        EXPECT_EQ(first.GetListenerCount(), 0);
        first.Notify();
        second.Notify();
        EXPECT_EQ(log, "L L");
        EXPECT_EQ(wrapper.GetProvider(), &second);
        EXPECT_EQ(wrapper.GetListenerCount(), 1);

        // Setting the source it already has must not add a second registration, which would
        // deliver each event twice.
        wrapper.SetProvider(&second);
        EXPECT_EQ(second.GetListenerCount(), 1) << "setting the same source again registers once";
    }
    EXPECT_EQ(second.GetListenerCount(), 0);
    second.Notify();
    EXPECT_EQ(log, "L L");
}

// Counts the calls a relay makes on its source.
class CCountingProvider : public CEventProvider
{
public:
    void AttachListener(INotify* listener) override
    {
        ++calls;
        CEventProvider::AttachListener(listener);
    }
    // An override of this overload hides the deleting one in the base class, which the
    // using-declaration below brings back.
    void RemoveListener(INotify* listener) override
    {
        ++calls;
        CEventProvider::RemoveListener(listener);
    }
    using CEventProvider::RemoveListener;

    int calls = 0;
};

TEST(CEventProviderWrapper, ANullProviderDetachesCleanlyAndDestructionLeavesTheOldSourceAlone)
{
    std::string log;
    CRecorder listener("L", log);
    auto source = std::make_unique<CCountingProvider>();
    auto wrapper = std::make_unique<CEventProviderWrapper>(source.get());
    wrapper->AddListener(&listener);
    // The single call is the registration made by the constructor. Adding a listener to the
    // wrapper touches the source no further.
    EXPECT_EQ(source->calls, 1);

    // The second call takes the wrapper off the source. From here on the source may be destroyed
    // before the wrapper, so the wrapper must not call it again.
    wrapper->SetProvider(nullptr);
    EXPECT_EQ(source->calls, 2);
    EXPECT_EQ(source->GetListenerCount(), 0);
    EXPECT_EQ(wrapper->GetProvider(), nullptr);
    source->Notify();
    EXPECT_EQ(log, "");

    wrapper.reset();
    EXPECT_EQ(source->calls, 2) << "destruction calls nothing on the old source";
}

TEST(CCallbackHelper, KeepsTheListenerRegisteredWhileItLives)
{
    std::string log;
    CRecorder listener("L", log);
    CEventProvider provider;
    {
        // Construction registers the listener and the end of the block removes it, so the second
        // notification adds nothing to the log.
        CoreUtilities::CCallbackHelper helper(&provider, &listener);
        provider.Notify();
        // Without a provider there is nothing to register with or to remove from, and the helper
        // must accept that at both ends of its life.
        CoreUtilities::CCallbackHelper noTarget(nullptr, &listener);
    }
    provider.Notify();
    EXPECT_EQ(log, "L");
    EXPECT_EQ(provider.GetListenerCount(), 0);
}

// A listener that keeps its provider watches its lifeline to learn that it
// went.
TEST(EventProvider, ItsLifelineTellsAKeptProviderWent)
{
    auto provider = std::make_unique<CEventProvider>();
    IEventProvider& kept = *provider;
    ASSERT_NE(kept.GetLifeline(), nullptr);
    // The watch is an object of its own and can still be asked after the provider is destroyed.
    // The reference kept dangles from that moment, so the last check goes through the watch alone.
    const CLifeline::CWatch watch(*kept.GetLifeline());
    EXPECT_FALSE(watch.IsGone());
    provider.reset();
    EXPECT_TRUE(watch.IsGone());
}

} // namespace
} // namespace Orrin::Core
