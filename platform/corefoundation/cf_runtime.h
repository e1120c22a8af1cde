// The common base of the CoreFoundation stand-in objects. A CF reference
// (CFTypeRef, CFStringRef, ...) is the address of an object derived from
// CFRuntimeObject through single, non-virtual inheritance, so the base sits at
// the object's own address and a CFTypeRef converts back with
// CFRuntimeObject::From.
#pragma once

#include <atomic>

#include "platform/corefoundation/cf_base.h"

class CFRuntimeObject
{
public:
    CFRuntimeObject() = default;
    CFRuntimeObject(const CFRuntimeObject&) = delete;
    CFRuntimeObject& operator=(const CFRuntimeObject&) = delete;
    virtual ~CFRuntimeObject() = default;

    virtual CFTypeID GetTypeID() const = 0;
    // Called only with an object of the same type ID.
    virtual bool IsEqual(const CFRuntimeObject& other) const { return this == &other; }
    virtual CFHashCode Hash() const { return reinterpret_cast<CFHashCode>(this); }

    void Retain() { m_retainCount.fetch_add(1, std::memory_order_relaxed); }
    // True when this was the last reference (the caller then deletes).
    bool Release() { return m_retainCount.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    CFIndex GetRetainCount() const { return m_retainCount.load(std::memory_order_relaxed); }

    static CFRuntimeObject* From(CFTypeRef object)
    {
        return static_cast<CFRuntimeObject*>(const_cast<void*>(object));
    }

    // Type IDs of the stand-in types; new types take the next free number.
    enum : CFTypeID
    {
        kStringTypeID = 7,
        kDictionaryTypeID = 18,
        kArrayTypeID = 19,
        kDataTypeID = 20,
        kNumberTypeID = 22,
        kLocaleTypeID = 42,
        kRunLoopTypeID = 43,
        kRunLoopTimerTypeID = 44,
    };

private:
    std::atomic<CFIndex> m_retainCount{1};
};
