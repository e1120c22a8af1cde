// A filter's input values as it receives them: one value per input info of
// the filter (parameters, strings, curves, surfaces, custom properties), each
// with a dirty flag that says whether it changed.
//
// Texts, functions and custom-property values are shared items with atomic
// reference counts, so a set of properties passes them on without copying
// and the audio thread only adds and drops references.
#pragma once

#include "audio/dsp/dynamic_params_values.h"
#include "core/containers/vector_adapters.h"
#include "core/events/enable.h"
#include "core/ref_count.h"
#include "datamodel/objects/dynamic_property_value.h"
#include "math/function.h"

namespace Orrin::Audio::DSP {

class IFilter;

// The kinds of value; every per-kind operation takes one of these numbers.
enum EFilterPropertyKind : int
{
    kParamsKind = 0,
    kStringsKind = 1,
    kCurvesKind = 2,
    kSurfacesKind = 3,
    kCustomPropertiesKind = 4,
    kFilterPropertyKindsCount = 5
};

using IStringItem = Core::IRefCountItem<const char*>;
using ICurveItem = Core::IRefCountItem<const Math::IFunction&>;
using ISurfaceItem = Core::IRefCountItem<const Math::IBinaryFunction&>;
using ICustomPropertyItem = Core::IRefCountItem<const DataModel::Objects::IDynamicPropertyValue&>;

using IDirtyFlags = Containers::IVector<Core::IDirty>;
using IConstDirtyFlags = Containers::IConstVector<Core::IDirty>;

class IConstFilterProperties
{
public:
    virtual const Containers::IConstValueVector<double>& GetParamsValues() const = 0;
    // Items may be null in a set that was only resized, never initialised.
    virtual const Containers::IConstValueVector<IStringItem&>& GetStringsValues() const = 0;
    virtual const Containers::IConstValueVector<ICurveItem&>& GetCurvesValues() const = 0;
    virtual const Containers::IConstValueVector<ISurfaceItem&>& GetSurfacesValues() const = 0;
    virtual const Containers::IConstValueVector<ICustomPropertyItem&>& GetCustomPropertiesValues() const = 0;
    // One flag per value of the kind; an unknown kind has none.
    virtual const IConstDirtyFlags& GetDirtyFlags(int kind) const = 0;
    virtual ~IConstFilterProperties() = default;
};

class IFilterProperties : public IConstFilterProperties
{
public:
    using IConstFilterProperties::GetParamsValues;
    using IConstFilterProperties::GetStringsValues;
    using IConstFilterProperties::GetCurvesValues;
    using IConstFilterProperties::GetSurfacesValues;
    using IConstFilterProperties::GetCustomPropertiesValues;
    using IConstFilterProperties::GetDirtyFlags;

    virtual Containers::IValueVector<double>& GetParamsValues() = 0;
    virtual Containers::IValueVector<IStringItem&>& GetStringsValues() = 0;
    virtual Containers::IValueVector<ICurveItem&>& GetCurvesValues() = 0;
    virtual Containers::IValueVector<ISurfaceItem&>& GetSurfacesValues() = 0;
    virtual Containers::IValueVector<ICustomPropertyItem&>& GetCustomPropertiesValues() = 0;
    virtual IDirtyFlags& GetDirtyFlags(int kind) = 0;
};

// At least one flag of the kind is set.
bool IsKindDirty(const IConstFilterProperties& properties, int kind);
// At least one flag of any kind is set.
bool IsAnyDirty(const IConstFilterProperties& properties);

class CFilterProperties : public IFilterProperties
{
public:
    template <typename V>
    using Items = Containers::ValueVector<Core::IRefCountItem<V>&, Core::RefCountItemPtr<V>>;
    using CStringItems = Items<const char*>;
    using CCurveItems = Items<const Math::IFunction&>;
    using CSurfaceItems = Items<const Math::IBinaryFunction&>;
    using CCustomPropertyItems = Items<const DataModel::Objects::IDynamicPropertyValue&>;
    using CDirtyFlags = CoreUtilities::TDynamicCollection<Core::CDirty, Core::IDirty>;

    CFilterProperties() = default;
    CFilterProperties(const CFilterProperties&) = delete;
    CFilterProperties& operator=(const CFilterProperties&) = delete;

    const Containers::IConstValueVector<double>& GetParamsValues() const override { return m_params; }
    const Containers::IConstValueVector<IStringItem&>& GetStringsValues() const override { return m_strings; }
    const Containers::IConstValueVector<ICurveItem&>& GetCurvesValues() const override { return m_curves; }
    const Containers::IConstValueVector<ISurfaceItem&>& GetSurfacesValues() const override { return m_surfaces; }
    const Containers::IConstValueVector<ICustomPropertyItem&>& GetCustomPropertiesValues() const override
    {
        return m_customProperties;
    }
    const IConstDirtyFlags& GetDirtyFlags(int kind) const override;

    CDynamicParamsValues& GetParamsValues() override { return m_params; }
    CStringItems& GetStringsValues() override { return m_strings; }
    CCurveItems& GetCurvesValues() override { return m_curves; }
    CSurfaceItems& GetSurfacesValues() override { return m_surfaces; }
    CCustomPropertyItems& GetCustomPropertiesValues() override { return m_customProperties; }
    CDirtyFlags& GetDirtyFlags(int kind) override;

    // One value and one clear flag per input info of each kind; new parameter
    // values are left as allocated, new items are null.
    void ResizeFor(const IFilter& filter);
    // Resized, then every value at its info's default (new items holding
    // copies of the default texts, functions and property values) and dirty.
    void InitFromFilter(const IFilter& filter);
    // Every item released, its slot null.
    void ReleaseValues();
    void ClearAllDirty();

    // Makes this set's item `index` of `kind` (not parameters) the same item
    // as in `other`, one more reference to it.
    void ShareItem(int kind, int index, const CFilterProperties& other);

private:
    CDynamicParamsValues m_params;
    CStringItems m_strings;
    CCurveItems m_curves;
    CSurfaceItems m_surfaces;
    CCustomPropertyItems m_customProperties;
    CDirtyFlags m_dirty[kFilterPropertyKindsCount];
    // What an unknown kind answers: never resized, so always empty.
    CDirtyFlags m_noFlags;
};

} // namespace Orrin::Audio::DSP
