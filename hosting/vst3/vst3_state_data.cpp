/*
 * Holds a plug-in's saved state as keyed values, so that it can be read from one stream and
 * written to another without the plug-in. Reading goes key by key through one helper, which stores
 * what was found and lets a full stream clear what it lacks; writing copies the whole held object
 * out.
 */
#include "hosting/vst3/vst3_state_data.h"

#include <algorithm>

namespace Orrin::Audio::VST3Host {

bool CVST3StateData::Serialize(Serialization::IWriteDataStream& stream) const
{
    return m_data.CopyTo(stream);
}

bool CVST3StateData::DeSerialize(const Serialization::IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();
    // A key read replaces what is held; one missing goes from a full stream.
    auto keep = [&](const char* name, bool read, auto write) {
        if (read)
            write();
        else if (!partial)
            m_data.RemoveValue(name);
        return read;
    };
    auto keepData = [&](const char* name) {
        void* data = nullptr;
        int32_t size = 0;
        // The read is an argument of keep, so data and size are filled before the lambda uses
        // them. A negative size is stored as 0.
        const bool read = keep(name, stream.ReadData(name, data, size),
                               [&] { m_data.WriteData(name, data, static_cast<size_t>(std::max(size, 0))); });
        delete[] static_cast<char*>(data);
        return read;
    };

    int32_t version = 0;
    const bool versionRead =
        keep("version", stream.ReadInt32("version", version), [&] { m_data.WriteInt32("version", version); });
    bool bypassed = false;
    const bool bypassRead =
        keep("bypassed", stream.ReadBool("bypassed", bypassed), [&] { m_data.WriteBool("bypassed", bypassed); });
    const bool chunkRead = keepData("chunk");
    keepData("controllerChunk");

    if (versionRead && bypassRead && chunkRead)
        return true;
    return partial;
}

} // namespace Orrin::Audio::VST3Host
