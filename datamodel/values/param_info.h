// The description of a parameter: the kind of number it holds, its range,
// default and unit, its text conversion and its position mapping.
//
// CParamInfo always holds a converter and a mapper. Without one of its own it
// uses a CParamValueToText made for its type ("%.0f" for the whole-number
// types, "%.2f" otherwise) and its embedded linear mapper, which follows every
// change of type and range. A mapper set from outside keeps its own range
// until ResetPositionMapper.
//
// No invariant ties min, max and default together. Setters raise the info's
// change event as each one says; listeners re-read what they show.
#pragma once

#include "core/ownership.h"
#include "core/runtime/type_info.h"
#include "datamodel/objects/linear_position_mapper.h"
#include "datamodel/objects/object_info.h"
#include "datamodel/values/param_position_mapper.h"
#include "datamodel/values/param_rounding.h"
#include "datamodel/values/param_value_to_text.h"

namespace Orrin::DataModel::Objects {

class IConstParamInfo : public virtual IConstObjectInfo
{
public:
    virtual unsigned GetType() const = 0;
    // Never null: "" when there is no unit.
    virtual const char* GetUnit() const = 0;
    virtual const IParamValueToText& GetValueToText() const = 0;
    virtual const IParamPositionMapper& GetPositionMapper() const = 0;
    virtual double GetMin() const = 0;
    virtual double GetDefault() const = 0;
    virtual double GetMax() const = 0;
};

class IParamInfo : public virtual IConstParamInfo, public virtual IObjectInfo
{
public:
    virtual void SetType(unsigned type) = 0;
    virtual void SetUnit(const char* unit) = 0;
    virtual void SetMin(double min) = 0;
    virtual void SetDefault(double value) = 0;
    virtual void SetMax(double max) = 0;
    // With `owned` the info deletes the converter when it lets it go.
    virtual void SetValueToText(IParamValueToText* valueToText, bool owned) = 0;
    virtual void SetPositionMapper(IParamPositionMapper* mapper, bool owned) = 0;
    using IObjectInfo::CopyFrom;
    virtual void CopyFrom(const IConstParamInfo& source) = 0;
};

class CParamInfo : public CObjectInfo, public virtual IParamInfo
{
public:
    // Continuous, no texts, range and default 0.
    CParamInfo();
    // Every pointer may be null. Name, comment and unit are copied and the
    // metadata cloned; a given converter and mapper are taken over (owned).
    explicit CParamInfo(unsigned type, const char* name = nullptr, const char* unit = nullptr,
                        const char* comment = nullptr, IParamValueToText* valueToText = nullptr, double min = 0.0,
                        double max = 0.0, double defaultValue = 0.0, IParamPositionMapper* positionMapper = nullptr,
                        const Runtime::IClonableNamedObjectsFactory* metadata = nullptr);
    // The converter and mapper are cloned; a source that maps through its own
    // linear mapper gives a copy that maps through its own, in step with it.
    CParamInfo(const CParamInfo& other);
    explicit CParamInfo(const IConstParamInfo& other);
    // Both go through the virtual CopyFrom (one change event).
    CParamInfo& operator=(const CParamInfo& other);
    CParamInfo& operator=(const IConstParamInfo& other);
    ~CParamInfo() override;

    unsigned GetType() const override { return m_type; }
    const char* GetUnit() const override;
    const IParamValueToText& GetValueToText() const override { return *m_valueToText.Get(); }
    // For owners that adjust the converter they gave the info.
    IParamValueToText& GetValueToText() { return *m_valueToText.Get(); }
    const IParamPositionMapper& GetPositionMapper() const override { return *m_positionMapper.Get(); }
    double GetMin() const override { return m_min; }
    double GetDefault() const override { return m_default; }
    double GetMax() const override { return m_max; }

    // Each raises the event only when the value changes (a NaN never
    // replaces a number, so it changes nothing).
    void SetType(unsigned type) override;
    void SetMin(double min) override;
    void SetDefault(double value) override;
    void SetMax(double max) override;
    // Always raises the event; null clears the unit.
    void SetUnit(const char* unit) override;
    // Always raise the event. Null gives back the info's own default: a new
    // converter for its type, or the embedded linear mapper.
    void SetValueToText(IParamValueToText* valueToText, bool owned) override;
    void SetPositionMapper(IParamPositionMapper* mapper, bool owned) override;

    using CObjectInfo::CopyFrom;
    // Name, description, metadata, range, default, type, unit, and clones of
    // the converter and mapper; one change event at the end.
    void CopyFrom(const IConstParamInfo& source) override;
    // The same, keeping this info's metadata.
    virtual void CopyFromWithoutMetadata(const IConstParamInfo& source);

    // Back to the embedded linear mapper; raises the event.
    void ResetPositionMapper();

private:
    static IParamValueToText* MakeDefaultValueToText(unsigned type);
    // True when `info` is a CParamInfo mapping through its embedded mapper.
    static bool UsesOwnLinearMapper(const IConstParamInfo& info);

    void CopyParamParts(const IConstParamInfo& source);

    unsigned m_type;
    char* m_unit;
    double m_min;
    double m_max;
    double m_default;
    CLinearPositionMapper m_linearMapper;
    Core::TOwnership<IParamValueToText> m_valueToText;
    Core::TOwnership<IParamPositionMapper> m_positionMapper;
};

} // namespace Orrin::DataModel::Objects

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<DataModel::Objects::IConstParamInfo>
{
    static constexpr const char* kName = "IConstParamInfo";
    static constexpr const char* kGUID = "{DFBF1DCC-A091-49ea-A2A0-6A347FDEB201}";
};

} // namespace Orrin::Runtime
