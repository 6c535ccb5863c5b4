#ifndef TRANSFERUNITWATCHER_H
#define TRANSFERUNITWATCHER_H

#include "engine/protocol.h"
#include "engine/transferunit.h"

#include <QMap>
#include <QTime>
#include <QVariant>
#include <QVector>

// A protocol that reports device cells as transfer units. By itself it only
// runs an event loop; the cell operations do nothing here and are given
// meaning by the Modbus watcher.
class TransferUnitWatcher : public Protocol
{
    Q_OBJECT
public:
    explicit TransferUnitWatcher(QObject *parent = nullptr, bool cyclic = true);
    ~TransferUnitWatcher() override;

    // mode 1: the cells of these parameters in grouped requests; any other
    // mode: one request per cell. Served once by the worker.
    virtual void requestUpdate(const QList<int> &paramIds, int mode);
    virtual QList<TransferUnit> cells(int paramId) const;
    // keys: TransferUnit::toString() texts; values: updating times in ms.
    virtual void setCells(int paramId, const QMap<QString, QVariant> &cells);
    virtual void removeCells(int paramId);

    QString fileName() const;

public slots:
    void setFilename(QString name);

signals:
    void TransferUnitChanged(TransferUnit unit, QTime time);
    // Declared for batches; no protocol emits it.
    void PackTransferUnitChanged(TransferUnit units[], QVector<QTime> times);
    void askForfile();

protected:
    mutable std::mutex m_fileNameLock;
    QString m_fileName;
};

#endif
