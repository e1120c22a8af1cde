// Test support: sets (or, with null, unsets) an environment variable for a
// scope and puts the previous value back afterwards. Tests that move HOME
// keep the user's real folders out of reach.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace Orrin::Testing {

class CScopedEnvironmentVariable
{
public:
    CScopedEnvironmentVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* previous = ::getenv(name))
            m_previous = previous;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~CScopedEnvironmentVariable()
    {
        if (m_previous)
            ::setenv(m_name.c_str(), m_previous->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    CScopedEnvironmentVariable(const CScopedEnvironmentVariable&) = delete;
    CScopedEnvironmentVariable& operator=(const CScopedEnvironmentVariable&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

} // namespace Orrin::Testing
