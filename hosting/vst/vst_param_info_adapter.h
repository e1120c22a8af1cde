// The info and text converter of one hosted VST 2 parameter. A VST 2
// parameter is a normalized value from 0 to 1 with texts of the plug-in's
// own: name, label and displayed value. Without more from the plug-in the
// system shows and reads the value as a percentage (unit "%"); a plug-in
// that offers the vendor text extensions (canDo "hasCockosExtensions", and
// a display answer of at least kExtensionAnswer) converts any value to text
// and back itself, and keeps its own label as the unit.
#pragma once

#include <cstdint>

#include "core/events/event_provider.h"
#include "core/text/char_string.h"
#include "datamodel/objects/linear_position_mapper.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/param_value_to_text.h"

namespace Orrin::Audio::VSTHost {

class CVSTHostParamAdapter;

class CVSTParamInfoAdapter : public virtual DataModel::Objects::IConstParamInfo,
                             public DataModel::Objects::IParamValueToText
{
public:
    // The least answer of the extension calls that means "converted".
    static constexpr intptr_t kExtensionAnswer = 0xBEEF;

    // Empty texts, extensions off, percent fallback on.
    explicit CVSTParamInfoAdapter(CVSTHostParamAdapter* owner = nullptr);
    CVSTParamInfoAdapter(const CVSTParamInfoAdapter&) = delete;
    CVSTParamInfoAdapter& operator=(const CVSTParamInfoAdapter&) = delete;

    const char* GetName() const override { return m_name.GetString(); }
    // Never filled.
    const char* GetDescription() const override { return m_description.GetString(); }
    const Runtime::IClonableNamedObjectsFactory* GetObjectsFactory() const override { return nullptr; }
    // Never raised.
    Core::IEventProvider& GetChangedEvent() const override { return m_changedEvent; }
    // Continuous.
    unsigned GetType() const override { return DataModel::Objects::kParamTypeContinuous; }
    const char* GetUnit() const override { return m_unit.GetString(); }
    const DataModel::Objects::IParamValueToText& GetValueToText() const override { return *this; }
    const DataModel::Objects::IParamPositionMapper& GetPositionMapper() const override { return m_positionMapper; }
    double GetMin() const override { return 0.0; }
    double GetDefault() const override { return 0.0; }
    double GetMax() const override { return 1.0; }

    // The plug-in's text for the value when it converts it (extensions on),
    // else the value as a whole percentage. Null without a plug-in.
    char* ValueToText(char*& text, double value) const override;
    // Through the plug-in when it converts the text; else, with the percent
    // fallback on, a number read as a percentage (not clamped).
    bool TextToValue(const char* text, double& value) const override;
    // A converter for the same owner in the initial state.
    DataModel::Objects::IParamValueToText* Clone() const override;

    // Re-reads name and unit from the plug-in; nothing without one.
    void Update();

    bool UsesCockosExtensions() const { return m_useCockosExtensions; }
    bool HasPercentFallback() const { return m_percentFallback; }

private:
    friend class CVSTHostParamAdapter;

    bool m_useCockosExtensions = false;
    CVSTHostParamAdapter* m_owner;
    Core::CCharString m_unit;
    Core::CCharString m_name;
    Core::CCharString m_description;
    mutable Core::CEventProvider m_changedEvent;
    DataModel::Objects::CLinearPositionMapper m_positionMapper{DataModel::Objects::kParamTypeContinuous, 0.0, 1.0};
    bool m_percentFallback = true;
};

} // namespace Orrin::Audio::VSTHost
