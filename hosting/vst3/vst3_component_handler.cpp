/*
 * Turns a plug-in's edit calls into calls on the parameter collection. Begin and end look up one
 * adapter by parameter id, while a value goes to the collection itself. Nothing is kept here
 * between calls, so every edit call loads the collection pointer afresh and returns success even
 * when that is null.
 */
#include "hosting/vst3/vst3_component_handler.h"

namespace Orrin::Audio::VST3Host {

using namespace OrrinVST3;
using namespace OrrinVST3::Vst;

tresult CVST3ComponentHandler::queryInterface(const TUID _iid, void** obj)
{
    // The result is nulled before the id is checked, so a null id still leaves the caller a null
    // pointer.
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!_iid)
        return kInvalidArgument;
    // Each interface is a separate base with its own address, so the cast must match the id asked
    // for.
    if (IsSameTUID(_iid, IComponentHandler::iid))
        return Answer(static_cast<IComponentHandler*>(this), obj);
    if (IsSameTUID(_iid, IUnitHandler::iid))
        return Answer(static_cast<IUnitHandler*>(this), obj);
    if (IsSameTUID(_iid, IComponentHandler2::iid))
        return Answer(static_cast<IComponentHandler2*>(this), obj);
    return FObject::queryInterface(_iid, obj);
}

tresult CVST3ComponentHandler::notifyUnitSelection(UnitID)
{
    return kResultOk;
}

tresult CVST3ComponentHandler::notifyProgramListChange(ProgramListID, int32)
{
    return kResultOk;
}

tresult CVST3ComponentHandler::beginEdit(ParamID id)
{
    // Tested and used through one local copy, so a Clear in between cannot make it null here.
    if (CVST3HostParamsAdapter* params = m_params.load(std::memory_order_acquire))
    {
        const int index = params->FindAutomatableIndex(id);
        // Index 0 is valid; a negative one means no automatable parameter has this id, and the
        // gesture is dropped.
        if (index >= 0)
            params->GetAdapter(index).BeginCapture();
    }
    return kResultOk;
}

tresult CVST3ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized)
{
    // No automatable lookup here, unlike the gestures: the collection receives every id.
    if (CVST3HostParamsAdapter* params = m_params.load(std::memory_order_acquire))
        params->OnParamEdited(id, valueNormalized);
    return kResultOk;
}

tresult CVST3ComponentHandler::endEdit(ParamID id)
{
    if (CVST3HostParamsAdapter* params = m_params.load(std::memory_order_acquire))
    {
        // Looked up again by id; whether a beginEdit came before is not checked.
        const int index = params->FindAutomatableIndex(id);
        if (index >= 0)
            params->GetAdapter(index).EndCapture();
    }
    return kResultOk;
}

tresult CVST3ComponentHandler::restartComponent(int32)
{
    return kResultOk;
}

tresult CVST3ComponentHandler::setDirty(TBool)
{
    return kResultOk;
}

tresult CVST3ComponentHandler::requestOpenEditor(FIDString)
{
    return kNotImplemented;
}

tresult CVST3ComponentHandler::startGroupEdit()
{
    return kResultOk;
}

tresult CVST3ComponentHandler::finishGroupEdit()
{
    return kResultOk;
}

} // namespace Orrin::Audio::VST3Host
