// The base of the objects the VST 3 host gives to plug-ins: an atomic
// reference count that starts at 1 (the creator's reference), deletion at the
// last release, and an answer to queries for FUnknown and for this class.
// Plug-ins reach only the FUnknown slots and the empty `update`; the class
// names are for the host's own type tests.
//
// A derived class that also implements VST 3 interfaces inherits FUnknown
// once per interface: it overrides the three FUnknown functions, forwarding
// addRef and release here and asking this class last in queryInterface.
#pragma once

#include <atomic>

#include "platform/vst3/vst3_interface.h"

namespace Orrin::Audio::VST3Host {

class FObject : public OrrinVST3::FUnknown
{
public:
    // Ours: no plug-in asks for it.
    static constexpr OrrinVST3::TUID iid = ORRIN_VST3_UID(0x0B5C7F3E, 0x62A4493D, 0x8E17D0C2, 0x4F9A61B8);

    FObject() = default;
    FObject(const FObject&) = delete;
    FObject& operator=(const FObject&) = delete;

    // FUnknown and FObject; kNoInterface, with *obj null, for anything else,
    // kInvalidArgument for a null identifier or result pointer.
    OrrinVST3::tresult queryInterface(const OrrinVST3::TUID _iid, void** obj) override;
    OrrinVST3::uint32 addRef() override;
    // Deletes the object when the count reaches 0.
    OrrinVST3::uint32 release() override;

    // Changes of objects this one depends on: none are followed.
    virtual void update(OrrinVST3::FUnknown* changedUnknown, OrrinVST3::int32 message);

    virtual ~FObject() = default;

    // The class name.
    virtual const char* isA() const { return getFClassID(); }
    // Whether the object is of the named class or, with `askBaseClass`, of
    // one of its bases.
    virtual bool isA(const char* className) const { return isTypeOf(className, true); }
    virtual bool isTypeOf(const char* className, bool askBaseClass = true) const;

    static const char* getFClassID() { return "FObject"; }

    OrrinVST3::uint32 getRefCount() const { return m_refCount.load(std::memory_order_acquire); }

protected:
    // True when `name` is `className`; with `askBaseClass` also when it is
    // one of FObject's names.
    static bool IsClassName(const char* name, const char* className, bool askBaseClass);

    // Fills *obj with `object` after adding a reference; kResultOk.
    OrrinVST3::tresult Answer(OrrinVST3::FUnknown* object, void** obj)
    {
        object->addRef();
        *obj = object;
        return OrrinVST3::kResultOk;
    }

private:
    std::atomic<OrrinVST3::uint32> m_refCount{1};
};

} // namespace Orrin::Audio::VST3Host
