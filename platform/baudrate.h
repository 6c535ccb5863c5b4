#ifndef BAUDRATE_H
#define BAUDRATE_H

// Baud rates through the termios2 interface, so that rates without a Bxxx
// constant (56000, 28800) can be set. Kept apart from <termios.h>, whose
// struct termios clashes with the kernel's.
bool setLineBaudRate(int fd, int baud);
int lineBaudRate(int fd);

#endif
