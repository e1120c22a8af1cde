// Helpers with which the Cocoa layer builds its classes at run time. Class
// names carry the module's load address, so every loaded copy of the plug-in
// gets classes of its own; built classes are recorded in the registry of
// run-time classes (objc_class_registry.h).
#pragma once

#include "platform/objc/runtime.h"

namespace Orrin::GUI::Private {

// "_" and the module's load address ("%p"), made once.
const char* MakeModuleSuffix();
// The name followed by the module suffix, as a new[] text the caller frees;
// null for a null name.
char* MakeUniqueObjCClassName(const char* name);
// The run time's class of that name first, then the registry's; null for a
// null name or when neither has one.
Class FindObjCClass(const char* uniqueName);
// A new, unregistered class pair under the named superclass (NSObject when the
// name is null); null for a null name, an unknown superclass, or when the run
// time refuses (the name is taken).
Class AllocateObjCClass(const char* uniqueName, const char* superclassName);
// Adds a method that takes no argument and returns nothing ("v@:").
bool AddObjCMethod(Class cls, SEL selector, void (*implementation)(id self, SEL selector));
// Records the class in the registry, which registers it with the run time.
bool RegisterObjCClass(Class cls);
// The object when it is not null and of that class or a subclass, else null.
id ObjCDynamicCast(id object, Class cls);

} // namespace Orrin::GUI::Private
