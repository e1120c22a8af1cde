// MIDI meaning of an event's bytes: its message type and channel, and the data
// values of notes, controllers, programs, aftertouch and the pitch wheel.
//
// Readers take IConstMIDIEvent, writers IMIDIEvent; all work on GetData. An
// event without bytes reads as kUnknown, channel 0, -1 for data values and 0
// for the pitch wheel, and writers leave it alone. Values written into data
// bytes and read from them are masked to seven bits. Readers never check the
// message type: the control number of a note-on is its note number.
//
// Channels are 1 to 16; 0 means no channel. A channel message is built on an
// event of size 3 with SetMessageType, SetChannel and the data setters in any
// order; SetMessageType replaces the whole status byte of a system type, so
// for those it comes last.
//
// Every function runs in constant time without allocating or locking: they
// are meant for the audio thread. Scans of the bytes cover min(size, 4) of
// them, none for a negative size.
#pragma once

#include "audio/midi/midi_event.h"

namespace Orrin::Audio::MIDI {

// The order is fixed (stored and scripted by value): channel messages first,
// not in the order of their status bytes.
enum EMIDIMessageType : int
{
    kNoteOff = 0,
    kNoteOn,
    kControlChange,
    kProgramChange,
    kPitchWheel,
    kNoteAfterTouch,
    kChannelAfterTouch,
    kSysExStart,
    kSysExEnd,
    kClock,
    kStart,
    kSongPositionPointer,
    kContinue,
    kStop,
    kQuarterFrame,
    kUnknown
};

// A status byte 0x80-0xEF gives its channel type, a known system status byte
// its system type; any other first byte gives kSysExEnd when a later byte
// within the size is 0xF7 (the last chunk of a system-exclusive stream),
// else kUnknown.
EMIDIMessageType GetMessageType(const IConstMIDIEvent& event);
// Channel types keep the channel bits of byte 0; system types replace it
// whole. kUnknown and values outside the enumeration change nothing, nor
// does the size change.
void SetMessageType(IMIDIEvent& event, int type);

// 0 for system-exclusive chunks and for real-time status bytes (0xF8,
// 0xFA-0xFF), otherwise the low four bits of byte 0 plus one.
int GetChannel(const IConstMIDIEvent& event);
// Channel 1-16 into the low four bits of byte 0 (17 wraps to 1); 0 or below
// changes nothing.
void SetChannel(IMIDIEvent& event, int channel);

// True when the size is above 0 and every byte within it is a data byte,
// 0xF0 or 0xF7: a chunk of a system-exclusive stream.
bool IsSysEx(const IConstMIDIEvent& event);

// Byte 1; -1 (readers) or nothing (writers) below size 2.
int GetNoteNumber(const IConstMIDIEvent& event);
void SetNoteNumber(IMIDIEvent& event, int value);
int GetControlNumber(const IConstMIDIEvent& event);
void SetControlNumber(IMIDIEvent& event, int value);
int GetProgramNumber(const IConstMIDIEvent& event);
void SetProgramNumber(IMIDIEvent& event, int value);
int GetChannelAfterTouchValue(const IConstMIDIEvent& event);
void SetChannelAfterTouchValue(IMIDIEvent& event, int value);

// Byte 2; -1 (readers) or nothing (writers) below size 3. The velocity is also
// the pressure of a note aftertouch.
int GetNoteVelocity(const IConstMIDIEvent& event);
void SetNoteVelocity(IMIDIEvent& event, int value);
int GetControlValue(const IConstMIDIEvent& event);
void SetControlValue(IMIDIEvent& event, int value);

// Bytes 1 (low) and 2 (high) as -8192..8191; 0 below size 3. There is no
// setter: builders write both bytes through GetData.
int GetPitchWheelValue(const IConstMIDIEvent& event);

} // namespace Orrin::Audio::MIDI
