#pragma once
// The calling thread loses, while this lives, the override of file
// permissions a process run by root has (a user's process has none): a file
// without the read or write permission is refused, as for any user.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class WithoutOverrideOfFilePermissions {
public:
    WithoutOverrideOfFilePermissions()
    {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct less[2] = {m_saved[0], m_saved[1]};
        less[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = ::syscall(SYS_capset, &m_header, less) == 0;
    }
    ~WithoutOverrideOfFilePermissions()
    {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutOverrideOfFilePermissions(const WithoutOverrideOfFilePermissions&) = delete;
    WithoutOverrideOfFilePermissions& operator=(const WithoutOverrideOfFilePermissions&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_dropped = false;
};
