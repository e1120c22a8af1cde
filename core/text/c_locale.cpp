#include "core/text/c_locale.h"

namespace Orrin::Core {

CCLocale::CCLocale()
{
    m_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (m_locale)
        m_previous = uselocale(m_locale);
}

CCLocale::~CCLocale()
{
    if (!m_locale)
        return;
    // uselocale handed back LC_GLOBAL_LOCALE when the thread followed the
    // process locale; passing it back restores exactly that.
    uselocale(m_previous);
    freelocale(m_locale);
}

} // namespace Orrin::Core
