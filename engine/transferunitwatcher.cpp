/*
 * Leaves the cell operations empty and keeps a file name that several threads may use, guarded by
 * one mutex. A new name is stored first and wake() is called after that.
 */
#include "engine/transferunitwatcher.h"

TransferUnitWatcher::TransferUnitWatcher(QObject *parent, bool cyclic) : Protocol(parent, cyclic) {}

TransferUnitWatcher::~TransferUnitWatcher()
{
    // The ADC-file watcher's worker reads the file name of this class.
    stopAndWait();
}

void TransferUnitWatcher::requestUpdate(const QList<int> &, int) {}

QList<TransferUnit> TransferUnitWatcher::cells(int) const
{
    return QList<TransferUnit>();
}

void TransferUnitWatcher::setCells(int, const QMap<QString, QVariant> &) {}

void TransferUnitWatcher::removeCells(int) {}

QString TransferUnitWatcher::fileName() const
{
    std::lock_guard<std::mutex> lock(m_fileNameLock);
    return m_fileName;
}

void TransferUnitWatcher::setFilename(QString name)
{
    {
        std::lock_guard<std::mutex> lock(m_fileNameLock);
        m_fileName = name;
    }
    // Called with the lock already released, so a thread woken here can read the name at once.
    wake();
}
