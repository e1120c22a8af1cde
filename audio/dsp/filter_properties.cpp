/*
 * Sizes, fills and shares the input values of a filter, with a change flag beside each value.
 * ResizeFor takes the counts from the filter's infos and has to run before values are stored, so
 * InitFromFilter calls it first. Parameters are plain numbers, while the four other kinds sit in
 * reference-counted holders that ShareItem passes from one set to another.
 */
#include "audio/dsp/filter_properties.h"

#include "audio/dsp/filter.h"

namespace Orrin::Audio::DSP {

namespace {

template <typename Items>
void ReleaseAll(Items& items)
{
    // Storing an empty holder leaves the slot count as it was, so indexes stay valid and a later
    // SetHolder can fill the slot again.
    for (int i = 0; i < items.GetCount(); ++i)
        items.SetHolder(i, {});
}

// Hands a new item (count 1) to the slot, which keeps the only reference.
template <typename V, typename Item>
void Adopt(CFilterProperties::Items<V>& items, int index, Item* item)
{
    items.SetHolder(index, Core::RefCountItemPtr<V>(item));
}

} // namespace

bool IsKindDirty(const IConstFilterProperties& properties, int kind)
{
    // For an out-of-range kind CFilterProperties answers with an empty collection, so the loop
    // does not run and the result is false.
    const IConstDirtyFlags& flags = properties.GetDirtyFlags(kind);
    const int count = flags.GetCount();
    for (int i = 0; i < count; ++i)
        if (flags.GetItem(i).IsDirty())
            return true;
    return false;
}

bool IsAnyDirty(const IConstFilterProperties& properties)
{
    for (int kind = 0; kind < kFilterPropertyKindsCount; ++kind)
        if (IsKindDirty(properties, kind))
            return true;
    return false;
}

const IConstDirtyFlags& CFilterProperties::GetDirtyFlags(int kind) const
{
    // The range is tested before m_dirty is indexed, so -1 or 5 yields m_noFlags instead of a read
    // outside the array.
    if (kind < 0 || kind >= kFilterPropertyKindsCount)
        return m_noFlags;
    return m_dirty[kind];
}

CFilterProperties::CDirtyFlags& CFilterProperties::GetDirtyFlags(int kind)
{
    if (kind < 0 || kind >= kFilterPropertyKindsCount)
        return m_noFlags;
    return m_dirty[kind];
}

void CFilterProperties::ResizeFor(const IFilter& filter)
{
    // The entries follow the order of EFilterPropertyKind because the kind is the index; 7
    // parameters and 2 curves give {7, 0, 2, 0, 0}.
    const int counts[kFilterPropertyKindsCount] = {
        filter.GetInputParamsInfos().GetCount(), filter.GetInputStringsInfos().GetCount(),
        filter.GetInputCurvesInfos().GetCount(), filter.GetInputSurfacesInfos().GetCount(),
        filter.GetInputCustomPropertiesInfos().GetCount()};
    m_params.SetCount(counts[kParamsKind]);
    m_strings.SetCount(counts[kStringsKind]);
    m_curves.SetCount(counts[kCurvesKind]);
    m_surfaces.SetCount(counts[kSurfacesKind]);
    m_customProperties.SetCount(counts[kCustomPropertiesKind]);
    for (int kind = 0; kind < kFilterPropertyKindsCount; ++kind)
    {
        // Flags that stay keep their state; new ones start clear.
        m_dirty[kind].Resize(counts[kind]);
    }
}

void CFilterProperties::InitFromFilter(const IFilter& filter)
{
    ResizeFor(filter);
    using namespace DataModel::Objects;

    const Containers::IConstVector<IConstParamInfo>& params = filter.GetInputParamsInfos();
    for (int i = 0; i < params.GetCount(); ++i)
        m_params.SetValue(i, params.GetItem(i).GetDefault());

    const Containers::IConstVector<IConstStringInfo>& strings = filter.GetInputStringsInfos();
    for (int i = 0; i < strings.GetCount(); ++i)
        Adopt(m_strings, i, new Core::MTRefCountItem<const char*>(strings.GetItem(i).GetDefaultValue()));

    const Containers::IConstVector<IConstCurveInfo>& curves = filter.GetInputCurvesInfos();
    for (int i = 0; i < curves.GetCount(); ++i)
        Adopt(m_curves, i, new Core::MTRefCountItem<const Math::IFunction&>(curves.GetItem(i).GetDefaultFunction().Clone()));

    const Containers::IConstVector<IConstSurfaceInfo>& surfaces = filter.GetInputSurfacesInfos();
    for (int i = 0; i < surfaces.GetCount(); ++i)
        Adopt(m_surfaces, i,
              new Core::MTRefCountItem<const Math::IBinaryFunction&>(surfaces.GetItem(i).GetDefaultFunction().Clone()));

    const Containers::IConstVector<IConstCustomPropertyInfo>& customProperties = filter.GetInputCustomPropertiesInfos();
    for (int i = 0; i < customProperties.GetCount(); ++i)
        Adopt(m_customProperties, i,
              new Core::MTRefCountItem<const IDynamicPropertyValue&>(customProperties.GetItem(i).GetDefaultValue().Clone()));

    // Parameters are marked too, so whoever reads the flags first takes each default as a new
    // value.
    for (CDirtyFlags& flags : m_dirty)
        for (int i = 0; i < flags.GetCount(); ++i)
            flags.GetItem(i).SetDirty();
}

void CFilterProperties::ReleaseValues()
{
    // Parameters hold no references, so they and the dirty flags of all kinds keep their state.
    ReleaseAll(m_strings);
    ReleaseAll(m_curves);
    ReleaseAll(m_surfaces);
    ReleaseAll(m_customProperties);
}

void CFilterProperties::ClearAllDirty()
{
    for (CDirtyFlags& flags : m_dirty)
        for (int i = 0; i < flags.GetCount(); ++i)
            flags.GetItem(i).ClearDirty();
}

void CFilterProperties::ShareItem(int kind, int index, const CFilterProperties& other)
{
    // Parameters have no holder and reach the default case, as unknown kinds do, which changes
    // nothing. The index is not checked here: the caller keeps it within both sets, as
    // ApplyChanges does by looping to the smaller count.
    switch (kind)
    {
    case kStringsKind: m_strings.SetHolder(index, other.m_strings.GetHolder(index)); break;
    case kCurvesKind: m_curves.SetHolder(index, other.m_curves.GetHolder(index)); break;
    case kSurfacesKind: m_surfaces.SetHolder(index, other.m_surfaces.GetHolder(index)); break;
    case kCustomPropertiesKind:
        m_customProperties.SetHolder(index, other.m_customProperties.GetHolder(index));
        break;
    default: break;
    }
}

} // namespace Orrin::Audio::DSP
