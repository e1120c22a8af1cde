// Stand-in for NSControl and NSCell, the bases of the controls. A control
// is a flipped view that keeps the properties its setters store in a table
// (the driver reads them back, GetControlProperty) and paints a flat
// placeholder: its bounds filled (darker when on or disabled), a grey
// frame and its text (a pop-up's selected title, a field's string, a
// button's title) in dark grey from the left. Installed when the library loads:
//   NSControl: -isEnabled (YES at first), -setEnabled:, +cellClass, -cell
//              (made on first use, its -controlView the control), -target,
//              -setTarget: (not retained), -action, -setAction:, -font
//              (the system font of 13 points until -setFont:), -setFont:,
//              -tag, -setTag:
//   NSCell:    -initTextCell:, -controlView, -performClick: (the control's),
//              -title, -setTitle:, -font, -setFont:, -state, -setState:,
//              -isScrollable, -setScrollable:, -isEnabled, -setEnabled:,
//              -target, -setTarget:, -action, -setAction:
//   NSActionCell: the cell of a plain control.
// The controls themselves: ns_button.h, ns_text_field.h, ns_pop_up_button.h,
// ns_tab_view.h, ns_scroll_view.h.
#pragma once

#include "platform/objc/runtime.h"
