// How the channels of an audio processor (a hosted plug-in) are wired to the
// channels around it: how many inputs and outputs it is given and, for each,
// the outer channel it is connected to (-1 for none). Stored with the hosted
// plug-in's state under "ioMap" and edited in its audio I/O window.
//
// A side whose count is -1 has no map. The reverse maps (outer channel to
// processor channel) follow every change of a map; the stream mappers and
// the silent output streams are sized with the counts and filled by the
// map's user. Counts and channels are bounded by kMaxChannels: a stored
// value beyond it is treated as absent, a setter given one ignores it.
#pragma once

#include <cstdint>

#include "audio/dsp/audio_stream.h"
#include "audio/dsp/empty_stream.h"
#include "core/containers/array.h"
#include "core/containers/dynamic_vector.h"
#include "core/containers/vector_adapters.h"
#include "core/runtime/type_info.h"
#include "core/serialization/data_stream.h"

namespace Orrin::Audio::DSP {

class CProcessorIOMap : public Serialization::ISerializable
{
public:
    static constexpr int32_t kMaxChannels = 1024;

    using CChannelMap = Core::Array<int32_t>;
    using CStreamsMapper = Containers::TVectorMapper<IAudioStream>;

    CProcessorIOMap() = default;
    CProcessorIOMap(const CProcessorIOMap& other);
    CProcessorIOMap& operator=(const CProcessorIOMap& other);

    // The counts, the maps and the mute flag; the reverse maps, mappers and
    // silent streams follow from them or belong to the user.
    bool operator==(const CProcessorIOMap& other) const;
    bool operator!=(const CProcessorIOMap& other) const { return !(*this == other); }

    bool IsSet() const { return m_inputsCount != -1 || m_outputsCount != -1; }
    int32_t GetInputsCount() const { return m_inputsCount; }
    int32_t GetOutputsCount() const { return m_outputsCount; }
    // A first count makes the map the identity; later ones keep the entries
    // and connect new channels to nothing.
    void SetInputsCount(int32_t count);
    void SetOutputsCount(int32_t count);
    // -1 when the side has no map or the index is outside it.
    int32_t GetInputMapping(int32_t index) const;
    int32_t GetOutputMapping(int32_t index) const;
    // An index outside the map is ignored.
    void SetInputMapping(int32_t index, int32_t channel);
    void SetOutputMapping(int32_t index, int32_t channel);
    bool GetMuteUnusedChannels() const { return m_muteUnusedChannels; }
    void SetMuteUnusedChannels(bool mute) { m_muteUnusedChannels = mute; }

    const CChannelMap& GetInputsMap() const { return m_inputsMap; }
    const CChannelMap& GetOutputsMap() const { return m_outputsMap; }
    // Entry c: the processor channel connected to outer channel c, or -1;
    // when several are, the highest-numbered one.
    const CChannelMap& GetInputsReverseMap() const { return m_inputsReverseMap; }
    const CChannelMap& GetOutputsReverseMap() const { return m_outputsReverseMap; }
    CStreamsMapper& GetInputStreams() { return m_inputStreams; }
    CStreamsMapper& GetOutputStreams() { return m_outputStreams; }
    CEmptyStream& GetSilentOutputStream(int32_t index) { return m_silentOutputStreams[index]; }
    int32_t GetSilentOutputStreamsCount() const { return m_silentOutputStreams.GetCount(); }

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    struct CSide
    {
        int32_t& count;
        CChannelMap& map;
        CChannelMap& reverseMap;
        CStreamsMapper& streams;
    };
    CSide Inputs() { return {m_inputsCount, m_inputsMap, m_inputsReverseMap, m_inputStreams}; }
    CSide Outputs() { return {m_outputsCount, m_outputsMap, m_outputsReverseMap, m_outputStreams}; }

    static int32_t GetMapping(int32_t count, const CChannelMap& map, int32_t index);
    void SetCount(CSide side, int32_t count);
    static void SetMapping(CSide side, int32_t index, int32_t channel);
    static void RebuildReverseMap(const CSide& side);
    // Sized from the largest entry in use, then rebuilt.
    static void ResizeReverseMap(const CSide& side);
    static bool ReadMap(const Serialization::IReadDataStream& stream, const char* name, const char* prefix,
                        CSide side);
    void ResizeSilentOutputStreams(int32_t count);

    int32_t m_inputsCount = -1;
    int32_t m_outputsCount = -1;
    CChannelMap m_inputsMap;
    CChannelMap m_outputsMap;
    bool m_muteUnusedChannels = false;
    CStreamsMapper m_inputStreams;
    CStreamsMapper m_outputStreams;
    Core::TDynamicVector<CEmptyStream> m_silentOutputStreams;
    CChannelMap m_inputsReverseMap;
    CChannelMap m_outputsReverseMap;
};

} // namespace Orrin::Audio::DSP

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<Audio::DSP::CProcessorIOMap>
{
    static constexpr const char* kName = "CProcessorIOMap";
    static constexpr const char* kGUID = "{9CBE95AB-0FFA-4D53-BDC3-E36467C9CCC0}";
};

} // namespace Orrin::Runtime
