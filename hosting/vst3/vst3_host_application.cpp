/*
 * Implements the objects a plug-in obtains from its host: a factory that also tells the host's
 * name and supported interfaces, messages, and typed attribute lists. A plug-in asks
 * createInstance for a message, sets its ID and fills the list from getAttributes; the receiving
 * half reads the values back by key. A list keeps its own copies in one map from key to variant,
 * so a key has one value of one type at a time.
 */
#include "hosting/vst3/vst3_host_application.h"

#include <algorithm>
#include <cstring>

#include "hosting/vst3/utf16_text.h"

namespace Orrin::Audio::VST3Host {

using namespace OrrinVST3;
using namespace OrrinVST3::Vst;

// ---- attribute list ----------------------------------------------------------

tresult CVST3AttributeList::queryInterface(const TUID _iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!_iid)
        return kInvalidArgument;
    if (IsSameTUID(_iid, IAttributeList::iid))
        return Answer(static_cast<IAttributeList*>(this), obj);
    return FObject::queryInterface(_iid, obj);
}

// Null for an unknown key and, through std::get_if, for a value of another type, so the getters
// need no separate type check. The lookup builds a std::string from id, which must not be null;
// the getters test that first.
template <typename T>
const T* CVST3AttributeList::Find(AttrID id) const
{
    auto found = m_values.find(id);
    return found == m_values.end() ? nullptr : std::get_if<T>(&found->second);
}

tresult CVST3AttributeList::setInt(AttrID id, int64 value)
{
    if (!id)
        return kInvalidArgument;
    // Replaces whatever the key held, of whatever type: after setInt and then setString on one
    // key, getInt answers kResultFalse.
    m_values[id] = value;
    return kResultOk;
}

tresult CVST3AttributeList::getInt(AttrID id, int64& value)
{
    if (!id)
        return kInvalidArgument;
    const int64* found = Find<int64>(id);
    if (!found)
        return kResultFalse;
    value = *found;
    return kResultOk;
}

tresult CVST3AttributeList::setFloat(AttrID id, double value)
{
    if (!id)
        return kInvalidArgument;
    m_values[id] = value;
    return kResultOk;
}

tresult CVST3AttributeList::getFloat(AttrID id, double& value)
{
    if (!id)
        return kInvalidArgument;
    const double* found = Find<double>(id);
    if (!found)
        return kResultFalse;
    value = *found;
    return kResultOk;
}

tresult CVST3AttributeList::setString(AttrID id, const TChar* string)
{
    if (!id || !string)
        return kInvalidArgument;
    m_values[id] = std::u16string(string);
    return kResultOk;
}

tresult CVST3AttributeList::getString(AttrID id, TChar* string, uint32 sizeInBytes)
{
    if (!id || !string)
        return kInvalidArgument;
    const std::u16string* found = Find<std::u16string>(id);
    // The size counts bytes, not characters: 8 bytes are 4 units, so "Cutoff" comes back as "Cut"
    // and the terminator, still with kResultOk.
    const uint32 units = sizeInBytes / sizeof(TChar);
    // Without room for one unit, units - 1 below would wrap round to 4294967295 and the copy would
    // overrun the buffer.
    if (!found || units == 0)
        return kResultFalse;
    const size_t count = std::min<size_t>(found->size(), units - 1);
    std::copy_n(found->data(), count, string);
    string[count] = 0;
    return kResultOk;
}

tresult CVST3AttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes)
{
    // Null data with size 0 is accepted and stores an empty value.
    if (!id || (!data && sizeInBytes > 0))
        return kInvalidArgument;
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_values[id] = std::vector<uint8_t>(bytes, bytes + sizeInBytes);
    return kResultOk;
}

tresult CVST3AttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes)
{
    if (!id)
        return kInvalidArgument;
    const std::vector<uint8_t>* found = Find<std::vector<uint8_t>>(id);
    if (!found)
        return kResultFalse;
    data = found->data();
    // The cast loses nothing, since setBinary takes the size as a uint32.
    sizeInBytes = static_cast<uint32>(found->size());
    return kResultOk;
}

// ---- message -------------------------------------------------------------------

CVST3Message::CVST3Message() : m_attributes(new CVST3AttributeList)
{
}

CVST3Message::~CVST3Message()
{
    // Gives up only the message's own reference: a list to which the plug-in has added one
    // outlives the message.
    m_attributes->release();
}

tresult CVST3Message::queryInterface(const TUID _iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!_iid)
        return kInvalidArgument;
    if (IsSameTUID(_iid, IMessage::iid))
        return Answer(static_cast<IMessage*>(this), obj);
    return FObject::queryInterface(_iid, obj);
}

FIDString CVST3Message::getMessageID()
{
    // The pointer leads into m_id, so it holds only until the next setMessageID or the end of the
    // message.
    return m_hasID ? m_id.c_str() : nullptr;
}

void CVST3Message::setMessageID(FIDString id)
{
    m_hasID = id != nullptr;
    m_id = id ? id : "";
}

// ---- host application --------------------------------------------------------

tresult CVST3HostApplication::queryInterface(const TUID _iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!_iid)
        return kInvalidArgument;
    // The two interfaces are separate bases at different addresses, and obj carries a bare void*,
    // so the cast must name the interface that was asked for.
    if (IsSameTUID(_iid, IHostApplication::iid))
        return Answer(static_cast<IHostApplication*>(this), obj);
    if (IsSameTUID(_iid, IPlugInterfaceSupport::iid))
        return Answer(static_cast<IPlugInterfaceSupport*>(this), obj);
    return FObject::queryInterface(_iid, obj);
}

tresult CVST3HostApplication::getName(String128 name)
{
    if (!name)
        return kInvalidArgument;
    // The array parameter is really a pointer, so the buffer's length has to be passed along.
    UTF8ToUTF16(kName, name, 128);
    return kResultOk;
}

tresult CVST3HostApplication::createInstance(TUID cid, TUID _iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !_iid)
        return kInvalidArgument;
    if (IsSameTUID(cid, IMessage::iid) && IsSameTUID(_iid, IMessage::iid))
    {
        *obj = static_cast<IMessage*>(new CVST3Message);
        // The reference the object is born with passes to the caller, who must release it; the
        // host keeps no pointer.
        return kResultOk;
    }
    if (IsSameTUID(cid, IAttributeList::iid) && IsSameTUID(_iid, IAttributeList::iid))
    {
        *obj = static_cast<IAttributeList*>(new CVST3AttributeList);
        return kResultOk;
    }
    return kResultFalse;
}

tresult CVST3HostApplication::isPlugInterfaceSupported(const TUID _iid)
{
    if (!_iid)
        return kInvalidArgument;
    // A fixed list, the same for whichever plug-in asks: when the host starts to call another
    // interface, its iid has to be added here.
    for (const TUID* used : {&IComponent::iid, &IAudioProcessor::iid, &IEditController::iid, &IEditController2::iid,
                             &IConnectionPoint::iid, &IUnitInfo::iid, &IMidiMapping::iid, &IPlugView::iid})
        if (IsSameTUID(_iid, *used))
            return kResultTrue;
    return kResultFalse;
}

} // namespace Orrin::Audio::VST3Host
