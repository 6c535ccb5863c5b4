#ifndef PARAMITEMMODELH_H
#define PARAMITEMMODELH_H

#include "engine/paramvalue.h"
#include "engine/transferunit.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QVector>

// The live history of one device: one column per parameter after the time
// column, one row per time stamp, newest first. Every accepted change with a
// later stamp than the newest row adds a row holding the values of all
// parameters at that stamp; a change with the same or an earlier stamp
// updates the newest row in place. A cell is cyan when its text differed
// from the row below when its row was made. A value never read shows empty.
//
// No window shows the table, yet it is fed for as long as the device is
// open: it keeps only the newest rowLimit() rows (maxRows, fewer for models
// of many parameters so that it never holds more than maxCells values), and
// the oldest row gives its room to the newest, so that its memory stays flat
// however long the device is polled.
//
// Stamps keep their dates: a poll's time of day is dated by LiveClock (today,
// or yesterday for a stamp made just before midnight), so rows keep growing
// across midnight and each row shows its own date.
//
// Row r shows the stamp lastIndex - r of those kept (0 the oldest). Column 0
// is the stamp in whole seconds since 1970-01-01 00:00:00 local time, as the
// history viewer counts; column c >= 1 is parameter c - 1. index() carries no
// pointer; rows and columns outside the table give an invalid index.
// Read-only.
//
// With emitChanges set every accepted change resets the model, so that
// views re-read the row count; setEmitChanges(false) stores changes without
// telling the views. GUI thread only. The model keeps its own copies of the
// values; they point at the device's descriptors, which must outlive it.
class ParamItemModelH : public QAbstractItemModel
{
    Q_OBJECT
public:
    static const int maxRows = 10000;
    static const int maxCells = 100000;

    ParamItemModelH(const QList<ParamValue *> &values, QObject *parent = nullptr);

    // The current value of each parameter.
    QList<ParamValue> values;
    // history[p]: parameter p at the kept stamps, in the slots of times.
    QList<QVector<ParamValue>> history;
    // The kept stamps, one slot each; until rowLimit() rows are kept the
    // oldest is in slot 0, the midnight of the day the model was made.
    QVector<QDateTime> times;
    // The newest of the kept stamps, counted from the oldest kept (0).
    int lastIndex = 0;
    int parameterCount = 0;
    bool emitChanges = true;
    // (stamp number, parameter) of the cells that changed when their row was
    // made. Stamp numbers count every row made, the first 0, so that they
    // stay put when the oldest rows go.
    QSet<QPair<qint64, int>> changedCells;

    // The most rows the table keeps.
    int rowLimit() const { return m_rowLimit; }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // Declared for the glue's connections; the table is read-only.
    void ParamChanged(int paramId, QByteArray value);

public slots:
    void ParamUpadate(const TransferUnit &unit, const QTime &time);
    // unitTimes.size() units at `units`; a unit of an unknown parameter ends the
    // batch. A batch marks no cells.
    void PackParamUpdate(TransferUnit units[], QVector<QTime> unitTimes);
    void setEmitChanges(bool on);
    void send_global_update();
    // Repaints the newest row's cells of the parameters that are fresh.
    void check_updating_time();

private:
    int parameterOf(int paramId) const;
    bool apply(const TransferUnit &unit, const QTime &time, bool markChanges);
    void addRow(const QDateTime &stamp, bool markChanges);
    // The slot of kept stamp k (0 the oldest).
    int slot(int k) const { return (m_oldestSlot + k) % times.size(); }

    int m_rowLimit = maxRows;
    int m_oldestSlot = 0;
    // Rows dropped so far: the stamp number of the oldest kept row.
    qint64 m_dropped = 0;
};

#endif
