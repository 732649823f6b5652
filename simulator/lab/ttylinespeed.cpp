// The kernel's termios2 carries the rate as a number; its header cannot share
// a translation unit with <termios.h>, hence this file of its own.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "ttylinespeed.h"

int ttyLineSpeed(int fd)
{
    struct termios2 settings = {};
    if (::ioctl(fd, TCGETS2, &settings) != 0)
        return 0;
    return int(settings.c_ospeed);
}
