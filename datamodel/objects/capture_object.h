// Captured objects: the values of the data model (parameters, strings, curves,
// surfaces, custom properties), each with an info, a value-changed event and an
// edit-gesture state. T is the value type, IInfo the typed info interface.
#pragma once

#include "core/runtime/type_info.h"

namespace Orrin::Math {
class IFunction;
class IBinaryFunction;
} // namespace Orrin::Math

namespace Orrin::DataModel::Objects {
class IConstParamInfo;
class IConstStringInfo;
class IConstCurveInfo;
class IConstSurfaceInfo;
class IConstCustomPropertyInfo;
class IDynamicPropertyValue;
} // namespace Orrin::DataModel::Objects

namespace Orrin::DataModel {

template <typename T, typename IInfo>
class TIConstCaptureObject
{
public:
    virtual ~TIConstCaptureObject() = default;
};

template <typename T, typename IInfo>
class TICaptureObject : public virtual TIConstCaptureObject<T, IInfo>
{
};

// The names under which the system lists the captured-object interfaces.
using IConstCaptureParam = TIConstCaptureObject<double, Objects::IConstParamInfo>;
using IConstCaptureString = TIConstCaptureObject<const char*, Objects::IConstStringInfo>;
using IConstCaptureCurve = TIConstCaptureObject<const Math::IFunction&, Objects::IConstCurveInfo>;
using IConstCaptureSurface = TIConstCaptureObject<const Math::IBinaryFunction&, Objects::IConstSurfaceInfo>;
using IConstCaptureCustomProperty =
    TIConstCaptureObject<const Objects::IDynamicPropertyValue&, Objects::IConstCustomPropertyInfo>;

using ICaptureParam = TICaptureObject<double, Objects::IConstParamInfo>;
using ICaptureString = TICaptureObject<const char*, Objects::IConstStringInfo>;
using ICaptureCurve = TICaptureObject<const Math::IFunction&, Objects::IConstCurveInfo>;
using ICaptureSurface = TICaptureObject<const Math::IBinaryFunction&, Objects::IConstSurfaceInfo>;
using ICaptureCustomProperty =
    TICaptureObject<const Objects::IDynamicPropertyValue&, Objects::IConstCustomPropertyInfo>;

} // namespace Orrin::DataModel

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<DataModel::ICaptureParam>
{
    static constexpr const char* kName = "ICaptureParam";
    static constexpr const char* kGUID = "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}";
};

template <>
struct TTypeIdentity<DataModel::ICaptureString>
{
    static constexpr const char* kName = "ICaptureString";
    static constexpr const char* kGUID = "{1D41C51D-D802-4836-BFC9-14D33EDE6974}";
};

template <>
struct TTypeIdentity<DataModel::ICaptureCurve>
{
    static constexpr const char* kName = "ICaptureCurve";
    static constexpr const char* kGUID = "{AED469E0-03FF-49c1-B1C6-EE8EFB1A691B}";
};

template <>
struct TTypeIdentity<DataModel::ICaptureSurface>
{
    static constexpr const char* kName = "ICaptureSurface";
    static constexpr const char* kGUID = "{98B642F9-935C-4f63-94FD-66A23E6E11B2}";
};

template <>
struct TTypeIdentity<DataModel::ICaptureCustomProperty>
{
    static constexpr const char* kName = "ICaptureCustomProperty";
    static constexpr const char* kGUID = "{D6F430BF-27F2-4412-95D9-BFCACAB3FDDD}";
};

template <>
struct TTypeIdentity<DataModel::IConstCaptureParam>
{
    static constexpr const char* kName = "IConstCaptureParam";
    static constexpr const char* kGUID = "{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}";
};

template <>
struct TTypeIdentity<DataModel::IConstCaptureString>
{
    static constexpr const char* kName = "IConstCaptureString";
    static constexpr const char* kGUID = "{30196F3F-B5D5-4571-930A-83D3F0E32D16}";
};

template <>
struct TTypeIdentity<DataModel::IConstCaptureCurve>
{
    static constexpr const char* kName = "IConstCaptureCurve";
    static constexpr const char* kGUID = "{AAFF14E1-90D5-4e7b-96A5-FB6FE8A42F04}";
};

template <>
struct TTypeIdentity<DataModel::IConstCaptureSurface>
{
    static constexpr const char* kName = "IConstCaptureSurface";
    static constexpr const char* kGUID = "{72BCFC64-1048-4321-BA13-3A56808BD2F3}";
};

template <>
struct TTypeIdentity<DataModel::IConstCaptureCustomProperty>
{
    static constexpr const char* kName = "IConstCaptureCustomProperty";
    static constexpr const char* kGUID = "{3DBC9638-F75F-40c4-866D-74377031ECC8}";
};

} // namespace Orrin::Runtime
