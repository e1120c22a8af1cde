// Proxies of captured objects: a captured value that stands for another one
// (kept on another thread, or refreshed by a timer) and hands the other's
// changes over to its own listeners when told to. UpdateValue delivers what is
// pending; EnableUpdate(false) holds deliveries and refreshes back until it is
// switched on again.
#pragma once

#include "core/refresh_time.h"
#include "core/runtime/type_info.h"
#include "datamodel/objects/capture_object.h"

namespace Orrin::DataModel {

class IProxyValueUpdate
{
public:
    virtual void UpdateValue() = 0;
    virtual void EnableUpdate(bool enabled) = 0;
    virtual ~IProxyValueUpdate() = default;
};

// IConst is a read-only captured-object interface (TIConstCaptureObject).
template <typename IConst>
class TIConstCaptureObjectProxy : public virtual IConst, public virtual IProxyValueUpdate
{
};

// IConst and IWritable are the read-only and writable interfaces of the same
// value kind.
template <typename IConst, typename IWritable>
class TICaptureObjectProxy : public virtual TIConstCaptureObjectProxy<IConst>, public virtual IWritable
{
};

// Proxies refreshed by a periodic timer.
template <typename IConst>
class TIConstCaptureObjectTimerProxy : public virtual TIConstCaptureObjectProxy<IConst>,
                                       public virtual Core::IRefreshTime
{
};

template <typename IConst, typename IWritable>
class TICaptureObjectTimerProxy : public virtual TIConstCaptureObjectTimerProxy<IConst>,
                                  public virtual TICaptureObjectProxy<IConst, IWritable>
{
};

using IConstCaptureParamProxy = TIConstCaptureObjectProxy<IConstCaptureParam>;
using IConstCaptureStringProxy = TIConstCaptureObjectProxy<IConstCaptureString>;
using IConstCaptureCurveProxy = TIConstCaptureObjectProxy<IConstCaptureCurve>;
using IConstCaptureSurfaceProxy = TIConstCaptureObjectProxy<IConstCaptureSurface>;
using IConstCaptureCustomPropertyProxy = TIConstCaptureObjectProxy<IConstCaptureCustomProperty>;

using ICaptureParamProxy = TICaptureObjectProxy<IConstCaptureParam, ICaptureParam>;
using ICaptureStringProxy = TICaptureObjectProxy<IConstCaptureString, ICaptureString>;
using ICaptureCurveProxy = TICaptureObjectProxy<IConstCaptureCurve, ICaptureCurve>;
using ICaptureSurfaceProxy = TICaptureObjectProxy<IConstCaptureSurface, ICaptureSurface>;
using ICaptureCustomPropertyProxy = TICaptureObjectProxy<IConstCaptureCustomProperty, ICaptureCustomProperty>;

namespace CaptureProxyDetail {

// The value type and the info interface of a read-only captured-object
// interface.
template <typename IConst>
struct TInterfaceTraits;

template <typename T, typename IInfo>
struct TInterfaceTraits<TIConstCaptureObject<T, IInfo>>
{
    using Value = T;
    using Info = IInfo;
};

} // namespace CaptureProxyDetail

} // namespace Orrin::DataModel

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<DataModel::ICaptureParamProxy>
{
    static constexpr const char* kName = "ICaptureParamProxy";
    static constexpr const char* kGUID = "{A8AA2B66-EB69-4C72-9AC9-37369F16311C}";
};

template <>
struct TTypeIdentity<DataModel::IConstCaptureParamProxy>
{
    static constexpr const char* kName = "IConstCaptureParamProxy";
    static constexpr const char* kGUID = "{BAC12AE3-7DDA-424B-A108-5576161281A6}";
};

template <>
struct TTypeIdentity<DataModel::ICaptureStringProxy>
{
    static constexpr const char* kName = "ICaptureStringProxy";
    static constexpr const char* kGUID = "{F1B8BEA2-6A67-4A55-8861-D6F8FC80CB85}";
};

template <>
struct TTypeIdentity<DataModel::IConstCaptureStringProxy>
{
    static constexpr const char* kName = "IConstCaptureStringProxy";
    static constexpr const char* kGUID = "{38FB6757-9CDB-44F1-AAF0-873477AE0819}";
};

template <>
struct TTypeIdentity<DataModel::ICaptureCurveProxy>
{
    static constexpr const char* kName = "ICaptureCurveProxy";
    static constexpr const char* kGUID = "{7DA8231B-9D60-4743-AF67-5D5DF1D40180}";
};

template <>
struct TTypeIdentity<DataModel::IConstCaptureCurveProxy>
{
    static constexpr const char* kName = "IConstCaptureCurveProxy";
    static constexpr const char* kGUID = "{C4A61C8A-65F0-4933-8949-A12FDCE557FD}";
};

template <>
struct TTypeIdentity<DataModel::ICaptureSurfaceProxy>
{
    static constexpr const char* kName = "ICaptureSurfaceProxy";
    static constexpr const char* kGUID = "{2492DF0E-0252-4F8E-9EBA-88F489CF775E}";
};

template <>
struct TTypeIdentity<DataModel::IConstCaptureSurfaceProxy>
{
    static constexpr const char* kName = "IConstCaptureSurfaceProxy";
    static constexpr const char* kGUID = "{91338A77-B291-40CF-8C1F-05E09722D0B5}";
};

template <>
struct TTypeIdentity<DataModel::ICaptureCustomPropertyProxy>
{
    static constexpr const char* kName = "ICaptureCustomPropertyProxy";
    static constexpr const char* kGUID = "{2224A92F-9E26-465A-910E-FEF1186B5FF1}";
};

template <>
struct TTypeIdentity<DataModel::IConstCaptureCustomPropertyProxy>
{
    static constexpr const char* kName = "IConstCaptureCustomPropertyProxy";
    static constexpr const char* kGUID = "{EF6F657A-84DA-4B14-B207-16850C0956A4}";
};

} // namespace Orrin::Runtime
