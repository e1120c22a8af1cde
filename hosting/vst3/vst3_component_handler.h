// The host side of a hosted VST 3 plug-in's edit controller: the plug-in's
// edits (begin, value, end) become changes and gestures of the parameter
// adapters; every other request of the handler interfaces is answered and
// otherwise ignored (restartComponent re-reads nothing).
//
// Runs on whatever thread the plug-in calls from and reaches only the
// collection's lock-free operations and the adapters' locked events. Clear
// cuts it from the collection before the plug-in is unloaded, so that late
// calls do no harm.
#pragma once

#include <atomic>

#include "hosting/vst3/fobject.h"
#include "hosting/vst3/vst3_host_params_adapter.h"

namespace Orrin::Audio::VST3Host {

class CVST3ComponentHandler : public FObject,
                              public OrrinVST3::Vst::IComponentHandler,
                              public OrrinVST3::Vst::IUnitHandler,
                              public OrrinVST3::Vst::IComponentHandler2
{
public:
    // One reference, the creator's. The collection is not owned.
    explicit CVST3ComponentHandler(CVST3HostParamsAdapter* params) : m_params(params) {}

    OrrinVST3::tresult queryInterface(const OrrinVST3::TUID _iid, void** obj) override;
    OrrinVST3::uint32 addRef() override { return FObject::addRef(); }
    OrrinVST3::uint32 release() override { return FObject::release(); }

    using FObject::isA;
    const char* isA() const override { return getFClassID(); }
    bool isTypeOf(const char* className, bool askBaseClass = true) const override
    {
        return IsClassName(className, getFClassID(), askBaseClass);
    }
    static const char* getFClassID() { return "CVST3ComponentHandler"; }

    OrrinVST3::tresult notifyUnitSelection(OrrinVST3::Vst::UnitID unitId) override;
    OrrinVST3::tresult notifyProgramListChange(OrrinVST3::Vst::ProgramListID listId,
                                               OrrinVST3::int32 programIndex) override;
    // Starts the gesture of an automatable parameter.
    OrrinVST3::tresult beginEdit(OrrinVST3::Vst::ParamID id) override;
    OrrinVST3::tresult performEdit(OrrinVST3::Vst::ParamID id, OrrinVST3::Vst::ParamValue valueNormalized) override;
    OrrinVST3::tresult endEdit(OrrinVST3::Vst::ParamID id) override;
    OrrinVST3::tresult restartComponent(OrrinVST3::int32 flags) override;
    OrrinVST3::tresult setDirty(OrrinVST3::TBool state) override;
    // kNotImplemented: the host opens editors only on the user's request.
    OrrinVST3::tresult requestOpenEditor(OrrinVST3::FIDString name) override;
    OrrinVST3::tresult startGroupEdit() override;
    OrrinVST3::tresult finishGroupEdit() override;

    // Forgets the collection: later edits do nothing and still succeed.
    void Clear() { m_params.store(nullptr, std::memory_order_release); }

private:
    ~CVST3ComponentHandler() override = default;

    std::atomic<CVST3HostParamsAdapter*> m_params;
};

} // namespace Orrin::Audio::VST3Host
