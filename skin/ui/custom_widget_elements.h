// The element handlers of the custom widget classes an application added:
// one begin handler (and the usual widget end handler) per class in the
// full pass, one declaration handler per class in the declaration pass.
#pragma once

#include <memory>
#include <vector>

namespace Orrin::AppEngine {

class CSkinParser;
class CSkinUIElementsHandler;
struct CCustomWidgetClass;

void RegisterCustomWidgetHandlers(CSkinParser& parser, CSkinUIElementsHandler& handler,
                                  const std::vector<std::unique_ptr<CCustomWidgetClass>>& classes,
                                  bool declarationPass);

} // namespace Orrin::AppEngine
