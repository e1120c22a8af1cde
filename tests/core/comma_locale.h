// Test support: switches the calling thread to a locale whose decimal point is
// a comma for as long as the object lives, to prove text conversions ignore it.
#pragma once

#include <locale.h>

namespace Orrin::Testing {

class CCommaLocaleScope
{
public:
    CCommaLocaleScope()
    {
        m_locale = ::newlocale(LC_ALL_MASK, "de_DE.UTF-8", locale_t(0));
        if (m_locale)
            m_previous = ::uselocale(m_locale);
    }
    CCommaLocaleScope(const CCommaLocaleScope&) = delete;
    CCommaLocaleScope& operator=(const CCommaLocaleScope&) = delete;
    ~CCommaLocaleScope()
    {
        if (m_locale)
        {
            ::uselocale(m_previous);
            ::freelocale(m_locale);
        }
    }

    // False when the comma locale is not installed; the test should skip then.
    bool IsActive() const { return m_locale != locale_t(0); }

private:
    locale_t m_locale = locale_t(0);
    locale_t m_previous = locale_t(0);
};

} // namespace Orrin::Testing
