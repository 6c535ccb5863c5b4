#ifndef HEXDIGIT_H
#define HEXDIGIT_H

// The value of a hexadecimal digit in either case, -1 for any other
// character (a char above 0x7F included, whatever its sign).
inline int hexDigit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

#endif
