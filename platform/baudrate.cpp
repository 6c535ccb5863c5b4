/*
 * Sets and reads a line's speed as a plain number; a refused ioctl gives false or -1.
 */
#include "platform/baudrate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool setLineBaudRate(int fd, int baud)
{
    if (baud <= 0)
        return false;
    struct termios2 tio;
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    // BOTHER, also shifted into the input field, makes the driver take both speeds from c_ispeed
    // and c_ospeed.
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = static_cast<speed_t>(baud);
    tio.c_ospeed = static_cast<speed_t>(baud);
    return ioctl(fd, TCSETS2, &tio) == 0;
}

int lineBaudRate(int fd)
{
    struct termios2 tio;
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return -1;
    return static_cast<int>(tio.c_ospeed);
}
