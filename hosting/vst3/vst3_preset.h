// The programs of a hosted VST 3 plug-in's root unit as presets: each selects
// its program by setting the program-change parameter, on the controller and
// through the component handler so the audio side follows.
#pragma once

#include "core/containers/vector_adapters.h"
#include "core/serialization/preset.h"
#include "core/text/char_string.h"
#include "hosting/vst3/vst3_call_gate.h"
#include "platform/vst3/vst3_interface.h"

namespace Orrin::Audio::VST3Host {

class CVST3Preset : public Plugin::IPreset
{
public:
    CVST3Preset() = default;
    CVST3Preset(const CVST3Preset&) = delete;
    CVST3Preset& operator=(const CVST3Preset&) = delete;

    // The gate, when given, is the owning adapter's (see vst3_call_gate.h).
    void Setup(OrrinVST3::int32 paramID, double value, OrrinVST3::Vst::IEditController* controller,
               OrrinVST3::Vst::IComponentHandler* handler, const char* name, CVST3CallGate* gate = nullptr);

    const char* GetName() const override { return m_name.GetString(); }
    // setParamNormalized on the controller, then performEdit through the
    // handler (no begin or end: a program change is no gesture). False for
    // a preset without parameter or controller.
    bool Load() override;
    bool Load(const char*) override { return Load(); }

    OrrinVST3::int32 GetParamID() const { return m_paramID; }
    double GetValue() const { return m_value; }

private:
    OrrinVST3::int32 m_paramID = -1;
    double m_value = 0.0;
    OrrinVST3::Vst::IEditController* m_controller = nullptr;
    OrrinVST3::Vst::IComponentHandler* m_handler = nullptr;
    CVST3CallGate* m_gate = nullptr;
    Core::CCharString m_name;
};

using CVST3Presets =
    CoreUtilities::TDynamicCollection<CVST3Preset, Plugin::IPreset, Containers::IVector<Plugin::IPreset>,
                                      Core::TNCDynamicVector<CVST3Preset, Core::CStepGrowthStrategy>>;

// Fills `presets` with the program list of the root unit: the first
// program-change parameter of the root unit (index 0 counts), the root
// unit's list with at least one program; values spread evenly over 0 to 1.
// Left empty when any of it is missing. Both pointers are not owned; the
// presets select through the gate when one is given.
void BuildVST3Presets(OrrinVST3::Vst::IEditController* controller, OrrinVST3::Vst::IComponentHandler* handler,
                      CVST3Presets& presets, CVST3CallGate* gate = nullptr);

// The product category for a class's sub-categories text ("Fx|Reverb", ...);
// null reads as empty.
int32_t VST3Category(const char* subCategories);

} // namespace Orrin::Audio::VST3Host
