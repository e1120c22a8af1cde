// The block path of the internals, run on a thread of its own with every
// allocation and free of that thread counted, while another thread changes a
// parameter, a string and a curve between blocks.
#include <cstdlib>
#include <new>
#include <thread>

#include <gtest/gtest.h>

#include "audio/midi/midi_messages.h"
#include "audio/plugin/audio_plugin_internals.h"
#include "core/system/event.h"
#include "math/constant.h"
#include "tests/audio/plugin/internals_test_support.h"

namespace {

// Constant-initialized, so that reading them needs no allocation either.
thread_local bool t_counting = false;
// Both counters belong to one thread, so the allocations another thread makes between blocks never
// show up in them.
thread_local long t_allocations = 0;
thread_local long t_frees = 0;

// Runs inside the allocation itself, so it may touch nothing but the thread's own variables: an
// allocation made here would call it again.
void CountAllocation()
{
    if (t_counting)
        ++t_allocations;
}

// A null pointer is not counted, because freeing it releases nothing. The parameter type is the
// one the sanitizer's hook asks for, so this function can be installed directly.
void CountFree(const volatile void* pointer)
{
    if (pointer && t_counting)
        ++t_frees;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's allocator reports every allocation and free, from malloc
// as from operator new, and keeps its own checks of both.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));

namespace {

// Adapts CountAllocation to the signature of the malloc hook, whose arguments are not needed for
// counting.
void OnMalloc(const volatile void*, std::size_t)
{
    CountAllocation();
}

bool InstallCounting()
{
    // The static variable makes the installation happen once, however often the function is
    // called. A second pair of hooks would count everything twice.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, CountFree) != 0;
    return installed;
}

} // namespace
#else
// Without a sanitizer the C++ allocation functions are counted.
namespace {

// malloc may return null for a size of zero, which operator new would take for a failure, so at
// least one byte is requested.
void* Allocate(std::size_t size)
{
    CountAllocation();
    return std::malloc(size ? size : 1);
}

// aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up: 100
// bytes at alignment 64 become (100 + 63) / 64 * 64 = 128.
void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    CountAllocation();
    const auto align = static_cast<std::size_t>(alignment);
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}

void Free(void* pointer)
{
    CountFree(pointer);
    std::free(pointer);
}

// Nothing has to be installed in this build, since the operators below replace the library's at
// link time. The function exists so that the test can make the same call in both builds.
bool InstallCounting()
{
    return true;
}

} // namespace

// The throwing forms turn a null result into std::bad_alloc, and the nothrow forms pass the null
// on to the caller.
void* operator new(std::size_t size)
{
    if (void* pointer = Allocate(size))
        return pointer;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* pointer = Allocate(size))
        return pointer;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* pointer = AllocateAligned(size, alignment))
        return pointer;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    if (void* pointer = AllocateAligned(size, alignment))
        return pointer;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}
// All forms of delete end in the same Free, as std::free accepts memory from malloc and from
// aligned_alloc alike. Size and alignment are therefore ignored.
void operator delete(void* pointer) noexcept { Free(pointer); }
void operator delete[](void* pointer) noexcept { Free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Free(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { Free(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { Free(pointer); }
void operator delete(void* pointer, std::align_val_t) noexcept { Free(pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { Free(pointer); }
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept { Free(pointer); }
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept { Free(pointer); }
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { Free(pointer); }
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { Free(pointer); }
#endif

namespace Orrin::Audio::Plugin {
namespace {

using Testing::SFilterShape;

// A host parameter that records nothing: the recording fakes allocate when
// MIDI input sets them on the audio thread.
class CQuietParam : public DataModel::Objects::CCaptureParam
{
public:
    explicit CQuietParam(const DataModel::Objects::IConstParamInfo& info)
    {
        GetWritableInfo().CopyFrom(info);
        SetValueDirect(info.GetDefault());
    }
};

// Makes one quiet parameter per info, in the same order, so that an index means the same here as
// in the infos. It is a template because inputs and outputs are offered through different
// interfaces.
template <typename I, typename Interface>
class TQuietParams : public CoreUtilities::TCollection<CQuietParam, I, Interface>
{
public:
    explicit TQuietParams(const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& infos)
    {
        for (int i = 0; i < infos.GetCount(); ++i)
        {
            auto* param = new CQuietParam(infos.GetItem(i));
            this->Add(param);
            m_params.push_back(param);
        }
    }
    // Gives access to the concrete type. A wrong index throws, and so does a negative one, because
    // the cast makes it a very large number.
    CQuietParam& At(int index) { return *m_params.at(static_cast<size_t>(index)); }

private:
    // The same objects that were passed to Add, kept as plain pointers for At(). Nothing is
    // released through this list.
    std::vector<CQuietParam*> m_params;
};

MIDI::CMIDIEvent ControlChange(int channel, int number, int value)
{
    MIDI::CMIDIEvent event;
    MIDI::SetMessageType(event, MIDI::kControlChange);
    MIDI::SetChannel(event, channel);
    MIDI::SetControlNumber(event, number);
    MIDI::SetControlValue(event, value);
    return event;
}

class AudioPluginInternalsBlockAllocationTest : public Testing::CInternalsTest
{
};

// Two threads take turns: this one changes inputs while the audio thread waits, then lets it run
// one block and waits for the end. Counting is on only inside the block, so setup and handover may
// allocate.
TEST_F(AudioPluginInternalsBlockAllocationTest, TheBlockPathNeitherAllocatesNorFrees)
{
    SFilterShape shape;
    shape.inputParams = 2;
    shape.inputStrings = 1;
    shape.inputCurves = 1;
    shape.outputParams = 1;
    shape.meterParams = 1;
    shape.outputStrings = 1;
    ASSERT_TRUE(InstallCounting());
    auto internals = Make(shape);
    TQuietParams<DataModel::ICaptureParam, IInputParams> inputs(internals->GetInputParamsInfos());
    TQuietParams<DataModel::IConstCaptureParam, IOutputParams> outputs(internals->GetOutputParamsInfos());
    internals->Connect(&inputs, &outputs, nullptr, nullptr);

    // CC 7 moves filter parameter 0, which goes out again on the other
    // channels; output parameter 0 goes out on CC 11.
    CMIDIController& controller = internals->GetMIDIController();
    // Item 1 and not 0: filter parameter 0 has index 1 in the host's list. The same shift applies
    // to MakeInputParamCCEvent(1, ...) and to inputs.At(2) further down.
    IMIDICCSetting& in = controller.GetInputCCSettings().GetItem(1);
    in.SetMidiEnabled(true);
    in.SetNumber(7);
    controller.SetMIDIOutForInputParamsEnabled(true);
    IMIDICCSetting& out = controller.GetOutputCCSettings().GetItem(0);
    out.SetMidiEnabled(true);
    out.SetNumber(11);
    internals->GetProgramChangeChannel().SetValue(0);
    // Every block publishes.
    internals->GetDefaultSettings().SetOutputRefreshRate(0.0);
    internals->SetupProcessing(Setup(64), 44100.0);

    // More than 16, so that the incoming channel goes through all of them and starts again: block
    // 16 is on channel 1.
    constexpr int kBlocks = 24;
    // go hands a block to the audio thread and done hands it back. Both stay set until they are
    // reset by hand, so each side clears its event at a fixed point.
    System::CEvent go(false);
    System::CEvent done(false);
    long allocations = 0;
    long frees = 0;
    int sent = 0;
    int changes = 0;
    long probeAllocations = 0;
    long probeFrees = 0;
    std::thread audio([&] {
        MIDI::CMIDIEvent midiOut;
        // The counting itself works on this thread.
        t_counting = true;
        // The compiler may remove an unused pair of new and delete. Keeping the pointer volatile
        // makes it keep them, so that exactly one allocation and one free must be seen.
        char* volatile probe = new char[64];
        delete[] probe;
        t_counting = false;
        probeAllocations = t_allocations;
        probeFrees = t_frees;
        // Starts the real measurement from zero, after the probe's counts have been put aside.
        t_allocations = t_frees = 0;
        for (int block = 0; block < kBlocks; ++block)
        {
            // The timeout ends the thread when the other side has given up, as join() would
            // otherwise wait forever.
            if (!go.Wait(20000))
                break;
            go.Reset();
            // Built before counting starts. The value changes with every block (0, 37, 74, 111,
            // 20, ...), so the mapped parameter has something new each time.
            const MIDI::CMIDIEvent cc = ControlChange(1 + block % 16, 7, (block * 37) % 128);
            t_counting = true;
            internals->BeginProcessing();
            MIDICCMessageValues values{};
            internals->HandleMIDIInput(cc, values);
            if (internals->UpdateInputs(64))
                ++changes;
            internals->AfterBlock(64);
            internals->ApplyPropertyChanges();
            internals->SyncInternalDSPState();
            // Only a due sync computes and publishes. The refresh rate of 0 set above is meant to
            // make that happen in every block.
            DSP::IOutputDataSync& sync = internals->GetActiveOutputDataSync();
            if (sync.IsDue())
            {
                sync.Reset();
                internals->GetFilter()->ComputeOutputData();
                internals->PublishOutputs(false);
            }
            // One parameter change can give several messages, one for each channel it goes out on.
            // k counts them until the call returns false.
            for (int k = 0; internals->MakeInputParamCCEvent(1, midiOut, k); ++k)
                ++sent;
            if (internals->MakeOutputParamCCEvent(0, midiOut))
                ++sent;
            internals->EndProcessing(64);
            // Counting stops before done is signalled, so the handover is not part of the
            // measurement.
            t_counting = false;
            done.Set();
        }
        // The counters vanish with this thread, so they are copied into the test's variables
        // before it ends.
        allocations = t_allocations;
        frees = t_frees;
    });

    for (int block = 0; block < kBlocks; ++block)
    {
        // Between blocks, as a user interface would.
        inputs.At(2).SetValue(block % 10);
        internals->GetInputStrings().GetVector()[0].SetValue(block % 2 ? "odd" : "even");
        internals->GetInputCurves().GetVector()[0].SetValue(Math::CConstantFunction(block));
        // The audio thread is waiting for go at this point, so these members can be written
        // without a lock.
        filter->m_outputValues[0] = (block % 5) / 5.0;
        filter->SetOutputString(0, block % 2 ? "up" : "down");
        // Must come before go.Set(). Done later, it could wipe out the signal of a block that has
        // already finished, and left out, the signal of the block before would end the wait at
        // once.
        done.Reset();
        go.Set();
        const bool finished = done.Wait(20000);
        EXPECT_TRUE(finished) << "block " << block;
        if (!finished)
            break;
    }
    // The results are plain variables written by the audio thread, so they may be read only after
    // the join.
    audio.join();

    // If the probe had not been counted, the zeros checked next would prove nothing.
    EXPECT_EQ(probeAllocations, 1);
    EXPECT_EQ(probeFrees, 1);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frees, 0);
    // The path did run: changes reached the filter and MIDI went out.
    EXPECT_GE(changes, kBlocks - 1);
    // More than one message per block on average, so the loop over the channels must have found
    // some.
    EXPECT_GT(sent, kBlocks);
    EXPECT_GE(calls->updateOutputObjects.load(), kBlocks);
}

} // namespace
} // namespace Orrin::Audio::Plugin
