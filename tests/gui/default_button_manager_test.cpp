#include "gui/default_button_manager.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gui/widget_test_support.h"

namespace Orrin::GUI {
namespace {

using namespace Orrin::GUI::Testing;

using Calls = std::vector<bool>;

bool HasFocusListeners(CTestButton& button)
{
    return static_cast<Core::CEventProvider&>(button.GetFocusChangedEventProvider()).HasListeners();
}

TEST(DefaultButtonManagerTest, ARegisteredButtonGainingFocusBecomesTheDefault)
{
    CTestButton first;
    CTestButton second;
    CTestButton third;
    CDefaultButtonManager manager;
    manager.AddButton(first);
    manager.AddButton(second);
    manager.AddButton(third);
    manager.SetDefaultButton(&first);
    EXPECT_EQ(first.calls, Calls{true});

    second.RaiseFocusChanged();
    EXPECT_EQ(manager.GetDefaultButton(), &second);
    EXPECT_EQ(first.calls, (Calls{true, false}));
    EXPECT_EQ(second.calls, Calls{true});
    EXPECT_TRUE(third.calls.empty());

    // Setting the current default again tells it false, then true.
    manager.SetDefaultButton(&second);
    EXPECT_EQ(second.calls, (Calls{true, false, true}));
}

TEST(DefaultButtonManagerTest, NullForgetsTheDefaultAndTellsNobody)
{
    CTestButton first;
    CTestButton second;
    CDefaultButtonManager manager;
    manager.AddButton(first);
    manager.AddButton(second);
    manager.SetDefaultButton(&first);
    manager.SetDefaultButton(nullptr);
    EXPECT_EQ(manager.GetDefaultButton(), nullptr);
    EXPECT_EQ(first.calls, Calls{true});
    EXPECT_TRUE(second.calls.empty());
}

TEST(DefaultButtonManagerTest, AnUnregisteredDefaultIsRegisteredAndATwiceAddedButtonListensTwice)
{
    CTestButton button;
    CDefaultButtonManager manager;
    manager.SetDefaultButton(&button);
    button.calls.clear();
    button.RaiseFocusChanged();
    EXPECT_EQ(button.calls, (Calls{false, true}));

    CTestButton twice;
    manager.AddButton(twice);
    manager.AddButton(twice);
    twice.RaiseFocusChanged();
    EXPECT_EQ(twice.calls, (Calls{true, false, true}));
}

TEST(DefaultButtonManagerTest, ClearDropsTheFocusCommandsButKeepsTheDefault)
{
    CTestButton first;
    CTestButton second;
    CDefaultButtonManager manager;
    manager.AddButton(first);
    manager.AddButton(second);
    manager.SetDefaultButton(&first);
    manager.Clear();
    EXPECT_FALSE(HasFocusListeners(first));
    EXPECT_FALSE(HasFocusListeners(second));
    second.RaiseFocusChanged();
    EXPECT_EQ(manager.GetDefaultButton(), &first);
    EXPECT_TRUE(second.calls.empty());
}

// Buttons that go before their window (a skin's button in a collection item)
// leave nothing behind in the manager.
TEST(DefaultButtonManagerTest, ADeletedButtonIsForgotten)
{
    CDefaultButtonManager manager;
    CTestButton survivor;
    manager.AddButton(survivor);
    {
        auto registered = std::make_unique<CTestButton>();
        auto asDefault = std::make_unique<CTestButton>();
        manager.AddButton(*registered);
        manager.AddButton(*registered);
        manager.SetDefaultButton(asDefault.get());
        registered.reset();
        asDefault.reset();
    }
    EXPECT_EQ(manager.GetDefaultButton(), nullptr);
    manager.SetDefaultButton(&survivor); // no previous default to tell
    EXPECT_EQ(survivor.calls, Calls{true});

    // The default outlives a Clear and is still forgotten when deleted.
    auto kept = std::make_unique<CTestButton>();
    manager.SetDefaultButton(kept.get());
    manager.Clear();
    kept.reset();
    EXPECT_EQ(manager.GetDefaultButton(), nullptr);
    manager.SetDefaultButton(&survivor);
    manager.Clear();
}

// The window's content holds its buttons and goes after the manager is
// cleared: no focus command is left on a button for a manager that is gone.
TEST(DefaultButtonManagerTest, DeletingAWindowClearsItsManagerBeforeTheButtonsGo)
{
    struct CPanel : CTestWidget
    {
        std::unique_ptr<CTestButton> ok = std::make_unique<CTestButton>();
        std::unique_ptr<CTestButton> cancel = std::make_unique<CTestButton>();
        ~CPanel() override
        {
            // A focus change while the panel goes must reach no manager.
            ok->RaiseFocusChanged();
            cancel->RaiseFocusChanged();
        }
    };
    auto outside = std::make_unique<CTestButton>();
    {
        CTestWindow window;
        auto* panel = new CPanel;
        window.SetContent(panel, true);
        window.GetDefaultButtonManager().AddButton(*panel->ok);
        window.GetDefaultButtonManager().AddButton(*panel->cancel);
        window.GetDefaultButtonManager().AddButton(*outside);
        window.GetDefaultButtonManager().SetDefaultButton(panel->ok.get());
    }
    EXPECT_FALSE(HasFocusListeners(*outside));
    outside->RaiseFocusChanged();
    EXPECT_TRUE(outside->calls.empty());
}

} // namespace
} // namespace Orrin::GUI
