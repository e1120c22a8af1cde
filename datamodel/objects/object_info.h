// The info every model object carries: the name users see, a description, an
// optional factory of named metadata objects, and an event raised whenever any
// of them changes. CObjectInfo is the base of the typed infos (parameters,
// strings, curves, surfaces, custom properties, actions, buses ...).
//
// Setters raise the change event once per call, even when nothing changed.
// The silent forms (Copy, CopyNames, CopyObjectsFactory) let a derived info
// copy all its parts and raise the event once at the end of its own CopyFrom.
// Not thread-safe; listeners run inside the setter that raised the event.
#pragma once

#include "core/events/event_provider.h"
#include "core/ownership.h"
#include "core/runtime/type_info.h"
#include "datamodel/objects/named_objects_factory.h"

namespace Orrin::DataModel {

class IConstObjectInfo
{
public:
    // Never null: a missing text reads as "".
    virtual const char* GetName() const = 0;
    virtual const char* GetDescription() const = 0;
    // The object's metadata, or null.
    virtual const Runtime::IClonableNamedObjectsFactory* GetObjectsFactory() const = 0;
    virtual Core::IEventProvider& GetChangedEvent() const = 0;
    virtual ~IConstObjectInfo() = default;
};

class IObjectInfo : public virtual IConstObjectInfo
{
public:
    virtual void SetName(const char* name) = 0;
    virtual void SetDescription(const char* description) = 0;
    // Holds a clone of the factory; null clears.
    virtual void SetObjectsFactory(const Runtime::IClonableNamedObjectsFactory* factory) = 0;
    virtual void CopyFrom(const IConstObjectInfo& other) = 0;
};

class CObjectInfo : public virtual IObjectInfo
{
public:
    // Texts are copied (null stays null); a factory is cloned.
    explicit CObjectInfo(const char* name = nullptr, const char* description = nullptr,
                         const Runtime::IClonableNamedObjectsFactory* factory = nullptr);
    // Copies the stored texts as they are (null stays null) and clones the factory.
    CObjectInfo(const CObjectInfo& other);
    // Copies what the other's getters answer (never null) and clones its factory.
    explicit CObjectInfo(const IConstObjectInfo& other);
    // Goes through the virtual CopyFrom, so a derived info copies its own parts too.
    CObjectInfo& operator=(const CObjectInfo& other);
    ~CObjectInfo() override;

    const char* GetName() const override;
    const char* GetDescription() const override;
    const Runtime::IClonableNamedObjectsFactory* GetObjectsFactory() const override;
    Core::IEventProvider& GetChangedEvent() const override;

    // Passing the pointer GetName returned keeps the name (and still notifies).
    void SetName(const char* name) override;
    void SetDescription(const char* description) override;
    void SetObjectsFactory(const Runtime::IClonableNamedObjectsFactory* factory) override;
    void CopyFrom(const IConstObjectInfo& other) override;

    // Name and description only; the factory is left alone. Notifies.
    virtual void SetNames(const IConstObjectInfo& other);
    // Same name and description texts; factories are not compared.
    virtual bool IsEqual(const IConstObjectInfo& other) const;

    // Holds the factory itself with the given ownership. Notifies.
    void AttachObjectsFactory(const Runtime::IClonableNamedObjectsFactory* factory, bool owned);

    // Silent forms. Each is safe when `other` is this info or hands out this
    // info's own texts: copying from itself leaves the info unchanged.
    void Copy(const IConstObjectInfo& other);
    void CopyNames(const IConstObjectInfo& other);
    void CopyObjectsFactory(const Runtime::IClonableNamedObjectsFactory* factory);

protected:
    void NotifyChanged() { m_changedEvent.Notify(); }

private:
    bool IsSelf(const IConstObjectInfo& other) const { return &other == static_cast<const IConstObjectInfo*>(this); }

    // Handed out from const infos: listening does not change the info.
    mutable Core::CEventProvider m_changedEvent;
    char* m_name = nullptr;
    char* m_description = nullptr;
    Core::TOwnership<const Runtime::IClonableNamedObjectsFactory> m_objectsFactory;
};

} // namespace Orrin::DataModel

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<DataModel::IConstObjectInfo>
{
    static constexpr const char* kName = "IConstObjectInfo";
    static constexpr const char* kGUID = "{F72B56FD-F79E-4C90-9E81-D9C03EF13B48}";
};

} // namespace Orrin::Runtime
