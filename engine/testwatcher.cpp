/*
 * Emits a running counter from the worker thread until a stop is requested.
 */
#include "engine/testwatcher.h"

#include "engine/rawnumber.h"

TestWatcher::TestWatcher(QObject *parent, bool cyclic) : TransferUnitWatcher(parent, cyclic) {}

// The worker must end while this class's run() and interval still exist; the base destructor would
// be too late.
TestWatcher::~TestWatcher()
{
    stopAndWait();
}

void TestWatcher::run()
{
    quint32 counter = 0;
    while (!stopRequested()) {
        ++counter;
        emit TransferUnitChanged(TransferUnit(littleEndianBytes(counter, 4), int(counter % 16)),
                                 QTime::currentTime());
        if (sleepUnless(m_intervalMs, [] { return false; }))
            break;
    }
}
