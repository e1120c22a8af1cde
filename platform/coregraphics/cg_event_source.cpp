/*
 * Keeps one bit for each of the 65536 values a CGKeyCode can hold, so no key is out of range,
 * behind a mutex that lets threads set and read keys concurrently.
 */
#include "platform/coregraphics/cg_event_source.h"

#include <bitset>
#include <mutex>

namespace {

std::mutex g_mutex;
std::bitset<65536> g_down;

} // namespace

bool CGEventSourceKeyState(CGEventSourceStateID, CGKeyCode key)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_down.test(key);
}

namespace StandIn::CoreGraphics {

void SetKeyDown(CGKeyCode key, bool down)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_down.set(key, down);
}

void ReleaseAllKeys()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_down.reset();
}

} // namespace StandIn::CoreGraphics
