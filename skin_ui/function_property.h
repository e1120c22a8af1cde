// A number a skin element publishes, read and written through two functions
// of its widget or layout; the skin model owns it.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "core/ownership.h"

namespace Orrin::AppEngine {

class CFunctionProperty : public Core::IDestroy
{
public:
    // Without a setter the property is read-only: writes do nothing.
    CFunctionProperty(std::function<double()> get, std::function<void(double)> set)
        : m_get(std::move(get)), m_set(std::move(set))
    {
    }
    double Get() const { return m_get(); }
    void Set(double value)
    {
        if (m_set)
            m_set(value);
    }

private:
    std::function<double()> m_get;
    std::function<void(double)> m_set;
};

// An attribute or object name after its prefix ("x_", "<id>."); no prefix is
// an empty one.
inline std::string Prefixed(const char* prefix, const char* name)
{
    std::string text(prefix != nullptr ? prefix : "");
    text += name;
    return text;
}

} // namespace Orrin::AppEngine
