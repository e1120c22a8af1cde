// Test support: limits the size of files the process writes, as a quota or a
// full disk would, for as long as the object lives. A write past the limit
// fails with EFBIG instead of raising SIGXFSZ, which would end the process.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace Orrin::Testing {

class CScopedFileSizeLimit
{
public:
    explicit CScopedFileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        const rlimit limit{bytes, m_previous.rlim_max};
        m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    CScopedFileSizeLimit(const CScopedFileSizeLimit&) = delete;
    CScopedFileSizeLimit& operator=(const CScopedFileSizeLimit&) = delete;
    ~CScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        ::signal(SIGXFSZ, m_previousHandler);
    }

    bool IsActive() const { return m_active; }

private:
    rlimit m_previous{};
    sighandler_t m_previousHandler = SIG_DFL;
    bool m_active = false;
};

} // namespace Orrin::Testing
