#ifndef STOPPABLESLEEP_H
#define STOPPABLESLEEP_H

#include <functional>

// Sleeps ms milliseconds on the monotonic clock, in short steps so that a
// stop request ends it early. Returns false when stopped() turned true first.
bool stoppableSleep(int ms, const std::function<bool()> &stopped);

#endif
