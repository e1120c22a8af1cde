// Recorder of the Audio Unit SDK stand-in for tests.
#pragma once

namespace StandIn::AudioUnitSDK {

// Instance records allocated by factories and not yet freed.
long GetInstanceRecordCount();

} // namespace StandIn::AudioUnitSDK
