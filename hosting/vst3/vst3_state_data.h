// The saved state of a hosted VST 3 plug-in kept in memory without the
// plug-in: what the VST 3 plug-in property value holds while its plug-in is
// not loaded, and hands to the adapter's DeSerialize when it is.
#pragma once

#include "core/serialization/mem_data_object.h"

namespace Orrin::Audio::VST3Host {

class CVST3StateData : public Serialization::ISerializable
{
public:
    CVST3StateData() = default;
    CVST3StateData(const CVST3StateData&) = delete;
    CVST3StateData& operator=(const CVST3StateData&) = delete;

    // Every value held, under its key and type.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Copies "version", "bypassed", "chunk" and "controllerChunk" from the
    // stream. A key the stream lacks is removed, unless the stream is
    // partial. True when "version", "bypassed" and "chunk" were read, else
    // whether the stream is partial.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    const Serialization::CMemDataObject& GetData() const { return m_data; }
    Serialization::CMemDataObject& GetData() { return m_data; }

private:
    Serialization::CMemDataObject m_data;
};

} // namespace Orrin::Audio::VST3Host
