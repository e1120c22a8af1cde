/*
 * Supplies the steps for building a Cocoa class at run time: make a name unique to this module,
 * look it up, allocate a class pair, add protocols and methods, then register it. Registration
 * goes through the registry, which also serves as the fallback for lookups. The typed method
 * overloads share one template that puts the encoding together, so each only states its own return
 * and argument types.
 */
#include "core/system/objc_classes.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/system/module_info.h"
#include "core/system/objc_class_registry.h"

namespace Orrin::GUI::Private {

const char* MakeModuleSuffix()
{
    // The initializer runs once, even with several threads calling. The function's own address
    // selects the module this code is linked into, and the static buffer keeps the returned text
    // valid; a base of 0x104000000 gives "_0x104000000".
    static const char* const suffix = [] {
        static char text[50] = {};
        const System::CModuleInfo module(reinterpret_cast<const void*>(&MakeModuleSuffix));
        std::snprintf(text, sizeof(text), "_%p", module.GetBaseAddress());
        return text;
    }();
    return suffix;
}

char* MakeUniqueObjCClassName(const char* name)
{
    if (!name)
        return nullptr;
    const char* suffix = MakeModuleSuffix();
    const size_t nameLength = std::strlen(name);
    const size_t suffixLength = std::strlen(suffix);
    char* unique = new char[nameLength + suffixLength + 1];
    std::memcpy(unique, name, nameLength);
    // The extra byte is the suffix's terminating zero, which ends the joined name.
    std::memcpy(unique + nameLength, suffix, suffixLength + 1);
    return unique;
}

Class FindObjCClass(const char* uniqueName)
{
    if (!uniqueName)
        return nullptr;
    // The run time's lookup covers registered classes of the whole process, which is why names
    // must carry the module suffix.
    if (Class cls = objc_getClass(uniqueName))
        return cls;
    return FindRegisteredObjCClass(uniqueName);
}

Class AllocateObjCClass(const char* uniqueName, const char* superclassName)
{
    if (!uniqueName)
        return nullptr;
    Class superclass = objc_getClass(superclassName ? superclassName : "NSObject");
    // An unknown superclass would otherwise make a root class that answers
    // none of the messages every object is sent.
    if (!superclass)
        return nullptr;
    // The pair cannot have instances until RegisterObjCClass has been called on it.
    return objc_allocateClassPair(superclass, uniqueName, 0);
}

char* MakeObjCSubclassName(const char* baseName, Class superclass)
{
    const char* superclassName = GetObjCClassName(superclass);
    if (!baseName || !superclassName)
        return nullptr;
    // Only an intermediate text, freed on return; it is not null because baseName was checked
    // above.
    const std::unique_ptr<char[]> unique(MakeUniqueObjCClassName(baseName));
    const size_t uniqueLength = std::strlen(unique.get());
    const size_t superclassLength = std::strlen(superclassName);
    // Room for the separator and the terminating zero: "View_0x1000" (11) and "NSView" (6) need 19
    // bytes and give "View_0x1000_NSView".
    char* name = new char[uniqueLength + 1 + superclassLength + 1];
    std::memcpy(name, unique.get(), uniqueLength);
    name[uniqueLength] = '_';
    std::memcpy(name + uniqueLength + 1, superclassName, superclassLength + 1);
    return name;
}

bool RegisterObjCClass(Class cls)
{
    return AddRegisteredObjCClass(cls);
}

bool AddObjCProtocol(Class cls, const char* protocolName)
{
    if (!cls || !protocolName)
        return false;
    Protocol* protocol = objc_getProtocol(protocolName);
    // Also false when the class already conforms to the protocol.
    return protocol && class_addProtocol(cls, protocol) == YES;
}

const char* GetObjCClassName(Class cls)
{
    return cls ? class_getName(cls) : nullptr;
}

Class SetObjCObjectClass(id object, Class cls)
{
    // Only the class changes, not the object's memory, so the new class must not need more
    // instance storage than the old one.
    return object ? object_setClass(object, cls) : nullptr;
}

id CastToObjCClass(id object, Class cls)
{
    if (!object || !cls)
        return nullptr;
    // The object must answer this message itself, as everything derived from NSObject does.
    static const SEL isKindOfClass = sel_registerName("isKindOfClass:");
    return objc_msgSend<BOOL, Class>(object, isKindOfClass, cls) ? object : nullptr;
}

namespace {

template <typename Implementation>
bool AddMethod(Class cls, SEL selector, Implementation implementation, const char* returnType,
               const char* argumentTypes)
{
    if (!cls || !selector || !implementation)
        return false;
    // "@:" stands for the self and selector arguments that every method receives first; return
    // type "c" with argument "@" gives "c@:@".
    const std::string types = std::string(returnType) + "@:" + argumentTypes;
    // The run time refuses a selector this class itself already implements, but an inherited
    // method is overridden.
    return class_addMethod(cls, selector, implementation, types.c_str()) == YES;
}

} // namespace

bool AddObjCMethod(Class cls, SEL selector, IMP implementation, const char* types)
{
    if (!cls || !selector || !implementation || !types)
        return false;
    return class_addMethod(cls, selector, implementation, types) == YES;
}

bool AddObjCMethod(Class cls, SEL selector, void (*implementation)(id, SEL))
{
    return AddMethod(cls, selector, implementation, "v", "");
}

bool AddObjCMethod(Class cls, SEL selector, void (*implementation)(id, SEL, id))
{
    return AddMethod(cls, selector, implementation, "v", "@");
}

bool AddObjCMethod(Class cls, SEL selector, id (*implementation)(id, SEL, CGPoint))
{
    return AddMethod(cls, selector, implementation, "@", "{CGPoint=dd}");
}

bool AddObjCMethod(Class cls, SEL selector, BOOL (*implementation)(id, SEL))
{
    return AddMethod(cls, selector, implementation, "c", "");
}

// bool and char have separate overloads because their encodings differ: "v@:B" here, "v@:c" for
// the next one.
bool AddObjCMethod(Class cls, SEL selector, void (*implementation)(id, SEL, bool))
{
    return AddMethod(cls, selector, implementation, "v", "B");
}

bool AddObjCMethod(Class cls, SEL selector, void (*implementation)(id, SEL, char))
{
    return AddMethod(cls, selector, implementation, "v", "c");
}

bool AddObjCMethod(Class cls, SEL selector, uint64_t (*implementation)(id, SEL, id))
{
    return AddMethod(cls, selector, implementation, "Q", "@");
}

bool AddObjCMethod(Class cls, SEL selector, BOOL (*implementation)(id, SEL, id))
{
    return AddMethod(cls, selector, implementation, "c", "@");
}

bool AddObjCMethod(Class cls, SEL selector, void (*implementation)(id, SEL, CGRect))
{
    // A structure's encoding spells out its nested members: a point and a size, each of two
    // doubles.
    return AddMethod(cls, selector, implementation, "v", "{CGRect={CGPoint=dd}{CGSize=dd}}");
}

} // namespace Orrin::GUI::Private
