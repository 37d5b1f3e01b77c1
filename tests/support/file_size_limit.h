#pragma once

#include <sys/resource.h>

#include <csignal>

namespace pelicardia::testing {

// Limits the size of the files this process writes for one test: a write beyond it fails as on
// a full disk (EFBIG, with SIGXFSZ ignored). The old limit comes back afterwards.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_before;
        small.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_old_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool is_set() const { return m_set; }

private:
    rlimit m_before{};
    void (*m_old_handler)(int) = nullptr;
    bool m_set = false;
};

} // namespace pelicardia::testing
