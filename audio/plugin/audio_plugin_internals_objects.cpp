// The filter's non-parameter inputs and outputs as the internals mirror them.
#include "audio/plugin/audio_plugin_internals.h"

namespace Orrin::Audio::Plugin {

void CAudioPluginInternalsBase::FillInputOutputObjects(CGUIConnections&) {}

void CAudioPluginInternalsBase::AddDirtyCallbacks() {}

void CAudioPluginInternalsBase::SetupCustomPropertiesContext() {}

bool CAudioPluginInternalsBase::CollectInputObjectChanges(DSP::CFilterProperties&)
{
    return false;
}

bool CAudioPluginInternalsBase::HasOutputObjects() const
{
    return m_filter->GetOutputStringsInfos().GetCount() > 0 || m_filter->GetOutputCurvesInfos().GetCount() > 0 ||
           m_filter->GetOutputSurfacesInfos().GetCount() > 0 ||
           m_filter->GetOutputCustomPropertiesInfos().GetCount() > 0;
}

void CAudioPluginInternalsBase::PublishOutputObjects() {}

void CAudioPluginInternalsBase::NotifyOutputObjects() {}

void CAudioPluginInternalsBase::ReleaseUnusedInputValues() {}

void CAudioPluginInternalsBase::ReleaseUnusedCustomPropertyValues() {}

void CAudioPluginInternalsBase::ReleaseCustomPropertiesHere() {}

} // namespace Orrin::Audio::Plugin
