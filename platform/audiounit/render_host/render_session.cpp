/*
 * Runs one render from start to finish: checks and reads the inputs, loads the module, sets up the
 * unit, feeds it audio and MIDI block by block and writes the results. A Session holds the state
 * of the run, and its steps depend on being taken in order, since each uses what the one before
 * set up. Failures are printed where they happen and travel upwards as false. Once the unit is
 * open, a failure skips the remaining rendering but not the report, which still needs the open
 * unit for its latency and script log.
 */
#include "platform/audiounit/render_host/render_session.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/system/cf_string_conversion.h"
#include "platform/audiounit/host/au_host.h"
#include "platform/audiounit/render_host/component_module.h"
#include "platform/audiounit/render_host/editor_snapshot.h"
#include "platform/audiounit/render_host/midi_text.h"
#include "platform/audiounit/render_host/script_log_reader.h"
#include "platform/audiounit/render_host/wav_file.h"
#include "platform/corefoundation/cf_string.h"
#include "shells/au/au_private_properties.h"
#include "platform/workgroup/stand_in.h"

namespace StandIn::RenderHost {

namespace {

// The reverse of the option parser's packing: shifts of 24, 16, 8 and 0 bring out the characters
// from the highest byte down.
std::string CodeText(OSType code)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    return text;
}

// An empty file succeeds with an empty text; only a file that cannot be opened gives false.
bool ReadTextFile(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream content;
    content << file.rdbuf();
    text = content.str();
    return true;
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    // Finish reads errno to explain a failure, so a value left over from an earlier call must not
    // remain.
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // The flush brings out a write error that the destructor would swallow. A file that failed to
    // open also ends here, as its stream is already in a failed state.
    return static_cast<bool>(file.flush());
}

// A property the unit does not answer counts as 0 seconds, which for the tail means that nothing
// is rendered after the input.
Float64 GetSecondsProperty(AudioUnit unit, AudioUnitPropertyID id)
{
    Float64 seconds = 0;
    UInt32 size = sizeof(seconds);
    if (AudioUnitGetProperty(unit, id, kAudioUnitScope_Global, 0, &seconds, &size) != noErr)
        return 0;
    return seconds;
}

// Whether two names are one file: the same file when both exist (through a
// link too), else the same path once made absolute and normal.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code failure;
    if (std::filesystem::equivalent(a, b, failure))
        return true;
    const auto left = std::filesystem::weakly_canonical(a, failure);
    // Names that cannot be resolved count as different, which leaves the error to the step that
    // opens the file.
    if (failure)
        return false;
    const auto right = std::filesystem::weakly_canonical(b, failure);
    return !failure && left == right;
}

// Ends up inside an error message: ids 1 and 2 give "its parameters are 1, 2".
std::string DescribeParameterIDs(const std::vector<AudioUnitParameterID>& ids)
{
    if (ids.empty())
        return "it has none";
    std::string text = ids.size() == 1 ? "its one parameter is " : "its parameters are ";
    for (size_t i = 0; i < ids.size(); ++i)
        text += (i ? ", " : "") + std::to_string(ids[i]);
    return text;
}

std::string Channels(size_t count)
{
    return std::to_string(count) + (count == 1 ? " channel" : " channels");
}

// The unit's output text of that name; false when the unit has none.
bool ReadUnitText(AudioUnit unit, const char* name, std::string& text)
{
    // The name is created here and released after the call, whatever its result. The text that
    // comes back is owned by this side too and is released once copied.
    OrrinExt::AUPlugin::AUOutputText request{CFStringCreateWithCString(kCFAllocatorDefault, name,
                                                                       kCFStringEncodingUTF8), nullptr};
    UInt32 size = sizeof(request);
    const OSStatus status = AudioUnitGetProperty(unit, OrrinExt::AUPlugin::kOutputTextProperty,
                                                 kAudioUnitScope_Global, 0, &request, &size);
    CFRelease(request.inName);
    if (status != noErr || !request.outText)
        return false;
    text = Orrin::System::CFStringToStdString(request.outText);
    CFRelease(request.outText);
    return true;
}

// Joins of the workgroup made by threads other than the render thread: the
// unit's own threads that work for the render.
size_t CountForeignJoins(os_workgroup_t workgroup, pthread_t renderThread)
{
    size_t joins = 0;
    // Only joins that succeeded count, and they count as calls: one thread that joins twice adds
    // two.
    for (const auto& call : StandIn::Workgroup::GetCalls())
        if (call.kind == StandIn::Workgroup::Call::Kind::Join && call.workgroup == workgroup && call.result == 0 &&
            !pthread_equal(call.thread, renderThread))
            ++joins;
    return joins;
}

// Serves for a single Run: the position, the next event and the collected output are not reset. It
// keeps references to the options and both streams, which must outlive it.
class Session
{
public:
    Session(const RenderOptions& options, std::ostream& report, std::ostream& errors, const RenderTiming& timing)
        : m_options(options), m_report(report), m_errors(errors), m_timing(timing)
    {
    }

    ~Session()
    {
        // The unit is closed before the workgroup is released, because the host was handed that
        // workgroup for rendering.
        m_host.Close();
        if (m_workgroup)
            os_release(m_workgroup);
    }

    int Run()
    {
        // The inputs come first, so a wrong file name or a bad MIDI line ends the run before any
        // plug-in code is loaded.
        if (!ReadInputs() || !Open())
            return kFailedExit;
        // From here on the unit is open: whatever fails, the report, the
        // script's status and every file that can still be written follow.
        const bool prepared = Prepare();
        // When the preparation failed, the output file is not even opened.
        const bool rendered = prepared && RenderAll();
        bool written = true;
        // After the render the script is loaded and its values are those the
        // render ended with: what a user would see on opening the editor.
        if (prepared && !m_options.editorSnapshot.empty())
            written = WriteEditorSnapshot(m_host.GetUnit(), m_options.editorSnapshot, m_errors);
        // Finish stands on the left so that it runs even when the picture has failed.
        written = Finish(rendered) && written;
        // A script that failed explains the rest more often than not (a
        // skin bound to what it never declared has no picture).
        if (!rendered)
            return kFailedExit;
        // A script failure outranks a picture or MIDI file that could not be written, but not a
        // failed render: with both a script error and a missing picture, the script's status is
        // returned.
        if (m_scriptFailed)
            return kScriptFailedExit;
        return written ? 0 : kFailedExit;
    }

private:
    // Returns false so that a caller can print and give up in one statement.
    bool Fail(const std::string& message)
    {
        m_errors << message << '\n';
        return false;
    }

    // Every file the run writes is another than those it reads and than each
    // other: the editor's picture or the MIDI output would otherwise replace
    // the input or the rendered WAV without a word.
    bool CheckFileNames()
    {
        const struct
        {
            const std::string& path;
            const char* what;
        } read[] = {{m_options.input, "the input file"}, {m_options.midiIn, "the MIDI input file"}},
          written[] = {{m_options.output, "output"},
                       {m_options.editorSnapshot, "editor snapshot"},
                       {m_options.midiOut, "MIDI output"}};
        // Each output is compared with the inputs and with the outputs listed before it, which
        // covers each pair of outputs once. Empty names stand for options not given and are
        // skipped.
        for (size_t i = 0; i < std::size(written); ++i)
        {
            if (written[i].path.empty())
                continue;
            for (const auto& other : read)
                if (!other.path.empty() && SameFile(written[i].path, other.path))
                    return Fail(std::string("The ") + written[i].what + " \"" + written[i].path + "\" is " +
                                other.what + ": name another " + written[i].what + ".");
            for (size_t j = 0; j < i; ++j)
                if (!written[j].path.empty() && SameFile(written[i].path, written[j].path))
                    return Fail(std::string("The ") + written[i].what + " \"" + written[i].path + "\" is the " +
                                written[j].what + " file: name another " + written[i].what + ".");
        }
        return true;
    }

    bool ReadInputs()
    {
        // Must come before the reading and long before the output is opened, since opening it for
        // writing would destroy an input of the same name.
        if (!CheckFileNames())
            return false;
        std::string error;
        if (!ReadWav(m_options.input, m_input, error))
            return Fail(error);
        // A truncated file is a warning rather than a failure: with 1000 frames promised and 600
        // present, the 600 are rendered.
        if (m_input.promisedFrames > m_input.GetFrames())
            m_errors << "\"" << m_options.input << "\" is cut short: its header promises " << m_input.promisedFrames
                     << " frames, " << m_input.GetFrames() << " were read; rendering those.\n";
        if (m_options.midiIn.empty())
            return true;
        std::string text;
        if (!ReadTextFile(m_options.midiIn, text))
            return Fail("Cannot read \"" + m_options.midiIn + "\".");
        if (!ParseMIDIText(text, m_midiIn, error))
            return Fail(m_options.midiIn + ": " + error);
        return true;
    }

    bool Open()
    {
        std::string error;
        if (!m_module.Load(m_options.module, error))
            return Fail(error);
        const AudioComponentDescription description{m_options.type, m_options.subtype, m_options.manufacturer, 0, 0};
        // The factory is preferred. The older entry is used when the user asks for it or when the
        // module has nothing else.
        const bool useEntry = m_options.componentEntry || !m_module.GetFactory();
        // Load guarantees at least one of the two entries, so this can fail only when the option
        // asked for an entry the module lacks.
        if (useEntry && !m_module.GetEntry())
            return Fail("\"" + m_module.GetPath() + "\" exports no CAUPlugEntry.");
        const OSStatus status = useEntry ? m_host.OpenEntry(description, m_module.GetEntry())
                                         : m_host.Open(description, m_module.GetFactory());
        // What the module told its user (a message box it could not show)
        // is already on the error stream.
        if (status == noErr)
            return true;
        return Fail("No instance of '" + CodeText(m_options.type) + "' opened (status " + std::to_string(status) +
                    ").");
    }

    // Turns a status into the true or false of the other steps, with the failed action and the
    // number in the message.
    bool Check(OSStatus status, const char* what)
    {
        if (status == noErr)
            return true;
        return Fail(std::string(what) + " failed (status " + std::to_string(status) + ").");
    }

    std::vector<AUChannelInfo> ReadChannelCounts()
    {
        // The size is asked for first, then the data. An unanswered query gives an empty list,
        // which the error message words as such rather than failing a second time.
        UInt32 size = 0;
        Boolean writable = false;
        AudioUnit unit = m_host.GetUnit();
        if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, &size,
                                     &writable) != noErr)
            return {};
        std::vector<AUChannelInfo> counts(size / sizeof(AUChannelInfo));
        // Rounded down to whole elements, so the unit is never told of more room than the vector
        // has.
        size = static_cast<UInt32>(counts.size() * sizeof(AUChannelInfo));
        if (counts.empty() || AudioUnitGetProperty(unit, kAudioUnitProperty_SupportedNumChannels,
                                                   kAudioUnitScope_Global, 0, counts.data(), &size) != noErr)
            return {};
        // The second call may fill less than the first announced, and only the filled entries
        // count.
        counts.resize(size / sizeof(AUChannelInfo));
        return counts;
    }

    std::vector<AudioUnitParameterID> ReadParameterIDs()
    {
        // Works like the channel query above: size, data, then a trim to what was really written.
        UInt32 size = 0;
        Boolean writable = false;
        AudioUnit unit = m_host.GetUnit();
        if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size,
                                     &writable) != noErr)
            return {};
        std::vector<AudioUnitParameterID> ids(size / sizeof(AudioUnitParameterID));
        size = static_cast<UInt32>(ids.size() * sizeof(AudioUnitParameterID));
        if (ids.empty() || AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                                                ids.data(), &size) != noErr)
            return {};
        ids.resize(size / sizeof(AudioUnitParameterID));
        return ids;
    }

    bool IsMIDIProcessor() const { return m_options.type == kAudioUnitType_MIDIProcessor; }

    // Formats and the maximum block size are set before Initialize because an initialized unit
    // refuses to change them. Parameters follow it but precede the first block, so the render
    // begins with the values the user asked for.
    bool Prepare()
    {
        const UInt32 channels = static_cast<UInt32>(m_input.channels.size());
        // A MIDI processor takes no audio: its input keeps the unit's format.
        for (const AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
        {
            if (scope == kAudioUnitScope_Input && IsMIDIProcessor())
                continue;
            // Input and output both get the channel count of the WAV file, so a stereo file asks
            // for 2 in and 2 out. The unit's own list of counts is fetched only to explain a
            // refusal.
            const OSStatus status = m_host.SetFormat(scope, 0, m_input.sampleRate, channels, false);
            if (status != noErr)
                return Fail("The plug-in does not take " + Channels(channels) + " (status " +
                            std::to_string(status) + "); " + DescribeChannelCounts(ReadChannelCounts()) + ".");
        }
        if (!Check(m_host.SetMaximumFramesPerSlice(m_options.blockSize), "Setting the maximum frames"))
            return false;
        // The meter is fixed at 4/4 and the transport runs from the start; the position and beat
        // are filled in for each block.
        m_transport.tempo = m_options.tempo;
        m_transport.numerator = 4;
        m_transport.denominator = 4;
        m_transport.playing = true;
        if (!Check(m_host.InstallHostCallbacks(m_transport), "Installing the host callbacks"))
            return false;
        // Many units have no MIDI output, so a refusal here does not stop the render.
        m_midiOutput = m_host.InstallMIDIOutput() == noErr;
        if (!m_midiOutput && !m_options.midiOut.empty())
            m_errors << "The unit takes no MIDI output callback: the MIDI output file stays empty.\n";
        if (!Check(m_host.Initialize(), "Initializing the unit"))
            return false;
        for (const auto& [id, value] : m_options.parameters)
        {
            const OSStatus status = m_host.SetParameter(id, value);
            // A user guessing the number of a parameter learns which there are.
            if (status == kAudioUnitErr_InvalidParameter)
                return Fail("The plug-in has no parameter " + std::to_string(id) + "; " +
                            DescribeParameterIDs(ReadParameterIDs()) + ".");
            if (!Check(status, ("Setting parameter " + std::to_string(id)).c_str()))
                return false;
        }
        if (!IsMIDIProcessor() && !Check(m_host.SetInput(0, m_input.channels), "Connecting the input"))
            return false;
        // Created last, after every step that can fail; a run that stopped earlier leaves it null,
        // which the destructor tests for.
        m_workgroup = StandIn::Workgroup::Create("render");
        m_host.SetRenderWorkgroup(m_workgroup);
        m_outputChannels = channels;
        return true;
    }

    // Renders one block from the current position: due MIDI first, then the transport, the render
    // itself, and last the collecting of audio and MIDI. A failure in between leaves the position
    // at the start of the block.
    bool RenderBlock(UInt32 frames)
    {
        const uint64_t end = m_position + frames;
        // The events are sorted, so one index that only moves forward sends each once. An event on
        // the block's end frame waits for the next block.
        for (; m_nextEvent < m_midiIn.size() && m_midiIn[m_nextEvent].frame < end; ++m_nextEvent)
        {
            const MIDITextEvent& event = m_midiIn[m_nextEvent];
            // The offset counts from the start of the block: frame 600 in a block that starts at
            // 512 gives 88. Taking the minimum keeps the unsigned subtraction from wrapping.
            const UInt32 offset = static_cast<UInt32>(event.frame - std::min(event.frame, m_position));
            if (!Check(m_host.SendMIDI(event.bytes[0], event.bytes[1], event.bytes[2], offset), "Sending MIDI"))
                return false;
        }
        m_transport.samplePosition = static_cast<Float64>(m_position);
        // Frames to seconds to beats: frame 48000 at 48000 Hz is 1 second, which at 120 beats a
        // minute is beat 2.
        m_transport.beat = static_cast<Float64>(m_position) / m_input.sampleRate * m_options.tempo / 60.0;
        // Has to precede the render, during which the unit may ask the host for its tempo and
        // position.
        m_host.SetTransport(m_transport);
        if (!Check(m_host.Render(frames, static_cast<Float64>(m_position), 0, m_options.unitBuffers),
                   ("Rendering at frame " + std::to_string(m_position)).c_str()))
            return false;
        std::string error;
        // Written before the next render replaces the host's output with the following block.
        if (!m_output.Write(m_host.GetOutput(), frames, error))
            return Fail(error);
        // Sample times may be fractional, while the text format holds whole frames: they are
        // rounded to the nearest, and a negative time becomes 0.
        for (auto& packet : m_host.TakeMIDIOutput())
            m_midiOut.push_back({static_cast<uint64_t>(std::llround(std::max(0.0, packet.sampleTime))),
                                 std::move(packet.bytes)});
        m_position = end;
        return true;
    }

    bool RenderFrames(uint64_t total)
    {
        const uint64_t last = m_position + total;
        // The last block is cut to what remains: 1000 frames in blocks of 512 are rendered as 512
        // and 488. A total of 0 renders nothing.
        while (m_position < last)
            if (!RenderBlock(static_cast<UInt32>(std::min<uint64_t>(m_options.blockSize, last - m_position))))
                return false;
        return true;
    }

    bool RenderInputAndTail()
    {
        // The input ends with a block of its own, possibly a short one, so the tail begins in a
        // new block.
        if (!RenderFrames(m_input.GetFrames()))
            return false;
        // Asked after the input has been rendered, so the answer reflects the state the unit has
        // reached by then. The value is kept for the report.
        m_tail = GetSecondsProperty(m_host.GetUnit(), kAudioUnitProperty_TailTime);
        return RenderFrames(GetTailFrames(m_tail, m_input.sampleRate, m_options.tailLimit));
    }

    bool RenderAll()
    {
        std::string error;
        if (!m_output.Open(m_options.output, m_input.sampleRate, m_outputChannels, error))
            return Fail(error);
        // The joins are later told apart by this thread, so the rendering has to happen on the
        // thread that runs this line.
        m_renderThread = pthread_self();
        // Close runs only after a complete render. A render that failed has printed its own
        // message and leaves the text here empty, so the test below keeps an error from being
        // reported twice.
        if (!RenderInputAndTail() || !m_output.Close(error))
        {
            // A failed render leaves no output behind, as a failure before it.
            if (!error.empty())
                Fail(error);
            m_output.Discard();
            return false;
        }
        // Events that come later than the last tail frame are a warning only; the audio is
        // complete without them.
        if (m_nextEvent < m_midiIn.size())
            m_errors << (m_midiIn.size() - m_nextEvent) << " MIDI events lie beyond the render and were not sent.\n";
        return true;
    }

    bool Finish(bool rendered)
    {
        bool written = true;
        // Runs after a failed render too and then holds the events collected up to the failure.
        if (!m_options.midiOut.empty() && !WriteTextFile(m_options.midiOut, FormatMIDIText(m_midiOut)))
            written = Fail("Cannot write \"" + m_options.midiOut + "\": " + (errno ? std::strerror(errno) : "write error") +
                           ".");

        const Float64 latency = GetSecondsProperty(m_host.GetUnit(), kAudioUnitProperty_Latency);
        // A failed render leaves no output: the line says so rather than
        // name a file that was not written.
        if (rendered)
            m_report << "Rendered " << m_position << " frames of " << Channels(m_outputChannels) << " at "
                     << m_input.sampleRate << " Hz into " << m_options.output << '\n';
        else
            m_report << "Rendered nothing: " << m_options.output << " was not written\n";
        // Seconds are also given in samples at the rate of the input: 0.01 s at 48000 Hz is 480.
        m_report << "Latency: " << latency << " s (" << std::llround(latency * m_input.sampleRate) << " samples)\n";
        m_report << "Tail: " << m_tail << " s\n";
        m_report << "MIDI output events: " << m_midiOut.size() << '\n';
        m_report << "Workgroup joins by other threads: " << CountForeignJoins(m_workgroup, m_renderThread) << '\n';
        // Read while the instance is open: the unit removes its log when it
        // closes.
        ReportScriptLog();
        return written;
    }

    // The unit's own log, the file the unit names: another run's log in the
    // same folder is never this one's. Only a unit that names none is read
    // from the folder the user gave.
    void ReportScriptLog()
    {
        ScriptLog log;
        std::string path;
        const bool named = ReadUnitText(m_host.GetUnit(), "Log File", path);
        // A unit can name its log with an empty text, meaning that it keeps no file. That differs
        // from naming none: the folder is not searched then, and the status line says which case
        // it was.
        if (named && !path.empty())
        {
            // The timing values bound how the log is read; they come from the caller of RunRender.
            if (!ReadScriptLogFile(path, m_timing.logSettle, m_timing.logLimit, log))
            {
                m_report << "Status: the unit's script log " << path << " cannot be read\n";
                return;
            }
        }
        else if (!named && !m_options.scriptLogs.empty())
        {
            if (!ReadScriptLog(m_options.scriptLogs, m_timing.logSettle, m_timing.logLimit, log))
            {
                m_report << "Status: no script log below " << m_options.scriptLogs << '\n';
                return;
            }
        }
        else
        {
            m_report << "Status: " << (named ? "the unit keeps no script log file" : "the unit names no script log")
                     << '\n';
            return;
        }
        // An empty log: the unit has nothing to show yet (its script was
        // never loaded); its own status text says why when it has one.
        std::string status = log.lastLine;
        // A second source for the status, tried only when the log has no last line. The unit may
        // have that text and still leave it empty, hence the test after the call.
        if (status.empty() && (!ReadUnitText(m_host.GetUnit(), "Status", status) || status.empty()))
            status = "no script status (the script log is empty)";
        m_report << "Status: " << status << '\n'
                 << "Script log (" << log.path << "):\n"
                 << log.text;
        // Run turns this into the exit status. Only a status that begins with "Error" counts,
        // whether it came from the log or from the unit's own text; the returns above leave the
        // flag false.
        m_scriptFailed = status.rfind("Error", 0) == 0;
    }

    const RenderOptions& m_options;
    std::ostream& m_report;
    std::ostream& m_errors;
    // A copy, unlike the references above, so a temporary passed as the timing would do no harm.
    RenderTiming m_timing;

    ComponentModule m_module;
    StandIn::AUHost m_host;
    os_workgroup_t m_workgroup = nullptr;
    // Set when the rendering starts, and used only to tell the unit's own threads from this one.
    pthread_t m_renderThread{};
    StandIn::AUHost::Transport m_transport;
    bool m_midiOutput = false;

    WavAudio m_input;
    WavWriter m_output;
    size_t m_outputChannels = 0;
    std::vector<MIDITextEvent> m_midiIn;
    // The index of the first event not yet sent; what remains behind it at the end was beyond the
    // render.
    size_t m_nextEvent = 0;
    std::vector<MIDITextEvent> m_midiOut;
    // Frames rendered and written so far, which is also the start of the next block. Input and
    // tail share this one count.
    uint64_t m_position = 0;
    Float64 m_tail = 0;
    bool m_scriptFailed = false;
};

} // namespace

uint64_t GetTailFrames(double seconds, double sampleRate, uint64_t limit)
{
    // Written as a negated comparison so that a NaN, for which each comparison is false, also
    // gives 0.
    if (!(seconds > 0) || !(sampleRate > 0))
        return 0;
    // Rounded up, so a part of a frame still gets rendered: 0.5 s at 44100 Hz gives 22050, and
    // 0.00001 s at 48000 Hz gives 1.
    const double frames = std::ceil(seconds * sampleRate);
    // Compared as a double before the cast, because converting a value too large for the integer
    // is undefined. An infinite tail therefore ends at the limit.
    return frames < static_cast<double>(limit) ? static_cast<uint64_t>(frames) : limit;
}

std::string DescribeChannelCounts(const std::vector<AUChannelInfo>& counts)
{
    if (counts.empty())
        return "it names no channel counts it takes";
    // A negative count stands for any number.
    auto count = [](SInt16 channels) { return channels < 0 ? std::string("any") : std::to_string(channels); };
    // Counts of 1 in and 2 out followed by -1 and -1 read "1/2, any/any".
    std::string text = "it takes (inputs/outputs) ";
    for (size_t i = 0; i < counts.size(); ++i)
        text += (i ? ", " : "") + count(counts[i].inChannels) + "/" + count(counts[i].outChannels);
    return text;
}

int RunRender(const RenderOptions& options, std::ostream& report, std::ostream& errors, const RenderTiming& timing)
{
    // Lives on the stack, so the unit is closed and the workgroup released before the exit status
    // reaches the caller.
    Session session(options, report, errors, timing);
    return session.Run();
}

} // namespace StandIn::RenderHost
