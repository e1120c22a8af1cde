/*
 * Breaks a URL into its parts in one pass from left to right and joins them again for an HTTP
 * request. MatchURL moves a single position over scheme, authority, path and query, and an
 * optional part that doesn't fit leaves the position where it was, so its text falls to the path.
 * SplitURL runs MatchURL first and builds its three outputs from the parts.
 */
#include "actions/model/url_parts.h"

#include <cstring>

namespace Orrin::AppEngine::ModelActions {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// What "." of the pattern does not match.
bool IsLineTerminator(char c)
{
    return c == '\n' || c == '\r';
}

} // namespace

bool MatchURL(const std::string& url, SURLParts& parts)
{
    // Parts that the text lacks must come out empty, so whatever a reused struct held is dropped
    // first.
    parts = SURLParts();
    const std::size_t size = url.size();
    std::size_t at = 0;

    // (?:(https?):)? — the rest of the pattern accepts whatever follows, so
    // the greedy choice at each step is the match.
    for (const char* scheme : {"https", "http"})
    {
        const std::size_t length = std::strlen(scheme);
        // The colon is part of the test: "https:" fails as "http" because an "s" stands there, and
        // "http/x" has no scheme at all.
        if (url.compare(0, length, scheme) == 0 && size > length && url[length] == ':')
        {
            parts.scheme = scheme;
            at = length + 1;
            break;
        }
    }

    // (?://(?:\[([\d:]+)\]|([^:/?#]+))(?::(\d+))?)?
    if (url.compare(at, 2, "//") == 0)
    {
        std::size_t cursor = at + 2;
        bool authority = false;
        if (cursor < size && url[cursor] == '[')
        {
            std::size_t end = cursor + 1;
            while (end < size && (IsDigit(url[end]) || url[end] == ':'))
                ++end;
            if (end > cursor + 1 && end < size && url[end] == ']')
            {
                parts.ipv6 = url.substr(cursor + 1, end - cursor - 1);
                cursor = end + 1;
                authority = true;
            }
        }
        // Brackets that don't close around digits and colons are read as a plain host: "//[::1"
        // gives the host "[" and the path "::1".
        if (!authority)
        {
            std::size_t end = cursor;
            while (end < size && std::strchr(":/?#", url[end]) == nullptr)
                ++end;
            if (end > cursor)
            {
                parts.host = url.substr(cursor, end - cursor);
                cursor = end;
                authority = true;
            }
        }
        if (authority)
        {
            if (cursor < size && url[cursor] == ':')
            {
                std::size_t end = cursor + 1;
                while (end < size && IsDigit(url[end]))
                    ++end;
                // A colon without digits isn't consumed, so "//a:b" gives the host "a" and the
                // path ":b".
                if (end > cursor + 1)
                {
                    parts.port = url.substr(cursor + 1, end - cursor - 1);
                    cursor = end;
                }
            }
            at = cursor;
        }
    }

    // ([^?#]*)(\?[^#]*)?(?:#.*)?
    std::size_t end = url.find_first_of("?#", at);
    if (end == std::string::npos)
        end = size;
    parts.path = url.substr(at, end - at);
    at = end;
    if (at < size && url[at] == '?')
    {
        end = url.find('#', at);
        if (end == std::string::npos)
            end = size;
        parts.query = url.substr(at, end - at);
        at = end;
    }
    // What is left here begins with "#", as the scans above stop only there or at the end.
    if (at < size)
    {
        // A "#" and the fragment, which may not hold a line break.
        for (std::size_t i = at + 1; i < size; ++i)
            if (IsLineTerminator(url[i]))
                return false;
    }
    return true;
}

bool SplitURL(const std::string& url, std::string& origin, std::string& target, std::string& host)
{
    SURLParts parts;
    if (!MatchURL(url, parts))
        return false;
    origin = (parts.scheme.empty() ? std::string("http") : parts.scheme) + "://";
    host = parts.ipv6.empty() ? parts.host : parts.ipv6;
    origin += parts.ipv6.empty() ? parts.host : "[" + parts.ipv6 + "]";
    if (!parts.port.empty())
        origin += ":" + parts.port;
    target = (parts.path.empty() ? std::string("/") : parts.path) + parts.query;
    return true;
}

} // namespace Orrin::AppEngine::ModelActions
