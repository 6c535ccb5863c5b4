#include "engine/testwatcher.h"

TestWatcher::TestWatcher(QObject *parent, bool cyclic) : TransferUnitWatcher(parent, cyclic) {}

TestWatcher::~TestWatcher()
{
    stopAndWait();
}

void TestWatcher::run()
{
    quint32 counter = 0;
    while (!stopRequested()) {
        ++counter;
        QByteArray data(4, '\0');
        for (int i = 0; i < 4; ++i)
            data[i] = char((counter >> (8 * i)) & 0xff);
        emit TransferUnitChanged(TransferUnit(data, int(counter % 16)), QTime::currentTime());
        if (sleepUnless(m_intervalMs, [] { return false; }))
            break;
    }
}
