/*
 * Runs save and open panels without showing anything: a run is recorded and then answered from the
 * driver's queue. The settings and the last outcome of a panel live in one SavePanelState, found
 * by the panel's address in a shared map. Setters fill it, Run copies it into the record and
 * stores the answer, and filename, URL and their plural forms read that answer. The open panel
 * class derives from the save panel class, so it inherits these methods and uses the same state.
 * Init must create the entry and Dealloc must erase it.
 */
#include "platform/cocoa/ns_save_panel.h"

#include <map>

#include "platform/cocoa/controls_internal.h"

namespace StandIn::Cocoa::Detail {

Class SavePanelClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSSavePanel", PanelClass());
    return cls;
}

Class OpenPanelClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSOpenPanel", SavePanelClass());
    return cls;
}

} // namespace StandIn::Cocoa::Detail

namespace {

using namespace StandIn::Cocoa::Detail;

// The initial values are those of a new panel. Fields that only open panels offer methods for are
// present for save panels too, and are recorded with their defaults.
struct SavePanelState
{
    bool treatsPackagesAsDirectories = false;
    // Kept apart from the list because an empty list cannot tell "every type" (nil was set) from
    // "an empty array was set".
    bool allTypes = true;
    std::vector<std::string> allowedTypes;
    std::string directory;
    std::string name;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool multiple = false;
    // Says whether the last run was answered OK; path means something only while this is true.
    bool chosen = false;
    std::string path;
};

// Windows carry the window state, so the panels' own lives beside them.
std::map<id, SavePanelState>& States()
{
    // Being local, the map is built on first use, whatever the load order. Adding or erasing other
    // panels does not move an entry, so a reference stays good until its own panel's entry is
    // erased.
    static std::map<id, SavePanelState> states;
    return states;
}

// A panel without an entry gets one with the default values, so the lookup cannot fail.
SavePanelState& StateOfPanel(id panel)
{
    return States()[panel];
}

bool IsOpenPanel(id panel)
{
    return IsKindOf(panel, OpenPanelClass());
}

id Init(id self, SEL selector)
{
    // The superclass is named outright instead of being taken from the receiver: for an open panel
    // the receiver's superclass is NSSavePanel, whose init is this very function, and the call
    // would never end.
    objc_super super{self, PanelClass()};
    self = objc_msgSendSuper<id>(&super, selector);
    objc_msgSend<void>(self, Sel("setReleasedWhenClosed:"), NO);
    // Assigning a new state also resets any entry already present under this address.
    StateOfPanel(self) = SavePanelState{};
    return self;
}

void Dealloc(id self, SEL selector)
{
    // The key is the object's address, which a later panel may be given once this one is freed, so
    // the entry goes before the superclass frees it.
    States().erase(self);
    objc_super super{self, PanelClass()};
    objc_msgSendSuper<void>(&super, selector);
}

// Here self is the class that received the message, so the same function makes a save panel for
// savePanel and an open panel for openPanel. The result is autoreleased: a caller that keeps it
// must retain it.
id NewPanel(id self, SEL)
{
    return objc_autorelease(objc_msgSend<id>(objc_msgSend<id>(self, Sel("alloc")), Sel("init")));
}

// The field is a template argument, so each bool field gets its own plain function that can be
// installed as a method.
template <bool SavePanelState::*Field>
BOOL GetFlag(id self, SEL)
{
    return StateOfPanel(self).*Field ? YES : NO;
}

template <bool SavePanelState::*Field>
void SetFlag(id self, SEL, BOOL value)
{
    StateOfPanel(self).*Field = value != NO;
}

// Answers nil when every type is allowed, but an empty array when an empty list was set.
id AllowedFileTypes(id self, SEL)
{
    const SavePanelState& state = StateOfPanel(self);
    if (state.allTypes)
        return nil;
    std::vector<id> types;
    for (const std::string& type : state.allowedTypes)
        types.push_back(objc_autorelease(MakeString(type)));
    return MakeArray(types);
}

// Setting nil turns allTypes on; setting an array of "png" and "jpg" turns it off and keeps those
// two names.
void SetAllowedTypes(SavePanelState& state, id types)
{
    state.allTypes = types == nil;
    state.allowedTypes = StringsOfArray(types);
}

void SetAllowedFileTypes(id self, SEL, id types)
{
    SetAllowedTypes(StateOfPanel(self), types);
}

// An unset directory reads as nil, while an unset name field reads as an empty string.
id Directory(id self, SEL)
{
    const SavePanelState& state = StateOfPanel(self);
    return state.directory.empty() ? nil : objc_autorelease(MakeString(state.directory));
}

void SetDirectory(id self, SEL, id directory)
{
    StateOfPanel(self).directory = TextOf(directory);
}

id NameFieldStringValue(id self, SEL)
{
    return objc_autorelease(MakeString(StateOfPanel(self).name));
}

void SetNameFieldStringValue(id self, SEL, id name)
{
    StateOfPanel(self).name = TextOf(name);
}

// Shared by all the run methods. The settings are recorded before the answer is fetched, so the
// record shows what the panel was given even if the run is cancelled.
NSModalResponse Run(id self)
{
    SavePanelState& state = StateOfPanel(self);
    const bool open = IsOpenPanel(self);
    PanelRecordData record;
    // This text both labels the record and is handed to NextPanelAnswer below, so the two agree on
    // the kind of panel.
    record.kind = open ? "open panel" : "save panel";
    record.title = TextOf(objc_msgSend<id>(self, Sel("title")));
    record.directory = state.directory;
    record.file = state.name;
    record.allTypes = state.allTypes;
    record.allowedTypes = state.allowedTypes;
    record.canChooseFiles = state.canChooseFiles;
    record.canChooseDirectories = state.canChooseDirectories;
    record.treatsPackagesAsDirectories = state.treatsPackagesAsDirectories;
    RecordPanel(record);
    const PanelAnswer answer = NextPanelAnswer(record.kind.c_str());
    // The answer may have come after the panel went: look it up again.
    SavePanelState& after = StateOfPanel(self);
    // Each run replaces the last outcome. After an OK with "/tmp/a.txt", filename answers that
    // path; if the next run is cancelled, both fields are cleared and it answers nil again.
    after.chosen = answer.ok;
    after.path = answer.ok ? answer.path : std::string();
    return answer.ok ? NSModalResponseOK : NSModalResponseCancel;
}

NSModalResponse RunModal(id self, SEL)
{
    return Run(self);
}

// The arguments overwrite the stored directory and name, so they are still set after the run and a
// later plain runModal uses them.
NSModalResponse RunForDirectoryFile(id self, SEL, id directory, id file)
{
    SavePanelState& state = StateOfPanel(self);
    state.directory = TextOf(directory);
    state.name = TextOf(file);
    return Run(self);
}

// Stores the types first, since Run reads them from the state; the null selector is harmless
// because the callee ignores it.
NSModalResponse RunForDirectoryFileTypes(id self, SEL, id directory, id file, id types)
{
    SetAllowedTypes(StateOfPanel(self), types);
    return RunForDirectoryFile(self, nullptr, directory, file);
}

id Filename(id self, SEL)
{
    const SavePanelState& state = StateOfPanel(self);
    // Tests chosen and not the text, so an OK answer with an empty path still gives a string and
    // not nil.
    return state.chosen ? objc_autorelease(MakeString(state.path)) : nil;
}

id URL(id self, SEL)
{
    id path = Filename(self, nullptr);
    return path ? objc_msgSend<id>(reinterpret_cast<id>(objc_getClass("NSURL")), Sel("fileURLWithPath:"), path) : nil;
}

// The state holds a single path, so the array has one element after an OK and none otherwise,
// whatever allowsMultipleSelection says.
id Filenames(id self, SEL)
{
    id path = Filename(self, nullptr);
    return MakeArray(path ? std::vector<id>{path} : std::vector<id>{});
}

id URLs(id self, SEL)
{
    id url = URL(self, nullptr);
    return MakeArray(url ? std::vector<id>{url} : std::vector<id>{});
}

const InstallAtLoad g_install([] {
    Class save = SavePanelClass();
    AddClassMethod(save, "savePanel", NewPanel, "@@:");
    // Installed on the save panel class only; open panels inherit both init and dealloc.
    AddMethod(save, "init", Init, "@@:");
    AddMethod(save, "dealloc", Dealloc, "v@:");
    AddMethod(save, "treatsFilePackagesAsDirectories", GetFlag<&SavePanelState::treatsPackagesAsDirectories>, "c@:");
    AddMethod(save, "setTreatsFilePackagesAsDirectories:", SetFlag<&SavePanelState::treatsPackagesAsDirectories>,
              "v@:c");
    AddMethod(save, "allowedFileTypes", AllowedFileTypes, "@@:");
    AddMethod(save, "setAllowedFileTypes:", SetAllowedFileTypes, "v@:@");
    AddMethod(save, "directory", Directory, "@@:");
    AddMethod(save, "setDirectory:", SetDirectory, "v@:@");
    AddMethod(save, "nameFieldStringValue", NameFieldStringValue, "@@:");
    AddMethod(save, "setNameFieldStringValue:", SetNameFieldStringValue, "v@:@");
    AddMethod(save, "runModal", RunModal, "q@:");
    AddMethod(save, "runModalForDirectory:file:", RunForDirectoryFile, "q@:@@");
    AddMethod(save, "filename", Filename, "@@:");
    AddMethod(save, "URL", URL, "@@:");

    Class open = OpenPanelClass();
    AddClassMethod(open, "openPanel", NewPanel, "@@:");
    AddMethod(open, "canChooseFiles", GetFlag<&SavePanelState::canChooseFiles>, "c@:");
    AddMethod(open, "setCanChooseFiles:", SetFlag<&SavePanelState::canChooseFiles>, "v@:c");
    AddMethod(open, "canChooseDirectories", GetFlag<&SavePanelState::canChooseDirectories>, "c@:");
    AddMethod(open, "setCanChooseDirectories:", SetFlag<&SavePanelState::canChooseDirectories>, "v@:c");
    AddMethod(open, "allowsMultipleSelection", GetFlag<&SavePanelState::multiple>, "c@:");
    AddMethod(open, "setAllowsMultipleSelection:", SetFlag<&SavePanelState::multiple>, "v@:c");
    AddMethod(open, "runModalForDirectory:file:types:", RunForDirectoryFileTypes, "q@:@@@");
    AddMethod(open, "filenames", Filenames, "@@:");
    AddMethod(open, "URLs", URLs, "@@:");
});

} // namespace
