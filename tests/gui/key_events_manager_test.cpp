/*
 * Exercises the manager that hands key events to listeners grouped by filter, then the forwarding
 * mouse and keyboard targets. A test gets the provider for a filter, adds recorders to it and
 * sends keys through Notify; Accept tells whether some filter wants a key and also drops entries
 * whose listeners are gone. Recorders can run an action in the middle of a notification, which is
 * how changes to the manager during its own walk are tested.
 */
#include "gui/key_events_manager.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "gui/keyboard_target.h"
#include "gui/mouse_target.h"
#include "gui/translated_mouse_event.h"

namespace Orrin::GUI {
namespace {

using CListener = Core::TIArgNotify<const IKeyEvent&>;

struct CKey : IKeyEvent
{
    explicit CKey(Keys::EVirtualKey key) : key(key) {}
    INativeEvent* GetNativeEvent() const override { return nullptr; }
    Keys::EVirtualKey GetVirtualKey() const override { return key; }
    int GetCharacter() const override { return -1; }
    const char* GetText() const override { return nullptr; }
    bool IsModifierDown(EModifierKey) const override { return false; }
    bool IsValid() const override { return true; }
    Keys::EVirtualKey key;
};

// The manager keeps an entry for each filter object, not for each key: the 64 equal filters made
// further down give 64 entries.
struct CKeyFilter : IKeyEventFilter
{
    explicit CKeyFilter(Keys::EVirtualKey key) : key(key) {}
    bool Accept(const IKeyEvent& event) override { return event.GetVirtualKey() == key; }
    Keys::EVirtualKey key;
};

struct CRecorder : CListener
{
    explicit CRecorder(std::function<void()> action = {}) : action(std::move(action)) {}
    void Notify(const IKeyEvent& event) override
    {
        // Recorded before the action runs, so the key counts even if the action changes the
        // manager.
        keys.push_back(event.GetVirtualKey());
        if (action)
            action();
    }
    std::vector<int> keys;
    std::function<void()> action;
};

TEST(KeyEventsManagerTest, ListenersHearTheKeysTheirFilterAccepts)
{
    CKeyEventsManager manager;
    CKeyFilter enter(Keys::kEnter);
    CRecorder first, second, every;
    manager.GetEventProvider(&enter).AddListener(&first);
    // Asking again with the same filter does not replace the first listener; both hear its keys.
    manager.GetEventProvider(&enter).AddListener(&second);
    manager.GetEventProvider(nullptr).AddListener(&every);

    manager.Notify(CKey(Keys::kEnter));
    manager.Notify(CKey(Keys::kSpace));
    EXPECT_EQ(first.keys, std::vector<int>{Keys::kEnter});
    EXPECT_EQ(second.keys, std::vector<int>{Keys::kEnter});
    EXPECT_EQ(every.keys, (std::vector<int>{Keys::kEnter, Keys::kSpace}));
    EXPECT_TRUE(manager.Accept(CKey(Keys::kTab))); // the null filter takes every key
}

TEST(KeyEventsManagerTest, AnEmptiedFiltersEntryGoesAtTheNextAccept)
{
    CKeyEventsManager manager;
    CKeyFilter enter(Keys::kEnter);
    CRecorder listener;
    Core::TIArgEventProvider<const IKeyEvent&>* provider = &manager.GetEventProvider(&enter);
    provider->AddListener(&listener);
    EXPECT_TRUE(manager.Accept(CKey(Keys::kEnter)));
    EXPECT_FALSE(manager.Accept(CKey(Keys::kSpace)));
    // Removing the last listener does not drop the entry by itself; the count stays 1 until the
    // next Accept.
    provider->RemoveListener(&listener);
    EXPECT_EQ(manager.GetEntryCount(), 1u);
    EXPECT_FALSE(manager.Accept(CKey(Keys::kEnter)));
    EXPECT_EQ(manager.GetEntryCount(), 0u);

    // The old entry is gone, so provider is not used again and the manager is asked for a new one.
    auto& fresh = manager.GetEventProvider(&enter);
    fresh.AddListener(&listener);
    manager.Notify(CKey(Keys::kEnter));
    EXPECT_EQ(listener.keys, std::vector<int>{Keys::kEnter});
}

TEST(KeyEventsManagerTest, ListenersMayAddFiltersAndRemoveOthersDuringAKey)
{
    CKeyEventsManager manager;
    std::vector<std::unique_ptr<CKeyFilter>> filters;
    std::vector<std::unique_ptr<CRecorder>> added;
    CRecorder victim;
    CKeyFilter victimFilter(Keys::kEnter);
    // Adding many filters forces the map to grow while it is being walked.
    CRecorder grower([&] {
        for (int i = 0; i < 64; ++i) {
            filters.push_back(std::make_unique<CKeyFilter>(Keys::kEnter));
            added.push_back(std::make_unique<CRecorder>());
            manager.GetEventProvider(filters.back().get()).AddListener(added.back().get());
        }
    });
    // The remover and its victim have separate filters, so the removal empties an entry other than
    // the one being notified, perhaps one the walk has yet to reach.
    CRecorder remover([&] { manager.GetEventProvider(&victimFilter).RemoveListener(&victim); });
    CKeyFilter growFilter(Keys::kEnter), removeFilter(Keys::kEnter);
    manager.GetEventProvider(&growFilter).AddListener(&grower);
    manager.GetEventProvider(&removeFilter).AddListener(&remover);
    manager.GetEventProvider(&victimFilter).AddListener(&victim);

    manager.Notify(CKey(Keys::kEnter));
    EXPECT_EQ(grower.keys.size(), 1u);
    EXPECT_EQ(remover.keys.size(), 1u);
    EXPECT_LE(victim.keys.size(), 1u); // heard it only when met before its removal

    // Without this the second key would add another 64 filters and the final count would not
    // match.
    manager.GetEventProvider(&growFilter).RemoveListener(&grower);
    manager.Notify(CKey(Keys::kEnter));
    // A recorder added during the first key may have heard it or not, depending on where the walk
    // met its entry, but each must hear the second.
    for (const auto& recorder : added)
        EXPECT_GE(recorder->keys.size(), 1u);
    // No filter takes kSpace, so the answer is false, and the call drops the entries of growFilter
    // and victimFilter, which have no listeners left.
    EXPECT_FALSE(manager.Accept(CKey(Keys::kSpace)));
    EXPECT_EQ(manager.GetEntryCount(), 1u + 64u); // the remover's and the added ones
}

struct CCountingMouseTarget : IMouseTarget
{
    void OnLeftButtonDown(const IMouseEvent&) override { ++calls; }
    void OnLeftButtonUp(const IMouseEvent&) override { ++calls; }
    void OnLeftClick(const IMouseEvent&) override { ++calls; }
    // Returning true lets the test tell a forwarded answer from the false that a target without an
    // inner one gives.
    bool OnLeftDoubleClick(const IMouseEvent&) override { return ++calls, true; }
    void OnRightButtonDown(const IMouseEvent&) override { ++calls; }
    void OnRightButtonUp(const IMouseEvent&) override { ++calls; }
    void OnRightClick(const IMouseEvent&) override { ++calls; }
    void OnRightDoubleClick(const IMouseEvent&) override { ++calls; }
    void OnMouseEnter(const IMouseEvent&) override { ++calls; }
    void OnMouseMove(const IMouseEvent& e) override { ++calls, last = e.GetPosition(); }
    void OnMouseOver(const IMouseEvent&) override { ++calls; }
    void OnMouseLeave(const IMouseEvent&) override { ++calls; }
    bool OnMouseDrag(const IMouseEvent&) override { return ++calls, true; }
    void OnMouseWheel(const IMouseWheelEvent&) override { ++calls; }
    int calls = 0;
    Core::C2DPoint last;
};

struct CMouse : IMouseEvent
{
    INativeEvent* GetNativeEvent() const override { return nullptr; }
    Core::C2DPoint GetPosition() const override { return Core::C2DPoint(10, 20); }
    bool IsModifierDown(EModifierKey) const override { return false; }
    bool IsButtonDown(int button) const override { return button == 1; }
    bool IsAnyButtonDown() const override { return true; }
};

TEST(InputTargetsTest, ForwardingTargetsAndTranslatedEvents)
{
    CMouse mouse;
    CCountingMouseTarget inner;
    CMouseTarget forwarding(&inner);
    EXPECT_TRUE(forwarding.OnLeftDoubleClick(mouse));
    EXPECT_TRUE(forwarding.OnMouseDrag(mouse));
    Private::CTranslatedMouseEvent translated(mouse);
    // The offset is added to the position: 10 - 4 = 6 and 20 - 5 = 15. Buttons pass through
    // unchanged.
    translated.SetOffset(Core::C2DPoint(-4, -5));
    forwarding.OnMouseMove(translated);
    EXPECT_EQ(inner.calls, 3);
    EXPECT_EQ(inner.last, Core::C2DPoint(6, 15));
    EXPECT_TRUE(translated.IsButtonDown(1));

    // With nothing to forward to, the bool methods answer false and the void ones must simply
    // return.
    CMouseTarget empty(nullptr);
    EXPECT_FALSE(empty.OnLeftDoubleClick(mouse));
    EXPECT_FALSE(empty.OnMouseDrag(mouse));
    empty.OnLeftButtonDown(mouse);

    CKeyboardTarget noKeys(nullptr);
    EXPECT_FALSE(noKeys.WantsKey(CKey(Keys::kEnter)));
    noKeys.OnKeyDown(CKey(Keys::kEnter));
}

} // namespace
} // namespace Orrin::GUI
