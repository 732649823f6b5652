#pragma once

// The bit rate a terminal is set to, as the host's serial port code set it on
// its side of the pty: the number itself, standard rate or not. 0 when the
// descriptor cannot tell.
int ttyLineSpeed(int fd);
