// The saved form of a sub-skin: which source it shows and the state of its
// model, published as "<id>.persistent_data" so that presets and the host's
// project bring the same sub-skin back with its settings. Writing the object
// asks the sub-skin for that source and state.
//
// GUI thread only.
#pragma once

#include "core/events/event_provider.h"
#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/objects/dynamic_property_value.h"
#include "skin/model_state.h"

namespace Orrin::AppEngine {
class CGUISubSkinLightWidget;
class CSkinModelFactory;
class ISkinModel;
} // namespace Orrin::AppEngine

namespace Orrin::Containers {
class IConstNamedAttributes;
} // namespace Orrin::Containers

class CSubSkinPersistentData : public Orrin::DataModel::Objects::IDynamicPropertyValue
{
public:
    static constexpr const char* kClassGUID = "{C01F507E-1AD7-494C-819F-CD269B04257B}";

    CSubSkinPersistentData() = default;
    CSubSkinPersistentData(const CSubSkinPersistentData& other) = default;
    CSubSkinPersistentData& operator=(const CSubSkinPersistentData& other) = default;

    // The value itself when asked for its class GUID, else null.
    const void* GetConstMember(const char* name) const override;
    void* GetMember(const char* name) override;
    IDynamicPropertyValue* Clone() const override { return new CSubSkinPersistentData(*this); }
    // Every write counts as a change.
    bool IsEqual(const IDynamicPropertyValue&) const override { return false; }
    const char* GetTypeGUID() const override { return kClassGUID; }
    bool Serialize(Orrin::Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Orrin::Serialization::IReadDataStream& stream) override;

    int sourceType = 0;
    Orrin::Core::CCharString source;
    Orrin::AppEngine::CModelState state;
};

class CSubSkinPersistentWrapper : public Orrin::DataModel::ICaptureCustomProperty, public Orrin::Core::IDisconnect
{
public:
    explicit CSubSkinPersistentWrapper(Orrin::AppEngine::CGUISubSkinLightWidget* widget);
    CSubSkinPersistentWrapper(const CSubSkinPersistentWrapper&) = delete;
    CSubSkinPersistentWrapper& operator=(const CSubSkinPersistentWrapper&) = delete;
    ~CSubSkinPersistentWrapper() override;

    Orrin::Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvents; }
    const Orrin::DataModel::Objects::IDynamicPropertyValue& GetValue() const override;
    const Orrin::DataModel::Objects::IConstCustomPropertyInfo& GetInfo() const override { return m_info; }
    const Orrin::DataModel::IConstObjectInfo& GetObjectInfo() const override { return m_info; }
    // The value has no text form.
    char* GetValueAsText() const override { return nullptr; }
    void SetValueFromText(const char*) override {}
    void Disconnect() override;
    void SetValue(const Orrin::DataModel::Objects::IDynamicPropertyValue& value) override;
    void BeginCapture() override;
    void EndCapture() override;
    Orrin::Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvents; }
    Orrin::Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvents; }
    bool IsCapturing() const override { return m_capturing; }

    Orrin::DataModel::Objects::CCustomPropertyInfo& GetWritableInfo() { return m_info; }
    bool IsDirty() const { return m_dirty; }

private:
    using CListener = Orrin::Core::TCommandListener<Orrin::Core::TCommand<CSubSkinPersistentWrapper>>;

    void OnSourceChanged() { m_valueChangedEvents.Notify(); }
    void OnModelChanged();
    // A load or an unload replaces the model whose state the value holds.
    void OnOpenChanged()
    {
        if (!m_setting)
            m_dirty = true;
    }

    Orrin::DataModel::Objects::CCustomPropertyInfo m_info;
    mutable Orrin::Core::CEventProvider m_valueChangedEvents;
    mutable Orrin::Core::CEventProvider m_beginCaptureEvents;
    mutable Orrin::Core::CEventProvider m_endCaptureEvents;
    Orrin::AppEngine::CGUISubSkinLightWidget* m_widget;
    CListener m_sourceChanged{&CSubSkinPersistentWrapper::OnSourceChanged, this};
    CListener m_markupChanged{&CSubSkinPersistentWrapper::OnSourceChanged, this};
    CListener m_modelChanged{&CSubSkinPersistentWrapper::OnModelChanged, this};
    CListener m_openChanged{&CSubSkinPersistentWrapper::OnOpenChanged, this};
    bool m_subscribed = false;
    mutable CSubSkinPersistentData m_value;
    mutable bool m_dirty = true;
    bool m_setting = false;
    bool m_capturing = false;
};

namespace Orrin::AppEngine {

// "<id>.persistent_data" of the element, made persistent; false when the
// model refused it or a metadata attribute was invalid.
bool PublishSubSkinPersistentData(CGUISubSkinLightWidget& widget, const Containers::IConstNamedAttributes& attributes,
                                  CSkinModelFactory& factory, ISkinModel& model);

} // namespace Orrin::AppEngine
