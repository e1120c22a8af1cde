// CObjCRef: a retained reference to a system object (an audio workgroup).
// Holding it keeps one reference; copies hold their own.
#pragma once

#include "platform/workgroup/os_workgroup.h"

namespace Orrin::System {

class CObjCRef
{
public:
    CObjCRef() = default;
    // Retains the object.
    explicit CObjCRef(os_workgroup_t object) : m_object(Retain(object)) {}
    CObjCRef(const CObjCRef& other) : m_object(Retain(other.m_object)) {}
    CObjCRef(CObjCRef&& other) noexcept : m_object(other.Detach()) {}
    CObjCRef& operator=(const CObjCRef& other)
    {
        Assign(other.m_object);
        return *this;
    }
    CObjCRef& operator=(CObjCRef&& other) noexcept
    {
        if (this != &other)
        {
            os_workgroup_t object = other.Detach();
            Release();
            m_object = object;
        }
        return *this;
    }
    ~CObjCRef() { Release(); }

    // Retains the new object before releasing the old one, so assigning the
    // held object to itself is safe.
    void Assign(os_workgroup_t object)
    {
        Retain(object);
        Release();
        m_object = object;
    }
    bool IsSame(os_workgroup_t object) const { return m_object == object; }
    // Clears without releasing; the caller takes over the reference.
    os_workgroup_t Detach()
    {
        os_workgroup_t object = m_object;
        m_object = nullptr;
        return object;
    }
    os_workgroup_t Get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    static os_workgroup_t Retain(os_workgroup_t object)
    {
        if (object)
            os_retain(object);
        return object;
    }
    void Release()
    {
        if (m_object)
            os_release(m_object);
        m_object = nullptr;
    }

    os_workgroup_t m_object = nullptr;
};

} // namespace Orrin::System
