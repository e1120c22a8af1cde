#include "actions/model/utf8_block_text.h"

#include <utf8.h>

#include <iterator>

namespace Orrin::AppEngine::ModelActions {

namespace {

constexpr char32_t kReplacement = 0xfffd;

} // namespace

// The same steps as replace_invalid, except that a sequence cut by the end of
// the input is kept for the next block instead of being replaced. Valid bytes
// are copied a run at a time.
void CUTF8BlockText::Append(const char* data, std::size_t length)
{
    std::string joined;
    const char* it = data;
    const char* end = data + length;
    if (!m_pending.empty())
    {
        joined = m_pending;
        joined.append(data, length);
        m_pending.clear();
        it = joined.data();
        end = it + joined.size();
    }
    auto out = std::back_inserter(m_text);
    const char* valid = it;
    while (it != end)
    {
        if (m_skippingTrail)
        {
            while (it != end && utf8::internal::is_trail(*it))
                ++it;
            valid = it;
            if (it == end)
                break;
            m_skippingTrail = false;
        }
        const char* start = it;
        const utf8::internal::utf_error error = utf8::internal::validate_next(it, end);
        if (error == utf8::internal::UTF8_OK)
            continue;
        m_text.append(valid, start);
        if (error == utf8::internal::NOT_ENOUGH_ROOM)
        {
            m_pending.assign(start, end);
            return;
        }
        out = utf8::append(kReplacement, out);
        it = start + 1;
        valid = it;
        m_skippingTrail = error != utf8::internal::INVALID_LEAD;
    }
    m_text.append(valid, end);
}

void CUTF8BlockText::Finish()
{
    if (!m_pending.empty())
        utf8::append(kReplacement, std::back_inserter(m_text));
    m_pending.clear();
    m_skippingTrail = false;
}

void CUTF8BlockText::Clear()
{
    m_text.clear();
    m_pending.clear();
    m_skippingTrail = false;
}

} // namespace Orrin::AppEngine::ModelActions
