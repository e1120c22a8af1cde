/*
 * Builds the parameter objects that publish a collection's count, one writable and one read-only.
 * Each is created over the caller's count and event, and its info is filled in through
 * GetWritableInfo before the pointer is handed out. For the writable one the order of the setters
 * matters, since later calls replace what earlier ones put in.
 */
#include "datamodel/wrappers/count_param_wrappers.h"

#include "datamodel/objects/enum_to_text.h"
#include "datamodel/objects/mt_shared_metadata.h"

namespace Orrin::DataModel {

// A null target is passed on as a null access pointer, not as &access, because the accessor would
// call GetCount and SetCount through null.
CCountParamWrapper::CCountParamWrapper(Containers::ICount* target, Core::IEventProvider* countChangedEvent)
    : CCountAccessHolder{CCountAccess(target)},
      TCaptureValueWrapper(target ? &access : nullptr, &CCountAccess::GetCount, &CCountAccess::SetCount,
                           countChangedEvent)
{
}

int GetInitialCollectionCount(const SCollectionCountAttributes& attributes)
{
    // The upper limit is applied last and so wins when the limits cross: count 5 with a minimum of
    // 8 and a maximum of 6 becomes 8, then 6.
    int count = attributes.count;
    if (count < attributes.minCount)
        count = attributes.minCount;
    if (count > attributes.maxCount)
        count = attributes.maxCount;
    return count;
}

CCountParamWrapper* NewCollectionCountParam(Containers::ICount& target, Core::IEventProvider* countChangedEvent,
                                            const char* name, const SCollectionCountAttributes& attributes)
{
    auto* wrapper = new CCountParamWrapper(&target, countChangedEvent);
    Objects::CParamInfo& info = wrapper->GetWritableInfo();
    info.SetName(name);
    info.SetMin(attributes.minCount);
    info.SetMax(attributes.maxCount);
    info.SetDefault(GetInitialCollectionCount(attributes));
    if (attributes.metadata)
        info.SetObjectsFactory(attributes.metadata);
    // The overrides come after the initial count was worked out from minCount: with a minCount of
    // 2 and a min of 0, a count of 0 still gives a default of 2.
    if (attributes.min)
        info.SetMin(*attributes.min);
    if (attributes.max)
        info.SetMax(*attributes.max);
    if (attributes.defaultValue)
        info.SetDefault(*attributes.defaultValue);

    Objects::CMTSharedMetadata metadata;
    // Read back and added first, so that setting the merged metadata below does not lose the
    // sub-parameter's own.
    if (const Runtime::IClonableNamedObjectsFactory* own = info.GetObjectsFactory())
        metadata.AddFactory(*own);
    metadata.AddConstParam("persistence_priority",
                           Objects::CParamInfo(Objects::kParamTypeBoolean, "Priority", "", "",
                                               new Objects::CEnumToText("Off;On", 0), 0.0, 1.0, 1.0));
    info.SetObjectsFactory(&metadata);

    info.SetType(Objects::kParamTypeInteger);
    info.SetValueToText(new Objects::CParamValueToText("%.0f", false, "{value}"), true);
    return wrapper;
}

CConstCountParamWrapper* NewForEachCountParam(Containers::IConstCount& target,
                                              Core::IEventProvider* countChangedEvent, const char* name)
{
    auto* wrapper = new CConstCountParamWrapper(&target, &Containers::IConstCount::GetCount, countChangedEvent);
    Objects::CParamInfo& info = wrapper->GetWritableInfo();
    info.SetName(name);
    info.SetMin(0.0);
    info.SetMax(INT_MAX);
    info.SetDefault(target.GetCount());
    info.SetType(Objects::kParamTypeInteger);
    return wrapper;
}

} // namespace Orrin::DataModel
