#include "gui/macos/adapted_window_table.h"

#include <boost/unordered_map.hpp>

#include "core/system/critical_section.h"

namespace Orrin::GUI {
namespace {

struct CAdaptedWindowTable
{
    CAdaptedWindowTable() : windows(16) { windows.max_load_factor(1.0f); }

    System::CCriticalSection lock;
    boost::unordered_map<id, IWindow*> windows;
};

// Made when the library loads, so no lookup from another thread can race its
// construction; never destroyed, as windows may be looked up during exit.
CAdaptedWindowTable& Table()
{
    static CAdaptedWindowTable* const table = new CAdaptedWindowTable;
    return *table;
}

[[maybe_unused]] const bool g_madeAtLoad = (Table(), true);

} // namespace

IWindow* FindAdaptedWindow(id window)
{
    if (!window)
        return nullptr;
    CAdaptedWindowTable& table = Table();
    System::CScopedLock guard(table.lock);
    const auto found = table.windows.find(window);
    return found == table.windows.end() ? nullptr : found->second;
}

void EnterAdaptedWindow(id window, IWindow* object)
{
    if (!window || !object)
        return;
    CAdaptedWindowTable& table = Table();
    System::CScopedLock guard(table.lock);
    table.windows[window] = object;
}

void RemoveAdaptedWindow(id window)
{
    CAdaptedWindowTable& table = Table();
    System::CScopedLock guard(table.lock);
    table.windows.erase(window);
}

} // namespace Orrin::GUI
