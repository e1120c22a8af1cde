// The keyboard and mouse script API: skin scripts ask whether modifier keys
// and mouse buttons are down, where the mouse is, and choose the cursor. It
// lives in the script namespaces "Orn::Keyboard" and "Orn::Mouse" and answers
// from the live state of the system at each call. Linking this library
// installs it as the "Orn::GUI" module of CASEngine::RegisterModule.
#pragma once

#include <angelscript.h>

#include <cstdint>
#include <string>

namespace Orrin::GUI {

class CCursor;

// The object behind Orn::Mouse::Cursor. The count is plain: a cursor handle
// stays on the thread of the script that holds it.
struct CursorWrapper
{
    // Takes the cursor; the count starts at 1.
    explicit CursorWrapper(CCursor* cursor) : cursor(cursor) {}
    CursorWrapper(const CursorWrapper&) = delete;
    CursorWrapper& operator=(const CursorWrapper&) = delete;

    void AddRef() { ++references; }
    // The last release deletes the cursor and the wrapper.
    void Release();

    CCursor* cursor;
    int32_t references = 1;
};

// "system::<kind>" names a system cursor (exact case); any other name is a
// cursor resource. A new wrapper with one reference, or null.
CursorWrapper* LoadScriptCursor(const std::string& name);

// Registers the API with the native or the generic calling convention
// (UseGenericCallingConvention decides); restores the global namespace.
void RegisterGUIScriptAPI(AngelScript::asIScriptEngine* engine);

} // namespace Orrin::GUI
