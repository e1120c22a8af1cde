/*
 * Keeps a VST 2 plug-in's saved state as keyed values in one in-memory object, m_data, and moves
 * it to and from streams. Serialize writes out what is held. DeSerialize merges a stream in key by
 * key, with the plug-in's values either as one chunk or as a numbered list. A partial stream
 * touches just the keys it has, while a full one also removes those it lacks.
 */
#include "hosting/vst/vst_state_data.h"

#include <algorithm>
#include <cstdio>

namespace Orrin::Audio::VSTHost {

namespace {

void ParamKey(int index, char (&key)[16])
{
    std::snprintf(key, sizeof(key), "p%d", index);
}

} // namespace

bool CVSTStateData::Serialize(Serialization::IWriteDataStream& stream) const
{
    return m_data.CopyTo(stream);
}

bool CVSTStateData::DeSerialize(const Serialization::IReadDataStream& stream)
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

    // Seeded with the held version, so a partial stream without the key is still read by the rules
    // of the state it updates. This relies on a failed read leaving `version` alone.
    int32_t version = 2;
    m_data.ReadInt32("version", version);
    const bool versionRead = keep("version", stream.ReadInt32("version", version),
                                  [&] { m_data.WriteInt32("version", version); });
    bool bypassed = false;
    const bool bypassRead = keep("bypassed", stream.ReadBool("bypassed", bypassed),
                                 [&] { m_data.WriteBool("bypassed", bypassed); });
    int32_t uniqueID = 0;
    const bool idRead =
        keep("uniqueID", stream.ReadInt32("uniqueID", uniqueID), [&] { m_data.WriteInt32("uniqueID", uniqueID); });

    void* chunk = nullptr;
    int32_t chunkSize = 0;
    const bool chunkRead = keep("chunk", stream.ReadData("chunk", chunk, chunkSize),
                                [&] { m_data.WriteData("chunk", chunk, static_cast<size_t>(std::max(chunkSize, 0))); });
    delete[] static_cast<char*>(chunk);

    // A version 1 state has no program keys, so their absence does not count as a failure.
    bool programRead = true;
    if (version > 1)
    {
        int32_t program = 0;
        const bool numberRead = keep("programNumber", stream.ReadInt32("programNumber", program),
                                     [&] { m_data.WriteInt32("programNumber", program); });
        char* name = nullptr;
        const bool nameRead =
            keep("programName", stream.ReadString("programName", name), [&] { m_data.WriteString("programName", name); });
        delete[] name;
        programRead = numberRead && nameRead;
    }

    if (!chunkRead)
    {
        char key[16];
        int i = 0;
        // The first missing key ends the list. With p0 to p4 held and p0 to p2 in a full stream, i
        // stops at 3, p3 and p4 are removed, and p5 ends the second loop.
        for (;; ++i)
        {
            ParamKey(i, key);
            double value = 0.0;
            if (!stream.ReadDouble(key, value))
                break;
            m_data.WriteDouble(key, value);
        }
        // A full stream ends the list here: keys of an older, longer state
        // must not come back into the plug-in later.
        if (!partial)
            for (;; ++i)
            {
                ParamKey(i, key);
                if (!m_data.HasValue(key))
                    break;
                m_data.RemoveValue(key);
            }
    }

    if (versionRead && bypassRead && idRead && programRead)
        return true;
    return partial;
}

} // namespace Orrin::Audio::VSTHost
