// A set of object-name patterns with a membership test. A skin model keeps
// one for the objects its user interface, scripts and actions require (the
// filter of every registration) and one for the objects its scripts see.
#pragma once

namespace Orrin::AppEngine {

class ISkinModelExposure
{
public:
    // The caller keeps the text; null and empty patterns are ignored.
    virtual void AddPattern(const char* pattern) = 0;
    // `name` must not be null.
    virtual bool Matches(const char* name) const = 0;
    // Hands every pattern to `sink`, with a leading "<prefix>." replaced by
    // "<replacement>." (or removed when the replacement is null).
    virtual void ForEachPattern(ISkinModelExposure* sink, const char* prefix, const char* replacement) const = 0;
    virtual ~ISkinModelExposure() = default;
};

} // namespace Orrin::AppEngine
