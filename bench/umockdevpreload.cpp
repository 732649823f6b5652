#include "umockdevpreload.h"

#include <QByteArray>
#include <QList>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace {
constexpr char kPreload[] = "libumockdev-preload.so.0";
// Set before the restart: a second restart would only loop.
constexpr char kRestartedMarker[] = "VORLAN2_BENCH_PRELOAD_RESTARTED";

QByteArray withEntryFirst(const QByteArray &existing, char separator, const QByteArray &entry)
{
    QByteArray value = entry;
    for (const QByteArray &part : existing.split(separator)) {
        const QByteArray trimmed = part.trimmed();
        if (!trimmed.isEmpty() && trimmed != entry)
            value += separator + trimmed;
    }
    return value;
}
} // namespace

bool UmockdevPreload::isActive()
{
    void *handle = ::dlopen(kPreload, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}

void UmockdevPreload::restartUnderPreload(char *argv[], const QByteArray &labPreload)
{
    if (qEnvironmentVariableIsSet(kRestartedMarker)) {
        std::fprintf(stderr, "%s is in LD_PRELOAD but was not loaded; is umockdev installed?\n",
                     kPreload);
        return;
    }
    // LD_PRELOAD also accepts spaces as separators.
    const QByteArray preload = qgetenv("LD_PRELOAD").replace(' ', ':');
    // umockdev's first, then the lab's, then whatever was there.
    const QByteArray withLab =
        labPreload.isEmpty() ? preload : withEntryFirst(preload, ':', labPreload);
    qputenv("LD_PRELOAD", withEntryFirst(withLab, ':', kPreload));
    // ASan insists on being the first preloaded library otherwise. Appended:
    // the last setting of an option wins.
    QByteArray asan = qgetenv("ASAN_OPTIONS");
    if (!asan.isEmpty())
        asan += ':';
    qputenv("ASAN_OPTIONS", asan + "verify_asan_link_order=0");
    qputenv(kRestartedMarker, "1");
    ::execv("/proc/self/exe", argv);
    std::perror("cannot restart under the umockdev preload");
}
