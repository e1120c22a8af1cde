// The host context given to a hosted VST 3 plug-in's component and
// controller: the host's name, the messages and attribute lists a split
// plug-in makes to talk between its halves, and which plug-in interfaces the
// host uses.
//
// All three are FObjects: the maker holds the first reference. Keys and texts
// from the plug-in are copied; a null key, text or result pointer is refused
// with kInvalidArgument rather than read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "hosting/vst3/fobject.h"

namespace Orrin::Audio::VST3Host {

class CVST3AttributeList final : public FObject, public OrrinVST3::Vst::IAttributeList
{
public:
    OrrinVST3::tresult queryInterface(const OrrinVST3::TUID _iid, void** obj) override;
    OrrinVST3::uint32 addRef() override { return FObject::addRef(); }
    OrrinVST3::uint32 release() override { return FObject::release(); }

    // A value is read back only as the type it was set with (kResultFalse
    // otherwise, and for a key never set).
    OrrinVST3::tresult setInt(OrrinVST3::Vst::AttrID id, OrrinVST3::int64 value) override;
    OrrinVST3::tresult getInt(OrrinVST3::Vst::AttrID id, OrrinVST3::int64& value) override;
    OrrinVST3::tresult setFloat(OrrinVST3::Vst::AttrID id, double value) override;
    OrrinVST3::tresult getFloat(OrrinVST3::Vst::AttrID id, double& value) override;
    OrrinVST3::tresult setString(OrrinVST3::Vst::AttrID id, const OrrinVST3::Vst::TChar* string) override;
    // Copies what fits into `sizeInBytes` with the terminator.
    OrrinVST3::tresult getString(OrrinVST3::Vst::AttrID id, OrrinVST3::Vst::TChar* string,
                                 OrrinVST3::uint32 sizeInBytes) override;
    OrrinVST3::tresult setBinary(OrrinVST3::Vst::AttrID id, const void* data, OrrinVST3::uint32 sizeInBytes) override;
    // The bytes stay where they are until the key is set again or the list
    // goes.
    OrrinVST3::tresult getBinary(OrrinVST3::Vst::AttrID id, const void*& data,
                                 OrrinVST3::uint32& sizeInBytes) override;

private:
    using Value = std::variant<OrrinVST3::int64, double, std::u16string, std::vector<uint8_t>>;
    template <typename T>
    const T* Find(OrrinVST3::Vst::AttrID id) const;

    std::map<std::string, Value> m_values;
};

class CVST3Message final : public FObject, public OrrinVST3::Vst::IMessage
{
public:
    CVST3Message();
    ~CVST3Message() override;

    OrrinVST3::tresult queryInterface(const OrrinVST3::TUID _iid, void** obj) override;
    OrrinVST3::uint32 addRef() override { return FObject::addRef(); }
    OrrinVST3::uint32 release() override { return FObject::release(); }

    // Null until set.
    OrrinVST3::FIDString getMessageID() override;
    // A copy; null clears it.
    void setMessageID(OrrinVST3::FIDString id) override;
    // The message's own list; no reference is added for the caller.
    OrrinVST3::Vst::IAttributeList* getAttributes() override { return m_attributes; }

private:
    std::string m_id;
    bool m_hasID = false;
    CVST3AttributeList* m_attributes;
};

class CVST3HostApplication : public FObject,
                             public OrrinVST3::Vst::IHostApplication,
                             public OrrinVST3::Vst::IPlugInterfaceSupport
{
public:
    static constexpr const char* kName = "Quenlo's VST3 Host";

    OrrinVST3::tresult queryInterface(const OrrinVST3::TUID _iid, void** obj) override;
    OrrinVST3::uint32 addRef() override { return FObject::addRef(); }
    OrrinVST3::uint32 release() override { return FObject::release(); }

    // kName in UTF-16 with its terminator (at most 127 characters).
    OrrinVST3::tresult getName(OrrinVST3::Vst::String128 name) override;
    // A new message or attribute list when both identifiers name it; anything
    // else is kResultFalse with *obj null.
    OrrinVST3::tresult createInstance(OrrinVST3::TUID cid, OrrinVST3::TUID _iid, void** obj) override;

    // kResultTrue for the plug-in interfaces this host calls, else
    // kResultFalse.
    OrrinVST3::tresult isPlugInterfaceSupported(const OrrinVST3::TUID _iid) override;
};

} // namespace Orrin::Audio::VST3Host
