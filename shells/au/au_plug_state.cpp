#include "shells/au/au_plug.h"

namespace OrrinExt::AUPlugin {

void CAUPlug::NotifyParameterInfo() {}

} // namespace OrrinExt::AUPlugin
