// The element handlers of the custom widget classes an application added:
// one begin handler (and the usual widget end handler) per class in the
// full pass, one declaration handler per class in the declaration pass.
#pragma once

#include <memory>
#include <vector>

#include "core/containers/named_attributes.h"
#include "core/geometry.h"

namespace Orrin::AppEngine {

class CSkinParser;
class CSkinUIElementsHandler;
class ICustomWidgetView;
struct CCustomWidgetClass;

// How a custom widget element is sized and what its layout is told: the
// size from "width"/"height" or else from the view (0 without a view), and
// the element's attributes completed with the view's preferences. A view
// that prefers -1 leaves that dimension to the layout.
struct SCustomWidgetSizing
{
    Core::C2DSize size;
    Containers::CNamedAttributes attributes;
    bool naturalWidth = false;
    bool naturalHeight = false;
};

SCustomWidgetSizing SizeCustomWidgetElement(const Containers::IConstNamedAttributes& attributes,
                                            ICustomWidgetView* view);

void RegisterCustomWidgetHandlers(CSkinParser& parser, CSkinUIElementsHandler& handler,
                                  const std::vector<std::unique_ptr<CCustomWidgetClass>>& classes,
                                  bool declarationPass);

} // namespace Orrin::AppEngine
