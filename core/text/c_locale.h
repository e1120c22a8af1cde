// CCLocale: for as long as it lives, the calling thread uses the "C" locale, so
// numbers are parsed and printed with "." whatever locale the host application
// set. Only the calling thread is switched (never the process, which other
// threads share); the thread's previous locale comes back on destruction.
//
// Wrap exactly the C library call that needs it:
//     { const CCLocale cLocale; value = strtod(text, &end); }
// Scopes nest. On glibc the "C" locale object is static, so this allocates
// nothing.
#pragma once

#include <locale.h>

namespace Orrin::Core {

class CCLocale
{
public:
    CCLocale();
    ~CCLocale();
    CCLocale(const CCLocale&) = delete;
    CCLocale& operator=(const CCLocale&) = delete;

    // False when no "C" locale object could be made; the thread's locale is
    // then left as it was.
    bool IsActive() const { return m_locale != locale_t(0); }

private:
    locale_t m_locale = locale_t(0);
    locale_t m_previous = locale_t(0);
};

} // namespace Orrin::Core
