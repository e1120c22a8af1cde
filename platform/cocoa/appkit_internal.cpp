#include "platform/cocoa/appkit_internal.h"

#include "platform/corefoundation/cf_array.h"
#include "platform/corefoundation/cf_string.h"

namespace StandIn::Cocoa::Detail {

void PostNotification(CFStringRef name, id object)
{
    id center = objc_msgSend<id>(reinterpret_cast<id>(objc_getClass("NSNotificationCenter")), Sel("defaultCenter"));
    objc_msgSend<void>(center, Sel("postNotificationName:object:"), AsId(name), object);
}

id MakeArray(const std::vector<id>& objects)
{
    std::vector<const void*> values(objects.begin(), objects.end());
    // The callbacks make the array retain its objects. Autoreleasing gives up the creation
    // reference, so a caller that keeps the array must retain it.
    return Autoreleased(
        CFArrayCreate(kCFAllocatorDefault, values.data(), static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks));
}

std::string TextOf(id string)
{
    if (!string)
        return {};
    const char* text = objc_msgSend<const char*>(string, Sel("UTF8String"));
    return text ? text : "";
}

id MakeString(const std::string& text)
{
    // Not autoreleased, unlike the result of MakeArray: the caller owns the reference.
    return AsId(CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8));
}

std::vector<std::string> StringsOfArray(id array)
{
    std::vector<std::string> texts;
    if (!array)
        return texts;
    const auto count = objc_msgSend<NSUInteger>(array, Sel("count"));
    for (NSUInteger i = 0; i < count; ++i)
        texts.push_back(TextOf(objc_msgSend<id>(array, Sel("objectAtIndex:"), i)));
    return texts;
}

} // namespace StandIn::Cocoa::Detail
