// The deferred connections of selector elements: one command per identifier
// of the element's list, queued in list order, each adding the object it
// finds to the selector's targets. A command that is not required (a weak
// link) skips a missing or mistyped object silently, so every later target
// moves down one index.
#pragma once

#include "datamodel/values/capture_object_selector.h"
#include "datamodel/wrappers/connect_command.h"

namespace Orrin::DataModel {

using CConstParamSelectorConnectCommand = AppEngine::TConnectCommand<CConstParamSelector, IConstCaptureParam>;
using CParamSelectorConnectCommand = AppEngine::TConnectCommand<CParamSelector, ICaptureParam>;
using CConstStringSelectorConnectCommand = AppEngine::TConnectCommand<CConstStringSelector, IConstCaptureString>;
using CStringSelectorConnectCommand = AppEngine::TConnectCommand<CStringSelector, ICaptureString>;
using CConstCustomPropertySelectorConnectCommand =
    AppEngine::TConnectCommand<CConstCustomPropertySelector, IConstCaptureCustomProperty>;
using CCustomPropertySelectorConnectCommand =
    AppEngine::TConnectCommand<CCustomPropertySelector, ICaptureCustomProperty>;

// A new command that adds the object of the identifier, looked up as the
// selector's target interface, to the selector.
template <typename Selector, typename Element = typename Selector::TargetInterface>
AppEngine::TConnectCommand<Selector, Element>* NewSelectorConnectCommand(
    const AppEngine::IConstAppObjectsDictionary* objects, Selector* selector, const char* identifier, bool required)
{
    return new AppEngine::TConnectCommand<Selector, Element>(objects, selector, &Selector::AddTarget, identifier,
                                                             required);
}

} // namespace Orrin::DataModel
