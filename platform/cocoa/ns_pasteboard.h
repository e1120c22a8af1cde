// Stand-in for NSPasteboard and NSPasteboardItem, in memory. A pasteboard
// holds items; each item has types in order, data for some of them and data
// providers for others, asked only when the data is read. The pasteboard's
// types are its items' types in order, each once. Type names that are not of
// identifier form (an ASCII letter or digit first, then letters, digits, "-"
// and ".", with at least one ".") stand for their dynamic identifiers
// (UTTypeCreatePreferredIdentifierForTag with the pasteboard tag class), as
// on the platform. Installed when the library loads:
//   NSPasteboard
//     +generalPasteboard, +pasteboardWithName: (NSPasteboardNameGeneral,
//                           NSPasteboardNameDrag, or another name): one object
//                           per name, never freed
//     -name, -changeCount
//     -clearContents        empties it (providers hear
//                           -pasteboardFinishedWithDataProvider:), counts one
//                           change, answers the new count
//     -declareTypes:owner:  clears, then adds the types to a new item
//     -addTypes:owner:      adds the types missing, to the first item; both
//                           answer the change count
//     -types, -availableTypeFromArray:, -pasteboardItems
//     -setData:forType:, -setString:forType:   into the item that has the type
//                           (or the first one, which gets it); NO for nil
//     -dataForType:, -stringForType:   from the first item that has the type
//     -writeObjects:        adds pasteboard items; YES
//   NSPasteboardItem
//     -init, -types, -setData:forType:, -setString:forType:, -dataForType:,
//     -stringForType:, -setDataProvider:forTypes: (the provider is retained
//     and sent -pasteboard:item:provideDataForType: with the item's
//     pasteboard when data of one of its types is read; data it sets in
//     return is what is read)
#pragma once

#include "platform/corefoundation/cf_string.h"
#include "platform/objc/runtime.h"

extern const CFStringRef NSPasteboardNameGeneral;
extern const CFStringRef NSPasteboardNameDrag;
extern const CFStringRef NSPasteboardTypeString;
extern const CFStringRef NSPasteboardTypeFileURL;
