// Internal to the Cocoa stand-in: what its controls, cells, menus and panels
// share. Controls and cells keep the properties their setters store in one
// table per object, with defaults per class, so tests read back what the
// code set; the driver's queued answers stand in for the person at modal
// panels and menus.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/cocoa/appkit_internal.h"

namespace StandIn::Cocoa::Detail {

struct PropertyValue
{
    enum class Kind
    {
        Integer,
        Bool,
        Float,
        Object,
        WeakObject,
        Selector
    };
    Kind kind = Kind::Integer;
    NSInteger integer = 0;
    CGFloat number = 0;
    id object = nil; // retained by the table that holds the value (Object)
    SEL selector = nullptr;
};

class Properties
{
public:
    Properties() = default;
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;
    ~Properties();

    // Null when the property was never set.
    const PropertyValue* Find(const std::string& name) const;
    void Set(const std::string& name, const PropertyValue& value);

private:
    std::map<std::string, PropertyValue> m_values;
};

// Adds a stored property to the class: the getter (answering the default
// until set) and the setter "set<Name>:". `getter` names the getter when it
// is not the property's name ("isBordered").
// With `withGetter` false, the class supplies its own getter.
void AddProperty(Class cls, const char* name, PropertyValue::Kind kind, const char* getter = nullptr,
                 bool withGetter = true);
// The class's default for a property (inherited by subclasses).
void SetPropertyDefault(Class cls, const char* name, const PropertyValue& value);
bool HasPropertyDefault(Class cls, const std::string& name);
PropertyValue IntegerValue(NSInteger value);
PropertyValue BoolValue(bool value);
PropertyValue FloatValue(CGFloat value);

// The table of a control or cell; null for other objects.
Properties* PropertiesOf(id object);
// The stored value, or the default of the object's class; a zero value of
// kind Integer when neither exists.
PropertyValue GetProperty(id object, const std::string& name);
void SetProperty(id object, const std::string& name, const PropertyValue& value);
NSInteger IntegerProperty(id object, const std::string& name);
bool BoolProperty(id object, const std::string& name);
id ObjectProperty(id object, const std::string& name);
SEL SelectorProperty(id object, const std::string& name);
// The value as text: numbers in decimal, BOOLs as YES or NO, strings as
// their text, other objects as their class name, nil as "nil", selectors by
// name.
std::string PropertyText(const PropertyValue& value);

// The state of a control view beyond its properties.
class ControlState : public StandIn::Cocoa::ViewExtension
{
public:
    ~ControlState() override;

    Properties properties;
    id cell = nil; // retained, made on first use
    // Text fields: the field editor's session.
    bool editing = false; // the field is first responder with its editor
    bool changed = false; // textDidBeginEditing: was sent in this session
    size_t selectionStart = 0; // in bytes of the UTF-8 text
    size_t selectionLength = 0;
    // Tab views: the items (retained) and the selected one.
    std::vector<id> tabItems;
    id selectedTab = nil;
    id delegate = nil; // not retained
};

// The control state of a view, made when missing; null for nil.
ControlState* ControlOf(id view);

Class CellClass();
Class ActionCellClass();
Class ButtonCellClass();
Class TextFieldClass();
Class TextFieldCellClass();
Class MenuClass();
Class MenuItemClass();
Class PopUpButtonClass();
Class PopUpButtonCellClass();
Class TabViewClass();
Class TabViewItemClass();
Class ScrollViewClass();
Class ClipViewClass();
Class SavePanelClass();
Class OpenPanelClass();
Class ColorPanelClass();

// The cell of a control (made with the control class's +cellClass).
id CellOf(id control);

// Sends the action to the target (nil: up the key window's responder chain)
// through NSApp, with the sender; NO when nobody took it.
BOOL SendControlAction(SEL action, id target, id sender);

// Menus.
// The items of a menu (not retained by the vector).
std::vector<id> MenuItems(id menu);
// Tracks the menu modally as the person would: records what it offers,
// asks the driver for its next menu answer and, for a chosen item, runs
// `chosen` (a pop-up selects the item there) and then sends the item's
// action to its target with the item as sender, all before returning. The
// chosen item (a reference the caller releases), or nil for a dismissal.
id TrackMenu(id menu, const std::function<void(id item)>& chosen = {});

// The driver's answers. Each reports a missing answer (naming the kind)
// through the driver's handler and answers as a cancel would.
struct PanelAnswer
{
    bool ok = false;
    std::string path;
};
PanelAnswer NextPanelAnswer(const char* kind);

struct MenuAnswer
{
    bool dismiss = true;
    std::vector<std::string> titles; // a path of titles, or
    std::vector<NSInteger> indexes; // a path of indexes
};
MenuAnswer NextMenuAnswer();

// Whether the modal window is a colour panel the driver answered (the
// answer's colours set as the person would, then the panel closed); false
// with the missing answer reported when none was queued.
bool AnswerColorPanel(id panel);

void ReportMissingAnswer(const std::string& message);

// Colour panels: the colour as red, green, blue and alpha; whether
// continuous; the person picking a colour (posting the change).
std::vector<CGFloat> ColorPanelColor(id panel);
bool ColorPanelIsContinuous(id panel);
void PickColor(id panel, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);

// Records for the driver's inspection.
struct PanelRecordData
{
    std::string kind;
    std::string title;
    std::string directory;
    std::string file;
    bool allTypes = true;
    std::vector<std::string> allowedTypes;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool treatsPackagesAsDirectories = false;
    // Colour panels.
    bool continuous = false;
    std::vector<CGFloat> color;
};
void RecordPanel(const PanelRecordData& record);

struct MenuItemData
{
    std::string title;
    std::string keyEquivalent;
    bool separator = false;
    bool enabled = true;
    NSInteger state = 0;
    std::vector<MenuItemData> submenu;
};
std::vector<MenuItemData> DescribeMenu(id menu);
void RecordMenu(std::vector<MenuItemData> items);

// Text fields: the driver's editing.
// Ends the field's editing session as Tab, Return or a loss of focus does.
void EndTextEditing(id field);

} // namespace StandIn::Cocoa::Detail
