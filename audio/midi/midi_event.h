// The one value type every MIDI event of the system travels as: events from
// the host, from and to scripts, exchanged with hosted plug-ins, and made by
// the plug-in core. Code reads events through IConstMIDIEvent and writes them
// through IMIDIEvent; the message functions (midi_messages.h) give the bytes
// their meaning.
//
// An event holds four raw bytes, the number of them in use (3 for channel
// messages, 4 for a chunk of a system-exclusive stream), a time stamp in
// samples from the start of its block (fractions appear when events are
// rescaled for resampling) and a tag that nothing interprets and everything
// carries along. Bytes beyond the size keep what they hold and travel with
// the event.
//
// Plain values without locks, safe to copy on the audio thread.
#pragma once

#include <cstdint>

namespace Orrin::Audio::MIDI {

class IConstMIDIEvent
{
public:
    virtual int32_t GetSize() const = 0;
    // The four raw bytes; an implementation without bytes answers null.
    virtual const uint8_t* GetData() const = 0;
    virtual double GetTimeStamp() const = 0;
    virtual int32_t GetTag() const = 0;
    virtual ~IConstMIDIEvent() = default;
};

class IMIDIEvent : public virtual IConstMIDIEvent
{
public:
    using IConstMIDIEvent::GetData;
    virtual void SetSize(int32_t size) = 0;
    virtual uint8_t* GetData() = 0;
    virtual void SetTimeStamp(double timeStamp) = 0;
    virtual void SetTag(int32_t tag) = 0;
};

class CMIDIEvent : public IMIDIEvent
{
public:
    // Four zero bytes, size 3, time 0, tag -1.
    CMIDIEvent() = default;
    // Copies size, time stamp, tag and all four bytes, whatever the size says.
    CMIDIEvent(const IConstMIDIEvent& other) { Assign(other); }
    CMIDIEvent(const CMIDIEvent& other) = default;
    CMIDIEvent& operator=(const CMIDIEvent& other) = default;
    CMIDIEvent& operator=(const IConstMIDIEvent& other)
    {
        Assign(other);
        return *this;
    }

    int32_t GetSize() const override { return m_size; }
    const uint8_t* GetData() const override { return m_data; }
    double GetTimeStamp() const override { return m_timeStamp; }
    int32_t GetTag() const override { return m_tag; }

    // Stored as given; the message functions never read past four bytes.
    void SetSize(int32_t size) override { m_size = size; }
    uint8_t* GetData() override { return m_data; }
    void SetTimeStamp(double timeStamp) override { m_timeStamp = timeStamp; }
    void SetTag(int32_t tag) override { m_tag = tag; }

private:
    void Assign(const IConstMIDIEvent& other);

    uint8_t m_data[4] = {0, 0, 0, 0};
    int32_t m_size = 3;
    double m_timeStamp = 0.0;
    int32_t m_tag = -1;
};

} // namespace Orrin::Audio::MIDI
