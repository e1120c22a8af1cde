// One parameter of a hosted VST 3 plug-in as a model parameter. Model values
// are plain values in the parameter's units; the edit controller converts
// them to and from the normalized values (0 to 1) it stores and the plug-in's
// processor receives. Range, default, texts and the position mapping all come
// from the controller.
//
// The collection (CVST3HostParamsAdapter) owns the normalized value array
// that the audio processor reads; each adapter writes its own entry (its
// value slot). Only the update thread calls setParamNormalized: a value set
// on another thread waits in the slot, flagged pending, until the collection
// flushes it on the update thread.
//
// Threads: SetValue and SetValueQuietly run on any thread; the three events
// lock around their listeners, which run on the thread that changed the
// value; gesture state, notification depth and the pending flag are atomic.
// Neither SetValue, SetValueQuietly, the edit notification nor the gesture
// operations allocate.
#pragma once

#include <atomic>

#include "audio/plugin/thread_update_notifier.h"
#include "core/events/event_provider.h"
#include "core/events/mt_event_provider.h"
#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/values/param_info.h"
#include "hosting/vst3/vst3_call_gate.h"
#include "platform/vst3/vst3_interface.h"

namespace Orrin::Audio::VST3Host {

class CVST3HostParamAdapter : public virtual DataModel::ICaptureParam
{
public:
    // Plain value to position and back through the controller.
    class CVST3PositionMapper : public DataModel::Objects::IParamPositionMapper
    {
    public:
        explicit CVST3PositionMapper(const CVST3HostParamAdapter* owner) : m_owner(owner) {}
        // plainParamToNormalized; 0 without controller.
        double ValueToPosition(double value) const override;
        // normalizedParamToPlain; 0 without controller.
        double PositionToValue(double position) const override;
        // A mapper on the same parameter, valid while it exists.
        IParamPositionMapper* Clone() const override { return new CVST3PositionMapper(m_owner); }

    private:
        const CVST3HostParamAdapter* m_owner;
    };

    // The parameter's info and its value-to-text converter in one.
    class CVST3ParamInfoAdapter : public virtual DataModel::Objects::IConstParamInfo,
                                  public DataModel::Objects::IParamValueToText
    {
    public:
        explicit CVST3ParamInfoAdapter(const CVST3HostParamAdapter* owner) : m_owner(owner), m_mapper(owner) {}
        CVST3ParamInfoAdapter(const CVST3ParamInfoAdapter&) = delete;
        CVST3ParamInfoAdapter& operator=(const CVST3ParamInfoAdapter&) = delete;

        // The title.
        const char* GetName() const override { return m_name.GetString(); }
        // The title as well.
        const char* GetDescription() const override { return m_description.GetString(); }
        const Runtime::IClonableNamedObjectsFactory* GetObjectsFactory() const override { return nullptr; }
        // Never raised.
        Core::IEventProvider& GetChangedEvent() const override { return m_changedEvent; }
        // stepCount 1: boolean; 2 or more: integer; 0 or less: continuous.
        unsigned GetType() const override;
        const char* GetUnit() const override { return m_unit.GetString(); }
        const DataModel::Objects::IParamValueToText& GetValueToText() const override { return *this; }
        const DataModel::Objects::IParamPositionMapper& GetPositionMapper() const override { return m_mapper; }
        // The plain values of 0, the default and 1; 0 without controller.
        double GetMin() const override;
        double GetDefault() const override;
        double GetMax() const override;

        // The plug-in's text for the value as UTF-8 (null when it is empty);
        // when the plug-in refuses, the value in the "C" locale, "%.0f" for
        // boolean and integer parameters, "%.2f" for continuous ones. Null
        // without controller.
        char* ValueToText(char*& text, double value) const override;
        // The plug-in reads the text; `value` is set only when it succeeds.
        bool TextToValue(const char* text, double& value) const override;
        // Converts like this one, with empty texts.
        DataModel::Objects::IParamValueToText* Clone() const override;

        // Re-reads the parameter's info from the controller (the result is
        // not inspected) and takes title and units from it.
        void Update();

    private:
        const CVST3HostParamAdapter* m_owner;
        Core::CCharString m_unit;
        Core::CCharString m_name;
        Core::CCharString m_description;
        mutable Core::CEventProvider m_changedEvent;
        CVST3PositionMapper m_mapper;
    };

    CVST3HostParamAdapter();
    CVST3HostParamAdapter(const CVST3HostParamAdapter&) = delete;
    CVST3HostParamAdapter& operator=(const CVST3HostParamAdapter&) = delete;
    ~CVST3HostParamAdapter() override = default;

    // Set up by the collection: parameter `index` of `controller` (not
    // owned), writing `valueSlot`. `readable` is false when the controller
    // refused the parameter's info: such an adapter keeps no controller, so
    // it never reads or sets another parameter through an unread ID.
    void Setup(OrrinVST3::Vst::IEditController* controller, int index, std::atomic<double>* valueSlot,
               bool readable);
    // Forgets controller, value slot and notifier.
    void Detach();
    void SetUpdateNotifier(Plugin::IThreadUpdateNotifier* notifier) { m_updateNotifier = notifier; }
    // The owning adapter's gate, which a value sent at once on the update
    // thread passes (see vst3_call_gate.h).
    void SetCallGate(CVST3CallGate* gate) { m_gate = gate; }

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    // The plain value of the controller's normalized value, or of the value
    // still waiting to be sent; 0 without controller.
    double GetValue() const override;
    const DataModel::Objects::IConstParamInfo& GetInfo() const override { return m_info; }
    const DataModel::IConstObjectInfo& GetObjectInfo() const override { return m_info; }
    char* GetValueAsText() const override;
    // Converted by the plug-in, clamped to the range, then SetValue.
    void SetValueFromText(const char* text) override;
    // Sends the value unless the controller (or the pending value) already
    // has it, then raises the value-changed event, once however deeply the
    // call nests. A NaN is ignored.
    void SetValue(double value) override;
    // Sends the value without comparing and without an event. A NaN is
    // ignored.
    void SetValueQuietly(double value);

    void BeginCapture() override;
    void EndCapture() override;
    bool IsCapturing() const override { return m_captureState.load(std::memory_order_acquire) == 1; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }

    // The plug-in edited the value (already in the value slot): raises the
    // value-changed event unless a change of this adapter is being notified.
    void OnEdited();
    // Sends a pending value; true when one was sent.
    bool FlushPending();

    int GetIndex() const { return m_index; }
    OrrinVST3::Vst::ParamID GetID() const { return m_parameterInfo.id; }
    const OrrinVST3::Vst::ParameterInfo& GetParameterInfo() const { return m_parameterInfo; }
    OrrinVST3::Vst::IEditController* GetController() const { return m_controller; }
    const CVST3ParamInfoAdapter& GetInfoAdapter() const { return m_info; }
    bool IsPending() const { return m_pending.load(std::memory_order_acquire) == 1; }

private:
    // The normalized value through the controller when it is known, else
    // nothing; fills `normalized`.
    bool ToNormalized(double plain, double& normalized) const;
    // Steps shared by SetValue and SetValueQuietly: store, then send at once
    // or mark pending. Leaves the notification depth raised by one.
    void Send(double normalized);

    int32_t m_index = -1;
    OrrinVST3::Vst::ParameterInfo m_parameterInfo{};
    OrrinVST3::Vst::IEditController* m_controller = nullptr;
    mutable System::CMTEventProvider m_valueChangedEvent;
    mutable System::CMTEventProvider m_beginCaptureEvent;
    mutable System::CMTEventProvider m_endCaptureEvent;
    std::atomic<int32_t> m_captureState{0};
    std::atomic<int32_t> m_notificationDepth{0};
    CVST3ParamInfoAdapter m_info;
    std::atomic<double>* m_valueSlot = nullptr;
    Plugin::IThreadUpdateNotifier* m_updateNotifier = nullptr;
    CVST3CallGate* m_gate = nullptr;
    std::atomic<int32_t> m_pending{0};
};

} // namespace Orrin::Audio::VST3Host
