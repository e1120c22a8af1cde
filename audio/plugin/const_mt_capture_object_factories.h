// TConstMTCaptureObjectFactories: the output factories of one kind, one per
// output the filter declares, in the filter's order. Users see them read-only;
// the internals publish into them through GetVector.
#pragma once

#include "audio/plugin/mt_capture_object_factory.h"
#include "core/containers/vector_adapters.h"

namespace Orrin::Audio::Plugin {

template <typename IInfo, typename CInfo>
class TConstMTCaptureObjectFactories
    : public CoreUtilities::TDynamicCollection<
          TMTCaptureObjectFactory<IInfo, CInfo>,
          DataModel::TIConstCaptureObjectFactory<typename TCaptureFactoryValue<IInfo>::Type, IInfo>>
{
public:
    using Factory = TMTCaptureObjectFactory<IInfo, CInfo>;
    using T = typename Factory::T;

    // One factory per info: a copy of the info sharing its metadata factory,
    // the filter's current value published into it, then `lock` (the
    // internals' output objects lock, not owned) as external lock.
    TConstMTCaptureObjectFactories(const Containers::IConstVector<IInfo>& infos,
                                   const Containers::IConstValueVector<T>& values, Core::ILock* lock)
    {
        this->m_vector.SetSize(0, false);
        this->m_vector.SetSize(infos.GetCount(), false);
        for (int i = 0; i < infos.GetCount(); ++i) {
            Factory& factory = this->m_vector[i];
            factory.CopyInfo(infos.GetItem(i));
            factory.PublishValue(values.GetValue(i));
            factory.SetLock(lock);
        }
    }
    TConstMTCaptureObjectFactories(const TConstMTCaptureObjectFactories&) = delete;
    TConstMTCaptureObjectFactories& operator=(const TConstMTCaptureObjectFactories&) = delete;
};

} // namespace Orrin::Audio::Plugin
