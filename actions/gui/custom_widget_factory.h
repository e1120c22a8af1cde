// A widget class an application adds to the skin language: every element of
// the name it is registered under creates one of its widgets.
#pragma once

#include "core/containers/named_attributes.h"

namespace Orrin::AppEngine {

class ICustomWidget;

class ICustomWidgetFactory
{
public:
    // Not called by the framework; kept for the slot order of the interface.
    virtual void Reserved() const {}
    // A new widget for the element's attributes, owned by the caller, or null.
    virtual ICustomWidget* CreateWidget(const Containers::IConstNamedAttributes& attributes) const = 0;
    virtual ~ICustomWidgetFactory() = default;
};

} // namespace Orrin::AppEngine
