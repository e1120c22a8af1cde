/*
 * Loads and saves the state of a plug-in as a preset file. Loading validates the records first,
 * then gives component and controller bounded views into the open file. Saving collects the states
 * in memory, because the header comes first and needs their sizes to say where the list lies, and
 * then writes everything in one pass to a replacement file that is committed last. When saving,
 * the gate is held only while the plug-in delivers its states, not during file writes or message
 * boxes.
 */
#include "hosting/vst3/vst3_preset_file.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/files/replacing_file.h"
#include "core/system/message_box.h"
#include "core/system/standard_folders.h"
#include "hosting/vst3/vst3_streams.h"

namespace Orrin::Audio::VST3Host {

using namespace OrrinVST3;
using namespace OrrinVST3::Vst;
using namespace VST3PresetFormat;

// The records are read and written as they lie in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

// The streams are reference counted, so a TReference gives up its own reference and does not
// delete the object, which a plug-in may still be holding.
struct SReleaseUnknown
{
    template <typename T>
    void operator()(T* object) const
    {
        if (object)
            object->release();
    }
};
template <typename T>
using TReference = std::unique_ptr<T, SReleaseUnknown>;

// A read that succeeds with fewer bytes than asked for, as at the end of the file, counts as a
// failure.
bool ReadExactly(IBStream& stream, void* buffer, int32 size)
{
    int32 read = 0;
    return stream.read(buffer, size, &read) == kResultOk && read == size;
}

// The stream counts bytes in an int32, so larger data goes out in slices: 3,000,000,000 bytes are
// written as 2,147,483,647 and then 852,516,353. A short write ends the loop with false.
bool WriteExactly(IBStream& stream, const void* buffer, int64_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (size > 0)
    {
        const int32 slice = static_cast<int32>(std::min<int64_t>(size, INT32_MAX));
        int32 written = 0;
        if (stream.write(const_cast<uint8_t*>(bytes), slice, &written) != kResultOk || written != slice)
            return false;
        bytes += slice;
        size -= slice;
    }
    return true;
}

// The IDs have no terminating zero, so they are compared as exactly four bytes.
bool SameID(const char (&a)[4], const char (&b)[4])
{
    return std::memcmp(a, b, 4) == 0;
}

struct SChunk
{
    int64_t offset;
    int64_t size;
};

// The chunks of a well-formed file of the class, or nothing.
struct SChunks
{
    std::optional<SChunk> component;
    std::optional<SChunk> controller;
};

// Nothing is returned for a damaged file or one of another class. A sound file without a component
// chunk still gives a result, with `component` empty, so the caller has to test both.
std::optional<SChunks> ReadChunkList(CVST3FileStream& file, const FUID& classID)
{
    const int64_t fileSize = file.GetSize();
    Header header{};
    if (fileSize < static_cast<int64_t>(sizeof(Header)) || !ReadExactly(file, &header, sizeof(header)))
        return std::nullopt;
    // A version above kFormatVersion is accepted and read with the same layout.
    if (!SameID(header.id, kHeaderID) || header.version < kFormatVersion)
        return std::nullopt;
    // The 32 characters in the header carry no terminator; the zeroed buffer supplies it for
    // fromString.
    char text[FUID::kStringSize] = {};
    std::memcpy(text, header.classID, sizeof(header.classID));
    FUID fileClass;
    if (!fileClass.fromString(text) || fileClass != classID)
        return std::nullopt;

    // The limit is subtracted from the file size, not added to the stored offset, because a huge
    // offset could overflow the sum.
    const int64_t listOffset = header.listOffset;
    if (listOffset < static_cast<int64_t>(sizeof(Header)) ||
        listOffset > fileSize - static_cast<int64_t>(sizeof(ListHeader)))
        return std::nullopt;
    ListHeader list{};
    int64 reached = 0;
    if (file.seek(listOffset, IBStream::kIBSeekSet, &reached) != kResultOk || reached != listOffset ||
        !ReadExactly(file, &list, sizeof(list)) || !SameID(list.id, kListID) || list.count < 0)
        return std::nullopt;
    // Checks the count before the loop trusts it. With 50 bytes behind the list header there is
    // room for two 20-byte entries, so a count of 3 is refused.
    const int64_t room = fileSize - listOffset - static_cast<int64_t>(sizeof(ListHeader));
    if (list.count > room / static_cast<int64_t>(sizeof(ListEntry)))
        return std::nullopt;

    SChunks chunks;
    for (int32_t i = 0; i < list.count; ++i)
    {
        ListEntry entry{};
        if (!ReadExactly(file, &entry, sizeof(entry)))
            return std::nullopt;
        // Compares size with what remains behind the offset, which cannot overflow as offset +
        // size could. In a 1000-byte file, offset 900 with size 100 passes and size 101 is
        // refused.
        if (entry.offset < 0 || entry.size < 0 || entry.offset > fileSize || entry.size > fileSize - entry.offset)
            return std::nullopt;
        // The first entry of each kind wins. Later duplicates and unknown IDs are ignored, but
        // their extents must be valid too.
        const SChunk chunk{entry.offset, entry.size};
        if (SameID(entry.id, kComponentStateID) && !chunks.component)
            chunks.component = chunk;
        else if (SameID(entry.id, kControllerStateID) && !chunks.controller)
            chunks.controller = chunk;
    }
    return chunks;
}

} // namespace

CVST3PresetFile::CVST3PresetFile(const FUID& classID, IComponent* component, IEditController* controller,
                                 CVST3CallGate* gate)
    : m_classID(classID), m_component(component), m_controller(controller), m_gate(gate)
{
    // The library path arrives as an array that has to be deleted here once the folder has copied
    // it.
    char* library = nullptr;
    System::GetUserLibraryDirectory(&library);
    System::CFilePath folder(library);
    delete[] library;
    folder.AppendComponent("Audio");
    System::CFilePath presets(folder);
    presets.AppendComponent("Presets");
    m_defaultFolder = System::FileExists(presets.GetString()) ? presets : folder;
}

const char* CVST3PresetFile::GetFileTypes() const
{
    return "*.vstpreset";
}

void CVST3PresetFile::ClearPlugin()
{
    m_component = nullptr;
    m_controller = nullptr;
}

bool CVST3PresetFile::LoadFile(const char* path)
{
    if (!m_component || !path)
        return false;
    FILE* opened = std::fopen(path, "rb");
    if (!opened)
        return false;
    TReference<CVST3FileStream> file(new CVST3FileStream(opened));
    const std::optional<SChunks> chunks = ReadChunkList(*file, m_classID);
    if (!chunks || !chunks->component)
        return false;

    // Each delivery opens a new view at the chunk's start, so the component chunk can be read
    // twice, by the component and then by the controller.
    auto deliver = [&](const SChunk& chunk, auto&& call) {
        TReference<CVST3ReadOnlyStream> view(new CVST3ReadOnlyStream(file.get(), chunk.offset, chunk.size));
        return call(view.get()) == kResultOk;
    };
    // The file was checked whole above, outside the gate.
    const auto inside = EnterPlugin(m_gate);
    // The component takes its state before the controller hears of it. Steps already taken are not
    // undone: when the controller refuses, the answer is false although the component has the new
    // state.
    if (!deliver(*chunks->component, [&](IBStream* s) { return m_component->setState(s); }))
        return false;
    if (!m_controller)
        return true;
    if (!deliver(*chunks->component, [&](IBStream* s) { return m_controller->setComponentState(s); }))
        return false;
    if (chunks->controller &&
        !deliver(*chunks->controller, [&](IBStream* s) { return m_controller->setState(s); }))
        return false;
    return true;
}

bool CVST3PresetFile::SaveFile(const char* path)
{
    if (!m_component || !path)
        return false;
    // Written beside the target and renamed over it on success only: a
    // refused state leaves the file being saved over as it was.
    Orrin::System::CReplacingFile replacing(path);
    if (!replacing.GetFile())
        return false;
    TReference<CVST3FileStream> file(new CVST3FileStream(replacing.ReleaseFile()));

    // A state whose stream refused a write is cut short, whatever getState
    // answers: it is not saved. The box waits until the plug-in is free again.
    auto refused = [](const CVST3MemoryStream& state) {
        if (!state.RefusedAWrite())
            return false;
        GUI::ShowErrorMessageBox(nullptr, RefusedStateText(state, {}).c_str(), "Error Saving the Plug-In State");
        return true;
    };
    TReference<CVST3MemoryStream> componentState(new CVST3MemoryStream);
    TReference<CVST3MemoryStream> controllerState;
    bool gotComponentState = false;
    // This block limits how long the gate is held; the message boxes and the file writes come
    // after it.
    bool gotControllerState = false;
    {
        const auto inside = EnterPlugin(m_gate);
        gotComponentState = m_component->getState(componentState.get()) == kResultOk;
        // The controller is not asked once the component's state is known to be unusable.
        if (m_controller && !componentState->RefusedAWrite() && gotComponentState)
        {
            controllerState.reset(new CVST3MemoryStream);
            gotControllerState = m_controller->getState(controllerState.get()) == kResultOk;
        }
    }
    // `refused` is tested first, so that its message appears even when getState failed as well.
    if (refused(*componentState) || !gotComponentState)
        return false;
    // A controller state that was cut short fails the whole save, whereas one that getState merely
    // declined is dropped below and the file is written without it.
    if (controllerState && refused(*controllerState))
        return false;
    if (!gotControllerState)
        controllerState.reset();

    Header header{};
    std::memcpy(header.id, kHeaderID, 4);
    header.version = kFormatVersion;
    char text[FUID::kStringSize] = {};
    m_classID.toString(text);
    std::memcpy(header.classID, text, sizeof(header.classID));
    // With 100 bytes of component state and 60 of controller state, the chunks start at 48 and 148
    // and the list at 208. Without a controller state the list starts at 148. The writes below
    // must keep this order.
    const int64_t componentOffset = sizeof(Header);
    const int64_t controllerOffset = componentOffset + componentState->GetSize();
    header.listOffset = controllerOffset + (controllerState ? controllerState->GetSize() : 0);

    ListHeader list{};
    std::memcpy(list.id, kListID, 4);
    list.count = controllerState ? 2 : 1;
    // Only the first list.count entries are written, so an unused second one never reaches the
    // file.
    ListEntry entries[2] = {};
    std::memcpy(entries[0].id, kComponentStateID, 4);
    entries[0].offset = componentOffset;
    entries[0].size = componentState->GetSize();
    if (controllerState)
    {
        std::memcpy(entries[1].id, kControllerStateID, 4);
        entries[1].offset = controllerOffset;
        entries[1].size = controllerState->GetSize();
    }

    bool written = WriteExactly(*file, &header, sizeof(header)) &&
                   WriteExactly(*file, componentState->GetData(), componentState->GetSize()) &&
                   (!controllerState ||
                    WriteExactly(*file, controllerState->GetData(), controllerState->GetSize())) &&
                   WriteExactly(*file, &list, sizeof(list)) &&
                   WriteExactly(*file, entries, static_cast<int64_t>(sizeof(ListEntry)) * list.count);
    // Close stands on the left so that it runs even after a failed write. It has to precede
    // Commit, because a failure that shows only on closing must also keep the target from being
    // replaced.
    written = file->Close() && written;
    return written && replacing.Commit();
}

} // namespace Orrin::Audio::VST3Host
