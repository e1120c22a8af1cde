// The tool-tip rectangles of views (declared with NSView, ns_view.h).
#include <algorithm>

#include "platform/cocoa/controls_internal.h"

namespace {

using namespace StandIn::Cocoa::Detail;

// Tags are distinct across all views.
NSInteger g_lastTag = 0;

// Tags count up from 1, which leaves 0 to report an object without view state. The owner is stored
// without a retain here.
NSInteger AddToolTipRect(id self, SEL, NSRect rect, id owner, void* userData)
{
    ViewState* state = ViewOf(self);
    if (!state)
        return 0;
    ToolTipRect tip;
    tip.tag = ++g_lastTag;
    tip.rect = rect;
    tip.owner = owner;
    tip.userData = userData;
    state->toolTips.push_back(tip);
    return tip.tag;
}

// An unknown tag removes nothing, and because tags are never shared between views, a tag from
// another view does no harm.
void RemoveToolTip(id self, SEL, NSInteger tag)
{
    std::vector<ToolTipRect>& tips = ViewOf(self)->toolTips;
    tips.erase(std::remove_if(tips.begin(), tips.end(), [tag](const ToolTipRect& tip) { return tip.tag == tag; }),
               tips.end());
}

// The tag counter keeps running, so tags handed out before are not given to later rectangles.
void RemoveAllToolTips(id self, SEL)
{
    ViewOf(self)->toolTips.clear();
}

const InstallAtLoad g_install([] {
    Class view = ViewClass();
    AddMethod(view, "addToolTipRect:owner:userData:", AddToolTipRect, "q@:{CGRect={CGPoint=dd}{CGSize=dd}}@^v");
    AddMethod(view, "removeToolTip:", RemoveToolTip, "v@:q");
    AddMethod(view, "removeAllToolTips", RemoveAllToolTips, "v@:");
});

} // namespace
