// CCharStringTokenizer: walks the items of a string split at one separator
// character, forwards or backwards, and may turn round in the middle. No
// quoting and no trimming: consecutive separators and a separator at either end
// give empty tokens; an empty source gives no token at all.
//
//     CCharStringTokenizer tokens(text, ',');
//     for (tokens.First(); !tokens.IsEnd(); tokens.Next())
//         Use(tokens.GetToken());
//
// The source is not copied and must outlive the tokenizer.
#pragma once

#include "core/text/char_string.h"

namespace Orrin::Core {

class CCharStringTokenizer
{
public:
    CCharStringTokenizer(const CCharString& source, char separator);

    // Each move returns false when it reached the end state.
    bool First();
    bool Next();
    bool Last();
    bool Previous();
    void SetEnd();
    bool IsEnd() const { return m_end; }
    // Empty in the end state.
    const CCharString& GetToken() const { return m_token; }

private:
    void StepForward();
    void StepBackward();
    void SetToken(int from, int end);

    CCharString m_token;
    const CCharString* m_source;
    char m_separator;
    // Index of the separator after the current token when moving forwards,
    // before it when moving backwards; -1 before the start.
    int m_position = -1;
    // 1 after forward moves, -1 after backward moves, 0 in the end state.
    int m_direction = 0;
    bool m_end = false;
};

} // namespace Orrin::Core
