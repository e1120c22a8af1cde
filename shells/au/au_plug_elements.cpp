/*
 * Keeps the channel layout of an input or output element and answers the host's queries about it.
 * The stored layout may be empty: a read then builds a plain one from the element's channel count,
 * and does so again when that count has changed. Removing a layout therefore just returns the
 * element to that plain one. The explicit instantiations at the end emit these template bodies for
 * both element kinds.
 */
#include <cstring>

#include "shells/au/au_plug.h"

namespace OrrinExt::AUPlugin {

template <typename Element>
UInt32 CAUPlug::TLayoutElement<Element>::GetChannelLayoutTags(AudioChannelLayoutTag* outTags)
{
    // With a null `outTags` the caller gets the count alone.
    if (outTags && !m_tags->empty())
        std::memcpy(outTags, m_tags->data(), m_tags->size() * sizeof(AudioChannelLayoutTag));
    return static_cast<UInt32>(m_tags->size());
}

template <typename Element>
UInt32 CAUPlug::TLayoutElement<Element>::GetAudioChannelLayout(AudioChannelLayout* outLayout, bool& outWritable)
{
    const UInt32 channels = this->NumberChannels();
    if (m_layout.IsEmpty() || m_layout.NumberChannels() != channels)
        m_layout = AUSDK::OwnedChannelLayout::WithChannels(channels);
    if (outLayout)
        std::memcpy(outLayout, m_layout.Get(), m_layout.Size());
    outWritable = true;
    return m_layout.Size();
}

template <typename Element>
OSStatus CAUPlug::TLayoutElement<Element>::SetAudioChannelLayout(const AudioChannelLayout& layout)
{
    const UInt32 channels = this->NumberChannels();
    if (m_layout.IsEmpty())
        m_layout = AUSDK::OwnedChannelLayout::WithChannels(channels);
    // Counted from the tag, or from the bitmap or the descriptions for the
    // tags that carry no count, so that a layout this element handed out is
    // taken back.
    AUSDK::OwnedChannelLayout copy =
        AUSDK::OwnedChannelLayout::CopyOf(layout, AUSDK::ChannelLayoutByteSize(layout.mNumberChannelDescriptions));
    // A stereo element refuses a six-channel layout here, and `m_layout` keeps its former value.
    if (copy.IsEmpty() || copy.NumberChannels() != channels)
        return kAudioUnitErr_InvalidPropertyValue;
    m_layout = std::move(copy);
    return noErr;
}

template <typename Element>
OSStatus CAUPlug::TLayoutElement<Element>::RemoveAudioChannelLayout()
{
    m_layout = AUSDK::OwnedChannelLayout();
    return noErr;
}

template class CAUPlug::TLayoutElement<AUInputElement>;
template class CAUPlug::TLayoutElement<AUOutputElement>;

} // namespace OrrinExt::AUPlugin
