/*
 * Clears the two file-override capabilities of the calling thread on construction and puts the
 * saved effective set back on destruction. Capabilities belong to a thread, so both have to run on
 * the same one.
 */
#include "fileaccessasuser.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
constexpr unsigned int kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool readCaps(__user_cap_data_struct *data)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool writeCaps(__user_cap_data_struct *data)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}
} // namespace

FileAccessAsUser::FileAccessAsUser()
{
    // Version 3 of the interface takes two structs of 32 bits each; both override bits lie in the
    // first.
    __user_cap_data_struct data[2] = {};
    if (!readCaps(data))
        return;
    m_savedEffective = data[0].effective;
    // Only the effective set shrinks: the permitted set keeps the bits, which is what lets the
    // destructor raise them again.
    data[0].effective &= ~kOverrides;
    m_valid = writeCaps(data);
}

FileAccessAsUser::~FileAccessAsUser()
{
    __user_cap_data_struct data[2] = {};
    if (!m_valid || !readCaps(data))
        return;
    data[0].effective = m_savedEffective;
    writeCaps(data);
}
