/*
 * Sets the local time zone before handing control to tervaneMain.
 */
#include "gui/startup.h"
#include "platform/timezone.h"

int main(int argc, char **argv)
{
    initLocalTimeZone();
    return tervaneMain(argc, argv);
}
