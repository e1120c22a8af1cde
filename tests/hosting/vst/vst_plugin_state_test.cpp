// The saved state of a hosted VST 2 plug-in: the keys the adapter writes,
// what it restores from full and partial streams, and the memory copy kept
// while the plug-in is not loaded.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "hosting/vst/vst_state_data.h"
#include "tests/hosting/vst/vst_plugin_adapter_test_support.h"

using namespace VST2TestPlugin;
using namespace VST2TestPlugin::Testing;
using Orrin::Serialization::CMemDataObject;
using Orrin::Audio::VSTHost::CVSTStateData;

namespace {

using VSTPluginStateTest = VSTAdapterTest;

// A full state of the Gain plug-in without the keys named.
void WriteState(CMemDataObject& state, int32_t uniqueID, int params, std::vector<std::string> without = {})
{
    // Linear search through the excluded keys, so a key is written unless it is named. With the
    // list left empty the result is a complete state, chunk included.
    auto keep = [&](const std::string& key) {
        return std::find(without.begin(), without.end(), key) == without.end();
    };
    if (keep("version"))
        state.WriteInt32("version", 2);
    if (keep("bypassed"))
        state.WriteBool("bypassed", true);
    if (keep("uniqueID"))
        state.WriteInt32("uniqueID", uniqueID);
    // Parameter i is saved as 0.1 * (i + 1): p0 is 0.1, p1 is 0.2, p2 is 0.3. No parameter is
    // saved as zero, so a zero read back means that the key was missing.
    for (int i = 0; i < params; ++i)
        if (keep("p" + std::to_string(i)))
            state.WriteDouble(("p" + std::to_string(i)).c_str(), 0.1 * (i + 1));
    if (keep("chunk"))
    {
        // sizeof counts the terminating null, so the stored chunk is 7 bytes and can be compared
        // as a C string when it comes back.
        const char chunk[] = "chunky";
        state.WriteData("chunk", chunk, sizeof(chunk));
    }
    // Program 1 is the second program, so a plug-in meant to accept this number needs numPrograms
    // of at least 2.
    if (keep("programNumber"))
        state.WriteInt32("programNumber", 1);
    if (keep("programName"))
        state.WriteString("programName", "Restored");
}

} // namespace

TEST_F(VSTPluginStateTest, TheStateIsWrittenInItsKeyOrder)
{
    // The plug-in is described through its control block before Make(), so the adapter is built
    // over these values.
    Control().numParams = 3;
    Control().numPrograms = 2;
    Control().initialValues[1] = 0.5f;
    Control().programNames[0].Set("First");
    Adapter& adapter = Make();
    adapter.GetAudioProcessor().SetBypass(true);
    CRecordingStream stream;
    EXPECT_TRUE(adapter.Serialize(stream));
    // Exact comparison of names and order. No "chunk" key appears because this plug-in does not
    // set effFlagsProgramChunks.
    EXPECT_EQ(stream.keys, (std::vector<std::string>{"version", "bypassed", "uniqueID", "p0", "p1", "p2",
                                                     "programNumber", "programName"}));
    int32_t version = 0;
    bool bypassed = false;
    double p1 = 0.0;
    char* name = nullptr;
    EXPECT_TRUE(stream.ReadInt32("version", version) && stream.ReadBool("bypassed", bypassed) &&
                stream.ReadDouble("p1", p1) && stream.ReadString("programName", name));
    EXPECT_EQ(version, 2);
    EXPECT_TRUE(bypassed);
    // 0.5 has an exact binary form, so it passes from float to double unchanged and can be
    // compared without a tolerance.
    EXPECT_EQ(p1, 0.5);
    EXPECT_STREQ(name, "First");
    // ReadString hands out an array that belongs to the caller.
    delete[] name;

    // With the chunk flag set, one "chunk" key takes the place of p0 to p2, although numParams is
    // still 3.
    Control().flags |= effFlagsProgramChunks;
    Control().chunkSize = 5;
    std::memcpy(Control().chunk, "abcde", 5);
    Adapter& chunky = Make();
    CRecordingStream chunkStream;
    EXPECT_TRUE(chunky.Serialize(chunkStream));
    EXPECT_EQ(chunkStream.keys,
              (std::vector<std::string>{"version", "bypassed", "uniqueID", "chunk", "programNumber", "programName"}));
    ASSERT_EQ(Dispatched(effGetChunk).size(), 1u);
    // Index 0 asks for the chunk of the whole bank; 1 would ask for the current program only.
    EXPECT_EQ(Dispatched(effGetChunk)[0].index, 0);
    // A size without bytes is a failed save, and so is one above what the
    // chunk's 32-bit size can hand back: nothing of it is stored.
    Control().chunkWithoutData = true;
    CRecordingStream broken;
    EXPECT_FALSE(chunky.Serialize(broken));
    Control().chunkWithoutData = false;
    // Widened to intptr_t before the addition, since INT32_MAX + 1 would overflow an int. The size
    // becomes 2147483648, one more than a signed 32-bit size can hold.
    Control().chunkSize = intptr_t{INT32_MAX} + 1;
    CRecordingStream huge;
    EXPECT_FALSE(chunky.Serialize(huge));
    EXPECT_EQ(std::count(huge.keys.begin(), huge.keys.end(), "chunk"), 0);
}

TEST_F(VSTPluginStateTest, AnotherPluginsStateIsRefusedBeforeAnythingIsSent)
{
    Control().numParams = 2;
    Control().numPrograms = 2;
    Adapter& adapter = Make();
    CMemDataObject state;
    // Everything but the ID is complete, so the refusal can only come from the ID being off by
    // one.
    WriteState(state, Effect()->uniqueID + 1, 2);
    EXPECT_FALSE(adapter.DeSerialize(state));
    // Empty logs show that the ID is compared before the program, its name or a parameter goes
    // out. A check made later would leave the plug-in half changed.
    EXPECT_TRUE(Dispatched(effSetProgram).empty());
    EXPECT_TRUE(Dispatched(effSetProgramName).empty());
    EXPECT_TRUE(CallsOf(Control(), CallKind::SetParameter).empty());
}

TEST_F(VSTPluginStateTest, AFullStreamRestoresEverythingAndMissingParametersTakeZero)
{
    Control().numParams = 4;
    Control().numPrograms = 2;
    // Program 1, which the state selects, holds other values.
    for (int i = 0; i < 4; ++i)
        Control().initialValues[i] = Control().programValues[1][i] = 0.9f;
    Adapter& adapter = Make();
    CMemDataObject state;
    WriteState(state, Effect()->uniqueID, 4, {"p3", "chunk"});
    EXPECT_TRUE(adapter.DeSerialize(state));
    EXPECT_TRUE(adapter.GetAudioProcessor().IsBypassed());
    auto& params = adapter.GetAudioProcessor().GetParams();
    // Both the initial values and program 1 hold 0.9, so 0.2 for p1 and 0 for p3 come from the
    // restore. They also show that selecting program 1 does not overwrite the restored parameters.
    EXPECT_FLOAT_EQ(static_cast<float>(params.GetItem(1).GetValue()), 0.2f);
    EXPECT_EQ(params.GetItem(3).GetValue(), 0.0);
    ASSERT_EQ(Dispatched(effSetProgram).size(), 1u);
    EXPECT_EQ(Dispatched(effSetProgram)[0].value, 1);
    ASSERT_EQ(Dispatched(effSetProgramName).size(), 1u);
    EXPECT_STREQ(Dispatched(effSetProgramName)[0].text, "Restored");

    // A partial stream keeps what it lacks.
    Control().clearLog();
    CMemDataObject partial;
    partial.SetPartialData(true);
    partial.WriteDouble("p0", 0.7);
    // The full restore left this parameter at 0. Moving it to 0.4 tells "kept" apart from
    // "missing, so set to zero".
    params.GetItem(3).SetValue(0.4);
    EXPECT_TRUE(adapter.DeSerialize(partial));
    EXPECT_FLOAT_EQ(static_cast<float>(params.GetItem(0).GetValue()), 0.7f);
    EXPECT_FLOAT_EQ(static_cast<float>(params.GetItem(3).GetValue()), 0.4f);
    // Still on from the full state; the partial stream has no "bypassed" key.
    EXPECT_TRUE(adapter.GetAudioProcessor().IsBypassed());
}

TEST_F(VSTPluginStateTest, AStateWithoutVersionIsAProgramChunkWithoutProgramKeys)
{
    Control().flags |= effFlagsProgramChunks;
    Adapter& adapter = Make();
    CMemDataObject state;
    WriteState(state, Effect()->uniqueID, 0, {"version"});
    EXPECT_TRUE(adapter.DeSerialize(state));
    // A missing "version" key reads as version 1, and that choice decides how the chunk and the
    // program keys below are treated.
    EXPECT_EQ(adapter.GetStateVersion(), 1);
    EXPECT_EQ(Control().setChunkCalls, 1);
    // Version 1 chunks go out with index 1, as a single program. The size checked next is the six
    // letters of "chunky" and their null.
    EXPECT_EQ(Control().setChunkIndex, 1);
    EXPECT_EQ(Control().setChunkSize, 7);
    EXPECT_STREQ(reinterpret_cast<const char*>(Control().setChunk), "chunky");
    // The stream does carry programNumber and programName, but in version 1 they are not sent on.
    EXPECT_TRUE(Dispatched(effSetProgram).empty());
    EXPECT_TRUE(Dispatched(effSetProgramName).empty());

    CMemDataObject current;
    WriteState(current, Effect()->uniqueID, 0);
    EXPECT_TRUE(adapter.DeSerialize(current));
    // The same chunk under version 2 goes out with index 0, as a bank.
    EXPECT_EQ(Control().setChunkIndex, 0);
    // A chunk plug-in's state without its chunk is incomplete.
    CMemDataObject noChunk;
    WriteState(noChunk, Effect()->uniqueID, 0, {"chunk"});
    EXPECT_FALSE(adapter.DeSerialize(noChunk));
}

TEST_F(VSTPluginStateTest, WithoutBypassedTheRestIsRestoredAndTheAnswerIsFalse)
{
    Control().numParams = 1;
    // The saved program number, 1, is one the plug-in has.
    Control().numPrograms = 2;
    Adapter& adapter = Make();
    CMemDataObject state;
    WriteState(state, Effect()->uniqueID, 1, {"bypassed", "chunk"});
    // The missing key makes the answer false without stopping the restore, so false does not mean
    // that the plug-in was left untouched.
    EXPECT_FALSE(adapter.DeSerialize(state));
    EXPECT_FALSE(adapter.GetAudioProcessor().IsBypassed());
    EXPECT_FLOAT_EQ(static_cast<float>(adapter.GetAudioProcessor().GetParams().GetItem(0).GetValue()), 0.1f);
    EXPECT_EQ(Dispatched(effSetProgram).size(), 1u);
    // The same keys marked as partial: a missing "bypassed" is now allowed and the answer turns
    // true.
    state.SetPartialData(true);
    EXPECT_TRUE(adapter.DeSerialize(state));
}

TEST_F(VSTPluginStateTest, StateDataFromAFullStreamDropsEveryParameterPastTheLast)
{
    CVSTStateData data;
    CMemDataObject longer;
    // The ID 7 is arbitrary, as no plug-in is involved here. The five parameters are p0 to p4.
    WriteState(longer, 7, 5, {"chunk"});
    EXPECT_TRUE(data.DeSerialize(longer));
    EXPECT_TRUE(data.GetData().HasValue("p4"));

    CMemDataObject shorter;
    WriteState(shorter, 7, 2, {"chunk", "programName"});
    // False because programName is missing, yet the keys that are present are still taken over.
    EXPECT_FALSE(data.DeSerialize(shorter));
    // The shorter state ends at p1. Checking p2, p3 and p4 shows that the removal runs to the end
    // of the old list and does not stop after one key.
    for (const char* key : {"p2", "p3", "p4", "programName"})
        EXPECT_FALSE(data.GetData().HasValue(key)) << key;
    EXPECT_TRUE(data.GetData().HasValue("p1"));

    // A partial stream keeps what it lacks.
    CMemDataObject partial;
    partial.SetPartialData(true);
    partial.WriteDouble("p0", 0.5);
    partial.WriteString("programName", "Kept");
    EXPECT_TRUE(data.DeSerialize(partial));
    double p0 = 0.0;
    int32_t id = 0;
    EXPECT_TRUE(data.GetData().ReadDouble("p0", p0));
    EXPECT_EQ(p0, 0.5);
    // The ID is from the shorter full stream; the partial one did not carry it.
    EXPECT_TRUE(data.GetData().ReadInt32("uniqueID", id));
    EXPECT_EQ(id, 7);
    EXPECT_TRUE(data.GetData().HasValue("p1"));

    // What it holds goes to a plug-in as a state.
    CRecordingStream copy;
    EXPECT_TRUE(data.Serialize(copy));
    // The number of keys written equals the number held, so none is left out or written twice.
    EXPECT_EQ(copy.keys.size(), static_cast<size_t>(data.GetData().GetCount()));
}

TEST_F(VSTPluginStateTest, StateDataWithAChunkLeavesParameterKeysAlone)
{
    CVSTStateData data;
    CMemDataObject params;
    WriteState(params, 7, 3, {"chunk"});
    data.DeSerialize(params);
    CMemDataObject chunk;
    WriteState(chunk, 7, 0);
    EXPECT_TRUE(data.DeSerialize(chunk));
    EXPECT_TRUE(data.GetData().HasValue("chunk"));
    // A chunk state has no parameter keys of its own, so their absence does not mean a shorter
    // list. Without a chunk, p2 would have been dropped as in the test above.
    EXPECT_TRUE(data.GetData().HasValue("p2"));
}
