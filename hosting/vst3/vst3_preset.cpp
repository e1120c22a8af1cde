/*
 * Offers the programs of a plug-in as presets, and maps sub-category text to a category number.
 * Building finds the root unit's program-change parameter, then its program list, and gives each
 * preset the parameter, a normalized value and the objects to call. Loading a preset needs no
 * further lookup: it sends the stored value to the controller and the handler. The presets keep
 * plain pointers, so controller, handler and gate must outlive any use of them.
 */
#include "hosting/vst3/vst3_preset.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hosting/vst3/utf16_text.h"

namespace Orrin::Audio::VST3Host {

using namespace OrrinVST3;
using namespace OrrinVST3::Vst;

namespace {

// Counts no real plug-in reaches; more would have the host loop or allocate
// without bound.
constexpr int32 kMaxParameters = 65536;
constexpr int32 kMaxPrograms = 65536;
// Also bounds the number of program lists that are searched.
constexpr int32 kMaxUnits = 65536;

// Answers -1 for none, because 0 is a valid parameter ID. An index whose query fails is passed
// over and does not end the search.
int32 FindProgramChangeParameter(IEditController* controller)
{
    const int32 count = std::clamp(controller->getParameterCount(), 0, kMaxParameters);
    for (int32 i = 0; i < count; ++i)
    {
        ParameterInfo info{};
        if (controller->getParameterInfo(i, info) == kResultOk && (info.flags & ParameterInfo::kIsProgramChange) &&
            info.unitId == kRootUnitId)
            return static_cast<int32>(info.id);
    }
    return -1;
}

// Writes `list` only when it answers true. The first unit with the root ID decides: if it names no
// list, or no list with programs matches, no further unit is tried.
bool FindRootProgramList(IUnitInfo& units, ProgramListInfo& list)
{
    const int32 unitCount = std::clamp(units.getUnitCount(), 0, kMaxUnits);
    for (int32 u = 0; u < unitCount; ++u)
    {
        UnitInfo unit{};
        if (units.getUnitInfo(u, unit) != kResultOk || unit.id != kRootUnitId)
            continue;
        if (unit.programListId == kNoProgramListId)
            return false;
        const int32 listCount = std::clamp(units.getProgramListCount(), 0, kMaxUnits);
        for (int32 l = 0; l < listCount; ++l)
        {
            ProgramListInfo info{};
            if (units.getProgramListInfo(l, info) == kResultOk && info.id == unit.programListId &&
                info.programCount > 0)
            {
                list = info;
                return true;
            }
        }
        return false;
    }
    return false;
}

} // namespace

void CVST3Preset::Setup(int32 paramID, double value, IEditController* controller, IComponentHandler* handler,
                        const char* name, CVST3CallGate* gate)
{
    m_gate = gate;
    m_paramID = paramID;
    m_value = value;
    m_controller = controller;
    m_handler = handler;
    m_name = name ? name : "";
}

bool CVST3Preset::Load()
{
    if (!m_controller || m_paramID < 0)
        return false;
    const auto id = static_cast<ParamID>(m_paramID);
    // Held to the end of the function so that both calls below are made inside the gate.
    const auto inside = EnterPlugin(m_gate);
    m_controller->setParamNormalized(id, m_value);
    if (m_handler)
        m_handler->performEdit(id, m_value);
    return true;
}

void BuildVST3Presets(IEditController* controller, IComponentHandler* handler, CVST3Presets& presets,
                      CVST3CallGate* gate)
{
    // Emptied before the first check, so every early return leaves no presets from a previous
    // call.
    presets.SetSize(0, true);
    if (!controller)
        return;
    const int32 paramID = FindProgramChangeParameter(controller);
    if (paramID < 0)
        return;
    void* found = nullptr;
    if (controller->queryInterface(IUnitInfo::iid, &found) != kResultOk || !found)
        return;
    auto* units = static_cast<IUnitInfo*>(found);
    ProgramListInfo list{};
    if (FindRootProgramList(*units, list))
    {
        const int32 count = std::min(list.programCount, kMaxPrograms);
        presets.SetSize(count);
        for (int32 l = 0; l < count; ++l)
        {
            String128 name{};
            Core::CCharString text;
            if (units->getProgramName(list.id, l, name) == kResultOk)
                text = String128ToUTF8(name);
            else
            {
                char fallback[32];
                std::snprintf(fallback, sizeof(fallback), "Preset %d", l);
                text = fallback;
            }
            // Five programs get 0, 0.25, 0.5, 0.75 and 1. A single program gets 0, as count - 1
            // would divide by zero.
            const double value = count >= 2 ? static_cast<double>(l) / (count - 1) : 0.0;
            presets.GetVector()[l].Setup(paramID, value, controller, handler, text.GetString(), gate);
        }
    }
    // Gives back the reference that queryInterface added; the presets do not keep this interface.
    units->release();
}

int32_t VST3Category(const char* subCategories)
{
    // The first matching prefix wins, so the bare "Fx" must stay behind the longer "Fx|" rows.
    // "Fx|Reverb|Stereo" gives 9, "Fx|EQ" falls through to "Fx" and gives 0, and text that matches
    // no row, the empty one included, gives 14.
    static constexpr struct
    {
        const char* prefix;
        int32_t category;
    } kPrefixes[] = {{"Fx|Analyzer", 3}, {"Fx|Dynamics", 4},   {"Fx|Filter", 6},   {"Fx|Distortion", 7},
                     {"Fx|Delay", 8},    {"Fx|Reverb", 9},     {"Fx|Modulation", 10}, {"Instrument", 1},
                     {"Fx|Generator", 12}, {"Fx", 0}};
    const char* text = subCategories ? subCategories : "";
    for (const auto& row : kPrefixes)
        if (std::strncmp(text, row.prefix, std::strlen(row.prefix)) == 0)
            return row.category;
    return 14;
}

} // namespace Orrin::Audio::VST3Host
