#ifndef TIMEZONE_H
#define TIMEZONE_H

// Reads the local time zone once. With TZ unset, glibc rereads /etc/localtime
// on every conversion, which slows bulk time conversions several-fold.
void initLocalTimeZone();

#endif
