// Captured objects: the values of the data model (parameters, strings, curves,
// surfaces, custom properties), each with an info, a value-changed event and an
// edit-gesture state. T is the value type, IInfo the typed info interface.
//
// TCaptureObject is the one implementation behind all of them:
// - the value lives in a TValue whose equality policy decides what a change
//   is: numbers unless one is less or greater than the other (a NaN equals
//   anything, so it is never stored over a value), texts byte for byte (null
//   equals only null), curves and surfaces by object identity, custom property
//   values by their own test;
// - values are kept as owned copies: texts copied, curves, surfaces and
//   property values cloned, so the objects passed in stay the caller's;
// - SetValue goes through the StoreValue hook (derived classes clamp or shape
//   the value there) and then raises the value-set event, changed or not, so a
//   value-changed notification always comes first;
// - with a lock, every write (SetValue, SetValueDirect, BeginCapture,
//   EndCapture) holds it for its whole body, notifications included: the lock
//   must be recursive when listeners call back. Reads never take it.
// Listeners run synchronously inside the call that raised the event.
#pragma once

#include <type_traits>

#include "core/system/lifeline.h"
#include "core/lock.h"
#include "core/events/notify.h"
#include "core/runtime/type_info.h"
#include "core/text/string_functions.h"
#include "core/events/value.h"
#include "datamodel/objects/capture.h"
#include "datamodel/objects/object_info.h"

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

template <typename T>
class TIConstCaptureValue : public virtual Core::TIConstValue<T>, public virtual Core::IConstCapture
{
};

template <typename T>
class TICaptureValue : public virtual Core::TIValue<T>,
                       public virtual TIConstCaptureValue<T>,
                       public virtual Core::ICapture
{
};

template <typename T, typename IInfo>
class TIConstCaptureObject : public virtual TIConstCaptureValue<T>
{
public:
    // The info seen as a plain object info: name, description, metadata.
    virtual const IConstObjectInfo& GetObjectInfo() const = 0;
    virtual const IInfo& GetInfo() const = 0;
    // A new[] text the caller frees with delete[]. Parameters give the
    // formatted value and unit, strings a copy of the text (null for a null
    // text), the other kinds the info's name.
    virtual char* GetValueAsText() const = 0;
};

template <typename T, typename IInfo>
class TICaptureObject : public virtual TIConstCaptureObject<T, IInfo>, public virtual TICaptureValue<T>
{
public:
    // Parameters parse and clamp to the info's range, strings take the text,
    // the other kinds ignore it.
    virtual void SetValueFromText(const char* text) = 0;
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

// The info's converter applied to the value, then one blank and the unit when
// the unit is not empty (never a trailing blank). A new[] text.
char* FormatValueWithUnit(const Objects::IConstParamInfo& info, double value);
// A new[] copy of the text, null for null; the info is not used.
char* CopyText(const IConstObjectInfo& info, const char* text);
// Parses the text with the info's converter; when it reads, raises the value
// to the info's minimum, then lowers it to the maximum (the maximum wins when
// the minimum exceeds it; a NaN passes) and sets it. False, with nothing set
// and nothing raised, when the text does not parse.
bool SetValueFromText(ICaptureParam& object, const char* text);

namespace CaptureDetail {

// What differs between the value kinds: the equality policy, where the
// default comes from, and the text rules.
template <typename T>
struct TKind;

template <>
struct TKind<double>
{
    using Equals = Objects::ParamFloatEquals;

    template <typename Info>
    static double DefaultOf(const Info& info)
    {
        return info.GetDefault();
    }
    template <typename Info>
    static char* ToText(const Info& info, double value)
    {
        return FormatValueWithUnit(info, value);
    }
    template <typename Object>
    static void FromText(Object& object, const char* text)
    {
        SetValueFromText(object, text);
    }
};

template <>
struct TKind<const char*>
{
    using Equals = Objects::StringEquals;

    template <typename Info>
    static const char* DefaultOf(const Info& info)
    {
        return info.GetDefaultValue();
    }
    template <typename Info>
    static char* ToText(const Info& info, const char* value)
    {
        return CopyText(info, value);
    }
    template <typename Object>
    static void FromText(Object& object, const char* text)
    {
        object.SetValue(text);
    }
};

// Kinds without a text form: the text is the info's name and text input is
// ignored.
struct CObjectKind
{
    template <typename Info>
    static char* ToText(const Info& info, const void*)
    {
        return Core::DuplicateString(static_cast<const IConstObjectInfo&>(info).GetName());
    }
    template <typename Object>
    static void FromText(Object&, const char*)
    {
    }
};

template <>
struct TKind<const Math::IFunction&> : CObjectKind
{
    using Equals = Objects::MathFunctionEquals;

    template <typename Info>
    static const Math::IFunction& DefaultOf(const Info& info)
    {
        return info.GetDefaultFunction();
    }
    template <typename Info>
    static char* ToText(const Info& info, const Math::IFunction&)
    {
        return CObjectKind::ToText(info, nullptr);
    }
};

template <>
struct TKind<const Math::IBinaryFunction&> : CObjectKind
{
    using Equals = Objects::MathBinaryFunctionEquals;

    template <typename Info>
    static const Math::IBinaryFunction& DefaultOf(const Info& info)
    {
        return info.GetDefaultFunction();
    }
    template <typename Info>
    static char* ToText(const Info& info, const Math::IBinaryFunction&)
    {
        return CObjectKind::ToText(info, nullptr);
    }
};

template <>
struct TKind<const Objects::IDynamicPropertyValue&> : CObjectKind
{
    using Equals = Objects::DynamicPropertyValueEquals;

    template <typename Info>
    static const Objects::IDynamicPropertyValue& DefaultOf(const Info& info)
    {
        return info.GetDefaultValue();
    }
    template <typename Info>
    static char* ToText(const Info& info, const Objects::IDynamicPropertyValue&)
    {
        return CObjectKind::ToText(info, nullptr);
    }
};

// Holds an optional lock for a scope.
class CLockScope
{
public:
    explicit CLockScope(Core::ILock* lock) : m_lock(lock)
    {
        if (m_lock)
            m_lock->Lock();
    }
    ~CLockScope()
    {
        if (m_lock)
            m_lock->Unlock();
    }
    CLockScope(const CLockScope&) = delete;
    CLockScope& operator=(const CLockScope&) = delete;

private:
    Core::ILock* m_lock;
};

} // namespace CaptureDetail

// IConstInfo: the typed info interface handed out; CInfo: the info class held
// by value (default-constructed); TEventProvider: the provider of all four
// events (a locked one for values shared between threads).
template <typename T, typename IConstInfo, typename CInfo, typename TEventProvider = Core::CEventProvider>
class TCaptureObject : public virtual TICaptureObject<T, IConstInfo>
{
    using Kind = CaptureDetail::TKind<T>;

public:
    using Equals = typename Kind::Equals;

    // The value holder: the value, its value-changed event, and the few
    // operations derived classes need beyond a plain store.
    class CHolder : public Core::TValue<T, TEventProvider, Equals>
    {
    public:
        using Object = std::remove_reference_t<T>;

        void NotifyValueChanged() { this->NotifyChanged(); }

        // Objects only: holds `object` itself with the given ownership,
        // without cloning; notifies unless it is the object already held. An
        // owned previous object is deleted.
        void Adopt(Object* object, bool owned)
        {
            const bool changed = this->m_held.Get() != object;
            this->m_held.Set(object, owned);
            if (changed)
                this->NotifyChanged();
        }
        // Objects only: holds `object` (owned) in place of the stored one,
        // without notifying.
        void Replace(Object* object) { this->m_held.Set(object, true); }
    };

    // The lock (may be null) is not owned and must outlive the object. The
    // value starts as the info's default.
    explicit TCaptureObject(Core::ILock* lock = nullptr) : m_lock(lock)
    {
        m_value.SetValue(Kind::DefaultOf(static_cast<const IConstInfo&>(m_info)));
    }
    TCaptureObject(const TCaptureObject&) = delete;
    TCaptureObject& operator=(const TCaptureObject&) = delete;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_value.GetValueChangedEvent(); }
    T GetValue() const override { return GetStoredValue(); }
    const IConstObjectInfo& GetObjectInfo() const override { return m_info; }
    const IConstInfo& GetInfo() const override { return m_info; }
    char* GetValueAsText() const override
    {
        return Kind::ToText(static_cast<const IConstInfo&>(m_info), GetStoredValue());
    }
    void SetValueFromText(const char* text) override { Kind::FromText(*this, text); }

    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override { return m_capturing; }

    void BeginCapture() override
    {
        CaptureDetail::CLockScope scope(m_lock);
        if (m_capturing)
            return;
        m_capturing = true;
        m_beginCaptureEvent.Notify();
    }

    void EndCapture() override
    {
        CaptureDetail::CLockScope scope(m_lock);
        if (!m_capturing)
            return;
        m_capturing = false;
        m_endCaptureEvent.Notify();
    }

    void SetValue(T value) override
    {
        CaptureDetail::CLockScope scope(m_lock);
        // A listener of the change may end this object (a script ending the
        // collection item it lives in): then there is no one left to tell.
        // Multi-thread providers give no lifeline; their objects live on.
        Core::CLifeline* line = m_valueSetEvent.GetLifeline();
        if (line == nullptr)
        {
            StoreValue(value);
            m_valueSetEvent.Notify();
            return;
        }
        const Core::CLifeline::CWatch watch(*line);
        StoreValue(value);
        if (!watch.IsGone())
            m_valueSetEvent.Notify();
    }

    // A plain store past the StoreValue hook (no clamping, no shaping) and
    // without the value-set event; value-changed is raised on a change.
    virtual void SetValueDirect(T value)
    {
        CaptureDetail::CLockScope scope(m_lock);
        m_value.SetValue(value);
    }

    // The concrete info, for the owner that describes the value. Its setters
    // raise the info's change event; the stored value is left as it is.
    CInfo& GetWritableInfo() { return m_info; }

protected:
    virtual T GetStoredValue() const { return m_value.GetValue(); }
    // The store hook; the template's own is a plain holder set.
    virtual void StoreValue(T value) { m_value.SetValue(value); }

    CHolder& GetValueHolder() { return m_value; }
    const CHolder& GetValueHolder() const { return m_value; }
    // Raised at the end of every SetValue, changed or not.
    TEventProvider& GetValueSetEvent() const { return m_valueSetEvent; }
    // For values computed from other objects (formula objects): announce a
    // change or a gesture of what they follow without touching the stored
    // value or the capturing flag.
    void NotifyValueChanged() { m_value.NotifyValueChanged(); }
    void NotifyBeginCapture() { m_beginCaptureEvent.Notify(); }
    void NotifyEndCapture() { m_endCaptureEvent.Notify(); }
    Core::ILock* GetLock() const { return m_lock; }

private:
    CInfo m_info;
    CHolder m_value;
    mutable TEventProvider m_valueSetEvent;
    mutable TEventProvider m_beginCaptureEvent;
    mutable TEventProvider m_endCaptureEvent;
    bool m_capturing = false;
    Core::ILock* m_lock; // not owned
};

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
