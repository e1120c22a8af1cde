/*
 * Answers each request with a new default-constructed heap object, so neither this factory's state
 * nor the given attributes reach what it makes.
 */
#include "product/player/korvane_dummy_action.h"

namespace PluginsFilters {

Orrin::AppEngine::ICustomActionFactory* CKorvaneDummyActionFactory::Clone() const
{
    return new CKorvaneDummyActionFactory();
}

Orrin::AppEngine::ICustomAction* CKorvaneDummyActionFactory::CreateAction(
    const Orrin::Containers::IConstNamedAttributes&)
{
    return new CKorvaneDummyAction();
}

} // namespace PluginsFilters
