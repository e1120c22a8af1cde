/*
 * Gives DSP scripts their MIDI events, MIDI queues, transport and block record, and describes
 * these to the AngelScript engine. A lone event is counted and deletes itself at zero, while a
 * queue record lives in its queue's array and goes with it. Growth moves the records to a new
 * array, and an old array whose records a script still holds is put aside until the queue is
 * destroyed. Registration picks native calls or generic wrappers for the methods, then adds the
 * fields by offset in a part common to both. BlockData comes last because its handles name the
 * types registered before it.
 */
#include "product/filter/dsp_script_types.h"

#include <algorithm>
#include <cstdint>

#include <angelscript.h>

#include <cstring>

#include "script/calling_convention.h"
#include "script/generic_wrappers.h"

using namespace AngelScript;
using Orrin::Audio::DSP::ITransportInfo;

namespace PluginsFilters::DSPScript {

// The new event starts with a count of 1, which belongs to the caller. The engine takes over that
// reference from the factory, so no AddRef is needed here.
MidiEvent* MidiEvent::Create()
{
    return new MidiEvent;
}

// Assign leaves count and inQueue alone, so a copy made from a queue record is an event of its
// own: count 1, not in a queue, deleted by its last release.
MidiEvent* MidiEvent::CreateCopy(const MidiEvent& other)
{
    MidiEvent* event = new MidiEvent;
    event->Assign(other);
    return event;
}

void MidiEvent::Release()
{
    // A record of a queue lives in the queue's array: a script releasing
    // more than it took must not free array memory.
    if (--refCount == 0 && !inQueue)
        delete this;
}

// refCount and inQueue describe where this record lives and who holds it, not its content. Copying
// them would let a queue record be deleted by a release, or lose the references scripts hold on
// the target.
MidiEvent& MidiEvent::Assign(const MidiEvent& other)
{
    byte0 = other.byte0;
    byte1 = other.byte1;
    byte2 = other.byte2;
    byte3 = other.byte3;
    timeStamp = other.timeStamp;
    return *this;
}

// Only the content is cleared. The count stays, since a script handle may refer to this record
// while the queue reuses it.
void MidiEvent::SetEmpty()
{
    byte0 = byte1 = byte2 = byte3 = 0;
    timeStamp = 0.0;
}

// No array is made until the first growth, so an empty queue has a null array, length 0 and
// capacity 0.
MidiQueue::MidiQueue(bool emptyNewEvents) : m_emptyNewEvents(emptyNewEvents) {}

// The retired arrays go here too, held or not. A script handle that still pointed into one would
// dangle, so the engine has to be gone before the queue is.
MidiQueue::~MidiQueue()
{
    delete[] m_events;
    for (MidiEvent* events : m_retired)
        delete[] events;
}

// Moves the queue to an array of the given capacity. The length stays as it is, so a caller has to
// pass at least the current length; SetLength and Reserve do, as they call this only to grow.
void MidiQueue::Reallocate(uint32_t capacity)
{
    // Each record starts with count 1, the array's own reference. This is what makes a count above
    // 1 mean that a script holds the record.
    MidiEvent* events = new MidiEvent[capacity];
    // The mark has to be set on the whole array, not just on the records in use, because later
    // growth within the capacity hands out the rest without coming here.
    for (uint32_t i = 0; i < capacity; ++i)
        events[i].inQueue = 1;
    // Contents are copied before the old array is put aside or freed. Handles are not moved: one
    // taken earlier goes on showing the old record, and changes made through it no longer reach
    // the queue.
    const uint32_t kept = m_length < capacity ? m_length : capacity;
    for (uint32_t i = 0; i < kept; ++i)
        events[i].Assign(m_events[i]);

    // A record whose count went above 1 is held by a script handle; its
    // array must stay readable (and releasable) until the queue goes.
    bool held = false;
    // The whole old capacity is searched, not just the length: a script may hold a record that a
    // later shrink put past the end. On the first growth the capacity is 0 and nothing is read
    // from the null array.
    for (uint32_t i = 0; i < m_capacity && !held; ++i)
        held = m_events[i].refCount > 1;
    if (held)
        m_retired.push_back(m_events);
    else
        delete[] m_events;
    // From here on, pointers and references into the former array no longer refer to the queue's
    // content, which is why Push copies its input before it grows the queue.
    m_events = events;
    m_capacity = capacity;
}

// Shrinking only lowers the length and keeps array and contents. Growth within the capacity reuses
// old records, emptied if the queue was made so; otherwise they show what they held before.
void MidiQueue::SetLength(uint32_t length)
{
    if (length == m_length)
        return;
    // With capacity 8, a length of 9 asks for max(9, 16) = 16, and a length of 40 asks for max(40,
    // 16) = 40. From capacity 0 the first push gives max(1, 0) = 1. Above half of the 32-bit range
    // doubling would wrap round, so the largest value is taken instead.
    if (length > m_capacity)
    {
        // Doubling: a flood of events pushed one by one on the audio thread
        // costs a few reallocations, not one per event.
        Reallocate(std::max(length, m_capacity > UINT32_MAX / 2 ? UINT32_MAX : m_capacity * 2));
        for (uint32_t i = m_length; i < length; ++i)
            m_events[i].SetEmpty();
    }
    else if (length > m_length && m_emptyNewEvents)
    {
        // Counts are left alone: a script may hold one of these records.
        for (uint32_t i = m_length; i < length; ++i)
            m_events[i].SetEmpty();
    }
    m_length = length;
}

// Room made ahead of time lets later pushes go without allocation until the capacity is reached. A
// smaller request does nothing: the array never shrinks.
void MidiQueue::Reserve(uint32_t capacity)
{
    if (capacity > m_capacity)
        Reallocate(capacity);
}

// The pointer goes straight into the array and adds no reference. Host code must not keep it
// across a call that can grow the queue.
MidiEvent* MidiQueue::At(uint32_t index)
{
    if (index < m_length)
        return &m_events[index];
    // There is an active context only while a script is running on this thread. For a call by the
    // host the null result is the sole sign of a bad index.
    if (asIScriptContext* context = asGetActiveContext())
        context->SetException("Index out of bounds");
    return nullptr;
}

// Shares the bounds check and the script exception with the other form. Dropping const is harmless
// here because At changes no member.
const MidiEvent* MidiQueue::At(uint32_t index) const
{
    return const_cast<MidiQueue*>(this)->At(index);
}

// The four bytes are copied here and the time stamp is passed by value, so nothing is read from
// the event once the array may have been replaced.
void MidiQueue::Push(const MidiEvent& event)
{
    // The event may be a record of this very array, which growth replaces.
    const uint8_t bytes[4] = {event.byte0, event.byte1, event.byte2, event.byte3};
    Push(bytes, event.timeStamp);
}

// Appends by growing the length by one and then filling the last record, so capacity growth and
// retired arrays are left to SetLength.
void MidiQueue::Push(const uint8_t bytes[4], double timeStamp)
{
    // The pointer may lead into this queue's array, for example to the first byte of a record from
    // GetEvents. Growth could free that memory, so the bytes are read first.
    const uint8_t b0 = bytes[0], b1 = bytes[1], b2 = bytes[2], b3 = bytes[3];
    SetLength(m_length + 1);
    MidiEvent& last = m_events[m_length - 1];
    last.byte0 = b0;
    last.byte1 = b1;
    last.byte2 = b2;
    last.byte3 = b3;
    last.timeStamp = timeStamp;
}

// Makes this queue as long as the other and copies record by record. Records that scripts hold
// keep their counts, and a handle into an array that is kept sees the new content.
MidiQueue& MidiQueue::Assign(const MidiQueue& other)
{
    if (&other == this)
        return *this;
    SetLength(other.m_length);
    for (uint32_t i = 0; i < m_length; ++i)
        m_events[i].Assign(other.m_events[i]);
    return *this;
}

namespace {

// Registers the types for direct native calls. Each type comes before the declarations that use
// it, since the engine resolves names as it reads them: the queue's methods mention MidiEvent.
// Declarations here and in RegisterGeneric have to stay the same, or a script would build under
// one calling convention and fail under the other.
void RegisterNative(asIScriptEngine* e)
{
    e->RegisterObjectType("MidiEvent", 0, asOBJ_REF);
    e->RegisterObjectBehaviour("MidiEvent", asBEHAVE_FACTORY, "MidiEvent@ f()", asFUNCTION(MidiEvent::Create),
                               asCALL_CDECL);
    e->RegisterObjectBehaviour("MidiEvent", asBEHAVE_FACTORY, "MidiEvent@ f(const MidiEvent &in)",
                               asFUNCTION(MidiEvent::CreateCopy), asCALL_CDECL);
    e->RegisterObjectBehaviour("MidiEvent", asBEHAVE_ADDREF, "void f()", asMETHOD(MidiEvent, AddRef),
                               asCALL_THISCALL);
    e->RegisterObjectBehaviour("MidiEvent", asBEHAVE_RELEASE, "void f()", asMETHOD(MidiEvent, Release),
                               asCALL_THISCALL);
    e->RegisterObjectMethod("MidiEvent", "MidiEvent &opAssign(const MidiEvent& in)", asMETHOD(MidiEvent, Assign),
                            asCALL_THISCALL);

    // Without reference counting and without a factory, scripts can use the host's queues but
    // neither create one nor keep one alive. The host decides how long they live.
    e->RegisterObjectType("MidiQueue", 0, asOBJ_REF | asOBJ_NOCOUNT);
    e->RegisterObjectMethod("MidiQueue", "MidiQueue &opAssign(const MidiQueue&)", asMETHOD(MidiQueue, Assign),
                            asCALL_THISCALL);
    e->RegisterObjectMethod("MidiQueue", "uint get_length() const", asMETHOD(MidiQueue, GetLength),
                            asCALL_THISCALL);
    e->RegisterObjectMethod("MidiQueue", "void set_length(uint)", asMETHOD(MidiQueue, SetLength), asCALL_THISCALL);
    // References come back as pointers: null after an index error.
    e->RegisterObjectMethod("MidiQueue", "MidiEvent &opIndex(uint)",
                            asMETHODPR(MidiQueue, At, (uint32_t), MidiEvent*), asCALL_THISCALL);
    e->RegisterObjectMethod("MidiQueue", "const MidiEvent &opIndex(uint) const",
                            asMETHODPR(MidiQueue, At, (uint32_t) const, const MidiEvent*), asCALL_THISCALL);
    e->RegisterObjectMethod("MidiQueue", "void push(const MidiEvent &)",
                            asMETHODPR(MidiQueue, Push, (const MidiEvent&), void), asCALL_THISCALL);

    // The methods are taken from the interface itself, so the object passed to a script has to be
    // an ITransportInfo pointer. Only getters are registered, which makes the transport read-only
    // to scripts.
    e->RegisterObjectType("TransportInfo", 0, asOBJ_REF | asOBJ_NOCOUNT);
    e->RegisterObjectMethod("TransportInfo", "double get_bpm() const", asMETHOD(ITransportInfo, GetBpm),
                            asCALL_THISCALL);
    e->RegisterObjectMethod("TransportInfo", "uint get_timeSigTop() const", asMETHOD(ITransportInfo, GetTimeSigTop),
                            asCALL_THISCALL);
    e->RegisterObjectMethod("TransportInfo", "uint get_timeSigBottom() const",
                            asMETHOD(ITransportInfo, GetTimeSigBottom), asCALL_THISCALL);
    e->RegisterObjectMethod("TransportInfo", "bool get_isPlaying() const", asMETHOD(ITransportInfo, IsPlaying),
                            asCALL_THISCALL);
    e->RegisterObjectMethod("TransportInfo", "bool get_isLooping() const", asMETHOD(ITransportInfo, IsLooping),
                            asCALL_THISCALL);
    e->RegisterObjectMethod("TransportInfo", "bool get_isRecording() const", asMETHOD(ITransportInfo, IsRecording),
                            asCALL_THISCALL);
    e->RegisterObjectMethod("TransportInfo", "int64 get_positionInSamples() const",
                            asMETHOD(ITransportInfo, GetPositionInSamples), asCALL_THISCALL);
    e->RegisterObjectMethod("TransportInfo", "double get_positionInQuarterNotes() const",
                            asMETHOD(ITransportInfo, GetPositionInQuarterNotes), asCALL_THISCALL);
    e->RegisterObjectMethod("TransportInfo", "double get_positionInSeconds() const",
                            asMETHOD(ITransportInfo, GetPositionInSeconds), asCALL_THISCALL);
    e->RegisterObjectMethod("TransportInfo", "double get_currentMeasureDownBeat() const",
                            asMETHOD(ITransportInfo, GetCurrentMeasureDownBeat), asCALL_THISCALL);
    e->RegisterObjectMethod("TransportInfo", "double get_loopStart() const", asMETHOD(ITransportInfo, GetLoopStart),
                            asCALL_THISCALL);
    e->RegisterObjectMethod("TransportInfo", "double get_loopEnd() const", asMETHOD(ITransportInfo, GetLoopEnd),
                            asCALL_THISCALL);
}

// Generic forms of the operations that take a reference: the engine's
// argument slots are only four-byte aligned, so references are read with
// GetArgAddress rather than through the SDK's wrapper templates.
struct CGeneric
{
    // Reads the first argument, which has to be declared as a reference. The result refers to the
    // caller's object and is not a copy.
    template <typename T>
    static T& Arg(asIScriptGeneric* gen)
    {
        return *static_cast<T*>(gen->GetArgAddress(0));
    }
    // SetReturnAddress passes the pointer on as it is. The count of 1 from CreateCopy becomes the
    // script's reference, so adding another would leak the event.
    static void CreateCopy(asIScriptGeneric* gen) { gen->SetReturnAddress(MidiEvent::CreateCopy(Arg<MidiEvent>(gen))); }
    static void AssignEvent(asIScriptGeneric* gen)
    {
        gen->SetReturnAddress(&static_cast<MidiEvent*>(gen->GetObject())->Assign(Arg<MidiEvent>(gen)));
    }
    static void AssignQueue(asIScriptGeneric* gen)
    {
        gen->SetReturnAddress(&static_cast<MidiQueue*>(gen->GetObject())->Assign(Arg<MidiQueue>(gen)));
    }
    static void Push(asIScriptGeneric* gen) { static_cast<MidiQueue*>(gen->GetObject())->Push(Arg<MidiEvent>(gen)); }
};

// The same interface as RegisterNative, with each call going through a wrapper that takes its
// arguments from the engine. Operations with a reference argument use CGeneric, the others the
// SDK's macros.
void RegisterGeneric(asIScriptEngine* e)
{
    e->RegisterObjectType("MidiEvent", 0, asOBJ_REF);
    e->RegisterObjectBehaviour("MidiEvent", asBEHAVE_FACTORY, "MidiEvent@ f()", WRAP_FN(MidiEvent::Create),
                               asCALL_GENERIC);
    e->RegisterObjectBehaviour("MidiEvent", asBEHAVE_FACTORY, "MidiEvent@ f(const MidiEvent &in)",
                               asFUNCTION(CGeneric::CreateCopy), asCALL_GENERIC);
    e->RegisterObjectBehaviour("MidiEvent", asBEHAVE_ADDREF, "void f()", WRAP_MFN(MidiEvent, AddRef),
                               asCALL_GENERIC);
    e->RegisterObjectBehaviour("MidiEvent", asBEHAVE_RELEASE, "void f()", WRAP_MFN(MidiEvent, Release),
                               asCALL_GENERIC);
    e->RegisterObjectMethod("MidiEvent", "MidiEvent &opAssign(const MidiEvent& in)",
                            asFUNCTION(CGeneric::AssignEvent), asCALL_GENERIC);

    e->RegisterObjectType("MidiQueue", 0, asOBJ_REF | asOBJ_NOCOUNT);
    e->RegisterObjectMethod("MidiQueue", "MidiQueue &opAssign(const MidiQueue&)",
                            asFUNCTION(CGeneric::AssignQueue), asCALL_GENERIC);
    e->RegisterObjectMethod("MidiQueue", "uint get_length() const", WRAP_MFN(MidiQueue, GetLength), asCALL_GENERIC);
    e->RegisterObjectMethod("MidiQueue", "void set_length(uint)", WRAP_MFN(MidiQueue, SetLength), asCALL_GENERIC);
    e->RegisterObjectMethod("MidiQueue", "MidiEvent &opIndex(uint)", WRAP_MFN_PR(MidiQueue, At, (uint32_t), MidiEvent*),
                            asCALL_GENERIC);
    e->RegisterObjectMethod("MidiQueue", "const MidiEvent &opIndex(uint) const",
                            WRAP_MFN_PR(MidiQueue, At, (uint32_t) const, const MidiEvent*), asCALL_GENERIC);
    e->RegisterObjectMethod("MidiQueue", "void push(const MidiEvent &)", asFUNCTION(CGeneric::Push),
                            asCALL_GENERIC);

    e->RegisterObjectType("TransportInfo", 0, asOBJ_REF | asOBJ_NOCOUNT);
    e->RegisterObjectMethod("TransportInfo", "double get_bpm() const", WRAP_MFN(ITransportInfo, GetBpm),
                            asCALL_GENERIC);
    e->RegisterObjectMethod("TransportInfo", "uint get_timeSigTop() const", WRAP_MFN(ITransportInfo, GetTimeSigTop),
                            asCALL_GENERIC);
    e->RegisterObjectMethod("TransportInfo", "uint get_timeSigBottom() const",
                            WRAP_MFN(ITransportInfo, GetTimeSigBottom), asCALL_GENERIC);
    e->RegisterObjectMethod("TransportInfo", "bool get_isPlaying() const", WRAP_MFN(ITransportInfo, IsPlaying),
                            asCALL_GENERIC);
    e->RegisterObjectMethod("TransportInfo", "bool get_isLooping() const", WRAP_MFN(ITransportInfo, IsLooping),
                            asCALL_GENERIC);
    e->RegisterObjectMethod("TransportInfo", "bool get_isRecording() const", WRAP_MFN(ITransportInfo, IsRecording),
                            asCALL_GENERIC);
    e->RegisterObjectMethod("TransportInfo", "int64 get_positionInSamples() const",
                            WRAP_MFN(ITransportInfo, GetPositionInSamples), asCALL_GENERIC);
    e->RegisterObjectMethod("TransportInfo", "double get_positionInQuarterNotes() const",
                            WRAP_MFN(ITransportInfo, GetPositionInQuarterNotes), asCALL_GENERIC);
    e->RegisterObjectMethod("TransportInfo", "double get_positionInSeconds() const",
                            WRAP_MFN(ITransportInfo, GetPositionInSeconds), asCALL_GENERIC);
    e->RegisterObjectMethod("TransportInfo", "double get_currentMeasureDownBeat() const",
                            WRAP_MFN(ITransportInfo, GetCurrentMeasureDownBeat), asCALL_GENERIC);
    e->RegisterObjectMethod("TransportInfo", "double get_loopStart() const", WRAP_MFN(ITransportInfo, GetLoopStart),
                            asCALL_GENERIC);
    e->RegisterObjectMethod("TransportInfo", "double get_loopEnd() const", WRAP_MFN(ITransportInfo, GetLoopEnd),
                            asCALL_GENERIC);
}

} // namespace

// The array type has to be registered before this call, since BlockData's fields name
// array<double>. Without an engine nothing is done.
void RegisterDSPScriptTypes(asIScriptEngine* engine)
{
    if (!engine)
        return;
    if (Orrin::AngelScriptEngine::UseGenericCallingConvention())
        RegisterGeneric(engine);
    else
        RegisterNative(engine);

    // Fields are reached by offset and need no calling convention, so both forms share this part.
    // It has to follow the type registration above. The count and the queue mark are not
    // registered, which keeps them out of a script's reach.
    asIScriptEngine* e = engine;
    e->RegisterObjectProperty("MidiEvent", "uint8 byte0", offsetof(MidiEvent, byte0));
    e->RegisterObjectProperty("MidiEvent", "uint8 byte1", offsetof(MidiEvent, byte1));
    e->RegisterObjectProperty("MidiEvent", "uint8 byte2", offsetof(MidiEvent, byte2));
    e->RegisterObjectProperty("MidiEvent", "uint8 byte3", offsetof(MidiEvent, byte3));
    e->RegisterObjectProperty("MidiEvent", "double timeStamp", offsetof(MidiEvent, timeStamp));

    // The host fills this record and scripts receive it by reference. With no counting and no
    // factory a script cannot make one.
    e->RegisterObjectType("BlockData", sizeof(BlockData), asOBJ_REF | asOBJ_NOCOUNT);
    e->RegisterObjectProperty("BlockData", "array< array<double> >@ samples", offsetof(BlockData, samples));
    e->RegisterObjectProperty("BlockData", "uint samplesToProcess", offsetof(BlockData, samplesToProcess));
    e->RegisterObjectProperty("BlockData", "const MidiQueue@ inputMidiEvents", offsetof(BlockData, inputMidiEvents));
    // The tab is white space to the engine.
    e->RegisterObjectProperty("BlockData", "MidiQueue@\toutputMidiEvents", offsetof(BlockData, outputMidiEvents));
    e->RegisterObjectProperty("BlockData", "const array<double>@ beginParamValues",
                              offsetof(BlockData, beginParamValues));
    e->RegisterObjectProperty("BlockData", "const array<double>@ endParamValues", offsetof(BlockData, endParamValues));
    e->RegisterObjectProperty("BlockData", "const TransportInfo@ transport", offsetof(BlockData, transport));
    e->RegisterObjectProperty("BlockData", "bool offlineRenderingMode", offsetof(BlockData, offlineRenderingMode));
}

} // namespace PluginsFilters::DSPScript
