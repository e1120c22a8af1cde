// The ".vstpreset" files of a hosted VST 3 plug-in: the component's state
// and, with an edit controller, the controller's, under the class ID.
//
// Layout, little-endian: a 48-byte header ("VST3", version 1, the class ID
// as 32 hexadecimal characters, the 64-bit offset of the chunk list), the
// chunks' bytes, then the list ("List", a 32-bit count, per chunk its four
// characters, 64-bit offset and 64-bit size). "Comp" holds the component
// state, "Cont" the controller state.
//
// A file is checked whole (header, class ID, list and the extent of every
// chunk) before the plug-in hears of it, so a damaged file or one of another
// class is refused with the plug-in unchanged.
#pragma once

#include <cstdint>

#include "core/text/char_string.h"
#include "datamodel/values/file_loader.h"
#include "datamodel/values/file_saver.h"
#include "hosting/vst3/fuid.h"
#include "hosting/vst3/vst3_call_gate.h"
#include "platform/vst3/vst3_interface.h"

namespace Orrin::Audio::VST3Host {

namespace VST3PresetFormat {

inline constexpr char kHeaderID[4] = {'V', 'S', 'T', '3'};
inline constexpr char kListID[4] = {'L', 'i', 's', 't'};
inline constexpr char kComponentStateID[4] = {'C', 'o', 'm', 'p'};
inline constexpr char kControllerStateID[4] = {'C', 'o', 'n', 't'};
inline constexpr int32_t kFormatVersion = 1;

// The records as they lie in the file (packed: the offsets are not aligned).
#pragma pack(push, 1)
struct Header
{
    char id[4];
    int32_t version;
    char classID[32];
    int64_t listOffset;
};
struct ListHeader
{
    char id[4];
    int32_t count;
};
struct ListEntry
{
    char id[4];
    int64_t offset;
    int64_t size;
};
#pragma pack(pop)
static_assert(sizeof(Header) == 48);
static_assert(sizeof(ListHeader) == 8);
static_assert(sizeof(ListEntry) == 20);

} // namespace VST3PresetFormat

class CVST3PresetFile : public DataModel::IFileLoader, public DataModel::IFileSaver
{
public:
    // Component and controller are not owned; the controller may be null.
    // Their calls pass the gate when one is given (see vst3_call_gate.h).
    // The default folder is the user's library folder + "Audio/Presets", or
    // + "Audio" when that does not exist.
    CVST3PresetFile(const FUID& classID, OrrinVST3::Vst::IComponent* component,
                    OrrinVST3::Vst::IEditController* controller, CVST3CallGate* gate = nullptr);
    CVST3PresetFile(const CVST3PresetFile&) = delete;
    CVST3PresetFile& operator=(const CVST3PresetFile&) = delete;

    // "*.vstpreset".
    const char* GetFileTypes() const override;
    const char* GetDefaultFolder() const override { return m_defaultFolder.GetString(); }

    bool Load(const char* path) override { return LoadFile(path); }
    bool Save(const char* path) override { return SaveFile(path); }

    // The component gets the "Comp" chunk (setState); a controller gets the
    // same chunk (setComponentState), so it and its editor show the loaded
    // values, then "Cont" when the file has it (setState). False for a file
    // that cannot be read, is damaged, belongs to another class or lacks
    // "Comp", and when the plug-in refuses a state.
    bool LoadFile(const char* path);
    // False when the component refuses its state or a write fails; the file
    // may then be left partly written. A controller that refuses its state
    // leaves "Cont" out.
    bool SaveFile(const char* path);

    // Forgets component and controller: both operations answer false.
    void ClearPlugin();

private:
    FUID m_classID;
    OrrinVST3::Vst::IComponent* m_component;
    OrrinVST3::Vst::IEditController* m_controller;
    CVST3CallGate* m_gate;
    Core::CCharString m_defaultFolder;
};

} // namespace Orrin::Audio::VST3Host
