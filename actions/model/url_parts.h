// Splits a URL into the parts an HTTP request needs, as the pattern
//   (?:(https?):)?(?://(?:\[([\d:]+)\]|([^:/?#]+))(?::(\d+))?)?([^?#]*)(\?[^#]*)?(?:#.*)?
// matched in full would: scheme, bracketed IPv6 address, host name, port
// digits, path and query; the fragment is dropped. Like that pattern, the
// only text that does not match is one with a line break after its first
// "#". Written by hand: a regular-expression engine that recurses per
// character would overflow the stack on a long URL from a skin.
#pragma once

#include <string>

namespace Orrin::AppEngine::ModelActions {

struct SURLParts
{
    std::string scheme; // "http", "https" or empty
    std::string ipv6;   // the address inside "[...]", or empty
    std::string host;   // a host name, or empty
    std::string port;   // digits, or empty
    std::string path;
    std::string query; // with its "?", or empty
};

// False, with `parts` unspecified, when the text does not match.
bool MatchURL(const std::string& url, SURLParts& parts);

// The origin (scheme "://" host [":" port], "http" when no scheme; an IPv6
// host in brackets) and the request target (path, "/" when empty, then the
// query). False when the URL does not match.
bool SplitURL(const std::string& url, std::string& origin, std::string& target, std::string& host);

} // namespace Orrin::AppEngine::ModelActions
