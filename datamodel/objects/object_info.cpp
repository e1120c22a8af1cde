/*
 * Keeps its own copies of a model object's name and description, with a metadata factory that is
 * either a clone or an attached original. The notifying setters replace the stored data first and
 * raise the event last, so a listener reads the new values. Another info is read through its
 * getters, so any implementation of the interface can be a source; only the copy constructor reads
 * the fields directly.
 */
#include "datamodel/objects/object_info.h"

#include "core/text/string_functions.h"

namespace Orrin::DataModel {

namespace {

// The caller owns the clone; its users here pass it to m_objectsFactory with ownership set.
const Runtime::IClonableNamedObjectsFactory* CloneOf(const Runtime::IClonableNamedObjectsFactory* factory)
{
    return factory ? factory->Clone() : nullptr;
}

// Copies before freeing, so `text` may be the buffer being replaced or point
// into it.
void AssignCopy(char*& buffer, const char* text)
{
    char* copy = Core::DuplicateString(text);
    delete[] buffer;
    buffer = copy;
}

} // namespace

CObjectInfo::CObjectInfo(const char* name, const char* description,
                         const Runtime::IClonableNamedObjectsFactory* factory)
    : m_name(Core::DuplicateString(name)),
      m_description(Core::DuplicateString(description)),
      m_objectsFactory(CloneOf(factory), true)
{
}

// m_changedEvent is not in the list, so the copy starts with its own event and none of the
// source's listeners.
CObjectInfo::CObjectInfo(const CObjectInfo& other)
    : IConstObjectInfo(),
      IObjectInfo(),
      m_name(Core::DuplicateString(other.m_name)),
      m_description(Core::DuplicateString(other.m_description)),
      m_objectsFactory(CloneOf(other.m_objectsFactory.Get()), true)
{
}

CObjectInfo::CObjectInfo(const IConstObjectInfo& other)
    : m_name(Core::DuplicateString(other.GetName())),
      m_description(Core::DuplicateString(other.GetDescription())),
      m_objectsFactory(CloneOf(other.GetObjectsFactory()), true)
{
}

CObjectInfo& CObjectInfo::operator=(const CObjectInfo& other)
{
    CopyFrom(other);
    return *this;
}

CObjectInfo::~CObjectInfo()
{
    delete[] m_name;
    delete[] m_description;
}

const char* CObjectInfo::GetName() const
{
    // A stored text is handed out as the info's own buffer, so the pointer must not be kept past
    // the next change of the name.
    return Core::NonNullString(m_name);
}

const char* CObjectInfo::GetDescription() const
{
    return Core::NonNullString(m_description);
}

const Runtime::IClonableNamedObjectsFactory* CObjectInfo::GetObjectsFactory() const
{
    return m_objectsFactory.Get();
}

Core::IEventProvider& CObjectInfo::GetChangedEvent() const
{
    return m_changedEvent;
}

void CObjectInfo::SetName(const char* name)
{
    Core::ReplaceStringBuffer(m_name, name);
    NotifyChanged();
}

void CObjectInfo::SetDescription(const char* description)
{
    Core::ReplaceStringBuffer(m_description, description);
    NotifyChanged();
}

void CObjectInfo::SetObjectsFactory(const Runtime::IClonableNamedObjectsFactory* factory)
{
    CopyObjectsFactory(factory);
    NotifyChanged();
}

void CObjectInfo::AttachObjectsFactory(const Runtime::IClonableNamedObjectsFactory* factory, bool owned)
{
    // No clone is made: with `owned` false the caller must keep the factory alive for as long as
    // this info holds it.
    m_objectsFactory.Set(factory, owned);
    NotifyChanged();
}

void CObjectInfo::CopyFrom(const IConstObjectInfo& other)
{
    Copy(other);
    NotifyChanged();
}

void CObjectInfo::SetNames(const IConstObjectInfo& other)
{
    CopyNames(other);
    NotifyChanged();
}

bool CObjectInfo::IsEqual(const IConstObjectInfo& other) const
{
    // The other's getters never answer null, so the stored texts are normalized too: a missing
    // name equals an empty one.
    return Core::StringsEqual(Core::NonNullString(m_name), other.GetName()) &&
           Core::StringsEqual(Core::NonNullString(m_description), other.GetDescription());
}

void CObjectInfo::Copy(const IConstObjectInfo& other)
{
    // Without this check, an info holding an attached, unowned factory would swap it for an owned
    // clone when copied from itself.
    if (IsSelf(other))
        return;
    CopyNames(other);
    CopyObjectsFactory(other.GetObjectsFactory());
}

void CObjectInfo::CopyNames(const IConstObjectInfo& other)
{
    // From itself the getters would turn a missing text into "": keep it as is.
    if (IsSelf(other))
        return;
    AssignCopy(m_name, other.GetName());
    AssignCopy(m_description, other.GetDescription());
}

void CObjectInfo::CopyObjectsFactory(const Runtime::IClonableNamedObjectsFactory* factory)
{
    // The clone is made before the held factory (possibly the one given) is freed.
    m_objectsFactory.Set(CloneOf(factory), true);
}

} // namespace Orrin::DataModel
