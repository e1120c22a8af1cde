/*
 * Keeps a parameter's type, range, default and unit together with a text converter and a position
 * mapper that are held either owned or borrowed. The embedded linear mapper is updated along with
 * type, minimum and maximum even while another mapper is in use, so going back to it needs no
 * recalculation. Copies clone the source's converter and mapper, except that a source using its
 * embedded mapper makes the copy use its own. Changes end with NotifyChanged, after the fields and
 * the embedded mapper agree.
 */
#include "datamodel/values/param_info.h"

#include <cmath>

#include "core/text/string_functions.h"

namespace Orrin::DataModel::Objects {

namespace {

// The setters' notion of a change. A NaN argument changes nothing; a stored
// NaN (from a constructor or a copy) can still be replaced by a number.
bool Differs(double stored, double value)
{
    // Comparisons with a NaN are false, so only the last term can let a number in: stored NaN and
    // value 1.0 differ, stored 1.0 and value NaN do not.
    return value < stored || value > stored || (std::isnan(stored) && !std::isnan(value));
}

} // namespace

CParamInfo::CParamInfo() : CParamInfo(kParamTypeContinuous) {}

CParamInfo::CParamInfo(unsigned type, const char* name, const char* unit, const char* comment,
                       IParamValueToText* valueToText, double min, double max, double defaultValue,
                       IParamPositionMapper* positionMapper, const Runtime::IClonableNamedObjectsFactory* metadata)
    : CObjectInfo(name, comment, metadata),
      m_type(type),
      m_unit(Core::DuplicateString(unit)),
      m_min(min),
      m_max(max),
      m_default(defaultValue),
      m_linearMapper(static_cast<int>(type), min, max),
      m_valueToText(valueToText ? valueToText : MakeDefaultValueToText(type), true)
{
    // The embedded mapper is a member of this object, so the holder must never own it: it would
    // delete part of the info.
    if (positionMapper)
        m_positionMapper.Set(positionMapper, true);
    else
        m_positionMapper.Set(&m_linearMapper, false);
}

CParamInfo::CParamInfo(const CParamInfo& other)
    : IConstObjectInfo(),
      IObjectInfo(),
      IConstParamInfo(),
      IParamInfo(),
      CObjectInfo(other),
      m_type(other.m_type),
      m_unit(Core::DuplicateString(other.m_unit)),
      m_min(other.m_min),
      m_max(other.m_max),
      m_default(other.m_default),
      m_linearMapper(other.m_linearMapper),
      m_valueToText(other.GetValueToText().Clone(), true)
{
    // Cloning the embedded mapper would give a separate object that later SetMin, SetMax and
    // SetType calls on this copy do not reach.
    if (UsesOwnLinearMapper(other))
        m_positionMapper.Set(&m_linearMapper, false);
    else
        m_positionMapper.Set(other.GetPositionMapper().Clone(), true);
}

// The interface does not expose an embedded mapper, so this one is built from the source's type
// and range.
CParamInfo::CParamInfo(const IConstParamInfo& other)
    : CObjectInfo(static_cast<const IConstObjectInfo&>(other)),
      m_type(other.GetType()),
      m_unit(Core::DuplicateString(other.GetUnit())),
      m_min(other.GetMin()),
      m_max(other.GetMax()),
      m_default(other.GetDefault()),
      m_linearMapper(static_cast<int>(other.GetType()), other.GetMin(), other.GetMax()),
      m_valueToText(other.GetValueToText().Clone(), true)
{
    if (UsesOwnLinearMapper(other))
        m_positionMapper.Set(&m_linearMapper, false);
    else
        m_positionMapper.Set(other.GetPositionMapper().Clone(), true);
}

CParamInfo& CParamInfo::operator=(const CParamInfo& other)
{
    // The cast selects the overload that copies the parameter's parts as well as the names and
    // metadata.
    CopyFrom(static_cast<const IConstParamInfo&>(other));
    return *this;
}

CParamInfo& CParamInfo::operator=(const IConstParamInfo& other)
{
    CopyFrom(other);
    return *this;
}

// The holders delete only what they own; the embedded mapper is held not owned.
CParamInfo::~CParamInfo()
{
    delete[] m_unit;
}

const char* CParamInfo::GetUnit() const
{
    return Core::NonNullString(m_unit);
}

void CParamInfo::SetType(unsigned type)
{
    if (type == m_type)
        return;
    // The converter is left alone: a default one made with "%.2f" for a continuous type keeps that
    // format after a change to integer, until SetValueToText is called with null.
    m_type = type;
    m_linearMapper.SetType(static_cast<int>(type));
    NotifyChanged();
}

void CParamInfo::SetMin(double min)
{
    if (!Differs(m_min, min))
        return;
    m_min = min;
    // Updated before the event, so a listener that converts through the embedded mapper already
    // gets the new range.
    m_linearMapper.SetMin(min);
    NotifyChanged();
}

void CParamInfo::SetDefault(double value)
{
    if (!Differs(m_default, value))
        return;
    m_default = value;
    NotifyChanged();
}

void CParamInfo::SetMax(double max)
{
    if (!Differs(m_max, max))
        return;
    m_max = max;
    m_linearMapper.SetMax(max);
    NotifyChanged();
}

void CParamInfo::SetUnit(const char* unit)
{
    Core::ReplaceStringBuffer(m_unit, unit);
    NotifyChanged();
}

void CParamInfo::SetValueToText(IParamValueToText* valueToText, bool owned)
{
    // Readers count on a converter being there.
    if (!valueToText)
        m_valueToText.Set(MakeDefaultValueToText(m_type), true);
    else
        m_valueToText.Set(valueToText, owned);
    NotifyChanged();
}

void CParamInfo::SetPositionMapper(IParamPositionMapper* mapper, bool owned)
{
    if (!mapper)
        m_positionMapper.Set(&m_linearMapper, false);
    else
        m_positionMapper.Set(mapper, owned);
    NotifyChanged();
}

void CParamInfo::CopyFrom(const IConstParamInfo& source)
{
    Copy(source);
    // Raises no event itself, which leaves the single one below for when everything has been
    // copied.
    CopyParamParts(source);
    NotifyChanged();
}

void CParamInfo::CopyFromWithoutMetadata(const IConstParamInfo& source)
{
    CopyNames(source);
    CopyParamParts(source);
    NotifyChanged();
}

void CParamInfo::ResetPositionMapper()
{
    m_positionMapper.Set(&m_linearMapper, false);
    NotifyChanged();
}

IParamValueToText* CParamInfo::MakeDefaultValueToText(unsigned type)
{
    // A value of 3 reads "3" for these types and "3.00" for the others.
    const bool whole = type == kParamTypeBoolean || type == kParamTypeInteger || type == kParamTypeBooleanLike;
    return new CParamValueToText(whole ? "%.0f" : "%.2f", false, "{value}");
}

// Compares addresses, not settings: a linear mapper set from outside with the same range still
// counts as foreign and is cloned. Other implementations of the interface fail the cast and give
// false.
bool CParamInfo::UsesOwnLinearMapper(const IConstParamInfo& info)
{
    const auto* paramInfo = dynamic_cast<const CParamInfo*>(&info);
    return paramInfo && paramInfo->m_positionMapper.Get() == &paramInfo->m_linearMapper;
}

void CParamInfo::CopyParamParts(const IConstParamInfo& source)
{
    // Read before anything is replaced: the source may be this info.
    const bool ownLinearMapper = UsesOwnLinearMapper(source);
    IParamValueToText* valueToText = source.GetValueToText().Clone();
    IParamPositionMapper* mapper = ownLinearMapper ? nullptr : source.GetPositionMapper().Clone();

    // The fields are written directly rather than through the setters, which would raise an event
    // for each change and refuse a NaN that the source holds.
    m_default = source.GetDefault();
    m_max = source.GetMax();
    m_linearMapper.SetMax(m_max);
    m_min = source.GetMin();
    m_linearMapper.SetMin(m_min);
    m_type = source.GetType();
    m_linearMapper.SetType(static_cast<int>(m_type));
    Core::ReplaceStringBuffer(m_unit, source.GetUnit());

    m_valueToText.Set(valueToText, true);
    // The embedded mapper received the source's type and range above, so it only has to be
    // selected; otherwise the info takes ownership of the clone.
    if (ownLinearMapper)
        m_positionMapper.Set(&m_linearMapper, false);
    else
        m_positionMapper.Set(mapper, true);
}

} // namespace Orrin::DataModel::Objects
