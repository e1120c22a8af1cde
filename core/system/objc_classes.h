// Helpers with which the Cocoa layer builds its classes at run time. Class
// names carry the module's load address, so every loaded copy of the plug-in
// gets classes of its own; built classes are recorded in the registry of
// run-time classes (objc_class_registry.h).
#pragma once

#include "platform/coregraphics/cg_geometry.h"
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
// The unique name of the base, "_" and the superclass's name: the name of the
// class that subclasses that Cocoa class for one framework class, as a new[]
// text the caller frees; null for a null name or superclass.
char* MakeObjCSubclassName(const char* baseName, Class superclass);
// Records the class in the registry, which registers it with the run time.
bool RegisterObjCClass(Class cls);
// False when the run time knows no such protocol (the class is left without
// it) or refuses to add it.
bool AddObjCProtocol(Class cls, const char* protocolName);
// Null for a null class.
const char* GetObjCClassName(Class cls);
// The object's previous class; null and no change for a nil object.
Class SetObjCObjectClass(id object, Class cls);
// The object when it is of that class or a subclass, else nil: checked before
// a message only that class understands.
id CastToObjCClass(id object, Class cls);

// Adds a method with the type string given, for methods whose encoding is
// fixed by the protocol they answer.
bool AddObjCMethod(Class cls, SEL selector, IMP implementation, const char* types);
// The same for a typed function, which messages then call through its type.
template <typename R, typename Self, typename... A>
bool AddObjCMethod(Class cls, SEL selector, R (*implementation)(Self, SEL, A...), const char* types)
{
    return cls && selector && implementation && types && class_addMethod(cls, selector, implementation, types) == YES;
}
// Adds a method; the encoding is the return type, "@:" and the argument types.
bool AddObjCMethod(Class cls, SEL selector, void (*implementation)(id self, SEL selector));
bool AddObjCMethod(Class cls, SEL selector, void (*implementation)(id self, SEL selector, id object));
bool AddObjCMethod(Class cls, SEL selector, id (*implementation)(id self, SEL selector, CGPoint point));
bool AddObjCMethod(Class cls, SEL selector, BOOL (*implementation)(id self, SEL selector));
bool AddObjCMethod(Class cls, SEL selector, void (*implementation)(id self, SEL selector, bool value));
bool AddObjCMethod(Class cls, SEL selector, void (*implementation)(id self, SEL selector, char value));
bool AddObjCMethod(Class cls, SEL selector, uint64_t (*implementation)(id self, SEL selector, id object));
bool AddObjCMethod(Class cls, SEL selector, BOOL (*implementation)(id self, SEL selector, id object));
bool AddObjCMethod(Class cls, SEL selector, void (*implementation)(id self, SEL selector, CGRect rect));

} // namespace Orrin::GUI::Private
