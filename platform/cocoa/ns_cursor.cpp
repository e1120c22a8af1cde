/*
 * Keeps a table of shared cursor objects and one pointer to the current one, and installs the
 * class and instance methods that read and change them. Both the Objective-C side and the driver's
 * name lookup go through the same lazy table, so a cursor can be identified by comparing pointers.
 * A nil current pointer stands for the first table entry.
 */
#include "platform/cocoa/ns_cursor.h"

#include <string>

#include "platform/cocoa/appkit_internal.h"

namespace StandIn::Cocoa::Detail {

namespace {

// Index 0 must stay the arrow, because the code falls back to that index when no cursor is set.
constexpr const char* kCursorNames[] = {"arrowCursor",           "pointingHandCursor",    "crosshairCursor",
                                        "resizeUpCursor",        "resizeLeftRightCursor", "resizeUpDownCursor",
                                        "operationNotAllowedCursor", "IBeamCursor",       "openHandCursor"};
constexpr size_t kCursorCount = sizeof(kCursorNames) / sizeof(kCursorNames[0]);

Class CursorClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSCursor", objc_getClass("NSObject"));
    return cls;
}

id g_cursors[kCursorCount] = {};
id g_current = nil;

id NamedCursor(size_t index)
{
    if (!g_cursors[index])
        g_cursors[index] = class_createInstance(CursorClass(), 0);
    return g_cursors[index];
}

} // namespace

std::string CurrentCursorName()
{
    // NamedCursor(0) also fills the table slot, so the loop finds the default even if nothing has
    // asked for it before.
    id current = g_current ? g_current : NamedCursor(0);
    for (size_t i = 0; i < kCursorCount; ++i)
        if (g_cursors[i] == current)
            return kCursorNames[i];
    return {};
}

void ResetCursor()
{
    g_current = nil;
}

namespace {

// A method receives just self and the selector, so each index gets its own instantiation.
template <size_t Index>
id Named(id, SEL)
{
    return NamedCursor(Index);
}

id Current(id, SEL)
{
    return g_current ? g_current : NamedCursor(0);
}

void Set(id self, SEL)
{
    g_current = self;
}

// The named cursors live as long as the process, however often released.
void Dealloc(id self, SEL)
{
    for (id cursor : g_cursors)
        if (cursor == self)
            return;
    // The current pointer holds no reference, so it must be cleared before the object goes.
    if (g_current == self)
        g_current = nil;
    objc_super super{self, objc_getClass("NSObject")};
    objc_msgSendSuper<void>(&super, Sel("dealloc"));
}

template <size_t... Index>
void AddNamed(Class cls, std::index_sequence<Index...>)
{
    (AddClassMethod(cls, kCursorNames[Index], Named<Index>, "@@:"), ...);
}

const InstallAtLoad g_install([] {
    Class cursor = CursorClass();
    AddNamed(cursor, std::make_index_sequence<kCursorCount>());
    AddClassMethod(cursor, "currentCursor", Current, "@@:");
    AddMethod(cursor, "set", Set, "v@:");
    AddMethod(cursor, "dealloc", Dealloc, "v@:");
});

} // namespace

} // namespace StandIn::Cocoa::Detail
