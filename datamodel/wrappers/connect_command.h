// Deferred connections by identifier. While a skin is read, an element that
// refers to another object by identifier queues one of these; when the model
// is linked, each runs once, in queue order, finds the object with
// FindTypedObject and hands it to a member function of its target:
//
//   new TConnectByRefCommand<CParamControl, ICaptureParam>(&objects, control, &CParamControl::Connect, "gain");
//
// Execute answers whether the connection was made (or, for a command that is
// not required, whether the link may go on). The target and the dictionary
// are not owned and must outlive the command; the texts are copied.
//
// Each names what it links, so that its links can follow the objects they
// found (CLinkFollowers): a target cuts them with Unlink when it is an
// ILinkTarget, else with Disconnect when it is an IDisconnect; a target that
// is neither is not followed.
#pragma once

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "core/command.h"
#include "core/events/notify.h"
#include "datamodel/wrappers/find_typed_object.h"

namespace Orrin::AppEngine {

namespace ConnectDetail {

// A malloc'ed copy (null stays null), freed with free.
class COwnedText
{
public:
    explicit COwnedText(const char* text) : m_text(text ? strdup(text) : nullptr) {}
    ~COwnedText() { std::free(m_text); }
    COwnedText(const COwnedText&) = delete;
    COwnedText& operator=(const COwnedText&) = delete;

    const char* Get() const { return m_text; }

private:
    char* m_text;
};

} // namespace ConnectDetail

// An object that links others by identifier and lets go of them all on
// Unlink, to be linked again by its commands; for one whose Disconnect would
// end more than its links.
class ILinkTarget
{
public:
    virtual void Unlink() = 0;
    // Told when its commands have all run again.
    virtual void Relinked() {}

protected:
    ~ILinkTarget() = default;
};

// A link command whose links can be cut and made again.
class ILinkCommand : public virtual Core::TIReturnCommand<bool>
{
public:
    // What the command links (the commands of one target are cut together);
    // null when it cannot be cut.
    virtual const void* GetLinkTarget() const = 0;
    // Makes the target let go of what this command linked; the commands of
    // one target are all told, in order. Repeated calls are harmless.
    virtual void Unlink() = 0;
    // Told, as all the target's commands are, once they have all run again.
    virtual void Relinked() {}
};

namespace ConnectDetail {

template <typename Target>
ILinkTarget* AsLinkTarget(Target* target)
{
    if constexpr (std::is_polymorphic_v<Target>)
        return dynamic_cast<ILinkTarget*>(target);
    else
        return nullptr;
}

template <typename Target>
Core::IDisconnect* AsDisconnect(Target* target)
{
    if constexpr (std::is_polymorphic_v<Target>)
        return dynamic_cast<Core::IDisconnect*>(target);
    else
        return nullptr;
}

// The ILinkCommand members of a command linking `target`.
template <typename Target>
class TLinkOf : public virtual ILinkCommand
{
public:
    // The whole object: commands seeing it through different bases are cut
    // together.
    const void* GetLinkTarget() const override
    {
        if constexpr (std::is_polymorphic_v<Target>)
            return AsLinkTarget(Linked()) != nullptr || AsDisconnect(Linked()) != nullptr
                       ? dynamic_cast<const void*>(Linked())
                       : nullptr;
        else
            return nullptr;
    }
    void Unlink() override
    {
        if (ILinkTarget* linked = AsLinkTarget(Linked()))
            linked->Unlink();
        else if (Core::IDisconnect* disconnect = AsDisconnect(Linked()))
            disconnect->Disconnect();
    }
    void Relinked() override
    {
        if (ILinkTarget* linked = AsLinkTarget(Linked()))
            linked->Relinked();
    }

protected:
    virtual Target* Linked() const = 0;
};

} // namespace ConnectDetail

// Hands the object by pointer. A command that is not required (a weak link)
// looks up silently and succeeds whether or not it found anything.
template <typename Target, typename Interface, typename Result = void>
class TConnectCommand : public ConnectDetail::TLinkOf<Target>
{
public:
    using Method = Result (Target::*)(Interface*);

    TConnectCommand(const IConstAppObjectsDictionary* objects, Target* target, Method method, const char* identifier,
                    bool required)
        : m_objects(objects), m_target(target), m_method(method), m_identifier(identifier), m_required(required)
    {
    }

    bool Execute() override
    {
        Interface* object = FindTypedObject<Interface>(*m_objects, m_identifier.Get(), m_required);
        if (object)
            (m_target->*m_method)(object);
        return object || !m_required;
    }

private:
    Target* Linked() const override { return m_target; }

    const IConstAppObjectsDictionary* m_objects;
    Target* m_target;
    Method m_method;
    ConnectDetail::COwnedText m_identifier;
    bool m_required;
};

// Hands the object by reference; always required.
template <typename Target, typename Interface, typename Result = void>
class TConnectByRefCommand : public ConnectDetail::TLinkOf<Target>
{
public:
    using Method = Result (Target::*)(Interface&);

    TConnectByRefCommand(const IConstAppObjectsDictionary* objects, Target* target, Method method,
                         const char* identifier)
        : m_objects(objects), m_target(target), m_method(method), m_identifier(identifier)
    {
    }

    bool Execute() override
    {
        Interface* object = FindTypedObject<Interface>(*m_objects, m_identifier.Get(), true);
        if (object)
            (m_target->*m_method)(*object);
        return object != nullptr;
    }

private:
    Target* Linked() const override { return m_target; }

    const IConstAppObjectsDictionary* m_objects;
    Target* m_target;
    Method m_method;
    ConnectDetail::COwnedText m_identifier;
};

// Hands a name and the object; the name is the identifier unless one was given.
template <typename Target, typename Interface, typename Result = void>
class TConnectByRefWithIdCommand : public ConnectDetail::TLinkOf<Target>
{
public:
    using Method = Result (Target::*)(const char*, Interface&);

    TConnectByRefWithIdCommand(const IConstAppObjectsDictionary* objects, Target* target, Method method,
                               const char* identifier, const char* name = nullptr)
        : m_objects(objects), m_target(target), m_method(method), m_identifier(identifier), m_name(name)
    {
    }

    bool Execute() override
    {
        Interface* object = FindTypedObject<Interface>(*m_objects, m_identifier.Get(), true);
        if (object)
            (m_target->*m_method)(m_name.Get() ? m_name.Get() : m_identifier.Get(), *object);
        return object != nullptr;
    }

private:
    Target* Linked() const override { return m_target; }

    const IConstAppObjectsDictionary* m_objects;
    Target* m_target;
    Method m_method;
    ConnectDetail::COwnedText m_identifier;
    ConnectDetail::COwnedText m_name;
};

} // namespace Orrin::AppEngine
