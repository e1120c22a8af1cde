// A text built from byte blocks as they arrive, each invalid UTF-8 sequence
// shown as U+FFFD: the result is byte for byte what repairing the whole
// concatenation at once (utfcpp's replace_invalid) gives, while each block
// costs only its own length. A sequence cut by the end of a block waits for
// the next one.
#pragma once

#include <cstddef>
#include <string>

namespace Orrin::AppEngine::ModelActions {

class CUTF8BlockText
{
public:
    void Append(const char* data, std::size_t length);
    // No more blocks: a sequence still waiting for its end is invalid.
    void Finish();
    void Clear();

    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
    // The start of a sequence cut by the end of the last block (at most three
    // bytes).
    std::string m_pending;
    // After a broken sequence, the trail bytes that follow it belong to the
    // one replacement already written, across blocks too.
    bool m_skippingTrail = false;
};

} // namespace Orrin::AppEngine::ModelActions
