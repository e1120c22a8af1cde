#include "datamodel/objects/capture_object_mt_proxy.h"

#include "datamodel/objects/curve_info.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"
#include "datamodel/values/surface_info.h"

namespace Orrin::DataModel::CaptureProxyDetail {

class CPostedRelay::CPostedCommand : public Core::ICommand
{
public:
    CPostedCommand(std::shared_ptr<CPostedRelay> relay, EKind kind) : m_relay(std::move(relay)), m_kind(kind) {}

    // An invoker that drops the command unrun must not leave later changes
    // waiting for a post that never comes.
    ~CPostedCommand() override
    {
        if (!m_ran)
            m_relay->Unpost(m_kind);
    }

    void Execute() override
    {
        m_ran = true;
        m_relay->Run(m_kind);
    }

private:
    std::shared_ptr<CPostedRelay> m_relay;
    EKind m_kind;
    bool m_ran = false;
};

CPostedRelay::CPostedRelay(Core::ICommand& update, Core::ICommand& capture)
    : m_commands{&update, &capture}, m_posted{false, false}
{
}

void CPostedRelay::Post(const std::shared_ptr<CPostedRelay>& relay, System::IThreadInvoker& invoker, EKind kind)
{
    if (relay->m_posted[kind].exchange(true))
        return;
    invoker.InvokeAsync(new CPostedCommand(relay, kind), true);
}

void CPostedRelay::Detach()
{
    System::CScopedLock lock(m_lock);
    m_attached = false;
}

void CPostedRelay::Run(EKind kind)
{
    // Cleared before the delivery reads the proxy's flags: a change made
    // from here on posts again.
    Unpost(kind);
    System::CScopedLock lock(m_lock);
    if (m_attached)
        m_commands[kind]->Execute();
}

} // namespace Orrin::DataModel::CaptureProxyDetail

namespace Orrin::DataModel {

// The five value kinds, built once here.
template class TConstCaptureObjectMTProxy<IConstCaptureParam, Objects::CParamInfo>;
template class TConstCaptureObjectMTProxy<IConstCaptureString, Objects::CStringInfo>;
template class TConstCaptureObjectMTProxy<IConstCaptureCurve, Objects::CCurveInfo>;
template class TConstCaptureObjectMTProxy<IConstCaptureSurface, Objects::CSurfaceInfo>;
template class TConstCaptureObjectMTProxy<IConstCaptureCustomProperty, Objects::CCustomPropertyInfo>;

template class TCaptureObjectMTProxy<ICaptureParam, IConstCaptureParam, Objects::CParamInfo>;
template class TCaptureObjectMTProxy<ICaptureString, IConstCaptureString, Objects::CStringInfo>;
template class TCaptureObjectMTProxy<ICaptureCurve, IConstCaptureCurve, Objects::CCurveInfo>;
template class TCaptureObjectMTProxy<ICaptureSurface, IConstCaptureSurface, Objects::CSurfaceInfo>;
template class TCaptureObjectMTProxy<ICaptureCustomProperty, IConstCaptureCustomProperty, Objects::CCustomPropertyInfo>;

} // namespace Orrin::DataModel
