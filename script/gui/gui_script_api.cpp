/*
 * Gives scripts the state of the modifier keys and the mouse, and lets them load and set cursors.
 * A static initializer hands RegisterGUIScriptAPI to the script engine class when the program
 * loads, and that function later binds the small wrapper functions here to script names. Cursors
 * travel as counted holders: LoadScriptCursor creates one with a reference for the script, and
 * SetScriptCursor applies one and gives up the reference it received.
 */
#include "script/gui/gui_script_api.h"

#include <cstring>

#include "gui/cursor.h"
#include "gui/cursor_type.h"
#include "gui/input_state.h"
#include "gui/modifier_key.h"
#include "gui/resources_manager.h"
#include "script/as_engine.h"
#include "script/calling_convention.h"
#include "script/generic_wrappers.h"

using namespace AngelScript;

namespace Orrin::GUI {

namespace {

// Names with this prefix are looked up only among the system cursors; other names go to the
// resources manager.
constexpr const char* kSystemCursorPrefix = "system::";

bool IsAltKeyDown()
{
    return IsModifierKeyDown(kModifierAlt);
}

bool IsShiftKeyDown()
{
    return IsModifierKeyDown(kModifierShift);
}

bool IsCmdKeyDown()
{
    return IsModifierKeyDown(kModifierCmd);
}

bool IsCtrlKeyDown()
{
    return IsModifierKeyDown(kModifierCtrl);
}

// The system's button mask has bits 0 to 30; larger indices are never down.
bool IsButtonDown(asUINT index)
{
    // The range test also guards the cast: a script passing 4294967295 gets false, where the cast
    // alone would give a negative index.
    return index < 31 && IsMouseButtonDown(static_cast<int>(index));
}

int GetXPosition()
{
    // X and Y are separate script functions and each queries the position itself, so a script's
    // pair comes from two queries.
    return GetMousePosition().x;
}

int GetYPosition()
{
    return GetMousePosition().y;
}

void ApplyCursor(CursorWrapper* cursor)
{
    // A null handle and a holder without a cursor are treated alike: both pass a null native
    // cursor on.
    SetCursor(cursor && cursor->cursor ? cursor->cursor->GetNativeCursor() : nullptr);
}

// The function owns the handle it is given, in the generic convention too:
// this version of the script library releases handle arguments of neither.
void SetScriptCursor(CursorWrapper* cursor)
{
    // The cursor is applied before the release, because the release may delete the holder and the
    // cursor whose native handle is read here.
    ApplyCursor(cursor);
    if (cursor)
        cursor->Release();
}

// The name arrives by value, and the generic call record hands such an
// argument out only through GetArgObject.
void LoadCursorGeneric(asIScriptGeneric* generic)
{
    // The holder pointer is written straight into the return location, so its first reference
    // passes to the script without an extra AddRef. If there is no string object, the script gets
    // a null handle.
    const auto* name = static_cast<const std::string*>(generic->GetArgObject(0));
    *static_cast<CursorWrapper**>(generic->GetAddressOfReturnLocation()) = name ? LoadScriptCursor(*name) : nullptr;
}

// orrin_script lies below this library and reaches it through its module hook.
[[maybe_unused]] const bool s_installed =
    (AngelScriptEngine::CASEngine::SetModuleRegistration(AngelScriptEngine::CASEngine::EModule::kGUI,
                                                          &RegisterGUIScriptAPI),
     true);

} // namespace

// The holder owns its cursor, whether it came from the system or from the resources manager, and
// deletes it with the last reference.
void CursorWrapper::Release()
{
    if (--references == 0)
    {
        delete cursor;
        delete this;
    }
}

CursorWrapper* LoadScriptCursor(const std::string& name)
{
    // Names are compared exactly, including case, so "system::Ibeam" is found and "system::ibeam"
    // is not.
    static const struct
    {
        const char* name;
        int kind;
    } systemCursors[] = {
        {"system::normal", kCursorNormal},         {"system::hand", kCursorHand},
        {"system::cross", kCursorCross},           {"system::size", kCursorSize},
        {"system::size_h", kCursorSizeH},          {"system::size_v", kCursorSizeV},
        {"system::size_up_left", kCursorSizeUpLeft}, {"system::size_up_right", kCursorSizeUpRight},
        {"system::wait", kCursorWait},             {"system::no", kCursorNo},
        {"system::Ibeam", kCursorIBeam},           {"system::working", kCursorWorking},
        {"system::up", kCursorUp},                 {"system::open_hand", kCursorOpenHand},
    };
    CCursor* cursor = nullptr;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. "system::hand" gives 0 and goes to the table; "hand" gives npos and goes to the
    // resources manager. An unknown name such as "system::foo" stays in the table branch and ends
    // as null.
    if (name.rfind(kSystemCursorPrefix, 0) != 0)
        cursor = GetResourcesManager().GetNamedCursor(name.c_str());
    else
        for (const auto& system : systemCursors)
            if (name == system.name)
            {
                cursor = CCursor::CreateSystemCursor(system.kind);
                break;
            }
    // No holder is made for a missing cursor, so scripts can test the handle for null.
    return cursor ? new CursorWrapper(cursor) : nullptr;
}

void RegisterGUIScriptAPI(asIScriptEngine* engine)
{
    if (!engine)
        return;
    // Both branches of each block below declare the same script functions and differ only in how
    // they are called. A change to one has to be made in the other, or scripts would see a
    // different API depending on the convention.
    const bool generic = AngelScriptEngine::UseGenericCallingConvention();

    // The default namespace applies to the registrations that follow it, so the order of these
    // blocks decides where a name ends up.
    engine->SetDefaultNamespace("Orn::Keyboard");
    if (generic)
    {
        engine->RegisterGlobalFunction("bool IsAltKeyDown()", WRAP_FN(IsAltKeyDown), asCALL_GENERIC);
        engine->RegisterGlobalFunction("bool IsShiftKeyDown()", WRAP_FN(IsShiftKeyDown), asCALL_GENERIC);
        engine->RegisterGlobalFunction("bool IsCmdKeyDown()", WRAP_FN(IsCmdKeyDown), asCALL_GENERIC);
        engine->RegisterGlobalFunction("bool IsCtrlKeyDown()", WRAP_FN(IsCtrlKeyDown), asCALL_GENERIC);
    }
    else
    {
        engine->RegisterGlobalFunction("bool IsAltKeyDown()", asFUNCTION(IsAltKeyDown), asCALL_CDECL);
        engine->RegisterGlobalFunction("bool IsShiftKeyDown()", asFUNCTION(IsShiftKeyDown), asCALL_CDECL);
        engine->RegisterGlobalFunction("bool IsCmdKeyDown()", asFUNCTION(IsCmdKeyDown), asCALL_CDECL);
        engine->RegisterGlobalFunction("bool IsCtrlKeyDown()", asFUNCTION(IsCtrlKeyDown), asCALL_CDECL);
    }

    engine->SetDefaultNamespace("Orn::Mouse");
    if (generic)
    {
        engine->RegisterGlobalFunction("bool IsButtonDown(uint index)", WRAP_FN(IsButtonDown), asCALL_GENERIC);
        engine->RegisterGlobalFunction("int GetXPosition()", WRAP_FN(GetXPosition), asCALL_GENERIC);
        engine->RegisterGlobalFunction("int GetYPosition()", WRAP_FN(GetYPosition), asCALL_GENERIC);
        // The type has to be registered before the functions whose declarations name it. It gets
        // no factory, so LoadCursor is the way for scripts to obtain one.
        engine->RegisterObjectType("Cursor", 0, asOBJ_REF);
        engine->RegisterObjectBehaviour("Cursor", asBEHAVE_ADDREF, "void f()", WRAP_MFN(CursorWrapper, AddRef),
                                        asCALL_GENERIC);
        engine->RegisterObjectBehaviour("Cursor", asBEHAVE_RELEASE, "void f()", WRAP_MFN(CursorWrapper, Release),
                                        asCALL_GENERIC);
        // LoadCursorGeneric already takes the generic call record, so it is registered directly
        // instead of through WRAP_FN. The declaration also needs the string type to be known to
        // the engine by now.
        engine->RegisterGlobalFunction("Cursor@ LoadCursor(string cursor)", asFUNCTION(LoadCursorGeneric),
                                       asCALL_GENERIC);
        engine->RegisterGlobalFunction("void SetCursor(Cursor@ cursor)", WRAP_FN(SetScriptCursor), asCALL_GENERIC);
    }
    else
    {
        engine->RegisterGlobalFunction("bool IsButtonDown(uint index)", asFUNCTION(IsButtonDown), asCALL_CDECL);
        engine->RegisterGlobalFunction("int GetXPosition()", asFUNCTION(GetXPosition), asCALL_CDECL);
        engine->RegisterGlobalFunction("int GetYPosition()", asFUNCTION(GetYPosition), asCALL_CDECL);
        engine->RegisterObjectType("Cursor", 0, asOBJ_REF);
        engine->RegisterObjectBehaviour("Cursor", asBEHAVE_ADDREF, "void f()", asMETHOD(CursorWrapper, AddRef),
                                        asCALL_THISCALL);
        engine->RegisterObjectBehaviour("Cursor", asBEHAVE_RELEASE, "void f()", asMETHOD(CursorWrapper, Release),
                                        asCALL_THISCALL);
        engine->RegisterGlobalFunction("Cursor@ LoadCursor(string cursor)", asFUNCTION(LoadScriptCursor),
                                       asCALL_CDECL);
        engine->RegisterGlobalFunction("void SetCursor(Cursor@ cursor)", asFUNCTION(SetScriptCursor), asCALL_CDECL);
    }

    // Resets the namespace so that later registrations on this engine do not land in Orn::Mouse.
    engine->SetDefaultNamespace("");
}

} // namespace Orrin::GUI
