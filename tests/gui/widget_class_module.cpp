// A module the run-time class tests load twice, from two files, as a host
// loads two copies of one plug-in: each copy builds the view class of its
// widgets with the framework's class helpers.
#include <memory>

#include "core/system/objc_class_registry.h"
#include "core/system/objc_classes.h"

namespace {

using namespace Orrin::GUI::Private;

void DrawRect(id, SEL, CGRect) {}
BOOL IsOpaque(id, SEL)
{
    return NO;
}
void ViewWillDraw(id, SEL) {}
BOOL AcceptsFirstMouse(id, SEL, id)
{
    return YES;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) const char* WidgetClassModule_Suffix()
{
    return MakeModuleSuffix();
}

// The subclass of NSView for the base "CWidget", made on first request;
// `methodsAdded` tells how many methods this request added.
__attribute__((visibility("default"))) Class WidgetClassModule_ViewClass(int* methodsAdded)
{
    *methodsAdded = 0;
    const std::unique_ptr<char[]> name(MakeObjCSubclassName("CWidget", objc_getClass("NSView")));
    if (Class found = FindObjCClass(name.get()))
        return found;
    Class cls = AllocateObjCClass(name.get(), "NSView");
    if (!cls)
        return nullptr;
    const std::unique_ptr<char[]> variable(MakeUniqueObjCClassName("m_GUIWidgetBaseMember"));
    class_addIvar(cls, variable.get(), sizeof(void*), 3, "^v");
    *methodsAdded += AddObjCMethod(cls, sel_registerName("drawRect:"), &DrawRect);
    *methodsAdded += AddObjCMethod(cls, sel_registerName("isOpaque"), &IsOpaque);
    *methodsAdded += AddObjCMethod(cls, sel_registerName("viewWillDraw"), &ViewWillDraw);
    *methodsAdded += AddObjCMethod(cls, sel_registerName("acceptsFirstMouse:"), &AcceptsFirstMouse);
    RegisterObjCClass(cls);
    return cls;
}

__attribute__((visibility("default"))) Class WidgetClassModule_Find(const char* name)
{
    return FindObjCClass(name);
}

// Only this copy's registry.
__attribute__((visibility("default"))) Class WidgetClassModule_FindRegistered(const char* name)
{
    return FindRegisteredObjCClass(name);
}

} // extern "C"
