// The "count" parameters that skins publish for collections: a COLLECTION's
// count is writable (the collection clamps what it is given to its own
// minimum and maximum), a FOREACH's count only follows its sources. Both
// announce changes through the collection's count-changed event, never
// through an event of their own.
#pragma once

#include <climits>
#include <optional>

#include "core/containers/vector_views.h"
#include "datamodel/objects/named_objects_factory.h"
#include "datamodel/wrappers/capture_value_wrapper.h"

namespace Orrin::DataModel {

// Both operations of a count seen from one class: a member pointer to the
// getter, which the count inherits from a virtual base, cannot be taken as
// one of the count itself.
class CCountAccess
{
public:
    explicit CCountAccess(Containers::ICount* target) : m_target(target) {}

    int GetCount() const { return m_target->GetCount(); }
    void SetCount(int count) { m_target->SetCount(count); }

private:
    Containers::ICount* m_target;
};

namespace WrapperDetail {

// Built before the wrapper that points at it.
struct CCountAccessHolder
{
    CCountAccess access;
};

} // namespace WrapperDetail

// Writes reach SetCount truncated toward zero.
class CCountParamWrapper
    : private WrapperDetail::CCountAccessHolder,
      public TCaptureValueWrapper<CCountAccess, Objects::IConstParamInfo, Objects::CParamInfo, int, int,
                                  DefaultGetValueConverter<int, double, int>>
{
public:
    // A null target reads the info's default and writes nothing. The event
    // (may be null, the wrapper then owns one) is not owned.
    CCountParamWrapper(Containers::ICount* target, Core::IEventProvider* countChangedEvent);
};

using CConstCountParamWrapper = TConstCaptureValueWrapper<Containers::IConstCount, Objects::IConstParamInfo,
                                                          Objects::CParamInfo, int,
                                                          DefaultGetValueConverter<int, double, double>>;

// What a COLLECTION element says about its count: "count", "min_count" and
// "max_count", then the attributes of its "count" sub-parameter (metadata,
// minimum, maximum, default), which override the range and default.
struct SCollectionCountAttributes
{
    int count = 0;
    int minCount = 0;
    int maxCount = INT_MAX;
    const Runtime::IClonableNamedObjectsFactory* metadata = nullptr; // not owned, may be null
    std::optional<double> min;
    std::optional<double> max;
    std::optional<double> defaultValue;
};

// The count a collection starts with: "count" raised to "min_count", then
// lowered to "max_count".
int GetInitialCollectionCount(const SCollectionCountAttributes& attributes);

// A new parameter over the collection's count. Its info: the name; the range
// "min_count" to "max_count" and the initial count as default, unless the
// sub-parameter overrides them; the sub-parameter's metadata together with a
// read-only "persistence_priority" of 1, so that a group restores the count
// before the members that depend on it; integer type shown as "%.0f". The
// target and the event are not owned. The caller owns the result.
CCountParamWrapper* NewCollectionCountParam(Containers::ICount& target, Core::IEventProvider* countChangedEvent,
                                            const char* name, const SCollectionCountAttributes& attributes);

// A new read-only parameter over a FOREACH collection's count: integer, 0 to
// 2147483647, the count at creation as default.
CConstCountParamWrapper* NewForEachCountParam(Containers::IConstCount& target,
                                              Core::IEventProvider* countChangedEvent, const char* name);

} // namespace Orrin::DataModel
