// Preloaded into processes that run inside the device lab, after umockdev's
// own preload library. The lab gives each emulated character device that the
// host reads and writes (a hidraw node, a tty) a pty, and umockdev 0.17 does
// not fake fstat() on such a descriptor: it reports the pty's device number,
// so hidapi cannot find the device's udev record from an open handle (its
// serial number and other strings). This library maps the pty back to the
// emulated device number that the lab recorded in
// $UMOCKDEV_DIR/dev/.ptymap/<pty path with '_' for '/'>, a symlink whose
// target is "major:minor". Everything else passes through unchanged.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
constexpr char kPtyPrefix[] = "/dev/pts/";

// The emulated device number behind the descriptor, or 0.
dev_t emulatedDevice(int fd)
{
    const char *root = std::getenv("UMOCKDEV_DIR");
    if (!root || fd < 0)
        return 0;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[256];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return 0;
    target[length] = '\0';
    if (std::strncmp(target, kPtyPrefix, sizeof kPtyPrefix - 1) != 0)
        return 0;
    for (char *c = target; *c; ++c) {
        if (*c == '/')
            *c = '_';
    }
    char map[4096];
    std::snprintf(map, sizeof map, "%s/dev/.ptymap/%s", root, target);
    char numbers[64];
    const ssize_t count = ::readlink(map, numbers, sizeof numbers - 1);
    if (count <= 0)
        return 0;
    numbers[count] = '\0';
    unsigned int major = 0;
    unsigned int minor = 0;
    if (std::sscanf(numbers, "%u:%u", &major, &minor) != 2)
        return 0;
    return makedev(major, minor);
}

template <typename Stat> int adjusted(int result, int fd, Stat *st)
{
    if (result == 0 && S_ISCHR(st->st_mode)) {
        if (const dev_t device = emulatedDevice(fd))
            st->st_rdev = device;
    }
    return result;
}
} // namespace

extern "C" {
int fstat(int fd, struct stat *st)
{
    using Fstat = int (*)(int, struct stat *);
    static const auto real = reinterpret_cast<Fstat>(::dlsym(RTLD_NEXT, "fstat"));
    return adjusted(real(fd, st), fd, st);
}

int fstat64(int fd, struct stat64 *st)
{
    using Fstat64 = int (*)(int, struct stat64 *);
    static const auto real = reinterpret_cast<Fstat64>(::dlsym(RTLD_NEXT, "fstat64"));
    return adjusted(real(fd, st), fd, st);
}
}
