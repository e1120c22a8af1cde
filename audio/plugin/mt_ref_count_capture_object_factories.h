// TMTRefCountCaptureObjectFactories: the input factories of one kind, one per
// input the filter declares, in the filter's order. Users may write them; the
// internals reach the factories themselves through GetVector.
#pragma once

#include "audio/plugin/mt_ref_count_capture_object_factory.h"
#include "core/containers/vector_adapters.h"

namespace Orrin::Audio::Plugin {

template <typename T, typename IInfo, typename CInfo>
class TMTRefCountCaptureObjectFactories
    : public CoreUtilities::TDynamicCollection<TMTRefCountCaptureObjectFactory<T, IInfo, CInfo>,
                                               DataModel::TICaptureObjectFactory<T, IInfo>>
{
public:
    using Factory = TMTRefCountCaptureObjectFactory<T, IInfo, CInfo>;

    // One factory per info: a copy of the info sharing its metadata factory,
    // the info's default value, and only then `lock` (the internals' input
    // objects lock, not owned): the first value is stored before anyone
    // else can see the factory.
    TMTRefCountCaptureObjectFactories(const Containers::IConstVector<IInfo>& infos, Core::ILock* lock)
    {
        this->m_vector.SetSize(0, false);
        this->m_vector.SetSize(infos.GetCount(), false);
        for (int i = 0; i < infos.GetCount(); ++i) {
            Factory& factory = this->m_vector[i];
            factory.CopyInfo(infos.GetItem(i));
            factory.SetValue(DataModel::CaptureDetail::TKind<T>::DefaultOf(infos.GetItem(i)));
            factory.SetLock(lock);
        }
    }
    TMTRefCountCaptureObjectFactories(const TMTRefCountCaptureObjectFactories&) = delete;
    TMTRefCountCaptureObjectFactories& operator=(const TMTRefCountCaptureObjectFactories&) = delete;
};

} // namespace Orrin::Audio::Plugin
