#include "core/text/char_string_tokenizer.h"

namespace Orrin::Core {

CCharStringTokenizer::CCharStringTokenizer(const CCharString& source, char separator)
    : m_source(&source), m_separator(separator)
{
}

void CCharStringTokenizer::SetToken(int from, int end)
{
    // Reuses the token's buffer: walking a string allocates only while the
    // longest token so far grows.
    if (end <= from)
        m_token.Clear(false);
    else
        m_token.AssignSubString(*m_source, from, end - 1, false);
}

void CCharStringTokenizer::SetEnd()
{
    m_direction = 0;
    m_token.Clear(false);
    m_end = true;
    m_position = m_source->GetLength() + 1;
}

bool CCharStringTokenizer::First()
{
    if (m_source->IsEmpty())
    {
        SetEnd();
        return false;
    }
    m_direction = 1;
    m_end = false;
    m_token.Clear(false);
    if (m_source->GetString()[0] == m_separator)
    {
        m_position = 0;
        return true;
    }
    m_position = -1;
    return Next();
}

bool CCharStringTokenizer::Next()
{
    if (m_source->IsEmpty())
    {
        SetEnd();
        return false;
    }
    if (m_direction == -1)
    {
        // m_position is the separator before the current token: step over
        // the current token again so that the one after it follows.
        m_direction = 1;
        StepForward();
        if (m_end)
            return false;
    }
    StepForward();
    return !m_end;
}

void CCharStringTokenizer::StepForward()
{
    const int length = m_source->GetLength();
    if (m_position >= length)
    {
        SetEnd();
        return;
    }
    const int from = m_position + 1;
    const int found = m_source->FindChar(m_separator, from);
    m_position = found >= 0 && found < length ? found : length;
    SetToken(from, m_position);
    m_direction = 1;
    m_end = false;
}

bool CCharStringTokenizer::Last()
{
    if (m_source->IsEmpty())
    {
        SetEnd();
        return false;
    }
    m_direction = -1;
    m_position = m_source->GetLength();
    m_end = false;
    return Previous();
}

bool CCharStringTokenizer::Previous()
{
    if (m_source->IsEmpty())
    {
        SetEnd();
        return false;
    }
    if (m_direction == 1)
    {
        // m_position is the separator after the current token: step back over
        // the current token again so that the one before it follows.
        m_direction = -1;
        StepBackward();
        if (m_end)
            return false;
    }
    StepBackward();
    return !m_end;
}

void CCharStringTokenizer::StepBackward()
{
    if (m_position < 0)
    {
        SetEnd();
        return;
    }
    const int length = m_source->GetLength();
    const char* text = m_source->GetString();
    // From the end state the position is one past the terminator; the
    // token then runs up to the last character.
    const int end = m_position < length ? m_position : length;
    int found = end - 1;
    while (found >= 0 && text[found] != m_separator)
        --found;
    SetToken(found + 1, end);
    m_position = found;
    m_direction = -1;
    m_end = false;
}

} // namespace Orrin::Core
