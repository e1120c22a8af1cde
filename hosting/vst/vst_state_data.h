// The saved state of a hosted VST 2 plug-in kept in memory without the
// plug-in: what the VST plug-in property value holds while its plug-in is
// not loaded, and hands to the adapter's DeSerialize when it is.
#pragma once

#include "core/serialization/mem_data_object.h"

namespace Orrin::Audio::VSTHost {

class CVSTStateData : public Serialization::ISerializable
{
public:
    CVSTStateData() = default;
    CVSTStateData(const CVSTStateData&) = delete;
    CVSTStateData& operator=(const CVSTStateData&) = delete;

    // Every value held, under its key; true when every write succeeded.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Copies the state's keys from the stream. A partial stream leaves what
    // it lacks as held; a full one removes it (every "p" key from the first
    // missing one on). True when the identifying keys were read, else
    // whether the stream is partial.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    const Serialization::CMemDataObject& GetData() const { return m_data; }
    Serialization::CMemDataObject& GetData() { return m_data; }

private:
    Serialization::CMemDataObject m_data;
};

} // namespace Orrin::Audio::VSTHost
