// The VST 3 state kept without the plug-in: which keys a full or a partial
// stream replaces, keeps or removes.
#include "hosting/vst3/vst3_state_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Orrin::Audio::VST3Host::CVST3StateData;
using Orrin::Serialization::CMemDataObject;

// A full state without the keys named.
void WriteState(CMemDataObject& state, const std::string& chunk, std::vector<std::string> without = {})
{
    auto keep = [&](const char* key) { return std::find(without.begin(), without.end(), key) == without.end(); };
    if (keep("version"))
        state.WriteInt32("version", 1);
    if (keep("bypassed"))
        state.WriteBool("bypassed", true);
    if (keep("chunk"))
        state.WriteData("chunk", chunk.data(), chunk.size());
    if (keep("controllerChunk"))
        state.WriteData("controllerChunk", "view", 4);
}

std::string Data(const CMemDataObject& object, const char* key)
{
    void* data = nullptr;
    size_t size = 0;
    if (!object.ReadData(key, data, size))
        return "<none>";
    std::string bytes(static_cast<const char*>(data), size);
    delete[] static_cast<char*>(data);
    return bytes;
}

TEST(VST3StateDataTest, FullStreamsReplaceAndRemovePartialOnesKeep)
{
    CVST3StateData data;
    CMemDataObject full;
    WriteState(full, "first");
    EXPECT_TRUE(data.DeSerialize(full));
    EXPECT_EQ(data.GetData().GetCount(), 4);
    EXPECT_EQ(Data(data.GetData(), "chunk"), "first");
    EXPECT_EQ(Data(data.GetData(), "controllerChunk"), "view");

    // The controller's chunk is not needed for success, but goes when missing.
    CMemDataObject withoutController;
    WriteState(withoutController, "second", {"controllerChunk"});
    EXPECT_TRUE(data.DeSerialize(withoutController));
    EXPECT_EQ(Data(data.GetData(), "chunk"), "second");
    EXPECT_FALSE(data.GetData().HasValue("controllerChunk"));

    // Without "chunk" the answer is false and the held chunk goes too.
    CMemDataObject withoutChunk;
    WriteState(withoutChunk, "", {"chunk"});
    EXPECT_FALSE(data.DeSerialize(withoutChunk));
    EXPECT_FALSE(data.GetData().HasValue("chunk"));
    EXPECT_EQ(Data(data.GetData(), "controllerChunk"), "view");

    // A partial stream replaces what it has and keeps the rest.
    WriteState(full, "third");
    data.DeSerialize(full);
    CMemDataObject partial;
    partial.SetPartialData(true);
    partial.WriteBool("bypassed", false);
    EXPECT_TRUE(data.DeSerialize(partial));
    bool bypassed = true;
    int32_t version = 0;
    EXPECT_TRUE(data.GetData().ReadBool("bypassed", bypassed));
    EXPECT_FALSE(bypassed);
    EXPECT_TRUE(data.GetData().ReadInt32("version", version));
    EXPECT_EQ(version, 1);
    EXPECT_EQ(Data(data.GetData(), "chunk"), "third");
    EXPECT_EQ(Data(data.GetData(), "controllerChunk"), "view");

    // An empty chunk is held as empty.
    CMemDataObject empty;
    WriteState(empty, "");
    EXPECT_TRUE(data.DeSerialize(empty));
    EXPECT_EQ(Data(data.GetData(), "chunk"), "");

    // What it holds goes on as a state.
    CMemDataObject copy;
    EXPECT_TRUE(data.Serialize(copy));
    EXPECT_EQ(copy.GetCount(), 4);
    EXPECT_EQ(Data(copy, "controllerChunk"), "view");
}

} // namespace
