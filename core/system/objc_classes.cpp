#include "core/system/objc_classes.h"

#include <cstdio>
#include <cstring>

#include "core/system/module_info.h"
#include "core/system/objc_class_registry.h"

namespace Orrin::GUI::Private {

const char* MakeModuleSuffix()
{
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
    std::memcpy(unique + nameLength, suffix, suffixLength + 1);
    return unique;
}

Class FindObjCClass(const char* uniqueName)
{
    if (!uniqueName)
        return nullptr;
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
    return objc_allocateClassPair(superclass, uniqueName, 0);
}

bool AddObjCMethod(Class cls, SEL selector, void (*implementation)(id self, SEL selector))
{
    return class_addMethod(cls, selector, reinterpret_cast<IMP>(implementation), "v@:") == YES;
}

bool RegisterObjCClass(Class cls)
{
    return AddRegisteredObjCClass(cls);
}

id ObjCDynamicCast(id object, Class cls)
{
    if (!object || !cls)
        return nullptr;
    static const SEL isKindOfClass = sel_registerName("isKindOfClass:");
    return objc_msgSend<BOOL, Class>(object, isKindOfClass, cls) ? object : nullptr;
}

} // namespace Orrin::GUI::Private
