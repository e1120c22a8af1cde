/*
 * Makes small Objective-C classes at run time from plain C functions. Each class is looked up by
 * name first and built and registered only if missing, so later calls reuse it. Target instances
 * carry their command or callback, and for menu items the menu, in instance variables that the
 * method functions read back when Cocoa sends the message. Callbacks are borrowed, whereas menus
 * are retained by hand and released in dealloc.
 */
#include "gui/native_classes.h"

#include <memory>

#include "core/system/objc_classes.h"
#include "gui/objc_support.h"

namespace Orrin::GUI {
namespace {

using namespace Private;

constexpr const char* kCallbackMember = "m_callbackMember";
constexpr const char* kMenuMember = "m_hMenuMember";

// The value starts as null, so callers need only a null test before use.
void* ReadPointer(id object, const char* name)
{
    void* value = nullptr;
    object_getInstanceVariable(object, name, &value);
    return value;
}

void ActionTargetOnAction(id self, SEL, id)
{
    if (auto* command = static_cast<Core::ICommand*>(ReadPointer(self, kCallbackMember)))
        command->Execute();
}

void MenuItemTargetOnSelected(id self, SEL, id item)
{
    auto* callback = static_cast<Core::TIArgCommand<int>*>(ReadPointer(self, kCallbackMember));
    id menu = static_cast<id>(ReadPointer(self, kMenuMember));
    if (!callback || !menu)
        return;
    // Cocoa answers -1 for an item that is not in the menu, and that value reaches the callback as
    // it is.
    callback->Execute(static_cast<int>(objc_msgSend<NSInteger, id>(menu, Selector("indexOfItem:"), item)));
}

void MenuItemTargetDealloc(id self, SEL selector)
{
    objc_release(static_cast<id>(ReadPointer(self, kMenuMember)));
    object_setInstanceVariable(self, kMenuMember, nullptr);
    // A plain C function has no super keyword, so the inherited dealloc is looked up from the
    // superclass; a lookup on the object's own class would find this function again and recurse.
    // The call comes last because it frees the object.
    auto super = reinterpret_cast<void (*)(id, SEL)>(
        class_getMethodImplementation(class_getSuperclass(object_getClass(self)), selector));
    super(self, selector);
}

BOOL FlippedIsFlipped(id, SEL)
{
    return YES;
}

// Finds the stand-alone class of the base name or builds it with `build`.
template <typename Build>
Class FindOrMakeClass(const char* baseName, Build build)
{
    const std::unique_ptr<char[]> name(MakeUniqueObjCClassName(baseName));
    if (Class cls = FindObjCClass(name.get()))
        return cls;
    Class cls = AllocateObjCClass(name.get(), nullptr);
    if (!cls)
        return nullptr;
    // Instance variables can be added only between allocation and registration, so the build step
    // must run here.
    build(cls);
    RegisterObjCClass(cls);
    return cls;
}

bool AddPointerVariable(Class cls, const char* name)
{
    // The alignment is given as a power of two: 3 means 2^3 = 8 bytes, that of a 64-bit pointer.
    return class_addIvar(cls, name, sizeof(void*), 3, "^v") == YES;
}

id NewInstance(Class cls)
{
    return cls ? objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(cls), Selector("alloc")), Selector("init"))
               : nullptr;
}

} // namespace

id CreateActionTarget(Core::ICommand* command)
{
    Class cls = FindOrMakeClass("COSXActionTarget", [](Class newClass) {
        AddPointerVariable(newClass, kCallbackMember);
        AddObjCMethod(newClass, Selector("onAction:"), &ActionTargetOnAction);
    });
    id target = NewInstance(cls);
    if (target)
        object_setInstanceVariable(target, kCallbackMember, command);
    return target;
}

id CreateMenuItemTarget(Core::TIArgCommand<int>* callback, id menu)
{
    Class cls = FindOrMakeClass("CPopupMenu_CMenuItemTarget", [](Class newClass) {
        AddPointerVariable(newClass, kCallbackMember);
        class_addIvar(newClass, kMenuMember, sizeof(id), 3, "@");
        AddObjCMethod(newClass, Selector("menuItemSelected:"), &MenuItemTargetOnSelected);
        AddObjCMethod(newClass, Selector("dealloc"), &MenuItemTargetDealloc);
    });
    id target = NewInstance(cls);
    if (target) {
        object_setInstanceVariable(target, kCallbackMember, callback);
        // Setting the variable doesn't retain, so the target takes its own reference here,
        // balanced in its dealloc.
        object_setInstanceVariable(target, kMenuMember, objc_retain(menu));
    }
    return target;
}

void SetMenuItemTargetMenu(id target, id menu)
{
    if (!target)
        return;
    id previous = static_cast<id>(ReadPointer(target, kMenuMember));
    // The new menu is retained before the old one is released, so passing the same menu again
    // can't free it in between.
    object_setInstanceVariable(target, kMenuMember, objc_retain(menu));
    objc_release(previous);
}

Class GetFlippedViewClass(Class viewClass)
{
    // The name depends on the view class, which gives each view class its own flipped subclass.
    const std::unique_ptr<char[]> name(MakeObjCSubclassName("OSXGUIUtils_Flipped", viewClass));
    if (!name)
        return nullptr;
    if (Class cls = FindObjCClass(name.get()))
        return cls;
    Class cls = AllocateObjCClass(name.get(), GetObjCClassName(viewClass));
    if (!cls)
        return nullptr;
    AddObjCMethod(cls, Selector("isFlipped"), &FlippedIsFlipped);
    RegisterObjCClass(cls);
    return cls;
}

} // namespace Orrin::GUI
