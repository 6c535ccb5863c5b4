/*
 * Keeps a TZ that is already set, even an empty one.
 */
#include "platform/timezone.h"

#include <cstdlib>
#include <ctime>

void initLocalTimeZone()
{
    if (!std::getenv("TZ"))
        setenv("TZ", ":/etc/localtime", 1);
    tzset();
}
