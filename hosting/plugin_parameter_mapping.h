// The two hosted-parameter listeners of the plug-in slot action: a mapped
// parameter makes one skin control follow one hosted parameter while the
// user moves it, a learner assigns the hosted parameter the user touches to
// the first free control.
#pragma once

#include "hosting/load_audio_plugin_action.h"
#include "hosting/parameter_listener.h"

namespace Orrin::Audio::PluginHost {

class CLoadAudioPluginAction::CMappedParameter : public CParameterListener
{
public:
    // `min` and `max` are the part of the hosted parameter's normalized range
    // that the control's whole range covers.
    CMappedParameter(DataModel::ICaptureParam* hosted, DataModel::ICaptureParam* control, double min, double max,
                     bool active, System::IThreadInvoker* invoker);

    // Ends a gesture still open on the control.
    void Disconnect() override;
    // For a hosted parameter already in a gesture when the mapping is made.
    void BeginFollowing() { OnBeginCapture(); }
    bool IsFollowing() const { return m_following; }

protected:
    void OnBeginCapture() override;
    void OnValueChanged() override;
    void OnEndCapture() override;

private:
    DataModel::ICaptureParam* m_control;
    bool m_following = false;
    double m_min;
    double m_max;
};

class CLoadAudioPluginAction::CParamLearner : public CParameterListener
{
public:
    CParamLearner(CLoadAudioPluginAction& action, DataModel::ICaptureParam* hosted, int index, bool learnable,
                  System::IThreadInvoker* invoker);

    void SetLearnable(bool learnable) { m_learnable = learnable; }
    bool IsLearnable() const { return m_learnable; }
    int GetIndex() const { return m_index; }

protected:
    void OnBeginCapture() override { Learn(); }
    void OnValueChanged() override { Learn(); }
    void OnEndCapture() override { Learn(); }

private:
    void Learn();

    CLoadAudioPluginAction& m_action;
    int m_index;
    bool m_learnable;
};

} // namespace Orrin::Audio::PluginHost
