/*
 * Keeps pasteboards and their items in memory behind NSPasteboard and NSPasteboardItem objects,
 * whose C++ state hangs on each object as hidden state. Writes and reads first turn a type name
 * into its identifier through PasteboardTypeName, then find the item that lists it, and end in the
 * item functions, which hold the bytes. Reading a type without stored data asks its provider,
 * which is expected to answer by calling the item's setter before it returns. A pasteboard retains
 * its items, while an item points back without retaining. The change count moves in
 * ClearPasteboard alone, so adding types, data or items leaves it as it was.
 */
#include "platform/cocoa/ns_pasteboard.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/cocoa/appkit_internal.h"
#include "platform/corefoundation/cf_data.h"
#include "platform/coreservices/ut_type.h"

// The functions below spell the general and drag names out again as literals. Both spellings must
// stay equal, or +pasteboardWithName: with the constant would give another object than
// +generalPasteboard or DragPasteboard.
const CFStringRef NSPasteboardNameGeneral = CFSTR("Apple CFPasteboard general");
const CFStringRef NSPasteboardNameDrag = CFSTR("Apple CFPasteboard drag");
const CFStringRef NSPasteboardTypeString = CFSTR("public.utf8-plain-text");
const CFStringRef NSPasteboardTypeFileURL = CFSTR("public.file-url");

namespace StandIn::Cocoa::Detail {

namespace {

class ItemState final : public StandIn::ObjC::HiddenState
{
public:
    ~ItemState() override
    {
        // The range expression is evaluated before the binding's names come into scope, so the
        // last "data" here is the member map and the one in the body is the map's value.
        for (auto& [type, data] : data)
            objc_release(data);
        for (auto& [type, provider] : providers)
            objc_release(provider);
    }

    // Order of first addition, without duplicates (AddType sees to that). A type may stand here
    // with neither data nor a provider, after -addTypes:owner: for example; reading it gives nil.
    std::vector<std::string> types;
    std::map<std::string, id> data; // retained NSData
    // Keyed by identifier, like the data. One provider registered for several types is retained
    // once for each entry.
    std::map<std::string, id> providers; // retained
    // The pasteboard retains the item, so a retain here would close a cycle. Clear sets it back to
    // nil because the item may outlive its stay on the pasteboard.
    id pasteboard = nil; // not retained
};

class PasteboardState final : public StandIn::ObjC::HiddenState
{
public:
    ~PasteboardState() override { Clear(); }

    void Clear();

    std::string name;
    NSInteger changeCount = 0;
    std::vector<id> items; // retained
};

Class PasteboardClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSPasteboard", objc_getClass("NSObject"));
    return cls;
}

Class ItemClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSPasteboardItem", objc_getClass("NSObject"));
    return cls;
}

ItemState* ItemOf(id item)
{
    return StateOf<ItemState>(item);
}

PasteboardState* PasteboardOf(id pasteboard)
{
    return StateOf<PasteboardState>(pasteboard);
}

// Empties the item list before any provider is told. A provider that calls back sees an empty
// pasteboard and may add new items without disturbing this loop, which walks the swapped-out list.
void PasteboardState::Clear()
{
    std::vector<id> old;
    old.swap(items);
    for (id item : old)
    {
        ItemState* state = ItemOf(item);
        // Made anew for each item: a provider behind three types of one item hears once, but one
        // that serves two items hears twice.
        std::vector<id> told;
        for (auto& [type, provider] : state->providers)
        {
            if (std::find(told.begin(), told.end(), provider) != told.end())
                continue;
            told.push_back(provider);
            const SEL finished = Sel("pasteboardFinishedWithDataProvider:");
            if (class_respondsToSelector(object_getClass(provider), finished))
                objc_msgSend<void>(provider, finished, nil);
        }
        state->pasteboard = nil;
        // Gives up the pasteboard's reference. If it was the last one, the item's state goes too
        // and releases its data and providers, so this has to follow the last use of the state.
        objc_release(item);
    }
}

// Decides whether a name is already an identifier. "public.file-url" passes; "plain text" fails at
// the space, and "text" fails for want of a dot. The casts keep negative char values out of
// isalnum, where they would be undefined.
bool IsIdentifierForm(const std::string& name)
{
    if (name.empty() || !std::isalnum(static_cast<unsigned char>(name[0])))
        return false;
    bool dot = false;
    for (char c : name)
    {
        if (c == '.')
            dot = true;
        else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            return false;
    }
    return dot;
}

} // namespace

// Gives the key under which types are stored and compared. Callers must pass names through here
// before a lookup, or a name in the old form would miss its own entry. An empty name stays empty,
// which the data and string setters refuse, and a name for which no dynamic identifier can be made
// is used as it is.
std::string PasteboardTypeName(id type)
{
    const std::string name = TextOf(type);
    if (name.empty() || IsIdentifierForm(name))
        return name;
    CFStringRef dynamic = UTTypeCreatePreferredIdentifierForTag(kUTTagClassNSPboardType,
                                                                reinterpret_cast<CFStringRef>(type), kUTTypeData);
    if (!dynamic)
        return name;
    std::string made = TextOf(AsId(dynamic));
    CFRelease(dynamic);
    return made;
}

id PasteboardNamed(const std::string& name)
{
    // Never freed, as on the platform; held where leak checkers still see it.
    static auto* const pasteboards = new std::map<std::string, id>;
    // The reference points into the map, so filling it in below also registers the new object. A
    // name seen for the first time starts as nil.
    id& pasteboard = (*pasteboards)[name];
    if (!pasteboard)
    {
        pasteboard = class_createInstance(PasteboardClass(), 0);
        auto* state = new PasteboardState;
        state->name = name;
        StandIn::ObjC::SetHiddenState(pasteboard, state);
    }
    return pasteboard;
}

id DragPasteboard()
{
    return PasteboardNamed("Apple CFPasteboard drag");
}

// Merges the types of the items in order: items with {A, B} and {B, C} give A, B, C. An object
// without pasteboard state gives an empty list.
std::vector<std::string> PasteboardTypes(id pasteboard)
{
    std::vector<std::string> types;
    if (PasteboardState* state = PasteboardOf(pasteboard))
        for (id item : state->items)
            for (const std::string& type : ItemOf(item)->types)
                if (std::find(types.begin(), types.end(), type) == types.end())
                    types.push_back(type);
    return types;
}

void ClearPasteboard(id pasteboard)
{
    if (PasteboardState* state = PasteboardOf(pasteboard))
    {
        state->Clear();
        ++state->changeCount;
    }
}

// Brings the two standard pasteboards back to empty. Their change counts still go up by one each
// rather than back to zero, and pasteboards with other names keep their contents.
void ResetPasteboards()
{
    ClearPasteboard(PasteboardNamed("Apple CFPasteboard general"));
    ClearPasteboard(DragPasteboard());
}

namespace {

id MakeData(const void* bytes, size_t length)
{
    return AsId(CFDataCreate(kCFAllocatorDefault, static_cast<const UInt8*>(bytes), static_cast<CFIndex>(length)));
}

// Item methods.
id ItemAlloc(id self, SEL)
{
    id item = class_createInstance(reinterpret_cast<Class>(self), 0);
    StandIn::ObjC::SetHiddenState(item, new ItemState);
    return item;
}

id ItemTypes(id self, SEL)
{
    std::vector<id> strings;
    for (const std::string& type : ItemOf(self)->types)
        strings.push_back(MakeString(type));
    // The strings are released once the array has been made, since the array holds its own
    // references.
    id array = MakeArray(strings);
    for (id string : strings)
        objc_release(string);
    return array;
}

void AddType(ItemState* state, const std::string& type)
{
    if (std::find(state->types.begin(), state->types.end(), type) == state->types.end())
        state->types.push_back(type);
}

// Stores a private copy of the bytes, so later changes to the caller's data don't show. Setting a
// type again replaces its data but keeps its place in the order.
BOOL ItemSetData(id self, SEL, id data, id type)
{
    const std::string name = PasteboardTypeName(type);
    if (!data || name.empty())
        return NO;
    ItemState* state = ItemOf(self);
    AddType(state, name);
    id copy = MakeData(objc_msgSend<const void*>(data, Sel("bytes")), objc_msgSend<NSUInteger>(data, Sel("length")));
    // The old data goes only after the copy is made, because the caller may pass in the very
    // object stored here. For a new type the map yields nil, and releasing that does nothing.
    objc_release(state->data[name]);
    state->data[name] = copy;
    return YES;
}

BOOL ItemSetString(id self, SEL, id string, id type)
{
    if (!string)
        return NO;
    const std::string text = TextOf(string);
    id data = MakeData(text.data(), text.size());
    const BOOL done = ItemSetData(self, Sel("setData:forType:"), data, type);
    objc_release(data);
    return done;
}

// Stored data wins over a provider. What a provider sets during the call lands in the same map, so
// the next read finds it there and doesn't ask again; a provider that sets nothing is asked at
// each read and the answer is nil.
id ItemData(id self, SEL, id type)
{
    const std::string name = PasteboardTypeName(type);
    ItemState* state = ItemOf(self);
    auto found = state->data.find(name);
    if (found == state->data.end())
    {
        auto provider = state->providers.find(name);
        if (provider == state->providers.end())
            return nil;
        // The provider's code may clear the pasteboard or register another provider, which would
        // drop the references held by the maps. These retains keep both objects alive through the
        // message.
        id asked = objc_retain(provider->second);
        objc_retain(self);
        id typeString = MakeString(name);
        objc_msgSend<void>(asked, Sel("pasteboard:item:provideDataForType:"), state->pasteboard, self, typeString);
        objc_release(typeString);
        objc_release(asked);
        objc_release(self);
        // The search is repeated because the provider's answer, if there is one, was added to the
        // map during the message.
        found = state->data.find(name);
        if (found == state->data.end())
            return nil;
    }
    return found->second;
}

id ItemString(id self, SEL, id type)
{
    id data = ItemData(self, Sel("dataForType:"), type);
    if (!data)
        return nil;
    const auto* bytes = objc_msgSend<const char*>(data, Sel("bytes"));
    // Empty data may have a null bytes pointer, which std::string must not be given even with
    // length zero.
    return objc_autorelease(MakeString(std::string(bytes ? bytes : "", objc_msgSend<NSUInteger>(data, Sel("length")))));
}

BOOL ItemSetProvider(id self, SEL, id provider, id types)
{
    if (!provider)
        return NO;
    ItemState* state = ItemOf(self);
    for (const std::string& text : StringsOfArray(types))
    {
        id typeString = MakeString(text);
        const std::string name = PasteboardTypeName(typeString);
        objc_release(typeString);
        AddType(state, name);
        // Retain before release, so that registering the same provider again for a type can't free
        // it in between.
        objc_retain(provider);
        objc_release(state->providers[name]);
        state->providers[name] = provider;
    }
    return YES;
}

// Pasteboard methods.
id General(id, SEL)
{
    return PasteboardNamed("Apple CFPasteboard general");
}

id WithName(id, SEL, id name)
{
    return PasteboardNamed(name ? TextOf(name) : std::string("Apple CFPasteboard general"));
}

id Name(id self, SEL)
{
    return objc_autorelease(MakeString(PasteboardOf(self)->name));
}

NSInteger ChangeCount(id self, SEL)
{
    return PasteboardOf(self)->changeCount;
}

NSInteger ClearContents(id self, SEL)
{
    ClearPasteboard(self);
    return PasteboardOf(self)->changeCount;
}

// Makes an item when the pasteboard is empty. The reference from alloc passes to the list, so
// there is no further retain here, unlike in WriteObjects, where the caller keeps its own.
id FirstItem(id self)
{
    PasteboardState* state = PasteboardOf(self);
    if (state->items.empty())
    {
        id item = objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(ItemClass()), Sel("alloc")), Sel("init"));
        ItemOf(item)->pasteboard = self;
        state->items.push_back(item);
    }
    return state->items.front();
}

// Types already on the first item are passed over. The owner is not stored, and the count returned
// is the unchanged one.
NSInteger AddTypes(id self, SEL, id types, id)
{
    ItemState* item = ItemOf(FirstItem(self));
    for (const std::string& text : StringsOfArray(types))
    {
        id typeString = MakeString(text);
        AddType(item, PasteboardTypeName(typeString));
        objc_release(typeString);
    }
    return PasteboardOf(self)->changeCount;
}

// With a count of 4, the clearing makes it 5 and that is what the caller gets; adding the types
// doesn't count again.
NSInteger DeclareTypes(id self, SEL selector, id types, id owner)
{
    ClearPasteboard(self);
    return AddTypes(self, selector, types, owner);
}

id Types(id self, SEL)
{
    std::vector<id> strings;
    for (const std::string& type : PasteboardTypes(self))
        strings.push_back(MakeString(type));
    id array = MakeArray(strings);
    for (id string : strings)
        objc_release(string);
    return array;
}

// The caller's order decides, not the pasteboard's. The answer is the caller's own object, even
// when it matched through its dynamic identifier.
id AvailableType(id self, SEL, id wanted)
{
    const std::vector<std::string> present = PasteboardTypes(self);
    id array = wanted;
    const auto count = objc_msgSend<NSUInteger>(array, Sel("count"));
    for (NSUInteger i = 0; i < count; ++i)
    {
        id type = objc_msgSend<id>(array, Sel("objectAtIndex:"), i);
        if (std::find(present.begin(), present.end(), PasteboardTypeName(type)) != present.end())
            return type;
    }
    return nil;
}

id Items(id self, SEL)
{
    return MakeArray(PasteboardOf(self)->items);
}

id ItemWithType(id self, const std::string& name)
{
    for (id item : PasteboardOf(self)->items)
    {
        const auto& types = ItemOf(item)->types;
        if (std::find(types.begin(), types.end(), name) != types.end())
            return item;
    }
    return nil;
}

BOOL SetData(id self, SEL, id data, id type)
{
    const std::string name = PasteboardTypeName(type);
    // Checked before FirstItem is called, so a refused call doesn't leave an empty item behind.
    if (!data || name.empty())
        return NO;
    id item = ItemWithType(self, name);
    return ItemSetData(item ? item : FirstItem(self), Sel("setData:forType:"), data, type);
}

BOOL SetString(id self, SEL, id string, id type)
{
    const std::string name = PasteboardTypeName(type);
    if (!string || name.empty())
        return NO;
    id item = ItemWithType(self, name);
    return ItemSetString(item ? item : FirstItem(self), Sel("setString:forType:"), string, type);
}

// Asks just the first item that lists the type. If that one has no data the answer is nil, even
// where a later item could supply some.
id DataForType(id self, SEL, id type)
{
    id item = ItemWithType(self, PasteboardTypeName(type));
    return item ? ItemData(item, Sel("dataForType:"), type) : nil;
}

id StringForType(id self, SEL, id type)
{
    id item = ItemWithType(self, PasteboardTypeName(type));
    return item ? ItemString(item, Sel("stringForType:"), type) : nil;
}

BOOL WriteObjects(id self, SEL, id objects)
{
    PasteboardState* state = PasteboardOf(self);
    const auto count = objc_msgSend<NSUInteger>(objects, Sel("count"));
    for (NSUInteger i = 0; i < count; ++i)
    {
        id item = objc_msgSend<id>(objects, Sel("objectAtIndex:"), i);
        ItemState* itemState = ItemOf(item);
        // Objects that carry no item state are skipped, and the answer is YES all the same.
        if (!itemState)
            continue;
        itemState->pasteboard = self;
        state->items.push_back(objc_retain(item));
    }
    return YES;
}

// Each encoding gives the return type, then self and the selector, then the arguments: "c@:@@" is
// a BOOL method taking two objects. It has to agree with the C++ signature beside it.
const InstallAtLoad g_install([] {
    Class item = ItemClass();
    AddClassMethod(item, "alloc", ItemAlloc, "@@:");
    AddMethod(item, "types", ItemTypes, "@@:");
    AddMethod(item, "setData:forType:", ItemSetData, "c@:@@");
    AddMethod(item, "setString:forType:", ItemSetString, "c@:@@");
    AddMethod(item, "dataForType:", ItemData, "@@:@");
    AddMethod(item, "stringForType:", ItemString, "@@:@");
    AddMethod(item, "setDataProvider:forTypes:", ItemSetProvider, "c@:@@");

    Class pasteboard = PasteboardClass();
    AddClassMethod(pasteboard, "generalPasteboard", General, "@@:");
    AddClassMethod(pasteboard, "pasteboardWithName:", WithName, "@@:@");
    AddMethod(pasteboard, "name", Name, "@@:");
    AddMethod(pasteboard, "changeCount", ChangeCount, "q@:");
    AddMethod(pasteboard, "clearContents", ClearContents, "q@:");
    AddMethod(pasteboard, "declareTypes:owner:", DeclareTypes, "q@:@@");
    AddMethod(pasteboard, "addTypes:owner:", AddTypes, "q@:@@");
    AddMethod(pasteboard, "types", Types, "@@:");
    AddMethod(pasteboard, "availableTypeFromArray:", AvailableType, "@@:@");
    AddMethod(pasteboard, "pasteboardItems", Items, "@@:");
    AddMethod(pasteboard, "setData:forType:", SetData, "c@:@@");
    AddMethod(pasteboard, "setString:forType:", SetString, "c@:@@");
    AddMethod(pasteboard, "dataForType:", DataForType, "@@:@");
    AddMethod(pasteboard, "stringForType:", StringForType, "@@:@");
    AddMethod(pasteboard, "writeObjects:", WriteObjects, "c@:@");
});

} // namespace

} // namespace StandIn::Cocoa::Detail
