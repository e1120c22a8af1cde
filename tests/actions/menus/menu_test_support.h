// Test support for the menus: a text picture of a native menu. Items are
// separated by blanks: the title, "*" when checked, "!" when disabled, the
// sub-menu's picture in braces; a separator is "-".
#pragma once

#include <string>

#include "gui/menu.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::AppEngine::Testing {

inline std::string DescribeNative(id menu)
{
    using StandIn::Cocoa::Testing::Sel;
    std::string text;
    const NSInteger count = objc_msgSend<NSInteger>(menu, Sel("numberOfItems"));
    for (NSInteger i = 0; i < count; ++i)
    {
        id item = objc_msgSend<id, NSInteger>(menu, Sel("itemAtIndex:"), i);
        if (!text.empty())
            text += ' ';
        if (objc_msgSend<BOOL>(item, Sel("isSeparatorItem")) == YES)
        {
            text += '-';
            continue;
        }
        text += StandIn::Cocoa::Testing::TextOf(objc_msgSend<id>(item, Sel("title")));
        if (objc_msgSend<NSInteger>(item, Sel("state")) != 0)
            text += '*';
        if (objc_msgSend<BOOL>(item, Sel("isEnabled")) != YES)
            text += '!';
        if (id submenu = objc_msgSend<id>(item, Sel("submenu")))
            text += '{' + DescribeNative(submenu) + '}';
    }
    return text;
}

inline std::string Describe(GUI::IMenu& menu)
{
    return DescribeNative(menu.GetNativeMenu());
}

} // namespace Orrin::AppEngine::Testing
