#include "hosting/vst/vst_midi_target.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/midi/midi_messages.h"

namespace OrrinExt::VSTPlugin::VSTUtils {

using Orrin::Audio::MIDI::IConstMIDIEvent;

namespace {

constexpr int kSysExBuffers = 64;
constexpr int32_t kSysExBufferSize = 4096;

// Time stamps are samples from the block start; a stamp that is no number
// or out of range must not reach the integer conversion.
int32_t DeltaFrames(double timeStamp)
{
    if (!std::isfinite(timeStamp))
        return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(timeStamp), -2147483648.0, 2147483647.0));
}

// An event carries at most its four raw bytes, whatever its size says.
int32_t ByteCount(const IConstMIDIEvent& event)
{
    return event.GetData() ? std::clamp(event.GetSize(), 0, 4) : 0;
}

} // namespace

CVSTMIDITarget::CVSTMIDITarget(CVSTEventList* list) : m_list(list), m_sysEx(kSysExBuffers, kSysExBufferSize) {}

bool CVSTMIDITarget::ReceiveEvent(const IConstMIDIEvent& event)
{
    if (!m_list || m_list->numEvents < 0 || m_list->numEvents >= kMaxBlockEvents)
        return false;
    VstEvent* record = m_list->events[m_list->numEvents];
    if (!record)
        return false;
    const bool sysEx = Orrin::Audio::MIDI::IsSysEx(event);
    const int32_t size = event.GetSize();
    if (!sysEx)
    {
        if (size > 3)
            return false;
        std::memset(record, 0, kVstEventRecordSize);
        auto* midi = reinterpret_cast<VstMidiEvent*>(record);
        midi->type = kVstMidiType;
        midi->byteSize = sizeof(VstMidiEvent);
        midi->deltaFrames = DeltaFrames(event.GetTimeStamp());
        if (size > 0 && event.GetData())
            std::memcpy(midi->midiData, event.GetData(), static_cast<size_t>(size));
        ++m_list->numEvents;
        return true;
    }

    const uint8_t* bytes = event.GetData();
    const int32_t count = ByteCount(event);
    if (bytes[0] == 0xF0)
    {
        if (m_inSysEx && m_sysEx.GetCount() > 0)
        {
            // A new start drops the unfinished message and takes its place.
            m_sysEx.GetItem(m_sysEx.GetCount() - 1).Empty();
        }
        else
        {
            m_sysEx.SetCount(m_sysEx.GetCount() + 1);
            m_sysEx.GetItem(m_sysEx.GetCount() - 1).Empty();
            m_inSysEx = true;
        }
    }
    if (!m_inSysEx || m_sysEx.GetCount() == 0)
        return true;

    Orrin::Audio::PluginHost::CSysExBuffer& buffer = m_sysEx.GetItem(m_sysEx.GetCount() - 1);
    int32_t taken = count;
    for (int32_t i = 0; i < count; ++i)
        if (bytes[i] == 0xF7)
        {
            taken = i + 1;
            m_inSysEx = false;
            break;
        }
    buffer.Append(bytes, taken);
    if (m_inSysEx)
        return true;

    std::memset(record, 0, kVstEventRecordSize);
    auto* dump = reinterpret_cast<VstMidiSysexEvent*>(record);
    dump->type = kVstSysExType;
    dump->byteSize = sizeof(VstMidiSysexEvent);
    dump->deltaFrames = DeltaFrames(event.GetTimeStamp());
    dump->dumpBytes = buffer.GetSize();
    dump->sysexDump = reinterpret_cast<char*>(buffer.GetData());
    ++m_list->numEvents;
    return true;
}

bool CVSTMIDITarget::ReceiveEvents(const Orrin::Audio::MIDI::IConstMIDIEvents& events)
{
    bool answer = true;
    for (int i = 0; i < events.GetCount() && answer; ++i)
        answer = ReceiveEvent(events.GetItem(i));
    return answer;
}

void CVSTMIDITarget::EndBlock()
{
    if (!m_list || m_list->numEvents == 0)
        return;
    m_list->numEvents = 0;
    if (m_inSysEx && m_sysEx.GetCount() >= 2)
    {
        // The message under way moves to the front without copying: the
        // buffers before it were only read by the plug-in in this block.
        m_sysEx.GetItem(0).Swap(m_sysEx.GetItem(m_sysEx.GetCount() - 1));
        m_sysEx.SetCount(1);
    }
    else if (!m_inSysEx)
        m_sysEx.SetCount(0);
}

} // namespace OrrinExt::VSTPlugin::VSTUtils
