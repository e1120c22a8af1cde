// The deferred connections of selector elements: one command per identifier
// of the element's list, queued in list order. A required one fills its own
// slot, and what it found going empties that slot only: the other targets
// work on meanwhile. A command that is not required (a weak link) adds what
// it finds and skips a missing or mistyped object silently, so every later
// target moves down one index; it is cut with the whole selector.
#pragma once

#include <string>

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

// The connection of the required target in one slot of the selector's list.
template <typename Selector, typename Element = typename Selector::TargetInterface>
class TSelectorSlotCommand : public AppEngine::ILinkCommand
{
public:
    TSelectorSlotCommand(const AppEngine::IConstAppObjectsDictionary* objects, Selector* selector, int slot,
                         const char* identifier)
        : m_objects(objects), m_selector(selector), m_slot(slot), m_identifier(identifier != nullptr ? identifier : "")
    {
    }

    // Fills the slot, emptied when nothing is found.
    bool Execute() override
    {
        Element* object = AppEngine::FindTypedObject<Element>(*m_objects, m_identifier.c_str(), true);
        m_selector->SetTarget(m_slot, object);
        return object != nullptr;
    }
    // The slot alone is cut.
    const void* GetLinkTarget() const override { return this; }
    void Unlink() override { m_selector->SetTarget(m_slot, nullptr); }

private:
    const AppEngine::IConstAppObjectsDictionary* m_objects;
    Selector* m_selector;
    int m_slot;
    std::string m_identifier;
};

} // namespace Orrin::DataModel
