/*
 * Sizes the two setting collections at construction, treating a negative count as zero.
 */
#include "audio/plugin/midi_controller.h"

#include <algorithm>

namespace Orrin::Audio::Plugin {

CMIDIController::CMIDIController(int inputCount, int outputCount)
    : m_inputSettings(std::max(inputCount, 0)), m_outputSettings(std::max(outputCount, 0))
{
}

} // namespace Orrin::Audio::Plugin
